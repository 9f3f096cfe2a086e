// The field rules of the property register window.
#include "UFCadImovel.Presenter.h"
#include <array>
#include "Common.ValidationUtils.h"
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Iptu.Shell.h"

namespace Zuv::Ui::Iptu {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Model::TImovel;
// Keeps the property window's state apart from its widgets: texts in Campos, items and chosen
// positions in Listas, and maps of enabled and required fields. CarregarListas must fill the lists
// before PreencherCampos looks up the entity's item ids in them; Escolher, Alterar and Concluir
// then change the state and run the rules that depend on it. The rules read list positions, not
// item ids, so the order of the items carries meaning. Salvar goes the other way: it validates,
// copies the state into the entity, decides between a new row and the loaded one, and writes in a
// transaction.
template <class T> using TNulo = Platform::Orm::Nullable<T>;

namespace {

using C = TCampoImovel;

using TGetFator = const TNulo<int>& (TImovel::*)() const;
using TSetFator = void (TImovel::*)(const TNulo<int>&);
// Ties a list of the window to its factor code and to the entity's accessors, so that loading and
// saving walk the same table and a factor cannot be read from one property and written to another.
struct RFator {
    TCampoImovel Lista;
    const char* Fator; // its items' factor in TI_FATOR_ITENS
    TGetFator Get;
    TSetFator Set;
};

// The land factors, which are loaded and saved whether the land is built on or not. A new factor
// needs its row here; filling, loading and saving then pick it up by themselves.
const std::vector<RFator>& FatoresTerrenoImovel() {
    static const std::vector<RFator> f{
        {C::FatorOcupacao, "FT_OCU", &TImovel::FatorOcupacao, &TImovel::SetFatorOcupacao},
        {C::FatorTopografia, "FT_TOP", &TImovel::FatorTopografia, &TImovel::SetFatorTopografia},
        {C::FatorSituacaoTerreno, "FT_SIT", &TImovel::FatorSituacaoTerreno,
         &TImovel::SetFatorSituacaoTerreno},
        {C::FatorPedologia, "FT_PED", &TImovel::FatorPedologia, &TImovel::SetFatorPedologia},
        {C::FatorUtilizacao, "FT_UTI", &TImovel::FatorUtilizacao, &TImovel::SetFatorUtilizacao},
        {C::FatorPatrimonio, "FT_PAT", &TImovel::FatorPatrimonio, &TImovel::SetFatorPatrimonio},
        {C::FatorIsentoIptu, "FT_ISE_IPTU", &TImovel::FatorIsentoIptu, &TImovel::SetFatorIsentoIptu},
        {C::FatorIsentoTsu, "FT_ISE_TSU", &TImovel::FatorIsentoTsu, &TImovel::SetFatorIsentoTsu},
        {C::FatorUsoImovel, "FT_USO", &TImovel::FatorUsoImovel, &TImovel::SetFatorUsoImovel},
        {C::FatorLimitacao, "FT_LIM", &TImovel::FatorLimitacao, &TImovel::SetFatorLimitacao}};
    return f;
}
// The building factors stand apart because they depend on the occupation: RegraOcupacao enables
// them together, and PreencherObjeto writes them as null when nothing is built.
const std::vector<RFator>& FatoresEdificacaoImovel() {
    static const std::vector<RFator> f{
        {C::FatorCaracterizacao, "FE_CAR", &TImovel::FatorCaracterizacao, &TImovel::SetFatorCaracterizacao},
        {C::FatorRevestimentoExterno, "FE_REV", &TImovel::FatorRevestimentoExterno,
         &TImovel::SetFatorRevestimentoExterno},
        {C::FatorPiso, "FE_PIS", &TImovel::FatorPiso, &TImovel::SetFatorPiso},
        {C::FatorForro, "FE_FOR", &TImovel::FatorForro, &TImovel::SetFatorForro},
        {C::FatorCobertura, "FE_COB", &TImovel::FatorCobertura, &TImovel::SetFatorCobertura},
        {C::FatorInstalacaoSanitaria, "FE_SAN", &TImovel::FatorInstalacaoSanitaria,
         &TImovel::SetFatorInstalacaoSanitaria},
        {C::FatorPosicao, "FE_POS", &TImovel::FatorPosicao, &TImovel::SetFatorPosicao},
        {C::FatorTipoConstrucao, "FE_TIP", &TImovel::FatorTipoConstrucao, &TImovel::SetFatorTipoConstrucao},
        {C::FatorEstrutura, "FE_EST", &TImovel::FatorEstrutura, &TImovel::SetFatorEstrutura},
        {C::FatorEstadoConservacao, "FE_CON", &TImovel::FatorEstadoConservacao,
         &TImovel::SetFatorEstadoConservacao},
        {C::FatorInstalacaoEletrica, "FE_ELE", &TImovel::FatorInstalacaoEletrica,
         &TImovel::SetFatorInstalacaoEletrica},
        {C::FatorFachada, "FE_FAC", &TImovel::FatorFachada, &TImovel::SetFatorFachada}};
    return f;
}

// The factor list whose items carry the factor ("FT_OCU", in any case); none for a factor of no list.
std::optional<TCampoImovel> ListaDoFator(const std::string& AFator) {
    // Both sides are lowered before the comparison, so "ft_ocu" and "FT_OCU" find the same list.
    const std::string fator = Platform::Rtl::LowerCase(AFator);
    for (const auto* fatores : {&FatoresTerrenoImovel(), &FatoresEdificacaoImovel()})
        for (const auto& f : *fatores)
            if (fator == Platform::Rtl::LowerCase(f.Fator))
                return f.Lista;
    // CarregarListas skips a row whose factor ends here.
    return std::nullopt;
}

// The order is fixed by the code that reads it: position 0 is taken as "S" wherever a service or
// the gleba is loaded, saved or tested.
const char* const SimNao[] = {"S - Sim", "N - Não"};
// The other urban services: "S" or "N", shown as the first or the second item of the service's list.
struct RServico {
    TCampoImovel Lista;
    const std::string& (TImovel::*Get)() const;
    void (TImovel::*Set)(const std::string&);
};
// Lighting and cleaning are not in this table, because they carry a served frontage besides the
// letter and are loaded and saved on their own.
const RServico OutrosServicos[] = {
    {C::Agua, &TImovel::SuAgua, &TImovel::SetSuAgua},
    {C::ColetaLixo, &TImovel::SuColetaLixo, &TImovel::SetSuColetaLixo},
    {C::Esgoto, &TImovel::SuEsgoto, &TImovel::SetSuEsgoto},
    {C::Sarjeta, &TImovel::SuSarjeta, &TImovel::SetSuSarjeta},
    {C::GaleriaPluvial, &TImovel::SuGaleriaPluvial, &TImovel::SetSuGaleriaPluvial},
    {C::Telefone, &TImovel::SuTelefone, &TImovel::SetSuTelefone},
    {C::Fossa, &TImovel::SuFossa, &TImovel::SetSuFossa},
    {C::Poco, &TImovel::SuPoco, &TImovel::SetSuPoco}};
// Every list offering the two SimNao items: the eight services above, lighting and cleaning with
// their frontages, and the gleba.
const TCampoImovel ServicosSimNao[] = {C::Iluminacao, C::Limpeza, C::Agua,           C::ColetaLixo,
                                       C::Esgoto,     C::Sarjeta, C::GaleriaPluvial, C::Telefone,
                                       C::Fossa,      C::Poco,    C::Gleba};
// The text fields that RegraOcupacao switches together with the building lists.
const TCampoImovel CamposEdificacao[] = {C::AreaUnidade, C::AreaTotalEdificacao, C::QtdPavimentos};
// ForoTipoProprietario is also a list, so clearing this group has to reset its position as well as
// its text.
const TCampoImovel CamposAforamento[] = {C::ForoTipoProprietario, C::ForoNumeroLivro, C::ForoNumeroFolha,
                                         C::ForoDataExpedicao};

// Drops everything but 0 to 9, so "123.456.789-01" becomes "12345678901". A decimal comma or a
// sign is lost too ("12,5" gives "125"), which is why areas and frontages are read with LerNumero
// instead.
std::string Digitos(const std::string& ATexto) {
    std::string d;
    for (char c : ATexto)
        if (c >= '0' && c <= '9')
            d += c;
    return d;
}
// Reads a code typed in a field; 0 stands for none.
int Inteiro(const std::string& ATexto) {
    const std::string d = Digitos(ATexto);
    // Nine digits at most fit an int for certain, the largest being 999999999, so std::stoi cannot
    // overflow here. An empty text or ten digits and more give 0.
    return d.empty() || d.size() > 9 ? 0 : std::stoi(d);
}
// The first character that is not a blank, so the item "F - Física" and the stored "F" both give
// "F"; a blank text gives an empty one.
std::string Letra(const std::string& ATexto) {
    const auto p = ATexto.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : ATexto.substr(p, 1);
}
// An absent number becomes null, while a typed 0 stays 0.
TNulo<TDecimal> NuloDecimal(const std::optional<TDecimal>& AValor) {
    return AValor ? TNulo<TDecimal>(*AValor) : TNulo<TDecimal>();
}
// Only a text of length zero becomes null; blanks are kept as they are.
TNulo<std::string> NuloTexto(const std::string& ATexto) {
    return ATexto.empty() ? TNulo<std::string>() : TNulo<std::string>(ATexto);
}
void AvisarImovel(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtWarning);
}

} // namespace

