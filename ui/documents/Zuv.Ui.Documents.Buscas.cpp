// The search windows of the document forms' lookup edits, the chosen code written back into the edit.
#include "Zuv.Ui.Documents.Buscas.h"
#include <QKeyEvent>

namespace Zuv::Ui::Documents {

namespace {

// F8 in an enabled lookup edit does what its button does.
class TF8Busca : public QObject {
public:
    explicit TF8Busca(Platform::Widgets::TButtonEdit* AEdit) : QObject(AEdit), FEdit(AEdit) {}

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched == FEdit && AEvent->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_F8 && FEdit->isEnabled() &&
            !FEdit->isReadOnly()) {
            FEdit->ClickButton();
            return true;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    Platform::Widgets::TButtonEdit* FEdit;
};

} // namespace

void AbrirBuscaComF8(Platform::Widgets::TButtonEdit* AEdit) {
    if (AEdit->property("zuvF8Busca").toBool())
        return;
    AEdit->setProperty("zuvF8Busca", true);
    AEdit->installEventFilter(new TF8Busca(AEdit));
}

} // namespace Zuv::Ui::Documents
