#pragma once

#include <cstdint>
#include <string>

namespace quilvan {

// The converter's right-aligned fields. The text t of the value goes after
// (width - length of t) blanks, or after a single blank when it fills the
// width or more, so every field begins with a blank and neighbours stay apart.

// A double as "####0.000": three decimals, halves away from zero on the
// decimal value (the rule of the data file's reformatting), so 0.0005 gives
// 0.001. 0.25 in width 10 gives five blanks and 0.250.
std::string FormatNumberField(double value, int width);
// A 16-bit whole-number field (n, k, day counts, start month) as
// "#########0": the whole number, no decimals.
std::string FormatNumberField(std::int16_t value, int width);

// A weather value as "###0.00": two decimals, halves away from zero on the
// decimal value.
std::string FormatWeatherField(double value, int width);

// The record label of a day: "Jan:" .. "Dec:" for months 1..12, then the day
// number, and a blank after days 1..9, so every label of days 1..31 is six
// characters. A month outside 1..12 has no month text.
std::string DayLabel(int month, int day);

// The same written at first, in the way of std::to_chars: the end of the
// text, or nullptr (nothing written) when [first, last) is too short.
char* WriteWeatherField(char* first, char* last, double value, int width);
char* WriteDayLabel(char* first, char* last, int month, int day);

// The same, appended to a text being built.
void AppendNumberField(std::string& out, double value, int width);
void AppendNumberField(std::string& out, std::int16_t value, int width);
void AppendWeatherField(std::string& out, double value, int width);
void AppendDayLabel(std::string& out, int month, int day);

} // namespace quilvan