namespace CamposDoImovel {
using K = TControleImovel;
// One row per field with its widget name and kind of control. The rows must follow the order of
// TCampoImovel; being constexpr, the table can be checked by the assertion below, so a field added
// to the enumeration without its row stops the build.
constexpr std::array<RCampoImovel, NumeroDeCamposImovel> Tabela{{
    {C::Distrito, "ed_distrito", K::Texto},
    {C::Setor, "ed_setor", K::Texto},
    {C::Quadra, "ed_quadra", K::Texto},
    {C::Lote, "ed_lote", K::Texto},
    {C::Unidade, "ed_unidade", K::Texto},
    {C::Inscricao, "lb_inscricao", K::Rotulo},
    {C::Id, "lb_id", K::Rotulo},
    {C::Usuario, "lb_usuario", K::Rotulo},
    {C::FatorLocalizacao, "ed_fator_localizacao", K::Lookup},
    {C::DescricaoFatorLocalizacao, "lb_fator_localizacao", K::Rotulo},
    {C::Logradouro, "ed_logradouro", K::Lookup},
    {C::DescricaoLogradouro, "lb_logradouro", K::Rotulo},
    {C::Numero, "ed_numero", K::Texto},
    {C::Complemento, "ed_complemento", K::Texto},
    {C::Bairro, "ed_bairro", K::Lookup},
    {C::DescricaoBairro, "lb_bairro", K::Rotulo},
    {C::Cep, "ed_cep", K::Mascara},
    {C::CorrespLogradouro, "ed_corresp_logradouro", K::Lookup},
    {C::DescricaoCorrespLogradouro, "lb_corresp_logradouro", K::Rotulo},
    {C::CorrespNumero, "ed_corresp_numero", K::Texto},
    {C::CorrespComplemento, "ed_corresp_complemento", K::Texto},
    {C::CorrespBairro, "ed_corresp_bairro", K::Lookup},
    {C::DescricaoCorrespBairro, "lb_corresp_bairro", K::Rotulo},
    {C::CorrespCep, "ed_corresp_cep", K::Mascara},
    {C::CorrespCidade, "lb_corresp_cidade", K::Rotulo},
    {C::ProprietarioTipo, "ed_proprietario_tipo", K::Lista},
    {C::ProprietarioCpfCnpj, "ed_proprietario_cpf_cnpj", K::Texto},
    {C::RotuloProprietarioCpfCnpj, "lb_proprietario_cpf_cnpj", K::Rotulo},
    {C::ProprietarioNome, "ed_proprietario_nome", K::Texto},
    {C::NotaItbi, "lb_alterar_proprietario_itbi", K::Rotulo},
    {C::FatorOcupacao, "cb_ft_ocu", K::Lista},
    {C::FatorTopografia, "cb_ft_top", K::Lista},
    {C::FatorSituacaoTerreno, "cb_ft_sit", K::Lista},
    {C::FatorPedologia, "cb_ft_ped", K::Lista},
    {C::FatorUtilizacao, "cb_ft_uti", K::Lista},
    {C::FatorPatrimonio, "cb_ft_pat", K::Lista},
    {C::FatorIsentoIptu, "cb_ft_ise_iptu", K::Lista},
    {C::FatorIsentoTsu, "cb_ft_ise_tsu", K::Lista},
    {C::FatorUsoImovel, "cb_ft_uso", K::Lista},
    {C::FatorLimitacao, "cb_ft_lim", K::Lista},
    {C::Gleba, "ed_gleba", K::Lista},
    {C::Isencao, "ed_isencao", K::Lookup},
    {C::DescricaoIsencao, "lb_isencao", K::Rotulo},
    {C::ForoTipoProprietario, "ed_foro_tipo_proprietario", K::Lista},
    {C::ForoNumeroLivro, "ed_foro_numero_livro", K::Texto},
    {C::ForoNumeroFolha, "ed_foro_numero_folha", K::Texto},
    {C::ForoDataExpedicao, "ed_foro_data_expedicao", K::Mascara},
    {C::FatorCaracterizacao, "cb_fe_car", K::Lista},
    {C::FatorRevestimentoExterno, "cb_fe_rev", K::Lista},
    {C::FatorPiso, "cb_fe_pis", K::Lista},
    {C::FatorForro, "cb_fe_for", K::Lista},
    {C::FatorCobertura, "cb_fe_cob", K::Lista},
    {C::FatorInstalacaoSanitaria, "cb_fe_san", K::Lista},
    {C::FatorPosicao, "cb_fe_pos", K::Lista},
    {C::FatorTipoConstrucao, "cb_fe_tip", K::Lista},
    {C::FatorEstrutura, "cb_fe_est", K::Lista},
    {C::FatorEstadoConservacao, "cb_fe_con", K::Lista},
    {C::FatorInstalacaoEletrica, "cb_fe_ele", K::Lista},
    {C::FatorFachada, "cb_fe_fac", K::Lista},
    {C::AreaTerreno, "ed_area_terreno", K::Texto},
    {C::AreaUnidade, "ed_area_unidade", K::Texto},
    {C::AreaTotalEdificacao, "ed_area_total_edificacao", K::Texto},
    {C::QtdPavimentos, "ed_qtd_pavimentos", K::Texto},
    {C::TestadaImovel, "ed_testada_imovel", K::Texto},
    {C::CalcamentoTipo, "ed_calcamento_tipo", K::Lista},
    {C::CalcamentoTestada, "ed_calcamento_testada", K::Texto},
    {C::Iluminacao, "ed_iluminacao", K::Lista},
    {C::IluminacaoTestada, "ed_iluminacao_testada", K::Texto},
    {C::Limpeza, "ed_limpeza", K::Lista},
    {C::LimpezaTestada, "ed_limpeza_testada", K::Texto},
    {C::Agua, "ed_agua", K::Lista},
    {C::ColetaLixo, "ed_coleta_lixo", K::Lista},
    {C::Esgoto, "ed_esgoto", K::Lista},
    {C::Sarjeta, "ed_sarjeta", K::Lista},
    {C::GaleriaPluvial, "ed_galeria_pluvial", K::Lista},
    {C::Telefone, "ed_telefone", K::Lista},
    {C::Fossa, "ed_fossa", K::Lista},
    {C::Poco, "ed_poco", K::Lista},
}};
static_assert(TabelaNaOrdemDosCampos(Tabela, NumeroDeCamposImovel),
              "the property's fields are listed once each, in the order of TCampoImovel");
} // namespace CamposDoImovel

