#pragma once

#include "pages/value_column_page.h"

namespace quilvan {

// Page 2, frmData2: canopy, interception and stomata values. It always shows
// the data set as it is.
class CanopyPage : public ValueColumnPage {
    Q_OBJECT
public:
    CanopyPage(InputDataSet& dataSet, Dialogs& dialogs);

    void Load();
};

} // namespace quilvan
