/*
 * Paints a GraphPicture, whose positions are in twips, and delivers it as an image, PNG or SVG
 * bytes, or a saved file. DrawGraph does the painting for both formats: GraphImage runs it on a
 * raster image that GraphPng encodes, and GraphSvg runs it on an SVG generator. SaveGraph chooses
 * between them by the file name's ending. A GraphLook supplies font, colours, pixel size and
 * resolution, and MeasuredLook converts it to twips, the unit of the picture's geometry.
 */
#include "draw/graph_drawing.h"

#include "common/file_io.h"
#include "common/text.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>

namespace quilvan {

namespace {

constexpr double kTwipsPerPixel = kGraphTwipsPerPixel;

QPointF At(const GraphPoint& point)
{
    return {point.x / kTwipsPerPixel, point.y / kTwipsPerPixel};
}

// Data set texts are 8-bit bytes kept as they are, shown as Latin-1; a
// chart's own texts are UTF-8.
QString TextOf(const std::string& text, bool utf8)
{
    const auto size = static_cast<qsizetype>(text.size());
    return utf8 ? QString::fromUtf8(text.data(), size) : QString::fromLatin1(text.data(), size);
}

QColor ColourOf(const Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Leaves its own pen set on the painter, so the text pen must be set again before text is drawn.
// The width goes to the pen unconverted, in the painter's units and not in twips. Flat caps end
// the line exactly at its points.
void DrawLine(QPainter& painter, const GraphLine& line)
{
    painter.setPen(
        QPen(ColourOf(line.colour), line.width, line.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(At(line.from), At(line.to));
}

// Uses the painter's current font and pen, which DrawGraph sets beforehand. QPainter places text
// by its baseline, so the two top placements move down by the ascent.
void DrawText(QPainter& painter, const GraphText& text, bool utf8)
{
    const QString shown = TextOf(text.text, utf8);
    const QFontMetrics metrics = painter.fontMetrics();
    const QPointF at = At(text.at);
    switch (text.place) {
    case TextPlace::TopLeft:
        painter.drawText(at + QPointF(0, metrics.ascent()), shown);
        break;
    case TextPlace::TopRight:
        painter.drawText(at + QPointF(-metrics.horizontalAdvance(shown), metrics.ascent()), shown);
        break;
    // With a cap height of 8 and a point at y = 100, the baseline is at 104 and the digits reach
    // from 96 to 104.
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

// The family is only a request: where the machine lacks it, the substitutes from
// InstallFontSubstitutions take its place, if they have been registered.
GraphLook ChartLook(QSize size, double points)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    return {font, Qt::white, Qt::black, size, 96};
}

DailyGraphLook MeasuredLook(const GraphLook& look)
{
    // Measured at the resolution the picture sets its font in.
    QImage device(1, 1, QImage::Format_RGB32);
    // Qt wants dots per metre: 96 dpi is 96 / 0.0254 = 3779.5, rounded to 3780.
    const int dotsPerMeter = qRound(look.dpi / 0.0254);
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    const QFontMetricsF metrics(look.font, &device);
    DailyGraphLook measured;
    measured.width = look.size.width() * kTwipsPerPixel;
    measured.height = look.size.height() * kTwipsPerPixel;
    measured.lineHeight = metrics.height() * kTwipsPerPixel;
    // The width of 0 stands for that of any digit.
    measured.digitWidth = metrics.horizontalAdvance(QLatin1Char('0')) * kTwipsPerPixel;
    return measured;
}

// The order decides what covers what: bars lie under the axes, curves over both, and marks on top
// of everything. Saving and restoring the painter keeps the caller's pen, font and hints
// unchanged.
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
            DrawText(painter, text, picture.utf8Texts);
    for (const GraphCurve& curve : picture.curves) {
        DrawLine(painter, curve.legend);
        // Set after the legend line, which changed the pen, and then kept for all segments of the
        // curve.
        painter.setPen(QPen(ColourOf(curve.colour), curve.width, curve.dashed ? Qt::DashLine : Qt::SolidLine,
                            Qt::FlatCap));
        // Starts at the second point, so a curve with no point or just one draws no segment.
        for (std::size_t i = 1; i < curve.points.size(); ++i)
            painter.drawLine(At(curve.points[i - 1]), At(curve.points[i]));
        if (withNames) {
            painter.setPen(look.text);
            DrawText(painter, curve.name, picture.utf8Texts);
        }
    }
    for (const GraphLine& mark : picture.marks)
        DrawLine(painter, mark);
    painter.restore();
}

// With a look of 600 by 400 and factor 2 the image has 1200 by 800 pixels, yet the device pixel
// ratio lets DrawGraph go on working in 600 by 400.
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
    // Painting has to be finished before the image's ratio and resolution are changed and it is
    // returned.
    painter.end();
    // A twice-as-large picture says it is twice as fine, so that a document
    // places it at the size of the window's picture, sharper.
    image.setDevicePixelRatio(1);
    image.setDotsPerMeterX(dotsPerMeter * factor);
    image.setDotsPerMeterY(dotsPerMeter * factor);
    return image;
}

// An image that could not be made, such as one of zero size, leaves the bytes empty, and callers
// test for that.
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
        generator.setDescription(TextOf(picture.frame.captions.front().text, picture.utf8Texts));
    QPainter painter(&generator);
    // Scaling the painter keeps the drawing in the look's own coordinates, so the fill below
    // covers the whole enlarged view.
    painter.scale(factor, factor);
    painter.fillRect(QRect(QPoint(0, 0), look.size), look.background);
    GraphLook drawn = look;
    drawn.font = DrawnFont(look.font);
    DrawGraph(painter, picture, drawn, true);
    // The generator writes the document into the buffer when painting ends, so this must come
    // before the bytes are returned.
    painter.end();
    return bytes;
}

// The ending is compared in lower case, so "Graph.PNG" is saved as PNG; any other ending is
// refused before anything is drawn. The file is written only once there are bytes, so a failed
// picture does not replace an existing file.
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