// A view of the constant table, without a copy; the table lives as long as the program, so the
// span may be kept.
std::span<const RCampoImovel> CamposImovel() {
    return CamposDoImovel::Tabela;
}

// Taken from the factor table on the first call and kept, so the two cannot drift apart.
const std::vector<TCampoImovel>& TCadImovelPresenter::ListasTerreno() {
    static const std::vector<TCampoImovel> l = [] {
        std::vector<TCampoImovel> v;
        for (const auto& f : FatoresTerrenoImovel())
            v.push_back(f.Lista);
        return v;
    }();
    return l;
}
// The same derivation for the building factors; RegraOcupacao walks this list to enable or disable
// them.
const std::vector<TCampoImovel>& TCadImovelPresenter::ListasEdificacao() {
    static const std::vector<TCampoImovel> l = [] {
        std::vector<TCampoImovel> v;
        for (const auto& f : FatoresEdificacaoImovel())
            v.push_back(f.Lista);
        return v;
    }();
    return l;
}

// Rebuilds every list from nothing, so choices made before are lost and PreencherCampos has to run
// after it.
void TCadImovelPresenter::CarregarListas() {
    Listas.Limpar();
    // Each factor gets its list first, even when the table holds no items for it; the loop over
    // the rows then merely appends to lists that exist.
    for (const auto nome : ListasTerreno())
        Listas[nome] = {};
    for (const auto nome : ListasEdificacao())
        Listas[nome] = {};
    // Ordering by COD_ITEM sets each item's position, and the rules depend on it: position 0 of
    // the occupation means unbuilt land, position 2 of the situation landlocked land. An item
    // inserted in the middle would shift what the rules understand.
    for (const auto& l :
         Linhas(*ConexaoPrincipal(),
                "SELECT ID_ITEM, FATOR, COD_ITEM, DESCRICAO FROM TI_FATOR_ITENS ORDER BY FATOR, COD_ITEM")) {
        // A row whose factor belongs to no list of the window is passed over.
        const auto lista = ListaDoFator(l.Texto("FATOR"));
        auto it = lista ? Listas.find(*lista) : Listas.end();
        if (it != Listas.end())
            it->second.Itens.emplace_back(l.Inteiro("ID_ITEM"),
                                          l.Texto("COD_ITEM") + " - " + l.Texto("DESCRICAO"));
    }
    // These ids are the position plus 1, the number that PreencherObjeto stores and
    // PreencherCampos takes 1 from; a reordered item would change the meaning of saved rows.
    Listas[C::CalcamentoTipo] = {
        {{1, "1 - SEM CALÇAMENTO"}, {2, "2 - CALÇAMENTO POLIÉDRICO"}, {3, "3 - CALÇAMENTO ASFÁLTICO"}}};
    // Numbered like the paving: item "2 - PARTICULAR" sits at position 1 and is saved as 2.
    Listas[C::ForoTipoProprietario] = {{{1, "1 - PÚBLICO"}, {2, "2 - PARTICULAR"}, {3, "3 - RELIGIOSO"}}};
    // Escolher translates these positions to the letters: 0 to "F", 1 to "J".
    Listas[C::ProprietarioTipo] = {{{0, "F - Física"}, {1, "J - Jurídica"}}};
    for (const auto nome : ServicosSimNao)
        Listas[nome] = {{{0, SimNao[0]}, {1, SimNao[1]}}};
}

bool TCadImovelPresenter::Habilitado(TCampoImovel ACampo) const {
    auto it = FHabilitado.find(ACampo);
    // A field no rule has touched yet counts as enabled.
    return it == FHabilitado.end() || it->second;
}
bool TCadImovelPresenter::Obrigatorio(TCampoImovel ACampo) const {
    auto it = FObrigatorio.find(ACampo);
    // Here the default is the opposite: without an entry the field is not required.
    return it != FObrigatorio.end() && it->second;
}
// Gives -1 both for a list not yet loaded and for one with nothing chosen, so the rules need no
// separate test for a missing list.
int TCadImovelPresenter::Posicao(TCampoImovel ALista) const {
    auto it = Listas.find(ALista);
    return it == Listas.end() ? -1 : it->second.Posicao;
}

void TCadImovelPresenter::FocarCampo(TCampoImovel ACampo) const {
    // The callback is optional; without it the rules still run and the focus simply does not move.
    if (Focar)
        Focar(ACampo);
}

// Entry point for a choice in a list: stores the position and runs the rules that read it. AFoco
// tells whether the list touched may bring its own detail page to the front.
void TCadImovelPresenter::Escolher(TCampoImovel ALista, int APosicao, bool AFoco) {
    auto it = Listas.find(ALista);
    // An unknown list or a position outside the items changes nothing; -1 is accepted and clears
    // the choice. The size is cast to int because compared as unsigned, -1 would become a huge
    // number.
    if (it == Listas.end() || APosicao < -1 || APosicao >= static_cast<int>(it->second.Itens.size()))
        return;
    // Stored before any rule runs, since the rules read it back through Posicao.
    it->second.Posicao = APosicao;
    if (ALista == C::FatorOcupacao)
        RegraOcupacao();
    else if (ALista == C::FatorSituacaoTerreno) {
        // RegraSituacao may change the paving choice, which RegraTestadas reads to enable the
        // paved frontage, so this order matters.
        RegraSituacao();
        RegraTestadas();
    } else if (ALista == C::CalcamentoTipo || ALista == C::Iluminacao || ALista == C::Limpeza ||
               ALista == C::ForoTipoProprietario)
        RegraTestadas();
    else if (ALista == C::FatorIsentoIptu || ALista == C::FatorIsentoTsu || ALista == C::FatorPatrimonio)
        RegraDetalhes(AFoco ? std::optional(ALista) : std::nullopt, false);
    else if (ALista == C::ProprietarioTipo)
        Alterar(C::ProprietarioTipo, APosicao == 1 ? "J" : APosicao == 0 ? "F" : "");
}

// Entering one of these lists brings its page to the front; with ASoPagina true no value is
// recomputed or cleared by merely moving the focus.
void TCadImovelPresenter::Entrar(TCampoImovel ALista) {
    if (ALista == C::FatorIsentoIptu || ALista == C::FatorIsentoTsu || ALista == C::FatorPatrimonio)
        RegraDetalhes(ALista, true);
}

// Returns whether the focus may leave the document field. A false answer has already shown the
// message and sent the focus back.
bool TCadImovelPresenter::SairDocumento(bool AFocoEmCancelar) {
    const std::string digitos = Digitos(Campos[C::ProprietarioCpfCnpj]);
    // A locked field, an empty document and a click on cancel are let through unchecked, so the
    // clerk can always give up on a half-typed number.
    if (!Habilitado(C::ProprietarioCpfCnpj) || AFocoEmCancelar || digitos.empty())
        return true;
    // The person type picks the check: CPF for "F", CNPJ otherwise.
    const bool pessoa = Letra(Campos[C::ProprietarioTipo]) == "F";
    if (pessoa ? Zof::TDocumentsUtils::IsValidCpf(digitos) : Zof::TDocumentsUtils::IsValidCnpj(digitos))
        return true;
    TDialogUtils::ShowMessage(pessoa ? "CPF inválido!" : "CNPJ inválido!", TMsgDlgType::mtError);
    FocarCampo(C::ProprietarioCpfCnpj);
    return false;
}

