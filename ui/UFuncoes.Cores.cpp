// The colours of the edit controls as they take and leave the focus.
#include "UFuncoes.Cores.h"
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include "Platform.Widgets.Controls.h"

namespace Zuv::Ui {

// Recolours edit controls by passing the header's colours to the platform's widget helpers. Both
// painting routines test the widget with EditorComCores first, so null pointers and widgets of
// other kinds are left untouched. OnEnter and OnExit are a pair that sets the colours at each
// call, while DestacarFoco hands over only the focused colours.
bool TCores::EditorComCores(const QWidget* AComponente) {
    return qobject_cast<const QLineEdit*>(AComponente) || qobject_cast<const QComboBox*>(AComponente) ||
           qobject_cast<const QPlainTextEdit*>(AComponente) || qobject_cast<const QTextEdit*>(AComponente) ||
           qobject_cast<const QListWidget*>(AComponente) ||
           qobject_cast<const QAbstractSpinBox*>(AComponente);
}

void TCores::mudarCorComponente(QWidget* AComponente, const QColor& ABorda, const QColor& APreenchimento) {
    if (AComponente && EditorComCores(AComponente))
        Platform::Widgets::SetColors(AComponente, ABorda, APreenchimento);
}

// Descendants pass the type test too: a QDateEdit is highlighted because it is a QAbstractSpinBox.
void TCores::DestacarFoco(QWidget* AComponente) {
    if (AComponente && EditorComCores(AComponente))
        Platform::Widgets::SetFocusedColors(AComponente, EntrarBorda(), EntrarPreenchimento());
}

void TCores::OnEnter(QWidget* ASender) {
    mudarCorComponente(ASender, EntrarBorda(), EntrarPreenchimento());
}

void TCores::OnExit(QWidget* ASender) {
    mudarCorComponente(ASender, SairBorda(), SairPreenchimento());
}

} // namespace Zuv::Ui
