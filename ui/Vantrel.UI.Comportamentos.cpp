// What every window does alike: the focused editor's colours and its text selected on entering.
#include "Vantrel.UI.Comportamentos.h"
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include "Platform.Widgets.Controls.h"
#include "UFuncoes.Cores.h"

namespace Zuv::Ui {

QWidget* EditorDoFoco(QWidget* AWidget) {
    if (!AWidget)
        return nullptr;
    for (QWidget* w = AWidget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<QAbstractItemView*>(w))
            return nullptr;
    if (qobject_cast<QLineEdit*>(AWidget))
        if (QWidget* pai = AWidget->parentWidget())
            if (qobject_cast<QComboBox*>(pai) || qobject_cast<QAbstractSpinBox*>(pai))
                return pai;
    return AWidget;
}

namespace ComportamentosDetalhe {

class TComportamentos : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::FocusIn && AWatched->isWidgetType())
            AoEntrar(static_cast<QWidget*>(AWatched), static_cast<QFocusEvent*>(AEvent)->reason());
        return false;
    }

private:
    static void AoEntrar(QWidget* AWidget, Qt::FocusReason AReason) {
        QWidget* editor = EditorDoFoco(AWidget);
        if (!editor)
            return;
        // The highlight: a control with focused colours of its own (the register screens' fields) keeps them.
        if (!Platform::Widgets::HasFocusedColors(editor) && TCores::EditorComCores(editor))
            TCores::DestacarFoco(editor);
        if (!Platform::Widgets::SelectsOnFocus(AReason))
            return;
        // A combo or spin box takes the focus itself and hands the event to its line edit directly.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) {
            if (!spin->isReadOnly() && !spin->text().isEmpty())
                spin->selectAll();
            return;
        }
        QLineEdit* edit = qobject_cast<QLineEdit*>(AWidget);
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            edit = combo->isEditable() ? combo->lineEdit() : nullptr;
        else if (editor != AWidget)
            edit = nullptr;
        if (!edit)
            return;
        // The edits of the widgets layer select in their own focus handler, after their own work.
        if (qobject_cast<Platform::Widgets::TMaskEdit*>(edit) ||
            qobject_cast<Platform::Widgets::TCurrencyEdit*>(edit))
            return;
        Platform::Widgets::SelectTextOnFocus(edit, AReason);
        // A line edit with a mask puts its cursor on the first blank when the focus comes from the keyboard,
        // which drops the selection made here: it is made again once that event is done.
        if (!edit->inputMask().isEmpty() && AReason != Qt::OtherFocusReason) {
            QPointer<QLineEdit> alvo = edit;
            QTimer::singleShot(0, edit, [alvo, AReason] {
                if (alvo && alvo->hasFocus() && !alvo->hasSelectedText())
                    Platform::Widgets::SelectTextOnFocus(alvo, AReason);
            });
        }
    }
};

} // namespace ComportamentosDetalhe

void InstalarComportamentosComuns() {
    static QPointer<QObject> instalado;
    if (instalado || !qApp)
        return;
    auto* comportamentos = new ComportamentosDetalhe::TComportamentos(qApp);
    qApp->installEventFilter(comportamentos);
    instalado = comportamentos;
}

} // namespace Zuv::Ui
