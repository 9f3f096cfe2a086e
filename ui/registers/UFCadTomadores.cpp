// The service takers register ("Tomadores de Serviços") on the generic register form.
#include "UFCadTomadores.h"
#include <QLabel>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Zuv.Registers.Tributarios.h"
#include "Zuv.Ui.Registers.Endereco.h"
#include "Zuv.Ui.Registers.Tributarios.h"

namespace Zuv::Ui::Registers {

using Platform::Widgets::TButtonEdit;
using Zuv::Registers::TRegrasTomador;

TFCadTomadores::TFCadTomadores(QWidget* AParent, TConexao AConnection)
    : TFCadRegistro("TFCadTomadores", AParent, std::move(AConnection)) {
    VincularEndereco();
}

void TFCadTomadores::VincularEndereco() {
    REnderecoLookups e;
    e.Cidade = ControleDoTipo<TButtonEdit>("ed_cidade");
    e.Logradouro = ControleDoTipo<TButtonEdit>("ed_logradouro");
    e.Bairro = ControleDoTipo<TButtonEdit>("ed_bairro");
    e.RotuloCidade = RotuloLookup("ed_cidade");
    e.RotuloLogradouro = RotuloLookup("ed_logradouro");
    e.RotuloBairro = RotuloLookup("ed_bairro");
    e.Uf = [this] { return Texto("ed_uf"); };
    e.CidadeEncontrada = [this](bool AEncontrada) { TomadorCidadeEncontrada(Regras(), AEncontrada); };
    Registers::VincularEndereco(e, FCidade);
}

std::string TFCadTomadores::Texto(const std::string& ACampo) const {
    if (ACampo == "lb_cpf_cnpj") {
        const QLabel* rotulo = Rotulo("ed_cpf_cnpj");
        return rotulo ? rotulo->text().toStdString() : std::string();
    }
    return TFCadRegistro::Texto(ACampo);
}

void TFCadTomadores::DefinirTexto(const std::string& ACampo, const std::string& ATexto) {
    if (ACampo == "lb_cpf_cnpj") {
        if (QLabel* rotulo = Rotulo("ed_cpf_cnpj"))
            rotulo->setText(QString::fromStdString(ATexto));
        return;
    }
    TFCadRegistro::DefinirTexto(ACampo, ATexto);
}

void TFCadTomadores::PreencherCampos() {
    const auto tomador = ObjetoAs<Zuv::Model::TTomador>();
    const auto logradouro = tomador ? tomador->Logradouro() : nullptr;
    const auto cidade = logradouro ? logradouro->Cidade() : nullptr;
    FCidade.Definir(cidade);
    TFCadRegistro::PreencherCampos();
    const std::string rua = Texto("ed_logradouro"), bairro = Texto("ed_bairro");
    // The state empties the city and the city empties street and district: the shown row's own come back
    // after them, in that order.
    DefinirTexto("ed_uf", cidade ? cidade->Uf() : std::string());
    DefinirTexto("ed_cidade", cidade ? cidade->Codigo() : std::string());
    DefinirTexto("ed_logradouro", cidade ? rua : std::string());
    DefinirTexto("ed_bairro", cidade ? bairro : std::string());
}

void TFCadTomadores::PreencherObjeto() {
    TFCadRegistro::PreencherObjeto();
    if (const auto tomador = ObjetoAs<Zuv::Model::TTomador>())
        TRegrasTomador::AjustarParaGravar(*tomador);
}

} // namespace Zuv::Ui::Registers

#include "moc_UFCadTomadores.cpp"
