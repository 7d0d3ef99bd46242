/*
 * Paints the picture in layers from back to front: sky, mountains, valley, lettering, each
 * covering part of what lies below. One Dice passes by reference through the mountains and the
 * valley, so adding, removing or reordering a draw from it changes everything random that follows.
 * Coordinates are pixels with y growing downwards, and many are fixed numbers that suit only the
 * present picture size.
 */
#include "app/title_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>

namespace quilvan {

namespace {

// A fixed little generator, so the picture is the same on every run.
class Dice {
public:
    double Next()
    {
        // A linear congruential step, modulo 2^64 through unsigned overflow. The upper 53 bits
        // divided by 2^53 give a value from 0 up to, but not including, 1.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }
    double Between(double low, double high) { return low + (high - low) * Next(); }

private:
    std::uint64_t m_state = 20261220;
};

constexpr double W = kTitlePictureWidth;
constexpr double H = kTitlePictureHeight;

// A ridge line from left to right: y(x) built from a few sine waves.
QPolygonF Ridge(double base, double amplitude, double phase, double roughness, Dice& dice)
{
    QPolygonF ridge;
    // The bottom corners at both ends close the line into an area that can be filled.
    ridge << QPointF(0, H);
    for (double x = 0; x <= W; x += 3) {
        // The three weights add up to 1, so y stays within amplitude plus roughness of the base:
        // 150, 55 and 1.5 keep it between 93.5 and 206.5. The waves are subtracted because a
        // smaller y is higher up.
        const double y =
            base -
            amplitude * (0.55 * std::sin(x / 47.0 + phase) + 0.30 * std::sin(x / 19.0 + 2 * phase) +
                         0.15 * std::sin(x / 7.0 + 3 * phase)) +
            dice.Between(-roughness, roughness);
        ridge << QPointF(x, y);
    }
    ridge << QPointF(W, H);
    return ridge;
}

void DrawSky(QPainter& p)
{
    // The gradient ends at 60 percent of the height, about y 191; below that its last colour
    // continues.
    QLinearGradient sky(0, 0, 0, H * 0.6);
    sky.setColorAt(0, QColor(36, 84, 168));
    sky.setColorAt(0.7, QColor(120, 170, 225));
    sky.setColorAt(1, QColor(200, 220, 240));
    p.fillRect(QRectF(0, 0, W, H), sky);
    p.setPen(Qt::NoPen);
    for (const QRectF& cloud : {QRectF(40, 118, 90, 16), QRectF(70, 110, 60, 18), QRectF(300, 128, 110, 14),
                                QRectF(330, 120, 50, 16)}) {
        // The radius is half the cloud's width, so the fade reaches full transparency only at the
        // left and right tips.
        QRadialGradient puff(cloud.center(), cloud.width() / 2);
        puff.setColorAt(0, QColor(255, 255, 255, 200));
        puff.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(puff);
        p.drawEllipse(cloud);
    }
}

void DrawMountains(QPainter& p, Dice& dice)
{
    p.setPen(Qt::NoPen);
    const QPolygonF far = Ridge(150, 55, 0.7, 1.5, dice);
    QLinearGradient rock(0, 90, 0, 200);
    rock.setColorAt(0, QColor(122, 132, 160));
    rock.setColorAt(1, QColor(82, 96, 120));
    p.setBrush(rock);
    p.drawPolygon(far);
    // Snow above a wavy snow line.
    QPainterPath snow;
    snow.addPolygon(far);
    QPainterPath above;
    QPolygonF line;
    // The area runs from the top edge down to the snow line, which lies between y 120 and 136.
    // Intersecting it with the far ridge leaves only the peaks white.
    line << QPointF(0, 0);
    for (double x = 0; x <= W; x += 4)
        line << QPointF(x, 128 + 6 * std::sin(x / 11.0) + dice.Between(-2, 2));
    line << QPointF(W, 0);
    above.addPolygon(line);
    p.setBrush(QColor(245, 248, 252));
    p.drawPath(snow.intersected(above));

    // Drawn after the snow, so the nearer slope covers the foot of the far range.
    const QPolygonF near = Ridge(190, 35, 2.1, 1.0, dice);
    QLinearGradient slope(0, 150, 0, 230);
    slope.setColorAt(0, QColor(70, 100, 85));
    slope.setColorAt(1, QColor(45, 80, 55));
    p.setBrush(slope);
    p.drawPolygon(near);
}

// Expects the pen to be off. Three overlapping triangles widen downwards: with height 100 and base
// 200 they span y 100 to 152, 122 to 170 and 144 to 188, with half widths 16.8, 23.8 and 30.8.
void DrawConifer(QPainter& p, double x, double base, double height, const QColor& colour)
{
    const double half = height * 0.28;
    p.setBrush(QColor(70, 45, 25));
    p.drawRect(QRectF(x - 1, base - height * 0.15, 2, height * 0.15));
    p.setBrush(colour);
    for (int tier = 0; tier < 3; ++tier) {
        const double top = base - height + tier * height * 0.22;
        const double bottom = base - height * 0.12 - (2 - tier) * height * 0.18;
        const double width = half * (0.6 + 0.25 * tier);
        p.drawPolygon(QPolygonF({QPointF(x, top), QPointF(x - width, bottom), QPointF(x + width, bottom)}));
    }
}

void DrawValley(QPainter& p, Dice& dice)
{
    p.setPen(Qt::NoPen);
    // The meadow fills the valley floor.
    QPolygonF meadow;
    meadow << QPointF(0, 250) << QPointF(110, 232) << QPointF(220, 240) << QPointF(330, 230)
           << QPointF(W, 246) << QPointF(W, H) << QPointF(0, H);
    QLinearGradient grass(0, 230, 0, H);
    grass.setColorAt(0, QColor(120, 170, 70));
    grass.setColorAt(1, QColor(80, 140, 45));
    p.setBrush(grass);
    p.drawPolygon(meadow);
    // Forest on both valley sides, denser towards the edges.
    for (int i = 0; i < 260; ++i) {
        const bool left = i % 2 == 0;
        // Squaring crowds the trees towards the border: 0.5 puts a left-hand tree at x 42.5
        // instead of 85. A value near 0 also sets the tree lower in the picture and makes it
        // taller, as if it stood closer.
        const double edge = dice.Next();
        const double x = left ? edge * edge * 170 : W - edge * edge * 170;
        const double base = 214 + (1 - edge * edge) * 30 + dice.Between(-10, 18);
        const double height = dice.Between(16, 30) * (1.1 - 0.4 * edge);
        const int shade = static_cast<int>(dice.Between(0, 25));
        DrawConifer(p, x, base, height, QColor(20 + shade, 70 + shade, 35 + shade / 2));
    }
    // The stream winds through the meadow towards the viewer.
    QPainterPath stream;
    stream.moveTo(215, 238);
    stream.cubicTo(250, 255, 170, 270, 205, 290);
    // The stream ends below the bottom edge, so its round cap is not seen.
    stream.cubicTo(235, 305, 200, 312, 215, H + 2);
    QPen water(QColor(70, 130, 200), 5, Qt::SolidLine, Qt::RoundCap);
    p.setBrush(Qt::NoBrush);
    p.setPen(water);
    p.drawPath(stream);
    // The same path again, thinner and lighter, gives the water a bright middle.
    water.setColor(QColor(160, 200, 240));
    water.setWidthF(1.5);
    p.setPen(water);
    p.drawPath(stream);
    // Flowers in the meadow.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 120; ++i) {
        const QPointF at(dice.Between(0, W), dice.Between(262, H));
        p.setBrush(i % 3 == 0 ? QColor(250, 240, 120) : QColor(240, 240, 250));
        p.drawEllipse(at, 0.9, 0.9);
    }
}

void DrawOutlinedText(QPainter& p, const QFont& font, const QString& text, double centreX, double baseline,
                      const QColor& fill, const QColor& outline, double outlineWidth)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    // Centres the visible shape of the letters rather than their advance width; the baseline stays
    // where the caller put it.
    path.translate(centreX - bounds.center().x(), baseline);
    p.setBrush(Qt::NoBrush);
    // The outline goes first and the fill covers its inner half, so a width of 4 leaves 2 pixels
    // showing around each letter.
    p.setPen(QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
}

void DrawLettering(QPainter& p)
{
    QFont name(QStringLiteral("Liberation Serif"));
    // Sizes are in pixels, so the lettering does not depend on the screen's resolution.
    name.setPixelSize(82);
    name.setBold(true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    DrawOutlinedText(p, name, QStringLiteral("QUILVAN"), W / 2, 96, QColor(255, 214, 0), QColor(90, 50, 0),
                     4);

    QFont subtitle(QStringLiteral("Liberation Sans"));
    subtitle.setPixelSize(19);
    subtitle.setBold(true);
    DrawOutlinedText(p, subtitle, QStringLiteral("Watershed Water-Balance"), W / 2, 128, QColor(215, 25, 25),
                     QColor(255, 255, 255), 3);
    DrawOutlinedText(p, subtitle, QStringLiteral("Simulation Model"), W / 2, 151, QColor(215, 25, 25),
                     QColor(255, 255, 255), 3);
}

} // namespace

QImage DrawTitlePicture()
{
    // A new QImage holds undefined pixels. DrawSky fills the whole area, so it has to be the first
    // layer.
    QImage image(kTitlePictureWidth, kTitlePictureHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Dice dice;
    DrawSky(p);
    DrawMountains(p, dice);
    DrawValley(p, dice);
    DrawLettering(p);
    p.end();
    return image;
}

} // namespace quilvan