// Stores a field's text; for the person type it also adapts the document's mask and label, and may
// clear the document. Code that sets both fields must set the type first, as PreencherCampos does.
void TCadImovelPresenter::Alterar(TCampoImovel ACampo, const std::string& ATexto) {
    Campos[ACampo] = ATexto;
    if (ACampo == C::ProprietarioTipo) {
        const std::string tipo = Letra(ATexto);
        const std::string rotulo = tipo == "J" ? "CNPJ:" : "CPF:";
        if (tipo == "F")
            MascaraDocumento = TTipoPessoa::Fisica;
        else if (tipo == "J")
            MascaraDocumento = TTipoPessoa::Juridica;
        else
            Campos[C::ProprietarioCpfCnpj].clear();
        // The label stands for the previous type: going from "F" to "J" turns "CPF:" into "CNPJ:"
        // and empties the document, since its digits belong to the other kind. Setting the same
        // type again keeps them.
        if (rotulo != RotuloDocumento)
            Campos[C::ProprietarioCpfCnpj].clear();
        // Updated after the comparison above, which needs the old label.
        RotuloDocumento = rotulo;
    }
}

void TCadImovelPresenter::Concluir(TCampoImovel ACampo) {
    // Not on every key: "12,5" typed would leave its first digit in the served frontages.
    if (ACampo == C::TestadaImovel)
        RegraTestadas();
}

// Opens or closes the whole building part according to the occupation: lists, areas, floors and
// the page itself.
void TCadImovelPresenter::RegraOcupacao() {
    // Position 0 is unbuilt land and -1 no choice; either one closes the building part.
    const bool edificado = Posicao(C::FatorOcupacao) > 0;
    for (const auto nome : ListasEdificacao()) {
        FHabilitado[nome] = edificado;
        FObrigatorio[nome] = edificado;
        // Values are wiped when the first item was actually chosen. With no choice (-1) the fields
        // are disabled but keep their contents.
        if (!edificado && Posicao(C::FatorOcupacao) == 0)
            Listas[nome].Posicao = -1;
    }
    for (const auto nome : CamposEdificacao) {
        FHabilitado[nome] = edificado;
        FObrigatorio[nome] = edificado;
        // The same distinction for the typed fields, whose value is in Campos rather than in a
        // list.
        if (!edificado && Posicao(C::FatorOcupacao) == 0)
            Campos[nome].clear();
    }
    PaginaEdificacao = edificado;
}

// Position 2 is landlocked land: the paving is set to its first item, "1 - SEM CALÇAMENTO", and
// locked.
void TCadImovelPresenter::RegraSituacao() {
    if (Posicao(C::FatorSituacaoTerreno) == 2) {
        FHabilitado[C::CalcamentoTipo] = false;
        Listas[C::CalcamentoTipo].Posicao = 0;
    } else {
        // Any other situation frees the paving and drops its choice, so the clerk has to choose it
        // again. AposNovoOuEditar does not run this rule, and a paving just loaded is therefore
        // not dropped there.
        FHabilitado[C::CalcamentoTipo] = true;
        Listas[C::CalcamentoTipo].Posicao = -1;
    }
}

// Decides which served frontages apply and proposes the property's own frontage for them.
void TCadImovelPresenter::RegraTestadas() {
    const bool encravado = Posicao(C::FatorSituacaoTerreno) == 2;
    // The tests differ because the lists do: paving starts with "no paving", so served means a
    // position above 0, whereas the S/N lists have "S" at 0. Landlocked land rules out lighting
    // and cleaning even when "S" is chosen.
    const std::pair<TCampoImovel, bool> testadas[] = {
        {C::CalcamentoTestada, Posicao(C::CalcamentoTipo) > 0},
        {C::IluminacaoTestada, Posicao(C::Iluminacao) == 0 && !encravado},
        {C::LimpezaTestada, Posicao(C::Limpeza) == 0 && !encravado}};
    // Empty when the text is not a number, and then nothing is proposed below.
    const auto testada = LerNumero(Campos[C::TestadaImovel]);
    for (const auto& [nome, habilitado] : testadas) {
        FHabilitado[nome] = habilitado;
        FObrigatorio[nome] = habilitado;
        // A frontage that does not apply is emptied. One that applies and is still blank takes the
        // property's text: with 12,50 typed for the property, it becomes 12,50 too. A value
        // already there is kept, even after the property's frontage changes.
        if (!habilitado)
            Campos[nome].clear();
        else if (Campos[nome].empty() && testada && *testada > TDecimal())
            Campos[nome] = Campos[C::TestadaImovel];
    }
}

// Decides whether the exemption and the aforamento pages are shown and which one is in front.
// AFoco is the list just touched, if any; ASoPagina skips the recomputing and merely picks the
// page.
void TCadImovelPresenter::RegraDetalhes(std::optional<TCampoImovel> AFoco, bool ASoPagina) {
    if (!ASoPagina) {
        // The first patrimony item forces both exemption lists to their first item. This must
        // precede the next test, which reads those two positions.
        if (Posicao(C::FatorPatrimonio) == 0) {
            Listas[C::FatorIsentoIptu].Posicao = 0;
            Listas[C::FatorIsentoTsu].Posicao = 0;
        }
        // Position 0 in either exemption list is enough to show the page and require the exemption
        // code.
        PaginaIsencao = Posicao(C::FatorIsentoIptu) == 0 || Posicao(C::FatorIsentoTsu) == 0;
        FObrigatorio[C::Isencao] = PaginaIsencao;
        // Leaving the exemption clears its code, so a hidden page cannot carry an old one into the
        // save.
        if (!PaginaIsencao)
            Campos[C::Isencao].clear();
        // The fourth patrimony item opens the aforamento page, whose four fields then become
        // required together.
        PaginaAforamento = Posicao(C::FatorPatrimonio) == 3;
        for (const auto nome : CamposAforamento) {
            FObrigatorio[nome] = PaginaAforamento;
            if (!PaginaAforamento) {
                Campos[nome].clear();
                // The owner kind lives in a list, so emptying its text would leave the choice
                // standing.
                if (nome == C::ForoTipoProprietario)
                    Listas[nome].Posicao = -1;
            }
        }
    }
    AreaDetalhe = PaginaIsencao || PaginaAforamento;
    // The touched list wins if its page is shown. Otherwise the exemption comes before the
    // aforamento, and with neither shown the name is empty. An empty AFoco equals none of the
    // lists, so it goes straight to that fallback.
    if (AFoco == C::FatorPatrimonio && PaginaAforamento)
        PaginaDetalheAtiva = "Aforamento";
    else if ((AFoco == C::FatorIsentoIptu || AFoco == C::FatorIsentoTsu) && PaginaIsencao)
        PaginaDetalheAtiva = "Isenção";
    else
        PaginaDetalheAtiva = PaginaIsencao ? "Isenção" : PaginaAforamento ? "Aforamento" : std::string();
}

// Locks the owner's type, document and name together, and shows the ITBI note, when the service
// does not allow the owner to be changed.
void TCadImovelPresenter::RegraProprietario(const TImovel& AImovel) {
    bool bloquear = false;
    // A property without a linked taxpayer is never locked, and the service is not asked.
    if (AImovel.IdProprietario().HasValue())
        bloquear = !Servico<Zuv::Model::IImovelService>()->podeAlterarProprietario(AImovel.Codigo());
    NotaItbiVisivel = bloquear;
    for (const auto nome : {C::ProprietarioTipo, C::ProprietarioCpfCnpj, C::ProprietarioNome})
        FHabilitado[nome] = !bloquear;
}

