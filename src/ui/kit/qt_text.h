#pragma once

#include <QFile>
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

// File paths are 8-bit names in the local encoding, as the file system
// takes them; every crossing between a path and Qt goes through these two,
// so a folder with non-ASCII letters in its name is found again.
inline QString PathToQt(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

inline std::string PathFromQt(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace quilvan
