// The occupancy certificate's print options: the common dialog with its descriptor.
#include "UFImprimirHabite.h"

namespace Zuv::Ui::Documents {

TFImprimirHabite::TFImprimirHabite(QWidget* AParent)
    : TFImprimirDocumento({"FImprimirHabite", "ed_habite", "Habite-se.........:", "Emitir Habite-se"},
                          AParent) {}

} // namespace Zuv::Ui::Documents

#include "moc_UFImprimirHabite.cpp"
