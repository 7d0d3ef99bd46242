#pragma once

#include "budget/engine_output_layout.h"

#include <string>
#include <string_view>

namespace quilvan {

// The texts read from one engine output: 261 slots, numbered 1 to 261, each
// exactly 15 characters. The session owns one instance; every successful
// ReadEngineOutput replaces it wholly.
class EngineOutputEntries {
public:
    static constexpr int kCount = kOutputSlotCount;
    static constexpr int kWidth = kOutputSlotWidth;

    // Every slot 15 blanks.
    EngineOutputEntries();

    // Slot number (1..261), whole: trailing blanks included, always 15 characters.
    std::string_view Slot(int number) const;

    // Stores text into slot number (1..261) left-aligned: a shorter text is
    // padded on the right with blanks, a longer one cut to its first 15 characters.
    void Store(int number, std::string_view text);

    bool operator==(const EngineOutputEntries&) const = default;

private:
    std::string m_text; // the slots one after another, kCount * kWidth characters
};

} // namespace quilvan
