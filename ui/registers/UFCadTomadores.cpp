#include "UFCadTomadores.h"
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Zuv.Registers.Tributarios.h"
#include "Zuv.Ui.Registers.Tributarios.h"

namespace Zuv::Ui::Registers {

using Platform::Widgets::TButtonEdit;
using Zuv::Registers::TRegrasTomador;

namespace {

void AceitarSomente(QWidget* AControle, const char* AExpressao) {
    if (auto* edit = qobject_cast<QLineEdit*>(AControle))
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(AExpressao)), edit));
}

// A popup of the street or district register opened from the taker: the typed city, without its own filter.
void PrepararPopupDaCidade(TFVantrelUIBaseCadastro& APopup, const std::string& ACidade) {
    if (auto* registro = dynamic_cast<TFCadRegistro*>(&APopup)) {
        registro->ibge_cidade() = ACidade;
        registro->iniciar_com_filtro() = false;
    }
}

} // namespace

TFCadTomadores::TFCadTomadores(QWidget* AParent, TConexao AConnection)
    : TFCadRegistro("TFCadTomadores", AParent, std::move(AConnection)) {
    // Digits with or without their punctuation; what is stored is the digits.
    AceitarSomente(Controle("ed_cpf_cnpj"), "[0-9./ -]*");
    AceitarSomente(Controle("ed_cep"), "[0-9-]*");
    VincularEndereco();
}

void TFCadTomadores::VincularEndereco() {
    auto* cidade = static_cast<TButtonEdit*>(Controle("ed_cidade"));
    QLabel* lbCidade = RotuloLookup("ed_cidade");
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TCidade, TFCadTICidade>(
        cidade, false,
        [this, lbCidade](std::string& ATitulo, std::string& AMensagem, TModo& AModo, std::string& ASqlWhere,
                         QLabel*& ALabel, std::string& ARetorno, std::string& ADescricao) {
            ATitulo = "Selecione a Cidade";
            AMensagem = "Cidade não encontrada!";
            AModo = TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid};
            ASqlWhere = TRegrasTomador::FiltroCidadesDoEstado(Texto("ed_uf"));
            ALabel = lbCidade;
            ARetorno = "Codigo";
            ADescricao = "Descricao";
        },
        [this](const TObjectRef& ACidade, bool AEncontrou) {
            const auto c = AEncontrou ? ACidade.As<Zuv::Model::TCidade>() : nullptr;
            FIdCidade = c ? std::optional<int>(c->IdCidade()) : std::nullopt;
            FNomeCidade = c ? std::optional<std::string>(c->Descricao()) : std::nullopt;
            TomadorCidadeEncontrada(Regras(), c != nullptr);
        });
    struct RVinculo {
        const char* Campo;
        const char* Titulo;
        const char* Mensagem;
    };
    auto vincular = [this](const RVinculo& AVinculo, auto ARegistrar) {
        QLabel* rotulo = RotuloLookup(AVinculo.Campo);
        ARegistrar(
            static_cast<TButtonEdit*>(Controle(AVinculo.Campo)),
            [this, rotulo, AVinculo](std::string& ATitulo, std::string& AMensagem, TModo&, std::string& ASqlWhere,
                                     QLabel*& ALabel, std::string&, std::string& ADescricao) {
                ATitulo = TRegrasTomador::TituloComCidade(AVinculo.Titulo, FNomeCidade);
                AMensagem = AVinculo.Mensagem;
                ASqlWhere = TRegrasTomador::FiltroDaCidade(FIdCidade);
                ALabel = rotulo;
                ADescricao = "Descricao";
            },
            [this](const TObjectRef&, TFVantrelUIBaseCadastro& APopup) {
                PrepararPopupDaCidade(APopup, Texto("ed_cidade"));
            });
    };
    vincular({"ed_logradouro", "Selecione o Logradouro", "Logradouro não encontrado!"},
             [](TButtonEdit* AEdit, TProcButtonEditRegister ARegistro, TProcButtonEditOnBeforeClick AAntes) {
                 ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TLogradouro, TFCadLogradouros>(
                     AEdit, false, std::move(ARegistro), nullptr, std::move(AAntes));
             });
    vincular({"ed_bairro", "Selecione o Bairro", "Bairro não encontrado!"},
             [](TButtonEdit* AEdit, TProcButtonEditRegister ARegistro, TProcButtonEditOnBeforeClick AAntes) {
                 ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TBairro, TFCadBairros>(
                     AEdit, false, std::move(ARegistro), nullptr, std::move(AAntes));
             });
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
    FIdCidade = cidade ? std::optional<int>(cidade->IdCidade()) : std::nullopt;
    FNomeCidade = cidade ? std::optional<std::string>(cidade->Descricao()) : std::nullopt;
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
