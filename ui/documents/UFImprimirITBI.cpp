// The ITBI declaration's print options: the common dialog with its descriptor.
#include "UFImprimirITBI.h"

namespace Zuv::Ui::Documents {

TFImprimirITBI::TFImprimirITBI(QWidget* AParent)
    : TFImprimirDocumento({"FImprimirITBI", "ed_itbi", "Declaração de ITBI:", "Emitir ITBI"}, AParent) {}

} // namespace Zuv::Ui::Documents

#include "moc_UFImprimirITBI.cpp"