// Brings the enabled fields and pages in line with the state after a new or an edited property.
// The rules read the chosen positions, so the fields must be filled before this runs; the focus
// comes last, when the first field's state is settled.
void TCadImovelPresenter::AposNovoOuEditar(const TImovel& AImovel) {
    RegraProprietario(AImovel);
    RegraDetalhes({}, false);
    RegraTestadas();
    RegraOcupacao();
    FocarCampo(C::Distrito);
}

// Stops at the first broken rule, with a message and the focus on the field concerned, so the
// order of the tests decides which message the clerk sees. PreencherObjeto counts on the location
// having passed here.
bool TCadImovelPresenter::Validar(int ACodigoImovel) {
    const TCampoImovel inscricao[] = {C::Distrito, C::Setor, C::Quadra, C::Lote, C::Unidade};
    int partes[5];
    for (int i = 0; i < 5; ++i) {
        const std::string t = Digitos(Campos[inscricao[i]]);
        // Each part needs one to four digits, which also keeps the conversion below within an int.
        if (t.empty() || t.size() > 4) {
            AvisarImovel("Localização cartográfica incompleta!");
            FocarCampo(inscricao[i]);
            return false;
        }
        partes[i] = std::stoi(t);
    }
    // The property's own code goes along on an edit, so that it is not compared with itself; an
    // insert has none yet and passes 0.
    if (Servico<Zuv::Model::IImovelService>()->ExisteImovel(partes[0], partes[1], partes[2], partes[3],
                                                            partes[4], Comando == 'I' ? 0 : ACodigoImovel)) {
        AvisarImovel("Já existe um imóvel cadastrado com a mesma localização cartográfica informada!");
        FocarCampo(C::Distrito);
        return false;
    }
    // A blank or unreadable frontage counts as 0, which the test further down refuses unless the
    // land is landlocked.
    const TDecimal testada = LerNumero(Campos[C::TestadaImovel]).value_or(TDecimal());
    const std::pair<TCampoImovel, const char*> servidas[] = {
        {C::CalcamentoTestada,
         "A testada servida por calçamento não pode ser maior que a testada do imóvel!"},
        {C::IluminacaoTestada,
         "A testada servida por iluminação pública não pode ser maior que a testada do imóvel!"},
        {C::LimpezaTestada,
         "A testada servida de limpeza pública não pode ser maior que a testada do imóvel!"}};
    // Only frontages in use are compared, and an equal value passes: for a property of 12, a
    // served 12 is accepted and 12,01 refused.
    for (const auto& [nome, mensagem] : servidas)
        if (Habilitado(nome) && LerNumero(Campos[nome]).value_or(TDecimal()) > testada) {
            AvisarImovel(mensagem);
            FocarCampo(nome);
            return false;
        }
    // Landlocked land, position 2 of the situation, is the one case in which the frontage may be
    // zero.
    if (testada == TDecimal() && Posicao(C::FatorSituacaoTerreno) != 2) {
        AvisarImovel("A testada do imóvel não pode ser igual a 0 (zero)!");
        FocarCampo(C::TestadaImovel);
        return false;
    }
    const auto unidade = LerNumero(Campos[C::AreaUnidade]).value_or(TDecimal());
    const auto total = LerNumero(Campos[C::AreaTotalEdificacao]).value_or(TDecimal());
    // The areas are checked while enabled, so unbuilt land passes with both blank. For built land,
    // blank counts as 0 and is refused.
    if (Habilitado(C::AreaUnidade) && !(unidade > TDecimal())) {
        AvisarImovel("A área da unidade deve ser maior que 0 (zero)!");
        FocarCampo(C::AreaUnidade);
        return false;
    }
    if (Habilitado(C::AreaTotalEdificacao) && !(total > TDecimal())) {
        AvisarImovel("A área total da edificação deve ser maior que 0 (zero)!");
        FocarCampo(C::AreaTotalEdificacao);
        return false;
    }
    // Equal areas are accepted, as with a single unit of 80 in a building of 80; a total of 79
    // would be refused.
    if (Habilitado(C::AreaUnidade) && Habilitado(C::AreaTotalEdificacao) && total < unidade) {
        AvisarImovel("A área total da edificação deve ser maior ou igual a área da unidade!");
        FocarCampo(C::AreaTotalEdificacao);
        return false;
    }
    return true;
}

