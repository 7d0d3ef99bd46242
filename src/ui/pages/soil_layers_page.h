#pragma once

#include "pages/parameter_page.h"

#include <array>
#include <vector>

namespace quilvan {

class Dialogs;
struct Session;

// Page 3, frmData3: the layer count, five single soil values, five
// properties for up to five layers and two root properties for two layers.
// In an Enter-Data cycle typing the count reshapes the layer columns.
class SoilLayersPage : public ParameterPage {
    Q_OBJECT
public:
    SoilLayersPage(Session& session, Dialogs& dialogs);

    void Load();

    void EmptyLayerColumn(int layer);
    void MarkLayerColumnNotAvailable(int layer);
    void StoreSoilLayers();

private:
    void CountChanged(const QString& text);
    void Continue();
    // The boxes of layer column L (2..5), root boxes of layer 2 included.
    std::vector<QLineEdit*> LayerColumn(int layer) const;

    Session& m_session;
    Dialogs& m_dialogs;
    QLineEdit* m_count = nullptr;
    std::array<std::array<QLineEdit*, 5>, 5> m_layerTable{}; // [row][layer]
    std::array<std::array<QLineEdit*, 2>, 2> m_rootTable{};  // [row][layer]
    std::vector<BoxSlot> m_boxes;                            // every box, the count first
};

} // namespace quilvan
