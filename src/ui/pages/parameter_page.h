#pragma once

#include "data/data_fields.h"
#include "kit/flow_window.h"
#include "kit/unit_texts.h"

#include <QRect>

#include <span>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quilvan {

class Dialogs;

// The bounds of a count box and what is said when a typed count passes them.
struct CountRule {
    int minimum;
    int maximum;
    const char* belowMessage;
    const char* aboveMessage;
};

// A box and the slot of the data set it shows.
struct BoxSlot {
    QLineEdit* box;
    FieldSlot slot;
};

struct PageButton {
    const char* name;
    const char* caption;
    QRect place;    // twips
    bool sansSerif; // "MS Sans Serif" 8.25 bold; otherwise the window's "MS Serif" 6.75 bold
};

// What the parameter pages share: the grey window in "MS Serif" 6.75 bold,
// boxes in "MS Sans Serif" 8.25 bold, right-aligned row labels, drawn unit
// texts, teal divider lines, and a default button that Enter presses.
class ParameterPage : public FlowWindow {
    Q_OBJECT
public:
    ParameterPage(const char* windowName, const char* caption, std::span<const UnitText> units);

    // The page's unit texts as they read, in drawing order.
    QStringList UnitReadings() const;

signals:
    void ContinueChosen();
    void BackChosen();

protected:
    // Places in twips, from the top-left of the client area.
    QLabel* AddLabel(const QString& text, int x, int y, int width, int height = 195,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    QLineEdit* AddBox(const QString& name, int x, int y, int width, int height = 285);
    // A bound shown beside a count box: white, green, centred.
    QLabel* AddBoundLabel(const QString& name, const QString& text, int x, int y);
    QPushButton* AddButton(const PageButton& layout);
    void AddTealLine(int y);
    // A count typed into box in an Enter-Data cycle: a number below or above
    // the bounds is refused with its message (title "Error") and the box
    // emptied; the bare digits of a count in bounds ("3", not " 3" or "3.0")
    // come back as that count, for the page to reshape its columns; anything
    // else gives 0.
    int TypedCount(QLineEdit* box, const QString& text, const CountRule& rule, Dialogs& dialogs);
    // The text a box stores: as typed, without its leading and trailing
    // blanks, which the reader of a data file drops anyway.
    static std::string StoredText(const QLineEdit* box);
    // A field's page label, from the field registry.
    static QString Caption(const char* field);
    // Whether every box holds one value of its line of the data file: a
    // comma or a blank inside would cut it in two and move every later value
    // on that line. The first box that does not is named in an "Error!" box;
    // nothing is stored then, and the page stays as typed.
    bool HoldsOneValueEach(std::span<const BoxSlot> boxes, Dialogs& dialogs);
    // Whether the box of a slot in use holds a number ("2.5", "-1E3"; not
    // "abc", "N/A" or nothing). The first that does not is named in an
    // "Error!" box and gets the focus; nothing is stored then, and the page
    // stays as typed. The caller passes the slots in use only: the "N/A" of
    // unused layers and values stays.
    bool HoldsANumber(const BoxSlot& box, Dialogs& dialogs);
    bool HoldNumbers(std::span<const BoxSlot> boxes, Dialogs& dialogs);
    // How a message names a slot: its caption in quotes, then its value and
    // layer where the field has several.
    static QString SlotPlace(const FieldSlot& slot);

    void paintEvent(QPaintEvent* event) override;

private:
    std::span<const UnitText> m_units;
    std::vector<int> m_tealLines;
};

} // namespace quilvan