// Copies the entity into the window's state. It does not run the enabling rules; AposNovoOuEditar
// does that afterwards.
void TCadImovelPresenter::PreencherCampos(const TImovel& AImovel) {
    Campos[C::Inscricao] = Contador(AImovel.Codigo());
    // A property without a row yet has an id below 1 and shows no number.
    Campos[C::Id] = AImovel.Id() < 1 ? std::string() : Contador(AImovel.Id());
    // Reset on every load, so that a property without an exemption is not compared with the
    // previous one's in HistoricoIsencao.
    FIsencaoCarregada = 0;
    // A new property has nothing more to show; the remaining texts and choices are left as they
    // are, not cleared here.
    if (Comando == 'I')
        return;
    Campos[C::Usuario] = AImovel.Usuario() + " em " +
                         Platform::Rtl::FormatDateTime("dd/mm/yyyy \"às\" hh:nn:ss", AImovel.Data());
    // A code of 0 means none and is shown blank rather than as "0".
    auto id = [](int AValor) { return AValor > 0 ? std::to_string(AValor) : std::string(); };
    Campos[C::FatorLocalizacao] = id(AImovel.IdFatorLocalizacao());
    Campos[C::Logradouro] = id(AImovel.LogradouroId());
    Campos[C::Bairro] = id(AImovel.LogradouroIdBairro());
    Campos[C::Numero] = AImovel.LogradouroNumero().ValueOrDefault(std::string());
    Campos[C::Complemento] = AImovel.LogradouroComplemento().ValueOrDefault(std::string());
    Campos[C::Cep] = AImovel.LogradouroCep().ValueOrDefault(std::string());
    Campos[C::CorrespLogradouro] = id(AImovel.CorrespondenciaId());
    Campos[C::CorrespBairro] = id(AImovel.CorrespondenciaIdBairro());
    Campos[C::CorrespNumero] = AImovel.CorrespondenciaNumero().ValueOrDefault(std::string());
    Campos[C::CorrespComplemento] = AImovel.CorrespondenciaComplemento().ValueOrDefault(std::string());
    Campos[C::CorrespCep] = AImovel.CorrespondenciaCep().ValueOrDefault(std::string());
    Campos[C::Distrito] = std::to_string(AImovel.InscricaoDistrito());
    Campos[C::Setor] = std::to_string(AImovel.InscricaoSetor());
    Campos[C::Quadra] = std::to_string(AImovel.InscricaoQuadra());
    Campos[C::Lote] = std::to_string(AImovel.InscricaoLote());
    Campos[C::Unidade] = std::to_string(AImovel.InscricaoUnidade());
    Campos[C::ProprietarioNome] = AImovel.ProprietarioNome();
    // Must come before the document: a change of type clears that field, and the number loaded
    // would be lost.
    Alterar(C::ProprietarioTipo, AImovel.ProprietarioTipo());
    Campos[C::ProprietarioCpfCnpj] = AImovel.ProprietarioCpfCnpj().ValueOrDefault(std::string());
    for (const auto& f : FatoresTerrenoImovel()) {
        auto& lista = Listas[f.Lista];
        // Nothing is chosen until an item with the stored id turns up, so a null factor or an id
        // no longer in the list stays at -1.
        lista.Posicao = -1;
        const auto& valor = (AImovel.*f.Get)();
        for (std::size_t i = 0; valor.HasValue() && i < lista.Itens.size(); ++i)
            if (lista.Itens[i].first == valor.Value())
                lista.Posicao = static_cast<int>(i);
    }
    // Relies on the loop above having set the occupation. For unbuilt land the building factors
    // are not read.
    if (Posicao(C::FatorOcupacao) > 0)
        for (const auto& f : FatoresEdificacaoImovel()) {
            auto& lista = Listas[f.Lista];
            lista.Posicao = -1;
            const auto& valor = (AImovel.*f.Get)();
            for (std::size_t i = 0; valor.HasValue() && i < lista.Itens.size(); ++i)
                if (lista.Itens[i].first == valor.Value())
                    lista.Posicao = static_cast<int>(i);
        }
    // Anything but "S" is shown as "N".
    Listas[C::Gleba].Posicao = AImovel.Gleba() == "S" ? 0 : 1;
    if (AImovel.IdIsencao().HasValue()) {
        Campos[C::Isencao] = std::to_string(AImovel.IdIsencao().Value());
        // Kept to tell at save time whether the exemption was added, changed or removed.
        FIsencaoCarregada = AImovel.IdIsencao().Value();
    } else {
        Campos[C::Isencao].clear();
    }
    const int foroTipo = AImovel.ForoProprietarioTipo().ValueOrDefault(0);
    // The aforamento is shown complete or not at all: date, book, page and an owner kind from 1 to
    // 3 must all be there, otherwise the four fields are blank.
    if (AImovel.ForoDataExpedicao().HasValue() && AImovel.ForoLivroRegistroNumero().HasValue() &&
        AImovel.ForoLivroRegistroFolha().HasValue() && foroTipo >= 1 && foroTipo <= 3) {
        Campos[C::ForoDataExpedicao] = TextoData(AImovel.ForoDataExpedicao().Value());
        Campos[C::ForoNumeroLivro] = AImovel.ForoLivroRegistroNumero().Value();
        Campos[C::ForoNumeroFolha] = AImovel.ForoLivroRegistroFolha().Value();
        Listas[C::ForoTipoProprietario].Posicao = foroTipo - 1;
    } else {
        for (const auto nome : CamposAforamento)
            Campos[nome].clear();
        Listas[C::ForoTipoProprietario].Posicao = -1;
    }
    // Null measures are shown as zero.
    Campos[C::TestadaImovel] = TextoNumero(AImovel.TestadaImovel().ValueOrDefault(TDecimal()));
    Campos[C::AreaTerreno] = TextoNumero(AImovel.AreaTerreno().ValueOrDefault(TDecimal()));
    Campos[C::AreaUnidade] = TextoNumero(AImovel.AreaUnidade().ValueOrDefault(TDecimal()));
    Campos[C::AreaTotalEdificacao] = TextoNumero(AImovel.AreaTotalEdificacao().ValueOrDefault(TDecimal()));
    Campos[C::QtdPavimentos] = std::to_string(AImovel.QtdPavimentosEdificacao().ValueOrDefault(0));
    const auto tipo = AImovel.SuCalcamentoTipo().ValueOrDefault(std::string());
    // The type is stored as text counted from 1: "2" gives position 1, an empty one gives -1. A
    // text that is no number reads as 0 and also ends at -1.
    Listas[C::CalcamentoTipo].Posicao = tipo.empty() ? -1 : std::atoi(tipo.c_str()) - 1;
    // Position 0 is "no paving", so a served frontage is loaded from position 1 on.
    if (Posicao(C::CalcamentoTipo) > 0)
        Campos[C::CalcamentoTestada] = TextoNumero(AImovel.SuCalcamentoTestada().ValueOrDefault(TDecimal()));
    Listas[C::Iluminacao].Posicao = AImovel.SuIluminacao() == "S" ? 0 : 1;
    if (AImovel.SuIluminacao() == "S")
        Campos[C::IluminacaoTestada] = TextoNumero(AImovel.SuIluminacaoTestada().ValueOrDefault(TDecimal()));
    Listas[C::Limpeza].Posicao = AImovel.SuLimpeza() == "S" ? 0 : 1;
    if (AImovel.SuLimpeza() == "S")
        Campos[C::LimpezaTestada] = TextoNumero(AImovel.SuLimpezaTestada().ValueOrDefault(TDecimal()));
    for (const auto& servico : OutrosServicos)
        Listas[servico.Lista].Posicao = (AImovel.*servico.Get)() == "S" ? 0 : 1;
}

