// The page that edits one revenue line of a slip or of a printed document: the revenue code with its search
// button and description, the value type, the rate or value, and OK and Cancel. The screen that shows it
// keeps the lines and their rules; the page only shows a line and reads it back.
#pragma once
#include <string>
#include <QWidget>
#include "Platform.Rtl.Decimal.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace Platform::Widgets {
class TButtonEdit;
class TCurrencyEdit;
} // namespace Platform::Widgets
namespace Zuv::Model {
class TReceita;
}

namespace Zuv::Ui::Dam {

class TEditorImposto : public QWidget {
public:
    // The captions of the three rows.
    struct RRotulos {
        const char* Receita;
        const char* Tipo;
        const char* Valor;
    };

    // ATipos: the value types offered, in this order ('I' index, 'V' value, 'U' UFM/UFIR).
    TEditorImposto(const std::string& ATipos, const RRotulos& ARotulos, QWidget* AParent = nullptr);

    // A line to add: the revenue code open and empty, and nothing else shown.
    void NovaLinha();
    // A line to change: its revenue fixed, with its description, type and rate.
    void MostrarLinha(int AIdReceita, const std::string& ADescricao, const std::string& ATipoValor,
                      const Platform::Rtl::TDecimal& AReferencia);
    // The revenue the code names: its description, value type and value.
    void MostrarReceita(const Zuv::Model::TReceita& AReceita);
    // What the previous code showed (its description, type and value), before a new code is looked up.
    void LimparReceita();
    // The chosen value type ("I", "V", "U"; empty when none).
    std::string Tipo() const;

    Platform::Widgets::TButtonEdit* ed_imposto;
    QLabel* lb_imposto;
    QComboBox* ed_tipo;
    Platform::Widgets::TCurrencyEdit* ed_aliquota;
    QPushButton *btOk, *btCancelar;
};

// "Remover" of a revenue line: APergunta is the line's question (empty when no line is chosen, which is
// said); true when the user confirmed.
bool ConfirmarRemocaoImposto(const std::string& APergunta);

} // namespace Zuv::Ui::Dam
