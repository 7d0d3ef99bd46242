/*
 * Builds a page from a ValueColumnLayout and moves its texts between boxes and data set. The
 * constructor makes one label and one box for each row, and from then on a box is known only by
 * its row's index. LoadFromDataSet and Continue use that index to reach the field through the
 * row's member pointer.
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

ValueColumnPage::ValueColumnPage(InputDataSet& dataSet, const ValueColumnLayout& layout)
    : ParameterPage(layout.windowName, layout.caption, layout.units), m_dataSet(dataSet), m_layout(layout)
{
    QLabel* heading = AddLabel(QStringLiteral("Value"), layout.headingX, layout.headingY, kHeadingWidth);
    heading->setObjectName(QStringLiteral("lblValue"));
    for (const ValueRow& row : layout.rows) {
        QLabel* label = AddLabel(QString::fromLatin1(row.label), row.labelLeft, row.y + row.labelDrop,
                                 row.labelWidth, kLabelHeight, Qt::AlignRight | Qt::AlignVCenter);
        label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(row.box));
        // An unfilled label lets what lies behind it show through.
        label->setAutoFillBackground(!layout.transparentLabels);
        // Pushed in row order, which keeps m_boxes[i] paired with layout.rows[i].
        m_boxes.push_back(
            AddBox(QString::fromLatin1(row.box), layout.boxX, row.y, layout.boxWidth, kBoxHeight));
    }
    // A layout without a back button gets none, and BackChosen is then not connected.
    if (layout.back)
        connect(AddButton(*layout.back), &QPushButton::clicked, this, &ValueColumnPage::BackChosen);
    QPushButton* next = AddButton(layout.next);
    SetDefaultButton(next);
    connect(next, &QPushButton::clicked, this, &ValueColumnPage::Continue);
    SetDesignedSize(this, layout.width, layout.height);
}

void ValueColumnPage::LoadFromDataSet()
{
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setText(ToQt(m_dataSet.*(m_layout.rows[i].field)));
}

void ValueColumnPage::Continue()
{
    // Stored before the signal, so whoever handles ContinueChosen already finds the new values.
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_dataSet.*(m_layout.rows[i].field) = FromQt(m_boxes[i]->text());
    emit ContinueChosen();
}

} // namespace quilvan
