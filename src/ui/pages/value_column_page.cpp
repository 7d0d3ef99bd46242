/*
 * Turns a table of rows into a page of labelled value boxes and moves text between those boxes and
 * the data set. The constructor pairs each box with the slot of its field, and loading and
 * Continue walk the same pairs in opposite directions. The page holds the data set and the layout
 * by reference, so both must outlive it.
 */
#include "pages/value_column_page.h"

#include "kit/look.h"
#include "kit/qt_text.h"
#include "kit/screen_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quilvan {

namespace {

constexpr int kBoxHeight = 285;
constexpr int kLabelHeight = 195;
constexpr int kHeadingWidth = 600;

} // namespace

ValueColumnPage::ValueColumnPage(InputDataSet& dataSet, Dialogs& dialogs, const ValueColumnLayout& layout)
    : ParameterPage(layout.windowName, layout.caption, layout.units), m_dataSet(dataSet), m_dialogs(dialogs),
      m_layout(layout)
{
    QLabel* heading = AddLabel(QStringLiteral("Value"), layout.headingX, layout.headingY, kHeadingWidth);
    heading->setObjectName(QStringLiteral("lblValue"));
    for (const ValueRow& row : layout.rows) {
        QLabel* label = AddLabel(Caption(row.field), row.labelLeft, row.y + row.labelDrop, row.labelWidth,
                                 kLabelHeight, Qt::AlignRight | Qt::AlignVCenter);
        label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(row.box));
        label->setAutoFillBackground(!layout.transparentLabels);
        // The row's name is looked up in the registry once, here; later the pair is enough to
        // reach the field.
        m_boxes.push_back(
            {AddBox(QString::fromLatin1(row.box), layout.boxX, row.y, layout.boxWidth, kBoxHeight),
             FieldSlot{&FieldNamed(row.field)}});
    }
    if (layout.back)
        connect(AddButton(*layout.back), &QPushButton::clicked, this, &ValueColumnPage::BackChosen);
    QPushButton* next = AddButton(layout.next);
    SetDefaultButton(next);
    connect(next, &QPushButton::clicked, this, &ValueColumnPage::Continue);
    SetDesignedSize(this, layout.width, layout.height);
}

void ValueColumnPage::LoadFromDataSet()
{
    for (const auto& [box, slot] : m_boxes)
        box->setText(ToQt(SlotText(m_dataSet, slot)));
}

void ValueColumnPage::Continue()
{
    // Both checks come before the first write, so a refused page leaves the data set untouched and
    // the user where they were.
    if (!HoldsOneValueEach(m_boxes, m_dialogs) || !HoldNumbers(m_boxes, m_dialogs))
        return;
    // SlotText gives access to the field's own text, so the assignment changes the data set
    // itself. ContinueChosen follows, and its receivers find the new values.
    for (const auto& [box, slot] : m_boxes)
        SlotText(m_dataSet, slot) = StoredText(box);
    emit ContinueChosen();
}

} // namespace quilvan
