// The business permit's print options: the choices "Alvará" and "DAM", the separate sheets, "Emitir Alvará".
#pragma once
#include "UFImprimirDocumento.h"

namespace Zuv::Ui::Documents {

class TFImprimirAlvara : public TFImprimirDocumento {
    Q_OBJECT
public:
    explicit TFImprimirAlvara(QWidget* AParent = nullptr);

    QComboBox*& ed_alvara = ed_documento;
    bool& ImprimirAlvara = ImprimirDocumento;
};

} // namespace Zuv::Ui::Documents
