// The occupancy certificate's print options: the choices "Habite-se" and "DAM", the separate sheets, "Emitir
// Habite-se".
#pragma once
#include "UFImprimirDocumento.h"

namespace Zuv::Ui::Documents {

class TFImprimirHabite : public TFImprimirDocumento {
    Q_OBJECT
public:
    explicit TFImprimirHabite(QWidget* AParent = nullptr);

    QComboBox*& ed_habite = ed_documento;
    bool& ImprimirHabite = ImprimirDocumento;
};

} // namespace Zuv::Ui::Documents
