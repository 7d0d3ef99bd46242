#pragma once

#include "kit/flow_window.h"

#include <QString>

#include <vector>

class QCheckBox;
class QLineEdit;

namespace quilvan {

class Dialogs;
struct ModelKey;
struct Session;

// frmModel: the optional processes of the data set's model section, each
// with its keys: a key's box checked holds its value, a key unchecked is off
// (no line in the section). Opened from the climate grid. OK checks every
// value as the pages check theirs (an "Error!" box naming the key's caption
// and the text; the window stays for it to be mended) and then writes the
// keys that changed into the data set's section, which the simulation and a
// save then carry; lines of the section the window does not show (comments,
// other keys) stay as they are. Cancel changes nothing.
class ModelOptionsWindow : public FlowWindow {
    Q_OBJECT
public:
    ModelOptionsWindow(Session& session, Dialogs& dialogs);

    // Checks the boxes and, when every value is taken, writes the section
    // and emits Accepted.
    void Accept();

signals:
    void Accepted();
    void Cancelled();

private:
    struct Row {
        const ModelKey* key;
        QCheckBox* on;
        QLineEdit* value;
    };
    // Whether the row's value is taken; else says why and focuses its box.
    bool Takes(const Row& row);
    void Refuse(const Row& row, const QString& text);

    Session& m_session;
    Dialogs& m_dialogs;
    std::vector<Row> m_rows;
};

} // namespace quilvan
