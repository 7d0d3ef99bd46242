#pragma once

#include "common/error.h"
#include "pages/value_column_page.h"

#include <expected>

namespace quilvan {

struct Session;

// Page 1, frmData: watershed, water, air and leaf-area values. In a cycle
// started from a file it reads that file every time it loads, so coming back
// to it discards what was changed on the pages since.
class WatershedPage : public ValueColumnPage {
    Q_OBJECT
public:
    WatershedPage(Session& session, Dialogs& dialogs);

    // The page's load: in a Data-File or Default-File cycle reads the data file
    // into the data set and shows it; in an Enter-Data cycle the boxes stay
    // empty. A file the reader refuses comes back as its Error, with the data
    // set as it was.
    std::expected<void, Error> Load();

private:
    Session& m_session;
};

} // namespace quilvan
