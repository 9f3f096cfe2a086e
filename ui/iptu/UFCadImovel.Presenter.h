// The field rules of the property register window, free of widgets: the factor lists, the occupation,
// situation, frontage, detail-tab and owner rules, the owner's document mask, the save checks in order, the
// controls-to-entity filling and the version a save writes.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "Vantrel.UI.CamposDaTela.h"
#include "Zuv.Ui.Iptu.Comum.h"

namespace Zuv::Model {
class TImovel;
}
namespace Vantrel::Persistence {
template <class T> class TGenericDAO;
}

namespace Zuv::Ui::Iptu {

// The fields of the property window, one control each, in the window's order: the inscription and its
// captions, the property's and the correspondence addresses, the owner, the land factors and the detail tabs,
// the building factors, the dimensions and the urban services.
enum class TCampoImovel {
    Distrito,
    Setor,
    Quadra,
    Lote,
    Unidade,
    Inscricao,
    Id,
    Usuario,
    FatorLocalizacao,
    DescricaoFatorLocalizacao,
    Logradouro,
    DescricaoLogradouro,
    Numero,
    Complemento,
    Bairro,
    DescricaoBairro,
    Cep,
    CorrespLogradouro,
    DescricaoCorrespLogradouro,
    CorrespNumero,
    CorrespComplemento,
    CorrespBairro,
    DescricaoCorrespBairro,
    CorrespCep,
    CorrespCidade,
    ProprietarioTipo,
    ProprietarioCpfCnpj,
    RotuloProprietarioCpfCnpj,
    ProprietarioNome,
    NotaItbi,
    FatorOcupacao,
    FatorTopografia,
    FatorSituacaoTerreno,
    FatorPedologia,
    FatorUtilizacao,
    FatorPatrimonio,
    FatorIsentoIptu,
    FatorIsentoTsu,
    FatorUsoImovel,
    FatorLimitacao,
    Gleba,
    Isencao,
    DescricaoIsencao,
    ForoTipoProprietario,
    ForoNumeroLivro,
    ForoNumeroFolha,
    ForoDataExpedicao,
    FatorCaracterizacao,
    FatorRevestimentoExterno,
    FatorPiso,
    FatorForro,
    FatorCobertura,
    FatorInstalacaoSanitaria,
    FatorPosicao,
    FatorTipoConstrucao,
    FatorEstrutura,
    FatorEstadoConservacao,
    FatorInstalacaoEletrica,
    FatorFachada,
    AreaTerreno,
    AreaUnidade,
    AreaTotalEdificacao,
    QtdPavimentos,
    TestadaImovel,
    CalcamentoTipo,
    CalcamentoTestada,
    Iluminacao,
    IluminacaoTestada,
    Limpeza,
    LimpezaTestada,
    Agua,
    ColetaLixo,
    Esgoto,
    Sarjeta,
    GaleriaPluvial,
    Telefone,
    Fossa,
    Poco
};

// The control of a field: a line as typed; a masked line (the CEPs, the date); a lookup's typed code; a
// choice list; a caption the window writes (a lookup's description, the inscription, the owner's document).
enum class TControleImovel { Texto, Mascara, Lookup, Lista, Rotulo };

using RCampoImovel = RCampoDaTela<TCampoImovel, TControleImovel>;
inline constexpr std::size_t NumeroDeCamposImovel = static_cast<std::size_t>(TCampoImovel::Poco) + 1;
// Every field, in the order of TCampoImovel.
std::span<const RCampoImovel> CamposImovel();
// A field's control name, the field of a control's name (none for a name of no field): the window's own.
using Zuv::Ui::CampoDoNome;
using Zuv::Ui::NomeDoCampo;

} // namespace Zuv::Ui::Iptu

template <> struct Zuv::Ui::TCamposDaTela<Zuv::Ui::Iptu::TCampoImovel> {
    static std::span<const Iptu::RCampoImovel> Campos() { return Iptu::CamposImovel(); }
};

namespace Zuv::Ui::Iptu {

class TCadImovelPresenter {
public:
    // A choice list: its items (id attached, text) and the chosen position (-1 none).
    struct RLista {
        std::vector<std::pair<int, std::string>> Itens;
        int Posicao = -1;
    };
    // The texts and the choice lists by field.
    using TTextos = TValoresPorCampo<TCampoImovel, std::string>;
    using TListas = TValoresPorCampo<TCampoImovel, RLista>;
    // The factor lists "cb_ft_ocu" .. "cb_fe_fac" in the window's order, the land ones first.
    static const std::vector<TCampoImovel>& ListasTerreno();
    static const std::vector<TCampoImovel>& ListasEdificacao();

