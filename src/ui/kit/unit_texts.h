#pragma once

#include <QString>

#include <span>

class QFont;
class QPainter;

namespace quilvan {

// One piece of a drawn unit text: its text, the top-left corner of the text
// in twips from the window's client area, and whether it is a raised piece
// (an exponent or a degree sign).
struct UnitPiece {
    const char* text;
    int x;
    int y;
    bool raised = false;
};

// A unit is drawn as its base pieces, then its raised pieces.
struct UnitText {
    std::span<const UnitPiece> pieces;
};

// Draws a page's units in their table order with the window's font: the
// raised pieces at 6.75 points, the base pieces of the first unit at the
// window's own 6.75 points, and every later base piece at 8.25 points,
// because each unit leaves the size at 8.25 when it is done.
void DrawUnitTexts(QPainter& painter, const QFont& windowFont, std::span<const UnitText> units);

// A unit as a reader reads it, left to right, raised digits as superscripts
// and a raised "o" as the degree sign: "(cm/s²)".
QString UnitReading(const UnitText& unit);

} // namespace quilvan
