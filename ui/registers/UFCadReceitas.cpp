// The revenue codes register ("Receitas Tributárias") on the generic register form.
#include "UFCadReceitas.h"
#include <QLabel>
#include <QLineEdit>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Zuv.Registers.Tributarios.h"
#include "Zuv.Ui.Registers.Tributarios.h"

namespace Zuv::Ui::Registers {

using Zuv::Registers::TRegrasReceita;

// The base constructor runs first, so the controls the descriptor asked for can be fetched here by
// field and given what is particular to this register.
TFCadReceitas::TFCadReceitas(QWidget* AParent, TConexao AConnection)
    : TFCadRegistro("TFCadReceitas", AParent, std::move(AConnection)) {
    using R = TCampoReceita;
    // This is Qt's mask syntax, where 0 is an optional digit: typing 17210101 shows 1721.01.01,
    // and a shorter code still leaves the dots in place with "_" in the gaps.
    ControleDoTipo<QLineEdit>(R::CodigoOrcamento)->setInputMask(QStringLiteral("0000.00.00;_"));
    auto* convenio = ControleDoTipo<Platform::Widgets::TButtonEdit>(R::Convenio);
    QLabel* rotulo = RotuloLookup(R::Convenio);
    // The typed text is the agreement's key; the label tells its company code or number and its bank.
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TConvenio, TFCadConvenios>(
        convenio, false,
        [rotulo](std::string& ATitulo, std::string& AMensagem, TModo&, std::string&, QLabel*& ALabel,
                 std::string&, std::string&) {
            ATitulo = "Escolha o Convênio";
            AMensagem = "Convênio não encontrado!";
            ALabel = rotulo;
        },
        [rotulo](const TObjectRef& AConvenio, bool AEncontrou) {
            // A key that is not found leaves the label's text untouched by this handler.
            if (!AEncontrou)
                return;
            if (const auto c = AConvenio.As<Zuv::Model::TConvenio>())
                rotulo->setText(QString::fromStdString(TRegrasReceita::RotuloConvenio(*c)));
        });
}

// The base copies the edits into the entity first; AjustarParaGravar then works on those fresh
// values, which the copy would otherwise overwrite.
void TFCadReceitas::PreencherObjeto() {
    TFCadRegistro::PreencherObjeto();
    if (const auto receita = Objeto().As<Zuv::Model::TReceita>())
        TRegrasReceita::AjustarParaGravar(*receita);
}

} // namespace Zuv::Ui::Registers

#include "moc_UFCadReceitas.cpp"
