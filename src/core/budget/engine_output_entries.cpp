/*
 * Keeps the slots in one string of fixed length, slot n starting at character (n - 1) * kWidth, so
 * slot 2 covers characters 15 to 29.
 */
#include "budget/engine_output_entries.h"

#include <algorithm>
#include <cassert>

namespace quilvan {

EngineOutputEntries::EngineOutputEntries() : m_text(static_cast<std::size_t>(kCount * kWidth), ' ') {}

std::string_view EngineOutputEntries::Slot(int number) const
{
    // The view points into m_text, so it must not outlive this object.
    assert(number >= 1 && number <= kCount);
    return std::string_view(m_text).substr(static_cast<std::size_t>((number - 1) * kWidth), kWidth);
}

void EngineOutputEntries::Store(int number, std::string_view text)
{
    assert(number >= 1 && number <= kCount);
    const auto start = m_text.begin() + (number - 1) * kWidth;
    const auto kept = std::min(text.size(), static_cast<std::size_t>(kWidth));
    // copy_n returns the end of the copied text, so fill blanks just the rest of the slot.
    std::fill(std::copy_n(text.begin(), kept, start), start + kWidth, ' ');
}

} // namespace quilvan
