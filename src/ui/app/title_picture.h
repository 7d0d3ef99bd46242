#pragma once

#include <QImage>
#include <QString>

namespace quilvan {

inline constexpr int kTitlePictureWidth = 439;
inline constexpr int kTitlePictureHeight = 319;
inline const QString kTitlePictureFileName = QStringLiteral("quilvan-title.bmp");

// The main window's title picture: a valley with meadow and conifer forest
// under snow-capped mountains, the name in large yellow capitals and a red
// two-line subtitle. Drawn by our own code, the same every time; the build
// saves it beside the program as a 256-colour bitmap.
QImage DrawTitlePicture();

} // namespace quilvan
