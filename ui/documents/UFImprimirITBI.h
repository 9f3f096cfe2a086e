// The ITBI declaration's print options: the choices "Declaração de ITBI" and "DAM", the separate sheets,
// "Emitir ITBI".
#pragma once
#include "UFImprimirDocumento.h"

namespace Zuv::Ui::Documents {

class TFImprimirITBI : public TFImprimirDocumento {
    Q_OBJECT
public:
    explicit TFImprimirITBI(QWidget* AParent = nullptr);

    QComboBox*& ed_itbi = ed_documento;
    bool& ImprimirItbi = ImprimirDocumento;
};

} // namespace Zuv::Ui::Documents