// Copies the state into the entity, the counterpart of PreencherCampos. Values of fields that do
// not apply are written as null, so nothing left over from an earlier choice reaches the database.
void TCadImovelPresenter::PreencherObjeto(TImovel& AImovel) {
    // With no command set, the row is recorded as an alteration, "A".
    AImovel.SetComando(std::string(1, Comando == '\0' ? 'A' : Comando));
    // The date comes from the database server, so workstations with different clocks still record
    // versions on one time line.
    AImovel.SetData(Zuv::Iptu::Sql::DataHoraServidor(ConexaoPrincipal()));
    AImovel.SetUsuario(Zuv::Iptu::TIptuShell::UsuarioLogado());
    // std::stoi throws on an empty text; Validar has already required one to four digits in each
    // of the five parts.
    AImovel.SetInscricaoDistrito(std::stoi(Digitos(Campos[C::Distrito])));
    AImovel.SetInscricaoSetor(std::stoi(Digitos(Campos[C::Setor])));
    AImovel.SetInscricaoQuadra(std::stoi(Digitos(Campos[C::Quadra])));
    AImovel.SetInscricaoLote(std::stoi(Digitos(Campos[C::Lote])));
    AImovel.SetInscricaoUnidade(std::stoi(Digitos(Campos[C::Unidade])));
    AImovel.SetIdFatorLocalizacao(Inteiro(Campos[C::FatorLocalizacao]));
    AImovel.SetLogradouroId(Inteiro(Campos[C::Logradouro]));
    AImovel.SetLogradouroIdBairro(Inteiro(Campos[C::Bairro]));
    AImovel.SetLogradouroNumero(NuloTexto(Campos[C::Numero]));
    AImovel.SetLogradouroComplemento(NuloTexto(Campos[C::Complemento]));
    // The mask's signs are dropped, and a postal code without digits becomes null.
    AImovel.SetLogradouroCep(NuloTexto(Digitos(Campos[C::Cep])));
    AImovel.SetProprietarioTipo(Letra(Campos[C::ProprietarioTipo]));
    const std::string documento = Digitos(Campos[C::ProprietarioCpfCnpj]);
    AImovel.SetProprietarioCpfCnpj(NuloTexto(documento));
    AImovel.SetProprietarioNome(Campos[C::ProprietarioNome]);
    // The link to a taxpayer is rebuilt on each save: emptied first, then set if the document is
    // registered.
    AImovel.SetIdProprietario(TNulo<int>());
    if (!documento.empty()) {
        auto contribuintes = Servico<Zuv::Model::IContribuinteService>();
        // For a registered document the registered name replaces the typed one; otherwise the
        // typed name stays and the property has no linked owner.
        if (contribuintes->ExisteContribuinte(documento, 0)) {
            AImovel.SetProprietarioNome(contribuintes->GetNomeContribuinte(documento));
            AImovel.SetIdProprietario(contribuintes->GetIdContribuinte(documento));
        }
    }
    AImovel.SetCorrespondenciaId(Inteiro(Campos[C::CorrespLogradouro]));
    AImovel.SetCorrespondenciaIdBairro(Inteiro(Campos[C::CorrespBairro]));
    AImovel.SetCorrespondenciaNumero(NuloTexto(Campos[C::CorrespNumero]));
    AImovel.SetCorrespondenciaComplemento(NuloTexto(Campos[C::CorrespComplemento]));
    AImovel.SetCorrespondenciaCep(NuloTexto(Digitos(Campos[C::CorrespCep])));
    for (const auto& f : FatoresTerrenoImovel()) {
        const auto& lista = Listas[f.Lista];
        // None chosen stays empty: an item id of 0 names no item and the database refuses it.
        (AImovel.*f.Set)(lista.Posicao >= 0
                             ? TNulo<int>(lista.Itens[static_cast<std::size_t>(lista.Posicao)].first)
                             : TNulo<int>());
    }
    AImovel.SetGleba(Posicao(C::Gleba) == 0 ? "S" : "N");
    // The occupation on screen decides, so unbuilt land saves null building factors even if a list
    // still holds a position.
    const bool edificado = Posicao(C::FatorOcupacao) > 0;
    for (const auto& f : FatoresEdificacaoImovel()) {
        const auto& lista = Listas[f.Lista];
        (AImovel.*f.Set)(edificado && lista.Posicao >= 0
                             ? TNulo<int>(lista.Itens[static_cast<std::size_t>(lista.Posicao)].first)
                             : TNulo<int>());
    }
    // The exemption needs both its page shown and a code above 0; otherwise null is saved, which
    // HistoricoIsencao may record as a cancellation.
    AImovel.SetIdIsencao(PaginaIsencao && Inteiro(Campos[C::Isencao]) > 0
                             ? TNulo<int>(Inteiro(Campos[C::Isencao]))
                             : TNulo<int>());
    const auto expedicao = LerData(Campos[C::ForoDataExpedicao]);
    // Saved as a group, like it is loaded: without the page, a readable date and an owner kind,
    // all four columns become null.
    if (PaginaAforamento && expedicao && Posicao(C::ForoTipoProprietario) >= 0) {
        AImovel.SetForoDataExpedicao(*expedicao);
        AImovel.SetForoLivroRegistroNumero(Campos[C::ForoNumeroLivro]);
        AImovel.SetForoLivroRegistroFolha(Campos[C::ForoNumeroFolha]);
        AImovel.SetForoProprietarioTipo(Posicao(C::ForoTipoProprietario) + 1);
    } else {
        AImovel.SetForoDataExpedicao(TNulo<TDateTime>());
        AImovel.SetForoLivroRegistroNumero(TNulo<std::string>());
        AImovel.SetForoLivroRegistroFolha(TNulo<std::string>());
        AImovel.SetForoProprietarioTipo(TNulo<int>());
    }
    // The flag and the type part ways at the first item: no choice gives "N" and null, position 0
    // gives "N" and "1", position 2 gives "S" and "3".
    const int calcamento = Posicao(C::CalcamentoTipo);
    AImovel.SetSuCalcamento(calcamento <= 0 ? "N" : "S");
    AImovel.SetSuCalcamentoTipo(calcamento < 0 ? TNulo<std::string>()
                                               : TNulo<std::string>(std::to_string(calcamento + 1)));
    // A disabled frontage is saved as null, not as zero; RegraTestadas decided whether it applies.
    AImovel.SetSuCalcamentoTestada(Habilitado(C::CalcamentoTestada)
                                       ? NuloDecimal(LerNumero(Campos[C::CalcamentoTestada]))
                                       : TNulo<TDecimal>());
    AImovel.SetSuIluminacaoTestada(Habilitado(C::IluminacaoTestada)
                                       ? NuloDecimal(LerNumero(Campos[C::IluminacaoTestada]))
                                       : TNulo<TDecimal>());
    AImovel.SetSuLimpezaTestada(Habilitado(C::LimpezaTestada)
                                    ? NuloDecimal(LerNumero(Campos[C::LimpezaTestada]))
                                    : TNulo<TDecimal>());
    // No choice (-1) is saved as "N", like the second item.
    AImovel.SetSuIluminacao(Posicao(C::Iluminacao) == 0 ? "S" : "N");
    AImovel.SetSuLimpeza(Posicao(C::Limpeza) == 0 ? "S" : "N");
    for (const auto& servico : OutrosServicos)
        (AImovel.*servico.Set)(Posicao(servico.Lista) == 0 ? "S" : "N");
    AImovel.SetAreaTerreno(NuloDecimal(LerNumero(Campos[C::AreaTerreno])));
    AImovel.SetTestadaImovel(NuloDecimal(LerNumero(Campos[C::TestadaImovel])));
    AImovel.SetAreaUnidade(Habilitado(C::AreaUnidade) ? NuloDecimal(LerNumero(Campos[C::AreaUnidade]))
                                                      : TNulo<TDecimal>());
    AImovel.SetAreaTotalEdificacao(Habilitado(C::AreaTotalEdificacao)
                                       ? NuloDecimal(LerNumero(Campos[C::AreaTotalEdificacao]))
                                       : TNulo<TDecimal>());
    // The number of floors is read as a decimal and loses any fraction in the cast.
    const auto pavimentos = LerNumero(Campos[C::QtdPavimentos]);
    AImovel.SetQtdPavimentosEdificacao(Habilitado(C::QtdPavimentos) && pavimentos
                                           ? TNulo<int>(static_cast<int>(pavimentos->ToDouble()))
                                           : TNulo<int>());
    // Needs the exemption already set on the entity, since the history compares it with the one
    // loaded.
    if (Comando == 'I' || Comando == 'A')
        HistoricoIsencao(AImovel);
}

// Records a change of exemption. Going from 5 to 7, or from none to 7, writes the reason; from 5
// to none writes the cancellation; 5 to 5 or none to none writes nothing.
void TCadImovelPresenter::HistoricoIsencao(const TImovel& AImovel) {
    std::string historico;
    if (AImovel.IdIsencao().HasValue() &&
        (FIsencaoCarregada == 0 || AImovel.IdIsencao().Value() != FIsencaoCarregada))
        historico = "Motivo da isenção: " + Campos[C::DescricaoIsencao];
    else if (!AImovel.IdIsencao().HasValue() && FIsencaoCarregada > 0)
        historico = "Isenção de IPTU/TSU cancelada.";
    if (historico.empty())
        return;
    // Written at once, outside the property's own save: it stays also when that save fails.
    auto db = ConexaoPrincipal();
    auto entrada = std::make_shared<Zuv::Model::TImovelHistorico>();
    entrada->SetCodigoImovel(AImovel.Codigo());
    entrada->SetTipoHistorico("ISENCAO_IPTU_TSU");
    entrada->SetHistorico(historico);
    entrada->SetUsuario(Zuv::Iptu::TIptuShell::UsuarioLogado());
    entrada->SetDataHora(Zuv::Iptu::Sql::DataHoraServidor(db));
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovelHistorico> dao(false, db);
    // This transaction is committed before Salvar opens its own, as PreencherObjeto returns first.
    auto tr = db->BeginTransaction();
    dao.Save(entrada);
    dao.Flush();
    tr->Commit();
}

