#pragma once

#include "pages/parameter_page.h"

#include <array>
#include <vector>

namespace quilvan {

class Dialogs;
struct Session;

// Page 4, frmData4: the number of soil water potential values and the two
// tables of soil water contents and potentials, nine values for each of up
// to five layers. Rows of layers beyond the active layer count show "N/A".
class SoilWaterPage : public ParameterPage {
    Q_OBJECT
public:
    SoilWaterPage(Session& session, Dialogs& dialogs);

    void Load();

    void LoadSoilWaterTables();
    void StoreSoilWaterTables();
    void MarkLayerRowNotAvailable(int layer);
    void EmptyValueColumn(int value);
    void MarkValueColumnNotAvailable(int value);

private:
    void CountChanged(const QString& text);
    void Continue();

    using Table = std::array<std::array<QLineEdit*, 5>, 9>; // [value][layer]

    Session& m_session;
    Dialogs& m_dialogs;
    QLineEdit* m_count = nullptr;
    Table m_water{};
    Table m_potential{};
    std::vector<BoxSlot> m_boxes; // every box, the count first
};

} // namespace quilvan
