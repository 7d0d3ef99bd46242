#include "pages/value_column_page.h"

#include "app/look.h"
#include "app/qt_text.h"
#include "pages/screen_helpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace quilvan {

namespace {

constexpr int kBoxHeight = 285;
constexpr int kLabelHeight = 195;
constexpr int kHeadingWidth = 600;

} // namespace

ValueColumnPage::ValueColumnPage(InputDataSet& dataSet, const ValueColumnLayout& layout)
    : m_dataSet(dataSet), m_layout(layout)
{
    setObjectName(QString::fromLatin1(layout.windowName));
    setWindowTitle(QString::fromLatin1(layout.caption));
    setFont(SerifFont());

    auto* heading = new QLabel(QStringLiteral("Value"), this);
    heading->setObjectName(QStringLiteral("lblValue"));
    PlaceTwips(heading, layout.headingX, layout.headingY, kHeadingWidth, kLabelHeight);

    for (const ValueRow& row : layout.rows) {
        auto* label = new QLabel(QString::fromLatin1(row.label), this);
        label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(row.box));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setAutoFillBackground(!layout.transparentLabels);
        PlaceTwips(label, row.labelLeft, row.y + row.labelDrop, row.labelWidth, kLabelHeight);

        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(row.box));
        box->setFont(SansSerifFont());
        PlaceTwips(box, layout.boxX, row.y, layout.boxWidth, kBoxHeight);
        m_boxes.push_back(box);
    }

    auto makeButton = [this](const PageButton& spec) {
        auto* button = new QPushButton(QString::fromLatin1(spec.caption), this);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setFont(spec.sansSerif ? SansSerifFont() : SerifFont());
        PlaceTwips(button, spec.place.x(), spec.place.y(), spec.place.width(), spec.place.height());
        return button;
    };
    if (layout.back) {
        QPushButton* back = makeButton(*layout.back);
        connect(back, &QPushButton::clicked, this, &ValueColumnPage::BackChosen);
    }
    m_default = makeButton(layout.next);
    m_default->setDefault(true);
    connect(m_default, &QPushButton::clicked, this, &ValueColumnPage::Continue);

    SetDesignedSize(this, layout.width, layout.height);
}

void ValueColumnPage::LoadFromDataSet()
{
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setText(ToQt(m_dataSet.*(m_layout.rows[i].field)));
}

void ValueColumnPage::Continue()
{
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_dataSet.*(m_layout.rows[i].field) = FromQt(m_boxes[i]->text());
    emit ContinueChosen();
}

void ValueColumnPage::paintEvent(QPaintEvent* event)
{
    FlowWindow::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    DrawUnitTexts(painter, font(), m_layout.units);
}

void ValueColumnPage::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the default button, or the button that has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        (focused ? focused : m_default)->click();
        return;
    }
    FlowWindow::keyPressEvent(event);
}

} // namespace quilvan
