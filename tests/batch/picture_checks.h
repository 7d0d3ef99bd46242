#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace quilvan::testing {

// What an SVG the batch tool wrote shows: whether it parses, its view box,
// its description (the picture's title) and every text it draws, in the
// order drawn. A text may be drawn in pieces where its script changes
// (Greek letters), so the texts are joined as they are, spaces kept.
struct SvgPicture {
    bool wellFormed = false;
    QSize viewBox;
    QString description;
    QString texts;
};

inline SvgPicture ReadSvgPicture(const QByteArray& bytes)
{
    SvgPicture picture;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("svg")) {
            const QStringList box = xml.attributes().value("viewBox").toString().split(' ');
            if (box.size() == 4)
                picture.viewBox = QSize(box[2].toInt(), box[3].toInt());
        } else if (xml.name() == QLatin1String("desc")) {
            picture.description = xml.readElementText();
        } else if (xml.name() == QLatin1String("text")) {
            picture.texts += xml.readElementText();
        }
    }
    picture.wellFormed = !xml.hasError();
    return picture;
}

// A PNG the batch tool wrote, decoded; a null image if it is none.
inline QImage ReadPng(const QByteArray& bytes)
{
    return QImage::fromData(bytes, "PNG");
}

} // namespace quilvan::testing
