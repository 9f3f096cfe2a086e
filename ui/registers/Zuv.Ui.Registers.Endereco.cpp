// The address lookups of a register form: city by state, street and district by city.
#include "Zuv.Ui.Registers.Endereco.h"
#include <QLabel>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UFCadRegistro.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "uGlobalConfig.h"
#include "Zuv.Registers.Tributarios.h"

namespace Zuv::Ui::Registers {

using Zuv::Registers::TRegrasTomador;

// Binds a form's city, street and district edits to their lookup registers, and reads the
// municipality's own city from the parameters row. The city lookup writes what it found into a
// city record owned by the form, and the street and district lookups read that record each time
// they ask for their parameters. The bindings hold the record by reference, so it must live as
// long as they do. The two city readers share one path, from row to street to city, and give an
// empty result at the first null link.
std::optional<RCidadeMunicipio>
CidadeDoParametro(const std::shared_ptr<Zuv::Model::TParametro>& AParametros) {
    const auto logradouro = AParametros ? AParametros->Logradouro() : nullptr;
    const auto cidade = logradouro ? logradouro->Cidade() : nullptr;
    if (!cidade)
        return std::nullopt;
    return RCidadeMunicipio{cidade->Codigo(), cidade->Descricao(), cidade->Uf()};
}

std::optional<RCidadeMunicipio> CidadeDoMunicipio() {
    return CidadeDoParametro(Zuv::App::GlobalParametros());
}

void RCidadeDoEndereco::Definir(const std::shared_ptr<Zuv::Model::TCidade>& ACidade) {
    // A null city clears key and name together, so the previous city's values do not survive a
    // failed lookup.
    Id = ACidade ? std::optional<int>(ACidade->IdCidade()) : std::nullopt;
    Nome = ACidade ? std::optional<std::string>(ACidade->Descricao()) : std::nullopt;
}

void VincularEndereco(const REnderecoLookups& AEndereco, RCidadeDoEndereco& ACidade) {
    auto* cidade = AEndereco.Cidade;
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TCidade, TFCadTICidade>(
        AEndereco.Cidade, false,
        [uf = AEndereco.Uf, rotulo = AEndereco.RotuloCidade](
            std::string& ATitulo, std::string& AMensagem, TModo& AModo, std::string& ASqlWhere,
            QLabel*& ALabel, std::string& ARetorno, std::string& ADescricao) {
            ATitulo = "Selecione a Cidade";
            AMensagem = "Cidade não encontrada!";
            AModo = TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid};
            // The state is asked inside the callback, not at binding, so a later choice of state
            // counts; without a provider the rule gets an empty string.
            ASqlWhere = TRegrasTomador::FiltroCidadesDoEstado(uf ? uf() : std::string());
            ALabel = rotulo;
            ARetorno = "Codigo";
            ADescricao = "Descricao";
        },
        [&ACidade, aviso = AEndereco.CidadeEncontrada](const TObjectRef& AObjeto, bool AEncontrou) {
            const auto c = AEncontrou ? AObjeto.As<Zuv::Model::TCidade>() : nullptr;
            ACidade.Definir(c);
            // The form is told after ACidade was updated, so its handler can already read the new
            // city or its absence.
            if (aviso)
                aviso(c != nullptr);
        });
    // Makes the parameter callback shared by street and district, which differ in their texts and
    // label. The record is captured by reference so that the callback sees the city of the moment;
    // the mode is a copy.
    auto registro = [&ACidade, modo = AEndereco.ModoLogradouroBairro](
                        const char* ATitulo, const char* AMensagem, QLabel* ARotulo) {
        return [&ACidade, modo, ATitulo, AMensagem, ARotulo](std::string& ATit, std::string& AMsg,
                                                             TModo& AModo, std::string& ASql, QLabel*& ALabel,
                                                             std::string&, std::string& ADesc) {
            if (!modo.Empty())
                AModo = modo;
            ATit = TRegrasTomador::TituloComCidade(ATitulo, ACidade.Nome);
            AMsg = AMensagem;
            ASql = TRegrasTomador::FiltroDaCidade(ACidade.Id);
            ALabel = ARotulo;
            ADesc = "Descricao";
        };
    };
    // Captures the edit's pointer, not AEndereco, which is the caller's reference and may be gone
    // when a popup opens.
    auto antesDoPopup = [cidade](const TObjectRef&, TFVantrelUIBaseCadastro& APopup) {
        if (auto* popup = dynamic_cast<TFCadRegistro*>(&APopup)) {
            popup->ibge_cidade() = cidade->text().toStdString();
            popup->iniciar_com_filtro() = false;
        }
    };
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TLogradouro, TFCadLogradouros>(
        AEndereco.Logradouro, false,
        registro("Selecione o Logradouro", "Logradouro não encontrado!", AEndereco.RotuloLogradouro), nullptr,
        antesDoPopup);
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TBairro, TFCadBairros>(
        AEndereco.Bairro, false,
        registro("Selecione o Bairro", "Bairro não encontrado!", AEndereco.RotuloBairro), nullptr,
        antesDoPopup);
}

} // namespace Zuv::Ui::Registers
