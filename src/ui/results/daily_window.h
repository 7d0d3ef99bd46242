#pragma once

#include "budget/daily_file.h"
#include "budget/daily_graph.h"
#include "kit/flow_window.h"

#include <QString>

#include <expected>
#include <optional>

class QLabel;
class QMenu;
class QSpinBox;

namespace quilvan {

struct Session;
class Dialogs;
class DailyPlot;

// frmDaily: the run's days, read from the engine's daily file. A hydrograph
// (each day's precipitation a bar from the top, runoff and drainage as
// lines) over the water of each soil layer, for the year the budget window
// shows or for all years. Two day boxes, or a drag across the graph, zoom to
// a season; All shows every day again. The context menu copies the picture,
// saves it as PNG or SVG (at the window's size or twice it), or exports the
// days shown as CSV.
//
// Days are numbered as the user sees them: 1 is the first day of the year
// (or years) shown.
class DailyWindow : public FlowWindow {
    Q_OBJECT
public:
    DailyWindow(const Session& session, Dialogs& dialogs);

    // Reads the run's daily file. A failure, in words for the user, names
    // the file and what is wrong with it; the window then shows nothing.
    std::expected<void, QString> Load();
    // Shows every day of the year or years the budget window shows.
    void Follow();
    // Zooms to the days from..to (1-based, in the year or years shown,
    // clamped to them, either order), as the day boxes do.
    void ShowDays(int from, int to);
    void ShowAllDays();

    // The rows of the daily file shown, [first, last), and how many days the
    // year or years shown have.
    int FirstRow() const { return m_first; }
    int LastRow() const { return m_last; }
    int DayCount() const { return m_spanLast - m_spanFirst; }
    // "Year 2001: 2001-04-01 to 2001-09-30, 183 days", above the graph.
    QString Caption() const;
    // What the window shows now; the exports draw the same.
    DailyGraph Graph() const;
    DailyPlot* Plot() const { return m_plot; }

    // The menu a right click brings up.
    QMenu* ContextMenu() const { return m_menu; }
    void CopyPicture();
    // Asks for a file and saves the picture there at factor times its size.
    void SavePictureAs(int factor);
    // Asks for a file and writes the days shown there as CSV: the date, the
    // precipitation, runoff, drainage and each layer's water, as the daily
    // file names them.
    void ExportCsv();

signals:
    // "Close" hid the window.
    void ClosedByItsButton();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowRows(int first, int last);
    DailyGraph GraphFor(const DailyGraphLook& look) const;

    const Session& m_session;
    Dialogs& m_dialogs;
    std::optional<DailyValues> m_days;
    DailySeries m_series;
    // The rows of the year or years shown, and of the days shown in them.
    int m_spanFirst = 0, m_spanLast = 0;
    int m_first = 0, m_last = 0;
    DailyPlot* m_plot = nullptr;
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
    QLabel* m_range = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace quilvan
