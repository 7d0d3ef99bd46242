/*
 * Paints unit captions piece by piece at their twip places, and joins the same pieces into one
 * readable string. DrawUnitTexts carries a single font from unit to unit, so the order of the
 * units decides their sizes; UnitReading ignores sizes and goes by x alone.
 */
#include "kit/unit_texts.h"

#include "kit/screen_helpers.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace quilvan {

namespace {

constexpr double kRaisedPoints = 6.75;
constexpr double kLaterBasePoints = 8.25;

void DrawPiece(QPainter& painter, const UnitPiece& piece)
{
    // The point is the text's top-left corner; QPainter draws on the baseline.
    const QFontMetrics metrics(painter.font());
    painter.drawText(TwipsToPixels(piece.x), TwipsToPixels(piece.y) + metrics.ascent(),
                     QString::fromLatin1(piece.text));
}

} // namespace

void DrawUnitTexts(QPainter& painter, const QFont& windowFont, std::span<const UnitText> units)
{
    QFont font = windowFont;
    for (const UnitText& unit : units) {
        painter.setFont(font);
        for (const UnitPiece& piece : unit.pieces)
            if (!piece.raised)
                DrawPiece(painter, piece);
        font.setPointSizeF(kRaisedPoints);
        painter.setFont(font);
        for (const UnitPiece& piece : unit.pieces)
            if (piece.raised)
                DrawPiece(painter, piece);
        font.setPointSizeF(kLaterBasePoints);
    }
}

QString UnitReading(const UnitText& unit)
{
    std::vector<UnitPiece> pieces(unit.pieces.begin(), unit.pieces.end());
    // Raised pieces may stand last in a table though they belong in the middle, so a copy is
    // sorted by x; pieces with equal x keep their table order.
    std::ranges::stable_sort(pieces, {}, &UnitPiece::x);
    QString reading;
    for (const UnitPiece& piece : pieces) {
        QString text = QString::fromLatin1(piece.text);
        // Only raised pieces are translated, so a 2 on the base line stays a plain digit.
        if (piece.raised)
            text.replace(QLatin1Char('2'), QChar(0x00B2))
                .replace(QLatin1Char('3'), QChar(0x00B3))
                .replace(QLatin1Char('o'), QChar(0x00B0));
        reading += text;
    }
    return reading.trimmed();
}

} // namespace quilvan
