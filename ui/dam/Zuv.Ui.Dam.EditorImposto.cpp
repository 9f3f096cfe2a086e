// The page that edits one revenue line of a slip or of a printed document.
#include "Zuv.Ui.Dam.EditorImposto.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Dam {

// Builds the whole page but connects no signal: the screen that owns it reaches the fields and
// buttons through the public pointers and attaches its own handling. Widgets created here belong
// to the page through Qt's parent chain and go with it, so the pointers must not be used after the
// page is destroyed.
TEditorImposto::TEditorImposto(const std::string& ATipos, const RRotulos& ARotulos, QWidget* AParent)
    : QWidget(AParent) {
    setObjectName(QStringLiteral("pagina_edicao"));
    auto* layout = new QFormLayout(this);
    ed_imposto = new Platform::Widgets::TButtonEdit(this);
    ed_imposto->setObjectName(QStringLiteral("ed_imposto"));
    // Seven characters hold a revenue id of up to 9999999, which is what MostrarLinha writes into
    // this field.
    ed_imposto->setMaxLength(7);
    lb_imposto = new QLabel(this);
    lb_imposto->setObjectName(QStringLiteral("lb_imposto"));
    ed_tipo = new QComboBox(this);
    ed_tipo->setObjectName(QStringLiteral("ed_tipo"));
    for (char tipo : ATipos) {
        const QString codigo(QChar::fromLatin1(tipo));
        const char* texto = tipo == 'I' ? " - Índice" : tipo == 'V' ? " - Valor" : " - UFM/UFIR";
        ed_tipo->addItem(codigo + QString::fromUtf8(texto), codigo);
    }
    // Qt selects the first item when it is added to an empty combo box. Without this line a new
    // page would already have a type chosen that the user never picked.
    ed_tipo->setCurrentIndex(-1);
    ed_aliquota = new Platform::Widgets::TCurrencyEdit(this);
    ed_aliquota->setObjectName(QStringLiteral("ed_aliquota"));
    auto* receita = new QHBoxLayout;
    receita->addWidget(ed_imposto);
    receita->addWidget(lb_imposto, 1);
    layout->addRow(QString::fromUtf8(ARotulos.Receita), receita);
    layout->addRow(QString::fromUtf8(ARotulos.Tipo), ed_tipo);
    layout->addRow(QString::fromUtf8(ARotulos.Valor), ed_aliquota);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btOk);
    botoes->addWidget(btCancelar);
    layout->addRow(botoes);
}

// Enabling the code comes with the clearing because MostrarLinha may have disabled it for the line
// edited before.
void TEditorImposto::NovaLinha() {
    ed_imposto->setEnabled(true);
    ed_imposto->clear();
    lb_imposto->clear();
    ed_tipo->setCurrentIndex(-1);
    ed_aliquota->clear();
}

void TEditorImposto::MostrarLinha(int AIdReceita, const std::string& ADescricao,
                                  const std::string& ATipoValor, const Platform::Rtl::TDecimal& AReferencia) {
    ed_imposto->setText(QString::number(AIdReceita));
    // The revenue identifies the line, so it cannot be changed during an edit; NovaLinha opens the
    // field again.
    ed_imposto->setEnabled(false);
    lb_imposto->setText(QString::fromStdString(ADescricao));
    // For a type the page does not offer, findData returns -1 and the combo box is left with no
    // choice. A line of type "U" on a page built with "IV" therefore shows no type, and Tipo
    // returns an empty text.
    ed_tipo->setCurrentIndex(ed_tipo->findData(QString::fromStdString(ATipoValor)));
    ed_aliquota->SetValue(AReferencia);
}

// Leaves the typed code alone and fills the rest from the revenue. The type and value are a
// starting point the user can still change.
void TEditorImposto::MostrarReceita(const Zuv::Model::TReceita& AReceita) {
    lb_imposto->setText(QString::fromStdString(AReceita.Descricao()));
    ed_tipo->setCurrentIndex(
        ed_tipo->findData(QString::fromStdString(AReceita.ValorTipo().ValueOrDefault())));
    ed_aliquota->SetValue(AReceita.Valor());
}

// Unlike NovaLinha, this keeps the code and its enabled state, since the user has just typed it.
void TEditorImposto::LimparReceita() {
    lb_imposto->clear();
    ed_tipo->setCurrentIndex(-1);
    ed_aliquota->clear();
}

// With no item chosen currentData is an invalid variant, which converts to an empty text, so no
// separate test is needed.
std::string TEditorImposto::Tipo() const {
    return ed_tipo->currentData().toString().toStdString();
}

// An empty question means there is no line to remove: the user is told so and the answer is false,
// so a caller can pass on the presenter's question without testing it first.
bool ConfirmarRemocaoImposto(const std::string& APergunta) {
    using Vantrel::Core::TDialogUtils;
    if (APergunta.empty()) {
        TDialogUtils::ShowMessage("Nenhum imposto/taxa selecionado!",
                                  Vantrel::Core::TMsgDlgType::mtInformation);
        return false;
    }
    return TDialogUtils::Confirmation("Confirmação", APergunta, Vantrel::Core::TDialogButton::bYes);
}

} // namespace Zuv::Ui::Dam
