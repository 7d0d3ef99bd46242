#pragma once

namespace quilvan {

// The designed windows and the pictures use "MS Sans Serif" and "MS Serif",
// which Debian does not have; the fallback is about a fifth wider and clips
// fixed-size captions. Liberation has the designed metrics.
void InstallFontSubstitutions();

} // namespace quilvan