    // Focuses a field's control.
    std::function<void(TCampoImovel ACampo)> Focar;

    char Comando = '\0';
    bool ManterSequencial = false;

    // The factor lists from every item of TI_FATOR_ITENS in factor and item-code order; the fixed lists
    // (paving, lighting, cleaning, land plot, the other services, aforamento owner type).
    void CarregarListas();
    TListas Listas;
    TTextos Campos;
    bool Habilitado(TCampoImovel ACampo) const;
    bool Obrigatorio(TCampoImovel ACampo) const;
    bool PaginaEdificacao = false, PaginaIsencao = false, PaginaAforamento = false, AreaDetalhe = false;
    std::string PaginaDetalheAtiva;
    std::string RotuloDocumento = "CPF:";
    TTipoPessoa MascaraDocumento = TTipoPessoa::Fisica; // whose number the owner's document box is masked for
    bool NotaItbiVisivel = false;

    // A choice made in a list: the rules that follow it run (AFoco: the list has the focus).
    void Escolher(TCampoImovel ALista, int APosicao, bool AFoco = false);
    // Entering a detail-tab list: the page of the focused list becomes the active one.
    void Entrar(TCampoImovel ALista);
    // Leaving the owner's number: its check digits by the owner type ("CPF inválido!", "CNPJ inválido!").
    bool SairDocumento(bool AFocoEmCancelar);
    // A text field changed.
    void Alterar(TCampoImovel ACampo, const std::string& ATexto);
    // The edit of a text field finished (Enter, or the field left): the property frontage, complete now, is
    // what the empty served frontages that are on take.
    void Concluir(TCampoImovel ACampo);
    // "Novo" / "Editar": owner, detail-tab, frontage and occupation rules, in that order.
    void AposNovoOuEditar(const Zuv::Model::TImovel& AImovel);

    // Leaving the unit (AFocoPara: the field whose control takes the focus, none for a control of no field;
    // AFocoEmCancelar: the focus goes to "Cancelar"): with the five parts filled and the focus not going to
    // another part or "Cancelar", a property at the same location is warned and the focus returns.
    bool SairUnidade(int ACodigoImovel, std::optional<TCampoImovel> AFocoPara, bool AFocoEmCancelar);
    // Entering the owner's name: a taxpayer registered with the document's digits gives the name and the
    // owner id (else the owner id is emptied).
    void EntrarNome(Zuv::Model::TImovel& AImovel);
    // "Usar Endereço do Imóvel" / "Usar Endereço do Proprietário", each after its question; true when copied.
    bool UsarEnderecoImovel();
    bool UsarEnderecoProprietario();
    // Entering the correspondence street: the owner's address (a registered owner and a correspondence part
    // empty), or the property's address (a part of it filled, the correspondence not complete).
    void EntrarCorrespondencia(const Zuv::Model::TImovel& AImovel);

    // The save checks, in order; the first failure's warning (the control focused); true when all pass.
    bool Validar(int ACodigoImovel);
    void PreencherCampos(const Zuv::Model::TImovel& AImovel);
    // Controls to entity; for "I" and "A" a changed exemption writes its history entry at once.
    void PreencherObjeto(Zuv::Model::TImovel& AImovel);
    // Inside the save transaction: the version the save writes (a new property for "I", the next sequential
    // unless ManterSequencial) and the web access code. True when the entity is to be inserted as a new row.
    bool AntesDeSalvar(const std::shared_ptr<Zuv::Model::TImovel>& AImovel);
    // The checks, the filling and the save through the DAO the property was read with: a new version row (a
    // new property for "I") unless ManterSequencial, else the loaded row, whose update carries the values as
    // read (a row another station changed since is refused with EConcurrentUpdate and nothing is written).
    // False when a check stopped it.
    bool Salvar(const std::shared_ptr<Zuv::Model::TImovel>& AImovel,
                Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel>& ADao);
    // The exemption reason id remembered when the property was shown (0 none).
    int IsencaoCarregada() const { return FIsencaoCarregada; }

private:
    void RegraOcupacao();
    void RegraSituacao();
    void RegraTestadas();
    void RegraDetalhes(std::optional<TCampoImovel> AFoco, bool ASoPagina);
    void RegraProprietario(const Zuv::Model::TImovel& AImovel);
    void HistoricoIsencao(const Zuv::Model::TImovel& AImovel);
    int Posicao(TCampoImovel ALista) const;
    void FocarCampo(TCampoImovel ACampo) const;
    std::map<TCampoImovel, bool> FHabilitado, FObrigatorio;
    int FIsencaoCarregada = 0;
};

} // namespace Zuv::Ui::Iptu
