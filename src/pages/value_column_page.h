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
// its right-aligned label and the data set field it shows.
struct ValueRow {
    const char* box;
    int y;
    const char* label;
    int labelLeft;
    int labelWidth;
    int labelDrop; // how much lower than its box the label stands
    std::string InputDataSet::*field;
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
// and unchanged, on Continue; Back copies nothing.
class ValueColumnPage : public ParameterPage {
    Q_OBJECT
public:
    ValueColumnPage(InputDataSet& dataSet, const ValueColumnLayout& layout);

    // Copies each field into its box.
    void LoadFromDataSet();

private:
    void Continue();

    InputDataSet& m_dataSet;
    const ValueColumnLayout& m_layout;
    std::vector<QLineEdit*> m_boxes;
};

} // namespace quilvan
