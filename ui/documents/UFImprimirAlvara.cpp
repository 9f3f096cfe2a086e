// The business permit's print options: the common dialog with its descriptor.
#include "UFImprimirAlvara.h"

namespace Zuv::Ui::Documents {

TFImprimirAlvara::TFImprimirAlvara(QWidget* AParent)
    : TFImprimirDocumento({"FImprimirAlvara", "ed_alvara", "Alvará............:", "Emitir Alvará"}, AParent) {
}

} // namespace Zuv::Ui::Documents

#include "moc_UFImprimirAlvara.cpp"
