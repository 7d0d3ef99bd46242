#pragma once

#include <string_view>

namespace quilvan {

// What the converter reports while it runs: an operation text, which each
// report replaces, and a whole percentage 0..100. The converter sets the
// percentage and at times reads it back to add to it, so an implementation
// returns from Percentage() what it was last given (a progress bar that
// clamps may return the clamped value). Calls come on the converter's thread,
// at the moment of each report.
class ConversionProgress {
public:
    virtual ~ConversionProgress() = default;
    virtual void SetOperation(std::string_view text) = 0;
    virtual void SetPercentage(int percentage) = 0;
    virtual int Percentage() const = 0;
};

// Keeps the percentage and ignores the texts: for callers that want none of it.
class SilentProgress final : public ConversionProgress {
public:
    void SetOperation(std::string_view) override {}
    void SetPercentage(int percentage) override { m_percentage = percentage; }
    int Percentage() const override { return m_percentage; }

private:
    int m_percentage = 0;
};

} // namespace quilvan
