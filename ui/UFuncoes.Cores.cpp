#include "UFuncoes.Cores.h"
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include "Platform.Widgets.Controls.h"

namespace Zuv::Ui {

void TCores::mudarCorComponente(QWidget* AComponente, const QColor& ABorda, const QColor& APreenchimento) {
    if (!AComponente)
        return;
    const bool editor = qobject_cast<QLineEdit*>(AComponente) || qobject_cast<QComboBox*>(AComponente) ||
                        qobject_cast<QPlainTextEdit*>(AComponente) || qobject_cast<QTextEdit*>(AComponente) ||
                        qobject_cast<QListWidget*>(AComponente) ||
                        qobject_cast<QAbstractSpinBox*>(AComponente);
    if (editor)
        Platform::Widgets::SetColors(AComponente, ABorda, APreenchimento);
}

void TCores::OnEnter(QWidget* ASender) {
    mudarCorComponente(ASender, EntrarBorda(), EntrarPreenchimento());
}

void TCores::OnExit(QWidget* ASender) {
    mudarCorComponente(ASender, SairBorda(), SairPreenchimento());
}

} // namespace Zuv::Ui
