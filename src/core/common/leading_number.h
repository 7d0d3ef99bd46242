#pragma once

#include <cstdint>
#include <string_view>

namespace quilvan {

// The value of the number at the start of a text. Blanks are skipped wherever
// they stand ("1 2" is 12); then an optional sign, digits with an optional
// decimal point (a point, never a comma) and an optional exponent (E or e, an
// optional sign, digits) are taken, and reading stops at the first other
// character ("3.5E2x" is 350). A text that does not begin with a number gives
// 0 ("", "-", ".", "abc"). A value beyond the range of a double gives the
// largest double of that sign; one too small to represent gives 0, without
// its sign. Which of the two is told by the magnitude, not by how the text
// writes it ("0.000...01" with 330 zeros is tiny, "1000...0E-1" is large).
double LeadingNumber(std::string_view text);

// Whether the text begins with a number in the sense of LeadingNumber, that is
// whether at least one mantissa digit is read.
bool BeginsWithNumber(std::string_view text);

// A count taken from a number: rounded to the nearest whole number, a half
// going to the even neighbour (1.5 gives 2, 2.5 gives 2), as a 16-bit signed
// integer. inRange is false when the rounded value does not fit (or the number
// is not finite); value is then clamped to the nearest limit, and the caller
// decides what an out-of-range count means.
struct WholeCount {
    std::int16_t value = 0;
    bool inRange = true;
};
WholeCount ToWholeCount(double number);

} // namespace quilvan