// Returns whether the focus may leave the unit field, and warns of a taken location before the
// rest of the form is typed.
bool TCadImovelPresenter::SairUnidade(int ACodigoImovel, std::optional<TCampoImovel> AFocoPara,
                                      bool AFocoEmCancelar) {
    const TCampoImovel inscricao[] = {C::Distrito, C::Setor, C::Quadra, C::Lote, C::Unidade};
    int partes[5];
    for (int i = 0; i < 5; ++i) {
        const std::string t = Digitos(Campos[inscricao[i]]);
        // An incomplete location is not complained about here; Validar refuses it at the save.
        if (t.empty() || t.size() > 4)
            return true;
        partes[i] = std::stoi(t);
    }
    // Going back to another part of the location is allowed, because that may be just the part the
    // clerk wants to correct.
    for (const auto outro : {C::Distrito, C::Setor, C::Quadra, C::Lote})
        if (AFocoPara == outro)
            return true;
    if (AFocoEmCancelar)
        return true;
    // The query comes after the exits that need no database, with the same exclusion of the
    // property's own code as in Validar.
    if (!Servico<Zuv::Model::IImovelService>()->ExisteImovel(partes[0], partes[1], partes[2], partes[3],
                                                             partes[4], Comando == 'I' ? 0 : ACodigoImovel))
        return true;
    AvisarImovel("Já existe um imóvel cadastrado com a mesma localização cartográfica informada!");
    FocarCampo(C::Unidade);
    return false;
}

// On entering the name field, looks the document up in the taxpayer register and links the
// property to its holder.
void TCadImovelPresenter::EntrarNome(TImovel& AImovel) {
    const std::string documento = Digitos(Campos[C::ProprietarioCpfCnpj]);
    if (!documento.empty()) {
        const std::string nome = Servico<Zuv::Model::IContribuinteService>()->GetNomeContribuinte(documento);
        // An empty name is taken as not registered: the name already typed stays, and the link is
        // removed below.
        if (!nome.empty()) {
            Campos[C::ProprietarioNome] = nome;
            AImovel.SetIdProprietario(
                Servico<Zuv::Model::IContribuinteService>()->GetIdContribuinte(documento));
            return;
        }
    }
    AImovel.SetIdProprietario(TNulo<int>());
}

// Returns true once the address was copied, so the caller knows whether the correspondence fields
// changed.
bool TCadImovelPresenter::UsarEnderecoImovel() {
    if (!TDialogUtils::Confirmation("Confirmação",
                                    "Deseja usar o endereço do imóvel como endereço para correspondência?",
                                    Vantrel::Core::TDialogButton::bNo))
        return false;
    // Each pair is target, then source. The description labels and the city are not among them.
    const std::pair<TCampoImovel, TCampoImovel> partes[] = {{C::CorrespLogradouro, C::Logradouro},
                                                            {C::CorrespNumero, C::Numero},
                                                            {C::CorrespComplemento, C::Complemento},
                                                            {C::CorrespBairro, C::Bairro},
                                                            {C::CorrespCep, C::Cep}};
    for (const auto& [correspondencia, imovel] : partes)
        Campos[correspondencia] = Campos[imovel];
    return true;
}

// Like UsarEnderecoImovel, but from the register: it asks first, and a false answer means either a
// refusal or an owner who is not registered.
bool TCadImovelPresenter::UsarEnderecoProprietario() {
    if (!TDialogUtils::Confirmation(
            "Confirmação", "Deseja usar o endereço do proprietário como endereço para correspondência?",
            Vantrel::Core::TDialogButton::bNo))
        return false;
    const std::string documento = Digitos(Campos[C::ProprietarioCpfCnpj]);
    auto contribuintes = Servico<Zuv::Model::IContribuinteService>();
    // 0 stands for no document or an unregistered one, and the taxpayer is then not searched for.
    const int id = documento.empty() || !contribuintes->ExisteContribuinte(documento, 0)
                       ? 0
                       : contribuintes->GetIdContribuinte(documento);
    auto contribuinte = id > 0 ? contribuintes->Find(TValue(id)) : nullptr;
    if (!contribuinte) {
        TDialogUtils::ShowMessage("Proprietário informado não está cadastrado no sistema!",
                                  TMsgDlgType::mtInformation);
        return false;
    }
    // Either may be missing on the taxpayer, which leaves the matching code blank instead of
    // keeping the old one.
    const auto logradouro = contribuinte->Logradouro();
    const auto bairro = contribuinte->Bairro();
    Campos[C::CorrespLogradouro] = logradouro ? std::to_string(logradouro->IdLogradouro()) : std::string();
    Campos[C::CorrespNumero] = contribuinte->EnderecoNumero();
    Campos[C::CorrespComplemento] = contribuinte->EnderecoComplemento().ValueOrDefault(std::string());
    Campos[C::CorrespBairro] = bairro ? std::to_string(bairro->IdBairro()) : std::string();
    Campos[C::CorrespCep] = contribuinte->Cep();
    return true;
}

// Offers an address when the correspondence one is incomplete. A linked owner comes first; without
// one, the property's address is offered if it has a street or a district. Refusing the owner's
// address does not lead to the second question.
void TCadImovelPresenter::EntrarCorrespondencia(const TImovel& AImovel) {
    const bool ruaVazia = Aparar(Campos[C::CorrespLogradouro]).empty();
    const bool bairroVazio = Aparar(Campos[C::CorrespBairro]).empty();
    // One blank part is enough for the offer; with street and district both filled, nothing is
    // asked.
    if (AImovel.IdProprietario().HasValue() && (ruaVazia || bairroVazio))
        UsarEnderecoProprietario();
    else if (!ruaVazia && !bairroVazio)
        return;
    else if (!Aparar(Campos[C::Logradouro]).empty() || !Aparar(Campos[C::Bairro]).empty())
        UsarEnderecoImovel();
}

// Sets the keys for the save and returns whether a new row must be inserted. Salvar has to evict
// the loaded entity before calling it.
bool TCadImovelPresenter::AntesDeSalvar(const std::shared_ptr<TImovel>& AEntidade) {
    TImovel& AImovel = *AEntidade;
    auto imoveis = Servico<Zuv::Model::IImovelService>();
    bool novaLinha = false;
    // A new property takes the next code and starts its versions at 1.
    if (Comando == 'I') {
        AImovel.SetId(0);
        AImovel.SetCodigo(imoveis->getProxCodigoImovel(true));
        AImovel.SetSequencial(1);
        novaLinha = true;
    } else if (!ManterSequencial) {
        // An edit normally adds a version: same code, next sequence, id 0 for a row of its own, so
        // the earlier row stays as it was. With ManterSequencial none of this happens and the
        // loaded row is updated.
        AImovel.SetId(0);
        AImovel.SetSequencial(imoveis->getProxSequencial(AImovel.Codigo()));
        novaLinha = true;
    }
    // Asked for after the keys are set, because the service receives the entity itself.
    AImovel.SetSenhaWeb(NuloTexto(imoveis->GetSenhaWeb(AEntidade)));
    return novaLinha;
}

// Returns false when the validation fails, with nothing written. The order is fixed: fields are
// copied while the old keys are still there, and the keys change inside the transaction.
bool TCadImovelPresenter::Salvar(const std::shared_ptr<TImovel>& AImovel,
                                 Vantrel::Persistence::TGenericDAO<TImovel>& ADao) {
    if (!Validar(AImovel->Codigo()))
        return false;
    PreencherObjeto(*AImovel);
    const Platform::Orm::TObjectRef objeto = Platform::Orm::TObjectRef::Of(AImovel);
    auto tr = ADao.Connection()->BeginTransaction();
    // A new version is a new row: the loaded one leaves the manager as it was before the entity takes its new
    // key. The loaded row kept is only flushed, with its values as read in the update's condition.
    const bool anexado = ADao.Manager().IsAttached(objeto);
    // Both cases that insert a row are covered, the same two in which AntesDeSalvar returns true.
    if (anexado && (Comando == 'I' || !ManterSequencial))
        ADao.Evict(objeto);
    if (AntesDeSalvar(AImovel))
        ADao.Save(AImovel);
    else if (!anexado)
        ADao.Update(AImovel);
    // Pending changes go to the database before the commit, so they belong to this transaction.
    ADao.Flush();
    tr->Commit();
    return true;
}

} // namespace Zuv::Ui::Iptu
