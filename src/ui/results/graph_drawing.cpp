#include "results/graph_drawing.h"

#include "common/file_io.h"
#include "common/text.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"

#include <QBuffer>
#include <QFontInfo>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QWidget>

namespace quilvan {

namespace {

QPointF At(const GraphPoint& point)
{
    return {point.x / kTwipsPerPixel, point.y / kTwipsPerPixel};
}

QColor ColourOf(const Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

void DrawLine(QPainter& painter, const GraphLine& line)
{
    painter.setPen(
        QPen(ColourOf(line.colour), line.width, line.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(At(line.from), At(line.to));
}

void DrawText(QPainter& painter, const GraphText& text)
{
    const QString shown = ToQt(text.text);
    const QFontMetrics metrics = painter.fontMetrics();
    const QPointF at = At(text.at);
    switch (text.place) {
    case TextPlace::TopLeft:
        painter.drawText(at + QPointF(0, metrics.ascent()), shown);
        break;
    case TextPlace::TopRight:
        painter.drawText(at + QPointF(-metrics.horizontalAdvance(shown), metrics.ascent()), shown);
        break;
    case TextPlace::DigitsMiddleLeft:
        // Half the digits' height below the point is the baseline.
        painter.drawText(at + QPointF(0, metrics.capHeight() / 2.0), shown);
        break;
    case TextPlace::CentredInBox:
        painter.drawText(QRectF(at, QSizeF(text.boxWidth / kTwipsPerPixel, text.boxHeight / kTwipsPerPixel)),
                         Qt::AlignCenter, shown);
        break;
    }
}

// A vector file names the font that was drawn with, not the one asked for,
// which other machines may not have under that name.
QFont DrawnFont(const QFont& font)
{
    QFont drawn = font;
    drawn.setFamilies({QFontInfo(font).family()});
    return drawn;
}

} // namespace

GraphLook LookOfWindow(const QWidget& window)
{
    return {window.font(), window.palette().color(QPalette::Window),
            window.palette().color(QPalette::WindowText), window.size(), window.logicalDpiY()};
}

void DrawGraph(QPainter& painter, const GraphPicture& picture, const GraphLook& look, bool withNames)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(look.font);
    const GraphFrame& frame = picture.frame;
    for (const GraphLine& bar : picture.bars)
        DrawLine(painter, bar);
    for (const auto* lines : {&frame.axes, &frame.xTicks, &frame.leftTicks, &frame.rightTicks})
        for (const GraphLine& line : *lines)
            DrawLine(painter, line);
    painter.setPen(look.text);
    for (const auto* texts : {&frame.leftLabels, &frame.rightLabels, &frame.xLabels, &frame.captions})
        for (const GraphText& text : *texts)
            DrawText(painter, text);
    for (const GraphCurve& curve : picture.curves) {
        DrawLine(painter, curve.legend);
        painter.setPen(QPen(ColourOf(curve.colour), curve.width, curve.dashed ? Qt::DashLine : Qt::SolidLine,
                            Qt::FlatCap));
        for (std::size_t i = 1; i < curve.points.size(); ++i)
            painter.drawLine(At(curve.points[i - 1]), At(curve.points[i]));
        if (withNames) {
            painter.setPen(look.text);
            DrawText(painter, curve.name);
        }
    }
    painter.restore();
}

QImage GraphImage(const GraphPicture& picture, const GraphLook& look, int factor)
{
    QImage image(look.size * factor, QImage::Format_RGB32);
    // The font is set in the window's resolution; the factor scales it
    // with everything else.
    const int dotsPerMeter = qRound(look.dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.setDevicePixelRatio(factor);
    image.fill(look.background);
    QPainter painter(&image);
    DrawGraph(painter, picture, look, true);
    painter.end();
    // A twice-as-large picture says it is twice as fine, so that a document
    // places it at the size of the window's picture, sharper.
    image.setDevicePixelRatio(1);
    image.setDotsPerMeterX(dotsPerMeter * factor);
    image.setDotsPerMeterY(dotsPerMeter * factor);
    return image;
}

QByteArray GraphPng(const GraphPicture& picture, const GraphLook& look, int factor)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    GraphImage(picture, look, factor).save(&buffer, "PNG");
    return bytes;
}

QByteArray GraphSvg(const GraphPicture& picture, const GraphLook& look, int factor)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(look.size * factor);
    generator.setViewBox(QRect(QPoint(0, 0), look.size * factor));
    generator.setResolution(look.dpi);
    generator.setTitle(QStringLiteral("Quilvan [graph]"));
    if (!picture.frame.captions.empty())
        generator.setDescription(ToQt(picture.frame.captions.front().text));
    QPainter painter(&generator);
    painter.scale(factor, factor);
    painter.fillRect(QRect(QPoint(0, 0), look.size), look.background);
    GraphLook drawn = look;
    drawn.font = DrawnFont(look.font);
    DrawGraph(painter, picture, drawn, true);
    painter.end();
    return bytes;
}

std::expected<void, Error> SaveGraph(const std::string& path, const GraphPicture& picture,
                                     const GraphLook& look, int factor)
{
    const std::string lower = AsciiLower(path);
    QByteArray bytes;
    if (lower.ends_with(".png"))
        bytes = GraphPng(picture, look, factor);
    else if (lower.ends_with(".svg"))
        bytes = GraphSvg(picture, look, factor);
    else
        return std::unexpected(Error{path, 0, "cannot be saved: a graph is saved as .png or .svg"});
    if (bytes.isEmpty())
        return std::unexpected(Error{path, 0, "cannot be saved: the picture could not be made"});
    return WriteFileAtomically(path,
                               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace quilvan
