#pragma once

#include <QString>

#include <string>

namespace quilvan {

// Data set texts are 8-bit bytes kept as they are; they cross into Qt as
// Latin-1 so that every byte comes back unchanged when the text is stored.
inline QString ToQt(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text)
{
    return text.toLatin1().toStdString();
}

} // namespace quilvan
