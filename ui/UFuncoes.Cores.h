// The colours of the edit controls as they take and leave the focus: pale yellow with an orange border while
// focused, white with a light blue border otherwise.
#pragma once
#include <QColor>

class QWidget;

namespace Zuv::Ui {

class TCores {
public:
    TCores() = delete;
    static QColor EntrarPreenchimento() { return QColor(255, 255, 217); }
    static QColor EntrarBorda() { return QColor(232, 169, 48); }
    static QColor SairPreenchimento() { return QColor(255, 255, 255); }
    static QColor SairBorda() { return QColor(130, 130, 255); }
    // The border and fill of an edit control (text, combo, memo, check list and spin editors); any other
    // widget stays as it is.
    static void mudarCorComponente(QWidget* AComponente, const QColor& ABorda, const QColor& APreenchimento);
    static void OnEnter(QWidget* ASender);
    static void OnExit(QWidget* ASender);
    // Whether mudarCorComponente paints the widget (an edit control).
    static bool EditorComCores(const QWidget* AComponente);
    // The entering colours for as long as the edit control has the focus; its colours at rest stay as they
    // are (the register screens' fields and every other window's editors are highlighted this way).
    static void DestacarFoco(QWidget* AComponente);
};

} // namespace Zuv::Ui
