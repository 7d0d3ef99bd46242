#pragma once

#include "data/input_data_set.h"
#include "pages/parameter_page.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

class QLineEdit;

namespace quilvan {

// One row of a page with a single column of value boxes: the box, its row,
// its right-aligned label's place and the data set field it shows, by its
// name in the field registry, which gives the label's text.
struct ValueRow {
    const char* box;
    int y;
    const char* field;
    int labelLeft;
    int labelWidth;
    int labelDrop; // how much lower than its box the label stands
};

// Everything that tells the value-column pages apart, in twips.
struct ValueColumnLayout {
    const char* windowName;
    const char* caption;
    int width;
    int height;
    int boxX;
    int boxWidth;
    int headingX;
    int headingY;
    bool transparentLabels;
    std::span<const ValueRow> rows;
    std::optional<PageButton> back;
    PageButton next; // the default button
    std::span<const UnitText> units;
};

// A parameter page with one column of boxes under a "Value" heading. Boxes
// are filled from the data set when the page loads and copied back, as text
// without outer blanks, on Continue, which a box holding more than one value
// refuses; Back copies nothing.
class ValueColumnPage : public ParameterPage {
    Q_OBJECT
public:
    ValueColumnPage(InputDataSet& dataSet, Dialogs& dialogs, const ValueColumnLayout& layout);

    // Copies each field into its box.
    void LoadFromDataSet();

private:
    void Continue();

    InputDataSet& m_dataSet;
    Dialogs& m_dialogs;
    const ValueColumnLayout& m_layout;
    std::vector<BoxSlot> m_boxes;
};

} // namespace quilvan
