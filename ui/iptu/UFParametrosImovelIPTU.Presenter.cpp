// The rules of the IPTU parameters window.
#include "UFParametrosImovelIPTU.Presenter.h"
#include <array>
#include <algorithm>
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "UFormulaIPTU.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Iptu.Shell.h"

namespace Zuv::Ui::Iptu {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Iptu::TFuncoesCalculoIPTU;
namespace Sql = Zuv::Iptu::Sql;

namespace {

using CP = TCampoParametro;

// The leading '<' is what marks this as a placeholder: ExercicioSelecionado tests the first
// character of the list's first entry, so a changed text must still begin with it. PodeFechar
// compares the whole text.
constexpr const char* SNenhumRegistro = "<Nenhum registro>";
// The largest VVI band of a single rate: thirteen nines, as the calculation reads it.
constexpr const char* SFaixaUnicaMaxima = "9999999999999.99";

// Pairs each factor code with its number of items. Salvar walks items 1 to that number and makes
// sure each has a row for the exercise. The numbers match the item lists in PaineisFatores, 54
// items in all; an item added there but not here would get an editor whose value is not written.
const std::vector<std::pair<std::string, int>>& ListaFatoresParametros() {
    static const std::vector<std::pair<std::string, int>> lista{
        {"FT_TOP", 3}, {"FT_SIT", 5}, {"FT_PED", 5}, {"FT_UTI", 5}, {"FE_CAR", 5},
        {"FE_REV", 5}, {"FE_PIS", 4}, {"FE_FOR", 4}, {"FE_COB", 4}, {"FE_SAN", 4},
        {"FE_EST", 4}, {"FE_CON", 3}, {"FE_ELE", 3}};
    return lista;
}

// Index 0 is the single quota and indexes 1 to 3 are the installments, so installment k sits at
// CamposDatas[k]. Salvar counts its installments from zero and therefore reads CamposDatas[k + 1].
const CP CamposDatas[] = {CP::VencimentoCotaUnica, CP::Vencimento1aParcela, CP::Vencimento2aParcela,
                          CP::Vencimento3aParcela};

void Informar(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtInformation);
}
void Avisar(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtWarning);
}

// Carries a database null over as an empty optional, so an absent value stays distinct from a
// stored zero.
std::optional<TDecimal> DecimalOpcional(const Platform::Orm::Nullable<TDecimal>& AValor) {
    return AValor.HasValue() ? std::optional<TDecimal>(AValor.Value()) : std::nullopt;
}
std::optional<TDateTime> DataOpcional(const Platform::Orm::Nullable<TDateTime>& AValor) {
    return AValor.HasValue() ? std::optional<TDateTime>(AValor.Value()) : std::nullopt;
}

// What differs between the four kinds of band, so that Faixas, NovaFaixa, EditarFaixa and
// ExcluirFaixa can share one code path. Table and column names are joined into the SQL text, and
// for that reason come from the constants below; the values themselves go in as bound parameters.
struct RTabelaFaixa {
    const char* Tabela;
    const char* Minimo;
    const char* Maximo;
    const char* Terceiro; // null for the preview bands
    // The generator that NovaFaixa advances to get the id of a new row.
    const char* Gerador;
    const char* ConflitoNovo;
    const char* ConflitoEdicao;
    const char* Pergunta;
};

// The row is picked by the numeric value of ATipo, with no range check, so the rows must stand in
// the order of the enumerators: rate, installments, preview, gleba. The texts in ValidarFaixa
// depend on the same order.
const RTabelaFaixa& TabelaFaixa(TTipoFaixa ATipo) {
    static const RTabelaFaixa tabelas[] = {
        {"TB_IPTU_REGRA_ALIQUOTA", "VALOR_VENAL_MINIMO", "VALOR_VENAL_MAXIMO", "ALIQUOTA",
         "TB_IPTU_REGRA_ALIQUOTA_PK",
         "Existe um conflito de faixa dos valores venais mínimo e máximo. Não foi possível salvar!",
         "Existe um conflito de faixa dos valores venais mínimo e máximo. Não foi possível salvar!",
         "Excluir a alíquota selecionada?"},
        {"TB_IPTU_REGRA_PARCELAS", "VALOR_IPTU_MINIMO", "VALOR_IPTU_MAXIMO", "QTD_PARCELAS",
         "TB_IPTU_REGRA_PARCELAS_PK",
         "Existe um conflito de faixa dos valores mínimo e máximo do IPTU. Não foi possível salvar!",
         "Existe um conflito de faixa dos valores venais mínimo e máximo. Não foi possível salvar!",
         "Excluir a regra de parcelamento selecionada?"},
        {"TB_IPTU_REGRA_PREVIO", "VALOR_IPTU1", "VALOR_IPTU2", nullptr, "TB_IPTU_REGRA_PREVIO_PK",
         "Existe um conflito de faixa dos valores mínimo e máximo do IPTU. Não foi possível salvar!",
         "Existe um conflito de faixa dos valores venais mínimo e máximo. Não foi possível salvar!",
         "Excluir a faixa selecionada?"},
        {"TB_FATOR_GLEBA", "AREA_TERRENO_MINIMO", "AREA_TERRENO_MAXIMO", "VALOR_FATOR", "TB_FATOR_GLEBA_PK",
         "Existe um conflito de faixa das áreas mínima e máxima. Não foi possível salvar!",
         "Existe um conflito de faixa das áreas mínima e máxima. Não foi possível salvar!",
         "Excluir o fator de gleba selecionado?"},
    };
    return tabelas[static_cast<int>(ATipo)];
}

// The three statements of one value of an exercise's table, by the key they share.
struct RValorDoExercicio {
    const char* Apagar;
    const char* Alterar;
    const char* Incluir;
};

// An empty value deletes its row; another changes the row or, when there is none, adds it; in one
// transaction.
void GravarValorDoExercicio(const RValorDoExercicio& ASql, const TParametrosSql& AChave,
                            const std::optional<TDecimal>& AValor) {
    // The transaction covers both the UPDATE and the INSERT that may follow it, so they are
    // committed together.
    auto db = ConexaoPrincipal();
    auto tr = db->BeginTransaction();
    if (!AValor) {
        Sql::Executar(*db, ASql.Apagar, AChave);
    } else {
        // The key is copied because the DELETE above takes it without VALOR, while the UPDATE and
        // the INSERT both need VALOR added to it.
        auto params = AChave;
        params.emplace_back("VALOR", TValue(*AValor));
        // The number of rows changed tells whether the row exists: zero means there is none for
        // this key, and the INSERT runs with the same parameters.
        if (Sql::Executar(*db, ASql.Alterar, params) == 0)
            Sql::Executar(*db, ASql.Incluir, params);
    }
    tr->Commit();
}

} // namespace

// The order of panels and items carries meaning. An item's place in its list, counted from 1, is
// the COD_ITEM looked up in TI_FATOR_ITENS, and the running position over all panels gives its
// TCampoParametro. Reordering the texts of one factor would therefore show and store values under
// another item. The trailing 3 on FE_CAR sets its Casas, which Carregar passes on when it formats
// the value.
const std::vector<RPainelFator>& PaineisFatores() {
    static const std::vector<RPainelFator> paineis{
        {"Informações Gerais", "TOPOGRAFIA:", "FT_TOP", {"Plano", "Aclive", "Declive"}},
        {"Informações Gerais",
         "PEDOLOGIA:",
         "FT_PED",
         {"Alagado", "Inundável", "Rochoso", "Normal", "Arenoso"}},
        {"Informações Gerais",
         "SITUAÇÃO:",
         "FT_SIT",
         {"Esquina ou 2 frentes", "Uma frente", "Encravado ou vila", "Três frentes",
          "Quatro ou mais frentes"}},
        {"Informações Gerais",
         "ALÍQUOTA TCL (UTILIZAÇÃO):",
         "FT_UTI",
         {"Terreno sem uso", "Residencial", "Comercial", "Prestação de serviço", "Industrial"}},
        {"Informações Sobre a Edificação",
         "VALOR M² EDIFICADO:",
         "FE_CAR",
         {"Casa ou apartamento", "Galpão ou telheiro", "Loja", "Indústria", "Outros"},
         3},
        {"Informações Sobre a Edificação",
         "REVESTIMENTO EXTERNO:",
         "FE_REV",
         {"Sem revestimento", "Óleo", "Caiação", "Madeira", "Outros"}},
        {"Informações Sobre a Edificação",
         "PISO:",
         "FE_PIS",
         {"Terra batida", "Cimento", "Cerâmica ou mosaico", "Outros"}},
        {"Informações Sobre a Edificação", "FORRO:", "FE_FOR", {"Inexistente", "Madeira", "Estuque", "Laje"}},
        {"Informações Sobre a Edificação",
         "COBERTURA:",
         "FE_COB",
         {"Palha/Zinco/Cavaco", "Fibro ou cimento", "Telha barro", "Laje"}},
        {"Informações Sobre a Edificação",
         "ESTRUTURA:",
         "FE_EST",
         {"Concreto", "Alvenaria", "Madeira", "Metálica"}},
        {"Informações Sobre a Edificação",
         "INSTALAÇÃO SANITÁRIA:",
         "FE_SAN",
         {"Inexistente", "Externa", "Interna", "Mais de uma interna"}},
        {"Informações Sobre a Edificação", "CONSERVAÇÃO:", "FE_CON", {"Bom", "Regular", "Mau"}},
        {"Informações Sobre a Edificação",
         "INST. ELÉTRICA:",
         "FE_ELE",
         {"Inexistente", "Aparente", "Embutida"}},
    };
    return paineis;
}

// Gives the editor's name from the factor code and the item number: FT_TOP with item 2 becomes
// "ed_ft_top_2".
std::string NomeEditorFator(const std::string& AFator, int AItem) {
    return "ed_" + Platform::Rtl::LowerCase(AFator) + "_" + std::to_string(AItem);
}

namespace CamposDosParametros {
using K = TControleParametro;
// One entry per fixed field, placed at the index equal to its enumerator's value. CamposParametros
// appends the item editors straight after these, so a field added here moves the item ids with it
// and needs its enumerator at the same place.
constexpr std::array<RCampoParametro, NumeroDeCamposFixosParametro> Fixos{{
    {CP::DataExercicio, "cb_data_exercicio", K::Lista},
    {CP::ExercicioEncerrado, "ed_exercicio_encerrado", K::Lista},
    {CP::DescontoCotaUnica, "ed_desconto_cota_unica", K::Texto},
    {CP::ValorM2Terreno, "ed_valor_m2_terreno", K::Texto},
    {CP::ValorMinimoIptu, "ed_valor_minimo_iptu", K::Texto},
    {CP::VencimentoCotaUnica, "ed_vencimento_cota_unica", K::Data},
    {CP::AliquotaTcc, "ed_aliquota_tcc", K::Texto},
    {CP::AliquotaTip, "ed_aliquota_tip", K::Texto},
    {CP::AliquotaTlp, "ed_aliquota_tlp", K::Texto},
    {CP::Vencimento1aParcela, "ed_vencimento_1a_parcela", K::Data},
    {CP::Vencimento2aParcela, "ed_vencimento_2a_parcela", K::Data},
    {CP::Vencimento3aParcela, "ed_vencimento_3a_parcela", K::Data},
    {CP::AliquotaUnica, "ed_aliquota_unica", K::Texto},
    {CP::FatorAliquota, "cb_fator_aliquota", K::Lista},
    {CP::ValorSubtipo, "ed_valor_subtipo", K::Texto},
    {CP::ValorFatorLocalizacao, "ed_valor_fator_localizacao", K::Texto},
}};
static_assert(TabelaNaOrdemDosCampos(Fixos, NumeroDeCamposFixosParametro),
              "the parameters' fields are listed once each, in the order of TCampoParametro");
} // namespace CamposDosParametros

// Builds the table on the first call and hands out a view of static storage, which stays valid for
// callers that keep it. The names are declared before the table, so they are destroyed after it
// and the pointers held by its entries do not outlive them.
std::span<const RCampoParametro> CamposParametros() {
    using K = TControleParametro;
    // The factor item editors' names, kept for the table's life.
    static const std::vector<std::string> nomesItens = [] {
        std::vector<std::string> nomes;
        // Walks the panels in the same order as CampoItemFator; the two must agree, or a name
        // would be tied to another item's id.
        for (const auto& painel : PaineisFatores())
            for (int n = 1; n <= static_cast<int>(painel.Itens.size()); ++n)
                nomes.push_back(NomeEditorFator(painel.Fator, n));
        return nomes;
    }();
    // The item editors follow the fixed fields, each id its place in the table.
    static const std::vector<RCampoParametro> campos = [] {
        std::vector<RCampoParametro> c(CamposDosParametros::Fixos.begin(), CamposDosParametros::Fixos.end());
        // Id and name both come from i. With i = 3, just past the three items of FT_TOP, the id is
        // ItemFator + 3 and the name "ed_ft_ped_1".
        for (std::size_t i = 0; i < nomesItens.size(); ++i)
            c.push_back({static_cast<CP>(static_cast<std::size_t>(CP::ItemFator) + i), nomesItens[i].c_str(),
                         K::Texto});
        return c;
    }();
    return campos;
}

// Finds an item's field by adding up the sizes of the panels before its own. For FT_PED item 2 the
// position starts at ItemFator, gains 3 for FT_TOP and then 2 - 1, which gives ItemFator + 4. The
// factor code is compared as written, case included, unlike in ItemId.
TCampoParametro CampoItemFator(const std::string& AFator, int AItem) {
    std::size_t posicao = static_cast<std::size_t>(CP::ItemFator);
    for (const auto& painel : PaineisFatores()) {
        const int itens = static_cast<int>(painel.Itens.size());
        // A known factor with an item outside its list fails this test too; the loop then runs out
        // and the call ends in the exception below.
        if (painel.Fator == AFator && AItem >= 1 && AItem <= itens)
            return static_cast<CP>(posicao + static_cast<std::size_t>(AItem - 1));
        posicao += static_cast<std::size_t>(itens);
    }
    // The ids are used as keys of Campos, so an unknown item raises an error instead of returning
    // a value that could land on some other field.
    throw Platform::Rtl::EArgumentException("Item de fator desconhecido: " + AFator + " " +
                                            std::to_string(AItem));
}

// Checks the typed texts of the band dialog and returns the first failure as a message plus the
// index of the field to focus: 0 for the minimum, 1 for the maximum, 2 for the third value. An
// empty result means the band is valid. Overlap with stored bands is a separate check, made by
// ConflitoFaixa once the dialog has closed.
std::optional<RFalhaFaixa> ValidarFaixa(TTipoFaixa ATipo, const std::string& AMinimo,
                                        const std::string& AMaximo, const std::string& ATerceiro) {
    struct RTextos {
        const char *Minimo, *Maximo, *Ordem, *Terceiro;
    };
    // Indexed by the numeric value of ATipo, in the same order as the rows of TabelaFaixa.
    static const RTextos textos[] = {
        {"Informe o valor venal mínimo!", "Informe o valor venal máximo!",
         "O valor venal mínimo deve ser menor que o máximo!", "Informe a alíquota!"},
        {"Informe o IPTU mínimo!", "Informe o IPTU máximo!", "O IPTU mínimo deve ser menor que o máximo!",
         "Informe a quantidade de parcelas!"},
        {"Informe o IPTU mínimo!", "Informe o IPTU máximo!", "O IPTU mínimo deve ser menor que o máximo!",
         nullptr},
        {"Informe a área mínima do terreno!", "Informe a área máxima do terreno!",
         "O valor da área mínima deve ser menor que a área máxima!", "Informe o valor do fator!"},
    };
    const auto& t = textos[static_cast<int>(ATipo)];
    // A text that does not yield a number comes back empty, so a missing bound and an unreadable
    // one get the same message.
    const auto minimo = LerNumero(AMinimo), maximo = LerNumero(AMaximo);
    if (!minimo)
        return RFalhaFaixa{t.Minimo, 0};
    if (!maximo)
        return RFalhaFaixa{t.Maximo, 1};
    // The rate band's order message focuses the minimum, the others the maximum.
    if (!(*maximo > *minimo))
        return RFalhaFaixa{t.Ordem, ATipo == TTipoFaixa::Aliquota ? 0 : 1};
    // The preview bands have no third value; their null text skips the whole step, whatever
    // ATerceiro holds.
    if (t.Terceiro) {
        const auto terceiro = LerNumero(ATerceiro);
        if (!terceiro)
            return RFalhaFaixa{t.Terceiro, 2};
        // The window has three installment dates, so the count may not pass 3: 3 is accepted and 4
        // refused. The comparison uses the number as typed, before TerceiroValor truncates it, so
        // 3.5 is refused as well.
        if (ATipo == TTipoFaixa::Parcela && *terceiro > TDecimal(3))
            return RFalhaFaixa{"A quantidade máximo de parcelas é 3.", 2};
    }
    return std::nullopt;
}

std::string TituloFaixa(TTipoFaixa ATipo) {
    switch (ATipo) {
    case TTipoFaixa::Parcela:
        return "Regra de Parcelamento";
    case TTipoFaixa::Previo:
        return "Faixas IPTU Relatório Prévio";
    default:
        return "Alíquota de IPTU";
    }
}

// The labels follow the field indexes that ValidarFaixa returns: minimum, maximum, third value.
// The preview bands have two labels because they have two fields.
std::vector<std::string> RotulosFaixa(TTipoFaixa ATipo) {
    switch (ATipo) {
    case TTipoFaixa::Aliquota:
        return {"VVI Mínimo:", "VVI Máximo:", "Alíquota..:"};
    case TTipoFaixa::Parcela:
        return {"IPTU Mínimo..:", "IPTU Máximo..:", "Qtd. Parcelas:"};
    case TTipoFaixa::Previo:
        return {"IPTU Mínimo..:", "IPTU Máximo..:"};
    case TTipoFaixa::Gleba:
        return {"Área Terreno Mínima:", "Área Terreno Máxima:", "Valor do Fator.....:"};
    }
    // Reached only by a value outside the four enumerators; with none of the cases matching, there
    // are no labels.
    return {};
}

// ---- new exercise ----

void TAbrirNovoExercicioPresenter::Mostrar(bool AExisteExercicio, const std::vector<std::string>& AExercicios,
                                           TDateTime AHoje) {
    copiar = false;
    // The list is expected newest first, as CarregarExercicios reads it, because the code below
    // takes its front as the latest exercise.
    Lista = AExercicios;
    Escolhido = 0;
    const int ano = Platform::Rtl::YearOf(AHoje);
    // An empty list has no front, so it is tested first. A front entry that cannot be read as an
    // exercise also leaves this empty and leads to the first-exercise proposal.
    std::optional<TDateTime> ultimo = Lista.empty() ? std::nullopt : LerExercicio(Lista.front());
    if (!AExisteExercicio || !ultimo) {
        // With exercises but an empty list the dialog proposes as for the first exercise, keeping the options
        // hidden: there is nothing to copy from by choice.
        Exercicio = TextoData(Platform::Rtl::EncodeDate(ano, 1, 1));
        // Only the date part is kept, because AHoje may carry a time of day.
        Referencia = TextoData(AHoje.DatePart());
        OpcoesVisiveis = false;
        Altura = 270;
        return;
    }
    // The proposal is 1 January of the year after the latest exercise, whatever the current year
    // is: with 2024 at the front it is 1 January 2025.
    const TDateTime proximo = Platform::Rtl::EncodeDate(Platform::Rtl::YearOf(*ultimo) + 1, 1, 1);
    Exercicio = TextoData(proximo);
    // The reference is the later of today and the start of the new exercise. For an exercise
    // starting on 1 January 2025, opening the dialog on 10 November 2024 proposes 1 January 2025,
    // while opening it on 15 March 2025 proposes 15 March.
    Referencia = TextoData(AHoje.DatePart() < proximo ? proximo : AHoje.DatePart());
    OpcoesVisiveis = true;
    Altura = 310;
}

// Returns the first failure as a message and the index of the field to focus, 0 for the exercise
// and 1 for the reference; an empty result means the dialog may close. The callback looks for an
// exercise with the same date.
std::optional<std::pair<std::string, int>>
TAbrirNovoExercicioPresenter::Validar(const std::function<bool(TDateTime)>& AExisteDataExercicio) {
    const auto exercicio = LerData(Exercicio);
    if (!exercicio)
        return std::make_pair(std::string("Informe a data de exercício!"), 0);
    if (!LerData(Referencia))
        return std::make_pair(std::string("Informe a data de referência!"), 1);
    // The lookup comes last, so it runs on a date already known to be readable. Without a callback
    // the duplicate check is skipped.
    if (AExisteDataExercicio && AExisteDataExercicio(*exercicio))
        return std::make_pair(std::string("A data de exercício já existe!"), 0);
    return std::nullopt;
}

// ---- the window ----

struct TParametrosImovelIPTUPresenter::TEstado {
    // (FATOR, COD_ITEM) -> ID_ITEM, read once.
    std::map<std::pair<std::string, int>, int> Itens;
    // The valuation factors (code, description), ordered by code and description, read once.
    std::vector<std::pair<std::string, std::string>> Fatores;
    // Set once both lists are filled, so later calls of Abrir go straight to the exercises.
    bool Lidos = false;
};

// Constructor and destructor are defined here because TEstado is completed in this file:
// unique_ptr needs the full type to create it and to delete it.
TParametrosImovelIPTUPresenter::TParametrosImovelIPTUPresenter() : FEstado(std::make_unique<TEstado>()) {}
TParametrosImovelIPTUPresenter::~TParametrosImovelIPTUPresenter() = default;

// Fills the factor lists on the first call and reads the exercises on every call. The factor lists
// must come first, because loading an exercise looks up item ids and factors in them.
void TParametrosImovelIPTUPresenter::Abrir() {
    auto& db = *ConexaoPrincipal();
    if (!FEstado->Lidos) {
        // Codes are stored in upper case and ItemId converts its argument the same way, so the
        // case used in the database does not matter to the lookup.
        for (const auto& l : Linhas(db, "SELECT ID_ITEM, FATOR, COD_ITEM FROM TI_FATOR_ITENS"))
            FEstado->Itens[{Platform::Rtl::AsciiUpperCase(l.Texto("FATOR")), l.Inteiro("COD_ITEM")}] =
                l.Inteiro("ID_ITEM");
        for (const auto& l : Linhas(db, "SELECT FATOR, DESCRICAO FROM TI_FATOR ORDER BY FATOR, DESCRICAO"))
            FEstado->Fatores.emplace_back(l.Texto("FATOR"), l.Texto("DESCRICAO"));
        // Set after both queries, so a query that throws leaves the flag false and the next Abrir
        // tries again.
        FEstado->Lidos = true;
    }
    CarregarExercicios();
}

// Reads the exercises again, newest first, and selects ASelecionar when it is in the list,
// otherwise the newest. ExcluirExercicio calls it without a name and NovoExercicio with the
// exercise just created.
void TParametrosImovelIPTUPresenter::CarregarExercicios(const std::string& ASelecionar) {
    FExercicios.clear();
    for (const auto& v :
         Sql::Coluna(*ConexaoPrincipal(),
                     "SELECT DATA_EXERCICIO FROM TB_PARAMETROS_IMOVEL_IPTU ORDER BY DATA_EXERCICIO DESC"))
        FExercicios.push_back(TextoExercicio(v.AsDateTime()));
    // The list is kept non-empty by the placeholder, so front() can be used below. The placeholder
    // is also what tells ExercicioSelecionado that there is no exercise.
    if (FExercicios.empty())
        FExercicios.push_back(SNenhumRegistro);
    std::string escolha = FExercicios.front();
    if (!ASelecionar.empty() &&
        std::find(FExercicios.begin(), FExercicios.end(), ASelecionar) != FExercicios.end())
        escolha = ASelecionar;
    // Drops the loaded parameters so that Carregar reads them again even when the same exercise is
    // selected; otherwise it would reuse the object with the matching date.
    FParametro.reset();
    Selecionar(escolha);
    FocarCampo({}, CP::DataExercicio);
}

// The single entry to a change of exercise. It sets the text first, because ExercicioSelecionado
// and Carregar both work from FSelecionado, and clears the window when the text does not stand for
// an exercise.
void TParametrosImovelIPTUPresenter::Selecionar(const std::string& ATexto) {
    FSelecionado = ATexto;
    if (ExercicioSelecionado())
        Carregar();
    else
        Limpar();
}

// The rfind call with position 0 tests only the start of the text, so this asks whether the first
// entry begins with '<', the mark of the placeholder. The placeholder stands alone in the list, so
// checking the front is enough.
bool TParametrosImovelIPTUPresenter::ExercicioSelecionado() const {
    return !FExercicios.empty() && FExercicios.front().rfind('<', 0) != 0 && !FSelecionado.empty();
}

// Empty when no exercise is selected or when the text cannot be read as one. Most operations here
// start with this call and give up on an empty result.
std::optional<TDateTime> TParametrosImovelIPTUPresenter::DataExercicio() const {
    if (!ExercicioSelecionado())
        return std::nullopt;
    return LerExercicio(FSelecionado);
}

// Two tabs stay open without a loaded exercise. The others need FCarregado, which Carregar sets
// and Limpar takes back.
bool TParametrosImovelIPTUPresenter::AbaHabilitada(const std::string& AAba) const {
    if (AAba == "Fator Gleba" || AAba == "Relatório Prévio")
        return true;
    return FCarregado;
}

// A field without an entry counts as enabled. CarregarDatasParcelas makes the entries for the
// three installment dates, and Salvar uses this to skip the dates that do not apply.
bool TParametrosImovelIPTUPresenter::Habilitado(TCampoParametro ACampo) const {
    auto it = FHabilitado.find(ACampo);
    return it == FHabilitado.end() ? true : it->second;
}

// Translates a factor code and item number into the database id, or -1 when TI_FATOR_ITENS has no
// such pair.
int TParametrosImovelIPTUPresenter::ItemId(const std::string& AFator, int AItem) const {
    auto it = FEstado->Itens.find({Platform::Rtl::AsciiUpperCase(AFator), AItem});
    return it == FEstado->Itens.end() ? -1 : it->second;
}

// Fills the whole window from the selected exercise. The parameters come first, then the item
// values, then the parts that derive from both: rate choice, installment dates and formulas. When
// the exercise has no parameters any more it moves on to another one or clears the window.
void TParametrosImovelIPTUPresenter::Carregar() {
    const auto data = DataExercicio();
    if (!data) {
        Limpar();
        return;
    }
    // An object already loaded for this date is reused. Callers that need fresh data reset
    // FParametro first, as CarregarExercicios does.
    if (!FParametro || FParametro->DataExercicio() != *data) {
        Vantrel::Persistence::TGenericDAO<Zuv::Model::TParametroIptu> dao(false, ConexaoPrincipal());
        FParametro = dao.Find(TValue(*data));
        if (!FParametro) {
            // The exercise went at another station meanwhile.
            Informar("O exercício " + FSelecionado + " não está mais cadastrado!");
            // Takes the vanished exercise out of the list, so the choice below cannot fall on it
            // again.
            FExercicios.erase(std::remove(FExercicios.begin(), FExercicios.end(), FSelecionado),
                              FExercicios.end());
            if (FExercicios.empty())
                FExercicios.push_back(SNenhumRegistro);
            // Tries the newest remaining exercise by calling Carregar again. If that one is gone
            // too, it is removed in the same way, so the list shrinks with each further attempt
            // and the recursion ends at the latest with the placeholder.
            FSelecionado = FExercicios.front();
            if (ExercicioSelecionado())
                Carregar();
            else
                Limpar();
            return;
        }
    }
    const auto& p = *FParametro;
    Campos[CP::ExercicioEncerrado] = p.ExercicioEncerrado();
    Campos[CP::DescontoCotaUnica] = TextoNumeroInteiro(DecimalOpcional(p.DescontoCotaUnica()));
    Campos[CP::ValorM2Terreno] = TextoNumeroInteiro(DecimalOpcional(p.ValorM2Terreno()));
    Campos[CP::ValorMinimoIptu] = TextoNumeroInteiro(DecimalOpcional(p.ValorMinimoIptu()));
    Campos[CP::VencimentoCotaUnica] = TextoData(p.DataVencimentoCotaUnica());
    Campos[CP::AliquotaTcc] = TextoNumeroInteiro(DecimalOpcional(p.ValorTcc()));
    Campos[CP::AliquotaTip] = TextoNumeroInteiro(DecimalOpcional(p.ValorTip()));
    Campos[CP::AliquotaTlp] = TextoNumeroInteiro(DecimalOpcional(p.ValorTlp()));
    // Values by item id. A row with a null value is kept as an empty optional, apart from an item
    // without a row, which has no entry and shows as an empty text.
    std::map<int, std::optional<TDecimal>> valores;
    for (const auto& l :
         Linhas(*ConexaoPrincipal(), "SELECT ID_ITEM, VALOR_FATOR FROM TB_FATOR_VALORES WHERE DATA = :DATA",
                {{"DATA", TValue(DataSql(*data))}}))
        valores[l.Inteiro("ID_ITEM")] =
            l["VALOR_FATOR"].IsNull() ? std::nullopt : std::optional<TDecimal>(l.Decimal("VALOR_FATOR"));
    for (const auto& painel : PaineisFatores())
        for (int n = 1; n <= static_cast<int>(painel.Itens.size()); ++n) {
            // An item missing from TI_FATOR_ITENS is looked up under -1; when no value row has
            // that id, its editor is left empty.
            auto it = valores.find(ItemId(painel.Fator, n));
            Campos[CampoItemFator(painel.Fator, n)] =
                it == valores.end() ? std::string() : TextoNumeroInteiro(it->second, painel.Casas);
        }
    // Must be set before the calls below: MostrarTipoAliquota and SelecionarFormula both do
    // nothing useful while it is false.
    FCarregado = true;
    // An exercise without a stored rate type is treated as "U", a single rate.
    FTipoAliquota = p.TipoAliquotaIptu().empty() ? "U" : p.TipoAliquotaIptu();
    FFatorAliquota = p.FatorAliquotaIptu().HasValue() ? p.FatorAliquotaIptu().Value() : std::string();
    // Needs FTipoAliquota and FFatorAliquota already set. For type "F" it also picks the factor
    // and the item whose bands are listed.
    MostrarTipoAliquota();
    CarregarDatasParcelas();
    // Replaces the working copies of the eight formulas. EditarFormula changes these copies and
    // Salvar writes them, so edits not saved are dropped here. The keys must equal the prefixes in
    // ListaFormulas.
    FFormulas = {{"VVT", p.FormulaVvt()},   {"VVE", p.FormulaVve()}, {"VVI", p.FormulaVvi()},
                 {"IPTU", p.FormulaIptu()}, {"TCL", p.FormulaTcl()}, {"TCC", p.FormulaTcc()},
                 {"TIP", p.FormulaTip()},   {"TLP", p.FormulaTlp()}};
    // Index 0 is the IPTU formula. This comes after FFormulas is filled, since the text shown is
    // taken from it.
    SelecionarFormula(0);
}

// Puts the window in the state without an exercise. The keys of Campos are kept and only their
// texts emptied; FSelecionado and the list of exercises are left as they are.
void TParametrosImovelIPTUPresenter::Limpar() {
    FCarregado = false;
    FParametro.reset();
    for (auto& [nome, texto] : Campos)
        texto.clear();
    FTipoAliquota = "U";
    FFatorAliquota.clear();
    FItensFator.clear();
    FItemAtual = 0;
    FFormulas.clear();
    // -1 means no formula is selected, which makes ChaveFormula return an empty key and the
    // formula actions stop.
    FFormulaIndice = -1;
    FTextoFormula.clear();
    FVariaveis.clear();
    FEspecificacoes.clear();
}

// Enables as many installment dates as the exercise's rules allow and blanks the rest. It runs on
// loading and after each change to an installment band, since such a change can alter the maximum.
// The texts are taken from FParametro as loaded, not from the editors.
void TParametrosImovelIPTUPresenter::CarregarDatasParcelas() {
    if (!FParametro)
        return;
    const auto& p = *FParametro;
    const std::optional<TDateTime> datas[] = {DataOpcional(p.DataVencimento1aParcela()),
                                              DataOpcional(p.DataVencimento2aParcela()),
                                              DataOpcional(p.DataVencimento3aParcela())};
    // Asked again on each call, so that the bands just stored count. With a maximum of 2, dates 1
    // and 2 are enabled and filled, and date 3 is disabled and emptied.
    const int maximo = TFuncoesCalculoIPTU::getQtdMaximaParcelas(p.DataExercicio(), ConexaoPrincipal());
    for (int k = 1; k <= 3; ++k) {
        const CP campo = CamposDatas[k];
        FHabilitado[campo] = maximo >= k;
        Campos[campo] = maximo >= k ? TextoData(datas[k - 1]) : std::string();
    }
}

// Returns false when the focus must stay on the date. An empty or unreadable date passes here,
// because Salvar is what demands one, and only for the dates that are enabled.
bool TParametrosImovelIPTUPresenter::SairDaData(TCampoParametro ACampo) {
    const auto data = LerData(Campos[ACampo]);
    if (!data)
        return true;
    // Days are numbered from Sunday = 1 to Saturday = 7, so 1 and 7 are the weekend and 2 to 6 are
    // accepted.
    const int dia = Platform::Rtl::DayOfWeek(*data);
    if (dia != 1 && dia != 7)
        return true;
    Avisar("A data escolhida é um sábado/domingo. Escolha outra data!");
    FocarCampo({}, ACampo);
    return false;
}

// ---- rate choice ----

void TParametrosImovelIPTUPresenter::EscolherTipoAliquota(const std::string& ATipo) {
    // Any other text is ignored and the current type stays. "U" is a single rate, "F" gives each
    // item of a chosen factor its own bands, and "V" uses bands that belong to no item.
    if (ATipo != "U" && ATipo != "V" && ATipo != "F")
        return;
    FTipoAliquota = ATipo;
    MostrarTipoAliquota();
}

// Lists the factors whose code starts with "FT", leaving out two by name, and keeps the order read
// by Abrir. MostrarTipoAliquota falls back on the first of them.
std::vector<std::pair<std::string, std::string>> TParametrosImovelIPTUPresenter::FatoresTerreno() const {
    std::vector<std::pair<std::string, std::string>> lista;
    for (const auto& [fator, descricao] : FEstado->Fatores)
        if (fator.rfind("FT", 0) == 0 && fator != "FT_ISE_IPTU" && fator != "FT_ISE_TSU")
            lista.emplace_back(fator, "Terreno: " + descricao);
    return lista;
}

// Prepares what the chosen type shows: the rate itself for "U", the factor with its items for "F".
// Type "V" needs nothing here, because Faixas reads its bands on request.
void TParametrosImovelIPTUPresenter::MostrarTipoAliquota() {
    if (!FCarregado)
        return;
    if (FTipoAliquota == "U") {
        // The date can be dereferenced because FCarregado is true only after Carregar has found a
        // valid one. The rate comes from the stored data, so it replaces what was typed in the
        // editor.
        Campos[CP::AliquotaUnica] = TextoNumero(TDecimal::FromDouble(
            TFuncoesCalculoIPTU::getAliquotaUnica(*DataExercicio(), ConexaoPrincipal()), 2));
        return;
    }
    if (FTipoAliquota == "F") {
        const auto fatores = FatoresTerreno();
        // FT_OCU is the default when the exercise has no factor stored.
        std::string escolha = FFatorAliquota.empty() ? std::string("FT_OCU") : FFatorAliquota;
        // A stored or default factor that is not among the land factors gives way to the first of
        // them, or to none when the list is empty. EscolherFator then records that choice, and
        // Salvar would store it.
        if (std::none_of(fatores.begin(), fatores.end(), [&](const auto& f) { return f.first == escolha; }))
            escolha = fatores.empty() ? std::string() : fatores.front().first;
        EscolherFator(escolha);
    }
}

// Changes the factor and reads its items again, so FItemAtual is reset with them and cannot stay
// on an item of the previous factor. An empty factor gives an empty list without a query.
void TParametrosImovelIPTUPresenter::EscolherFator(const std::string& AFator) {
    FFatorAliquota = AFator;
    FItensFator = AFator.empty()
                      ? std::vector<TLinha>{}
                      : Linhas(*ConexaoPrincipal(),
                               "SELECT ID_ITEM, COD_ITEM, DESCRICAO FROM TI_FATOR_ITENS WHERE FATOR = :FATOR "
                               "ORDER BY COD_ITEM",
                               {{"FATOR", TValue(AFator)}});
    // 0 stands for no item; NovaFaixa refuses to add a rate band while it holds under type "F".
    FItemAtual = FItensFator.empty() ? 0 : FItensFator.front().Inteiro("ID_ITEM");
}

void TParametrosImovelIPTUPresenter::EscolherItem(int AIdItem) {
    // Only an item of the chosen factor's list: the bands shown and stored are always of that factor.
    if (std::any_of(FItensFator.begin(), FItensFator.end(),
                    [&](const TLinha& l) { return l.Inteiro("ID_ITEM") == AIdItem; }))
        FItemAtual = AIdItem;
}

// The ID_ITEM under which rate bands are listed and stored. -1 marks bands tied to no item, the
// same value Salvar writes for the single rate.
int TParametrosImovelIPTUPresenter::ItemFaixas() const {
    return FTipoAliquota == "F" ? FItemAtual : -1;
}

// ---- lists ----

std::vector<TLinha> TParametrosImovelIPTUPresenter::Faixas(TTipoFaixa ATipo) const {
    // Without a loaded exercise the list is empty and no query runs; this covers the tabs that
    // stay open in that state.
    const auto data = DataExercicio();
    if (!data || !FCarregado)
        return {};
    const auto& t = TabelaFaixa(ATipo);
    std::string sql = std::string("SELECT ID, ") + t.Minimo + ", " + t.Maximo +
                      (t.Terceiro ? std::string(", ") + t.Terceiro : "") + " FROM " + t.Tabela +
                      " WHERE DATA = :DATA";
    TParametrosSql params{{"DATA", TValue(DataSql(*data))}};
    // Only rate bands belong to an item. Without this condition the bands of all items of the
    // factor would appear mixed in one list.
    if (ATipo == TTipoFaixa::Aliquota) {
        sql += " AND ID_ITEM = :ITEM";
        params.emplace_back("ITEM", TValue(ItemFaixas()));
    }
    // Ordered by the lower bound, so consecutive bands read from low to high.
    sql += std::string(" ORDER BY ") + t.Minimo;
    return Linhas(*ConexaoPrincipal(), sql, params);
}

// Lists each subtype combination once, with its item descriptions joined by ' - ' through LIST,
// and its value for the exercise. The date is tested in the LEFT JOIN rather than in a WHERE
// clause, so combinations still without a value appear with a null one and can be filled in.
std::vector<TLinha> TParametrosImovelIPTUPresenter::Subtipos() const {
    const auto data = DataExercicio();
    if (!data || !FCarregado)
        return {};
    return Linhas(
        *ConexaoPrincipal(),
        "SELECT S.FATOR, S.COD_COMBINACAO, F.DESCRICAO AS SUBTIPO, "
        "LIST(I.DESCRICAO, ' - ') AS COMBINACAO, V.VALOR FROM TB_SUBTIPOS S "
        "JOIN TI_FATOR F ON F.FATOR = S.FATOR JOIN TI_FATOR_ITENS I ON I.ID_ITEM = S.ID_ITEM "
        "LEFT JOIN TB_SUBTIPOS_VALORES V ON V.FATOR = S.FATOR AND V.COD_COMBINACAO = S.COD_COMBINACAO "
        "AND V.DATA = :DATA GROUP BY S.FATOR, S.COD_COMBINACAO, F.DESCRICAO, V.VALOR "
        "ORDER BY S.FATOR, S.COD_COMBINACAO",
        {{"DATA", TValue(DataSql(*data))}});
}

// Lists all location factors, with the value for the exercise where there is one. As in Subtipos,
// the date belongs to the join condition; moved to a WHERE clause it would hide the factors not
// yet valued.
std::vector<TLinha> TParametrosImovelIPTUPresenter::FatoresLocalizacao() const {
    const auto data = DataExercicio();
    if (!data || !FCarregado)
        return {};
    return Linhas(
        *ConexaoPrincipal(),
        "SELECT F.ID_FATOR_LOCALIZACAO, F.DESCRICAO, V.VALOR_FATOR AS VALOR FROM TB_FATOR_LOCALIZACAO F "
        "LEFT JOIN TB_FATOR_LOCALIZACAO_VALORES V ON V.ID_FATOR_LOCALIZACAO = F.ID_FATOR_LOCALIZACAO "
        "AND V.DATA = :DATA ORDER BY F.ID_FATOR_LOCALIZACAO",
        {{"DATA", TValue(DataSql(*data))}});
}

// ---- rule tables ----

void TParametrosImovelIPTUPresenter::VerificarEdicaoRegras() {
    // The common gate before a change to a band, a subtype value or a location factor. It stops
    // the caller by exception, so it must be called before anything is written.
    Zuv::Iptu::TIptuShell::VerificarPermissao("PAR_IPTU_EDI");
    const auto data = DataExercicio();
    // The closed state is asked of the service, not read from the editor, so an "S" or "N" typed
    // but not saved has no effect here.
    if (data && Servico<Zuv::Model::IParametroIptuService>()->ExercicioEncerrado(*data))
        throw Vantrel::Core::EBusinessException("O exercício " + FSelecionado +
                                                " está encerrado e suas regras não podem ser alteradas!");
}

namespace {

// Sends the check to the function that knows the table of ATipo. AItem matters to rate bands
// alone. AId is the id of the band being edited, or -1 for a new one.
bool ConflitoFaixa(TTipoFaixa ATipo, TDateTime AData, int AItem, const RFaixa& AFaixa, int AId,
                   const std::shared_ptr<Platform::Db::IDBConnection>& AConexao) {
    // The check functions take the bounds as double; the values stored by the callers remain the
    // decimals.
    const double minimo = AFaixa.Minimo.ToDouble(), maximo = AFaixa.Maximo.ToDouble();
    switch (ATipo) {
    case TTipoFaixa::Aliquota:
        return TFuncoesCalculoIPTU::ExisteConflitoFaixaAliquota(AData, AItem, minimo, maximo, AId, AConexao);
    case TTipoFaixa::Parcela:
        return TFuncoesCalculoIPTU::ExisteConflitoRegraParcelamento(AData, minimo, maximo, AId, AConexao);
    case TTipoFaixa::Previo:
        return TFuncoesCalculoIPTU::ExisteConflitoRegraPrevio(AData, minimo, maximo, AId, AConexao);
    case TTipoFaixa::Gleba:
        return TFuncoesCalculoIPTU::ExisteConflitoFaixaFatorGleba(AData, minimo, maximo, AId, AConexao);
    }
    return false;
}

// Converts the third value to the type its column takes. An installment count of 2.9 is stored as
// 2; rates and factors keep their decimals.
TValue TerceiroValor(TTipoFaixa ATipo, const TDecimal& AValor) {
    // The installment count is the typed number truncated to a whole one.
    if (ATipo == TTipoFaixa::Parcela)
        return TValue(static_cast<int>(AValor.ToDouble()));
    return TValue(AValor);
}

} // namespace

// Returns the id of the band added, or 0 when nothing was: no exercise, no dialog, dialog
// cancelled or conflicting bounds. Missing permission or a closed exercise comes out as an
// exception instead.
int TParametrosImovelIPTUPresenter::NovaFaixa(TTipoFaixa ATipo) {
    const auto data = DataExercicio();
    if (!data || !FCarregado || !DialogoFaixa)
        return 0;
    // Under type "F" a band must belong to an item, and 0 means the factor has none to choose.
    if (ATipo == TTipoFaixa::Aliquota && FTipoAliquota == "F" && FItemAtual == 0)
        return 0;
    // Checked before the dialog opens, so nobody fills in a band that could not be stored.
    VerificarEdicaoRegras();
    const auto faixa = DialogoFaixa(ATipo, std::nullopt);
    if (!faixa)
        return 0;
    auto db = ConexaoPrincipal();
    const auto& t = TabelaFaixa(ATipo);
    // -1 says the band has no id yet. The item is the one the band will be stored under, so the
    // bands compared are those it will sit beside.
    if (ConflitoFaixa(ATipo, *data, ItemFaixas(), *faixa, -1, db)) {
        Avisar(t.ConflitoNovo);
        return 0;
    }
    // The id is taken first because it is also the return value. Firebird generators stand outside
    // transaction control, so if the INSERT fails the number is used up and a gap remains.
    const int id = Sql::Inteiro(*db, std::string("SELECT GEN_ID(") + t.Gerador + ", 1) FROM RDB$DATABASE");
    // Columns, placeholders and parameters are built up in step; each optional column below must
    // be added to all three.
    std::string colunas = std::string("ID, DATA, ") + t.Minimo + ", " + t.Maximo;
    std::string valores = ":ID, :DATA, :MINIMO, :MAXIMO";
    TParametrosSql params{{"ID", TValue(id)},
                          {"DATA", TValue(DataSql(*data))},
                          {"MINIMO", TValue(faixa->Minimo)},
                          {"MAXIMO", TValue(faixa->Maximo)}};
    if (t.Terceiro) {
        colunas += std::string(", ") + t.Terceiro;
        valores += ", :TERCEIRO";
        params.emplace_back("TERCEIRO", TerceiroValor(ATipo, faixa->Terceiro));
    }
    if (ATipo == TTipoFaixa::Aliquota) {
        colunas += ", ID_ITEM";
        valores += ", :ITEM";
        params.emplace_back("ITEM", TValue(ItemFaixas()));
    }
    auto tr = db->BeginTransaction();
    Sql::Executar(*db, std::string("INSERT INTO ") + t.Tabela + " (" + colunas + ") VALUES (" + valores + ")",
                  params);
    tr->Commit();
    // The new rule can raise or lower the number of installments, so the date fields are brought
    // up to date, after the commit that makes the rule count.
    if (ATipo == TTipoFaixa::Parcela)
        CarregarDatasParcelas();
    return id;
}

// Returns AId when the band was changed and 0 when it was not. The present values are read from
// the database by id rather than taken from the list on screen, and they fill the dialog.
int TParametrosImovelIPTUPresenter::EditarFaixa(TTipoFaixa ATipo, int AId) {
    const auto data = DataExercicio();
    if (!data || !FCarregado || !DialogoFaixa)
        return 0;
    const auto& t = TabelaFaixa(ATipo);
    auto db = ConexaoPrincipal();
    const auto atuais = Linhas(*db,
                               std::string("SELECT ") + t.Minimo + ", " + t.Maximo +
                                   (t.Terceiro ? std::string(", ") + t.Terceiro : "") +
                                   (ATipo == TTipoFaixa::Aliquota ? ", ID_ITEM" : "") + " FROM " + t.Tabela +
                                   " WHERE ID = :ID",
                               {{"ID", TValue(AId)}});
    // The band may have been deleted since the list was read; there is then nothing to edit.
    if (atuais.empty())
        return 0;
    VerificarEdicaoRegras();
    RFaixa atual{atuais[0].Decimal(t.Minimo), atuais[0].Decimal(t.Maximo),
                 t.Terceiro ? atuais[0].Decimal(t.Terceiro) : TDecimal()};
    const auto faixa = DialogoFaixa(ATipo, atual);
    if (!faixa)
        return 0;
    // The item comes from the stored row, not from the current choice in the window, so the band
    // is compared with others of its own item. The other tables have no item and pass -1.
    const int item = ATipo == TTipoFaixa::Aliquota ? atuais[0].Inteiro("ID_ITEM") : -1;
    // The band's own id goes along, since its old bounds are still stored while the new ones are
    // checked.
    if (ConflitoFaixa(ATipo, *data, item, *faixa, AId, db)) {
        Avisar(t.ConflitoEdicao);
        return 0;
    }
    TParametrosSql params{
        {"ID", TValue(AId)}, {"MINIMO", TValue(faixa->Minimo)}, {"MAXIMO", TValue(faixa->Maximo)}};
    // The date and the item are not in the SET list: an edit changes bounds and third value but
    // leaves the band in its exercise and item.
    std::string sql =
        std::string("UPDATE ") + t.Tabela + " SET " + t.Minimo + " = :MINIMO, " + t.Maximo + " = :MAXIMO";
    if (t.Terceiro) {
        sql += std::string(", ") + t.Terceiro + " = :TERCEIRO";
        params.emplace_back("TERCEIRO", TerceiroValor(ATipo, faixa->Terceiro));
    }
    auto tr = db->BeginTransaction();
    Sql::Executar(*db, sql + " WHERE ID = :ID", params);
    tr->Commit();
    if (ATipo == TTipoFaixa::Parcela)
        CarregarDatasParcelas();
    return AId;
}

// Returns true only when the DELETE was committed. An id of 0 stands for no selected row, in line
// with the 0 that NovaFaixa and EditarFaixa return.
bool TParametrosImovelIPTUPresenter::ExcluirFaixa(TTipoFaixa ATipo, int AId) {
    if (!FCarregado || AId == 0)
        return false;
    const auto& t = TabelaFaixa(ATipo);
    // Comes before the question, so a user without permission or with a closed exercise is stopped
    // before being asked to confirm.
    VerificarEdicaoRegras();
    if (!TDialogUtils::Confirmation("Confirmação", t.Pergunta, Vantrel::Core::TDialogButton::bYes))
        return false;
    auto db = ConexaoPrincipal();
    auto tr = db->BeginTransaction();
    Sql::Executar(*db, std::string("DELETE FROM ") + t.Tabela + " WHERE ID = :ID", {{"ID", TValue(AId)}});
    tr->Commit();
    // With one rule fewer the maximum number of installments may drop, which disables and empties
    // the dates beyond it.
    if (ATipo == TTipoFaixa::Parcela)
        CarregarDatasParcelas();
    if (ATipo == TTipoFaixa::Previo)
        Informar("Faixa excluída com sucesso!");
    return true;
}

// ---- subtypes and location factors ----

std::string TParametrosImovelIPTUPresenter::Dica(TCampoParametro ACampo) {
    // Fields without an entry get an empty hint. The table is built once, on the first call.
    static const std::map<CP, std::string> dicas{
        {CP::ExercicioEncerrado, "Indica se o exercício está encerrado"},
        {CP::DescontoCotaUnica, "Desconto que irá ser aplicado na cota única"},
        {CP::ValorMinimoIptu, "Menor Valor do IPTU "},
        {CP::ValorM2Terreno, "Valor do metro quadrado do terreno"},
        {CP::VencimentoCotaUnica, "Data de vencimento do DAM referente a cota única do IPTU"},
        {CP::Vencimento1aParcela, "Data de vencimento do DAM referente a primeira parcela do IPTU"},
        {CP::Vencimento2aParcela, "Data de vencimento do DAM referente a segunda parcela do IPTU"},
        {CP::Vencimento3aParcela, "Data de vencimento do DAM referente a terceira parcela do IPTU"}};
    const auto it = dicas.find(ACampo);
    return it == dicas.end() ? std::string() : it->second;
}

// The shared start of SalvarSubtipo and SalvarFatorLocalizacao. It returns the date of the
// exercise and puts the number read in AValor. An empty return means no exercise is selected and
// the caller must stop; an unreadable number, missing permission or a closed exercise throws.
std::optional<TDateTime>
TParametrosImovelIPTUPresenter::IniciarAlteracaoValor(const std::string& ATexto,
                                                      std::optional<TDecimal>& AValor) {
    const auto data = DataExercicio();
    if (!data) {
        Informar("Escolha um exercício!");
        return std::nullopt;
    }
    AValor = LerNumero(ATexto);
    // Tells an empty text from an unreadable one, as both leave AValor empty. An empty text goes
    // on and later deletes the row; "abc" must not, so it throws here.
    if (!Aparar(ATexto).empty() && !AValor)
        throw Vantrel::Core::EBusinessException("Valor inválido: " + ATexto);
    VerificarEdicaoRegras();
    return data;
}

// Stores one subtype value for the selected exercise. An empty text removes the row, which is how
// ExcluirSubtipo does its work.
void TParametrosImovelIPTUPresenter::SalvarSubtipo(const std::string& AFator, int ACodCombinacao,
                                                   const std::string& AValor) {
    std::optional<TDecimal> valor;
    const auto data = IniciarAlteracaoValor(AValor, valor);
    if (!data)
        return;
    // The three statements use the same key names, DATA, FATOR and COD, because one parameter list
    // serves them all. VALOR is added by GravarValorDoExercicio.
    GravarValorDoExercicio(
        {"DELETE FROM TB_SUBTIPOS_VALORES WHERE DATA = :DATA AND FATOR = :FATOR AND COD_COMBINACAO = :COD",
         "UPDATE TB_SUBTIPOS_VALORES SET VALOR = :VALOR WHERE DATA = :DATA AND FATOR = :FATOR AND "
         "COD_COMBINACAO = :COD",
         "INSERT INTO TB_SUBTIPOS_VALORES (ID, DATA, FATOR, COD_COMBINACAO, VALOR) VALUES "
         "(GEN_ID(TB_SUBTIPOS_VALORES_PK, 1), :DATA, :FATOR, :COD, :VALOR)"},
        {{"DATA", TValue(DataSql(*data))}, {"FATOR", TValue(AFator)}, {"COD", TValue(ACodCombinacao)}},
        valor);
}

bool TParametrosImovelIPTUPresenter::ExcluirSubtipo(const std::string& AFator, int ACodCombinacao) {
    // An empty list means no loaded exercise or no combinations, so there is nothing to ask about.
    if (Subtipos().empty())
        return false;
    if (!TDialogUtils::Confirmation("Atenção!!", "Deseja realmente excluir o valor selecionado?",
                                    Vantrel::Core::TDialogButton::bYes))
        return false;
    // The empty text becomes an empty value, which takes the DELETE branch. The permission and
    // closed-exercise checks run inside this call, after the confirmation.
    SalvarSubtipo(AFator, ACodCombinacao, {});
    return true;
}

// Works like SalvarSubtipo, with the location factor's id as the key. Here FATOR is bound to a
// number, not to a factor code.
void TParametrosImovelIPTUPresenter::SalvarFatorLocalizacao(int AIdFator, const std::string& AValor) {
    std::optional<TDecimal> valor;
    const auto data = IniciarAlteracaoValor(AValor, valor);
    if (!data)
        return;
    GravarValorDoExercicio(
        {"DELETE FROM TB_FATOR_LOCALIZACAO_VALORES WHERE DATA = :DATA AND ID_FATOR_LOCALIZACAO = :FATOR",
         "UPDATE TB_FATOR_LOCALIZACAO_VALORES SET VALOR_FATOR = :VALOR WHERE DATA = :DATA AND "
         "ID_FATOR_LOCALIZACAO = :FATOR",
         "INSERT INTO TB_FATOR_LOCALIZACAO_VALORES (ID, DATA, ID_FATOR_LOCALIZACAO, VALOR_FATOR) "
         "VALUES (GEN_ID(TB_FATOR_LOCALIZACAO_VALORES_PK, 1), :DATA, :FATOR, :VALOR)"},
        {{"DATA", TValue(DataSql(*data))}, {"FATOR", TValue(AIdFator)}}, valor);
}

bool TParametrosImovelIPTUPresenter::ExcluirFatorLocalizacao(int AIdFator) {
    if (FatoresLocalizacao().empty())
        return false;
    if (!TDialogUtils::Confirmation("Atenção!!", "Deseja realmente excluir o valor selecionado?",
                                    Vantrel::Core::TDialogButton::bYes))
        return false;
    // As in ExcluirSubtipo, an empty text means delete.
    SalvarFatorLocalizacao(AIdFator, {});
    return true;
}

// ---- save ----

void TParametrosImovelIPTUPresenter::FocarCampo(const std::string& AAba, TCampoParametro ACampo) const {
    // The callback is optional, so the presenter also works with no window attached.
    if (Focar)
        Focar(AAba, ACampo);
}

// Returns false in every case, so that a check in Salvar can show its message, focus the field and
// leave in one return statement.
bool TParametrosImovelIPTUPresenter::Falha(const std::string& AMensagem, const std::string& AAba,
                                           TCampoParametro ACampo) {
    Informar(AMensagem);
    FocarCampo(AAba, ACampo);
    return false;
}

// Works in three stages: all checks on the typed data, then the permission, then every write in
// one transaction. A failed check returns false with its field focused and nothing written; an
// error while writing is shown and thrown on.
bool TParametrosImovelIPTUPresenter::Salvar() {
    const auto data = DataExercicio();
    if (!data || !FParametro) {
        Informar("Escolha um exercício!");
        return false;
    }
    const auto cota = LerData(Campos[CP::VencimentoCotaUnica]);
    if (!cota)
        return Falha("Informe a data de vencimento da COTA ÚNICA!", "Informações Gerais",
                     CP::VencimentoCotaUnica);
    // Strictly later: for the exercise of 1 January 2025 a due date of 1 January 2025 is refused
    // and 2 January is accepted.
    if (*cota <= *data)
        return Falha("A data de vencimento da COTA ÚNICA deve ser maior que a DATA EXERCÍCIO!",
                     "Informações Gerais", CP::VencimentoCotaUnica);
    std::optional<TDateTime> parcelas[3];
    const char* ordinal[] = {"1a", "2a", "3a"};
    for (int k = 0; k < 3; ++k) {
        const CP campo = CamposDatas[k + 1];
        // A date disabled by CarregarDatasParcelas is not demanded. Its entry in parcelas stays
        // empty and is written as null.
        if (!Habilitado(campo))
            continue;
        parcelas[k] = LerData(Campos[campo]);
        if (!parcelas[k])
            return Falha(std::string("Informe a data de vencimento da ") + ordinal[k] + " parcela!",
                         "Parcelamento", campo);
    }
    // The first installment may fall on the same day as the single quota, while each later one
    // must come strictly after the one before. With the quota on 10 March, a first installment on
    // 10 March passes and a second on that day does not.
    if (parcelas[0] && *parcelas[0] < *cota)
        return Falha("A data de vencimento da 1a parcela deve ser maior ou igual que o da COTA ÚNICA!",
                     "Parcelamento", CamposDatas[1]);
    // Both dates are tested for presence because disabled installments are empty. Dates are
    // enabled from the first upwards, so a present second date has a first one to be compared
    // with.
    if (parcelas[1] && parcelas[0] && !(*parcelas[1] > *parcelas[0]))
        return Falha("A data de vencimento da 2a parcela deve ser maior que o da 1a parcela!", "Parcelamento",
                     CamposDatas[2]);
    if (parcelas[2] && parcelas[1] && !(*parcelas[2] > *parcelas[1]))
        return Falha("A data de vencimento da 3a parcela deve ser maior que o da 2a parcela!", "Parcelamento",
                     CamposDatas[3]);
    if (FTipoAliquota == "F" && FFatorAliquota.empty())
        return Falha("Informe qual o fator será usado na definição da alíquota do IPTU!", "Alíquotas IPTU",
                     CP::FatorAliquota);
    // Spaces and case are forgiven, so " s " counts as "S"; the cleaned-up letter is what gets
    // stored.
    std::string encerrado = Platform::Rtl::AsciiUpperCase(Aparar(Campos[CP::ExercicioEncerrado]));
    if (encerrado != "S" && encerrado != "N")
        return Falha("Informe se o exercício está encerrado (S ou N)!", "Informações Gerais",
                     CP::ExercicioEncerrado);
    // Every number editor must hold a number or nothing before anything is written.
    std::map<CP, std::optional<TDecimal>> numeros;
    // Each editor is listed with its tab, so that Falha can lead the user to the right place. The
    // single rate is checked under every rate type, even though it is written only for "U".
    std::vector<std::pair<CP, std::string>> editores{
        {CP::DescontoCotaUnica, "Informações Gerais"}, {CP::ValorM2Terreno, "Informações Gerais"},
        {CP::ValorMinimoIptu, "Informações Gerais"},   {CP::AliquotaTcc, "Informações Gerais"},
        {CP::AliquotaTip, "Informações Gerais"},       {CP::AliquotaTlp, "Informações Gerais"},
        {CP::AliquotaUnica, "Alíquotas IPTU"}};
    for (const auto& painel : PaineisFatores())
        for (int n = 1; n <= static_cast<int>(painel.Itens.size()); ++n)
            editores.emplace_back(CampoItemFator(painel.Fator, n), painel.Aba);
    for (const auto& [campo, aba] : editores) {
        const std::string texto = Campos[campo];
        numeros[campo] = LerNumero(texto);
        // LerNumero gives nothing for a blank text too, so the text itself decides: blank is
        // allowed and stored as null, except for the single rate, which falls back to zero.
        if (!Aparar(texto).empty() && !numeros[campo])
            return Falha("Valor inválido: " + texto, aba, campo);
    }
    Zuv::Iptu::TIptuShell::VerificarPermissao("PAR_IPTU_EDI");

    auto db = ConexaoPrincipal();
    try {
        // Declared inside the try block, so the transaction object is already destroyed when the
        // handler shows its message, and no transaction of this method is held open while the
        // dialog waits.
        auto tr = db->BeginTransaction();
        // The factor is stored only for type "F"; the other types write null, even when
        // FFatorAliquota still holds a choice made earlier in the window.
        const bool porFator = FTipoAliquota == "F";
        // The three taxes have both a value and a formula, so the formula parameters are named
        // FTCC, FTIP and FTLP to keep them apart from TCC, TIP and TLP.
        Sql::Executar(
            *db,
            "UPDATE TB_PARAMETROS_IMOVEL_IPTU SET DATA_VENCIMENTO_COTA_UNICA = :COTA, "
            "DATA_VENCIMENTO_1A_PARCELA = :P1, "
            "DATA_VENCIMENTO_2A_PARCELA = :P2, DATA_VENCIMENTO_3A_PARCELA = :P3, EXERCICIO_ENCERRADO = "
            ":ENCERRADO, "
            "DESCONTO_COTA_UNICA = :DESCONTO, VALOR_M2_TERRENO = :M2, VALOR_MINIMO_IPTU = :MINIMO, VALOR_TCC "
            "= :TCC, "
            "VALOR_TIP = :TIP, VALOR_TLP = :TLP, TIPO_ALIQUOTA_IPTU = :TIPO, FATOR_ALIQUOTA_IPTU = :FATOR, "
            "FORMULA_VVT = :VVT, FORMULA_VVE = :VVE, FORMULA_VVI = :VVI, FORMULA_IPTU = :IPTU, FORMULA_TCL = "
            ":TCL, "
            "FORMULA_TCC = :FTCC, FORMULA_TIP = :FTIP, FORMULA_TLP = :FTLP WHERE DATA_EXERCICIO = :DATA",
            {{"COTA", TValue(DataSql(*cota))},
             {"P1", Valor(parcelas[0])},
             {"P2", Valor(parcelas[1])},
             {"P3", Valor(parcelas[2])},
             {"ENCERRADO", TValue(encerrado)},
             {"DESCONTO", Valor(numeros[CP::DescontoCotaUnica])},
             {"M2", Valor(numeros[CP::ValorM2Terreno])},
             {"MINIMO", Valor(numeros[CP::ValorMinimoIptu])},
             {"TCC", Valor(numeros[CP::AliquotaTcc])},
             {"TIP", Valor(numeros[CP::AliquotaTip])},
             {"TLP", Valor(numeros[CP::AliquotaTlp])},
             {"TIPO", TValue(FTipoAliquota)},
             {"FATOR", porFator ? TValue(FFatorAliquota) : TValue()},
             {"VVT", TValue(FFormulas["VVT"])},
             {"VVE", TValue(FFormulas["VVE"])},
             {"VVI", TValue(FFormulas["VVI"])},
             {"IPTU", TValue(FFormulas["IPTU"])},
             {"TCL", TValue(FFormulas["TCL"])},
             {"FTCC", TValue(FFormulas["TCC"])},
             {"FTIP", TValue(FFormulas["TIP"])},
             {"FTLP", TValue(FFormulas["TLP"])},
             {"DATA", TValue(DataSql(*data))}});
        // A single rate is stored as one band from 0 to the maximum, under item -1. All rate bands
        // of the exercise are deleted first, including those entered under "V" or "F", so saving
        // with "U" replaces them.
        if (FTipoAliquota == "U") {
            Sql::Executar(*db, "DELETE FROM TB_IPTU_REGRA_ALIQUOTA WHERE DATA = :DATA",
                          {{"DATA", TValue(DataSql(*data))}});
            // An empty rate editor is stored as a rate of zero here, where the other empty numbers
            // become null.
            Sql::Executar(
                *db,
                "INSERT INTO TB_IPTU_REGRA_ALIQUOTA (ID, ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, "
                "VALOR_VENAL_MAXIMO, DATA) VALUES (GEN_ID(TB_IPTU_REGRA_ALIQUOTA_PK, 1), -1, :ALIQUOTA, 0, "
                ":MAXIMO, :DATA)",
                {{"ALIQUOTA", TValue(numeros[CP::AliquotaUnica].value_or(TDecimal()))},
                 {"MAXIMO", TValue(TDecimal::Parse(SFaixaUnicaMaxima))},
                 {"DATA", TValue(DataSql(*data))}});
        }
        // Makes sure every factor item has a row for the exercise, then writes the typed value to
        // it. The panel is looked up to know which items have an editor to take a value from.
        for (const auto& [fator, quantidade] : ListaFatoresParametros()) {
            const RPainelFator* painel = nullptr;
            for (const auto& p : PaineisFatores())
                if (p.Fator == fator)
                    painel = &p;
            for (int n = 1; n <= quantidade; ++n) {
                const int item = ItemId(fator, n);
                // One key serves the count, the INSERT and the UPDATE, so all three speak of the
                // same item and exercise.
                TParametrosSql chave{{"ITEM", TValue(item)}, {"DATA", TValue(DataSql(*data))}};
                if (Sql::Inteiro(
                        *db, "SELECT COUNT(*) FROM TB_FATOR_VALORES WHERE ID_ITEM = :ITEM AND DATA = :DATA",
                        chave) == 0)
                    Sql::Executar(*db,
                                  "INSERT INTO TB_FATOR_VALORES (ID, ID_ITEM, DATA) VALUES "
                                  "(GEN_ID(TB_FATOR_VALORES_PK, 1), :ITEM, :DATA)",
                                  chave);
                // Guards CampoItemFator, which throws for an item without an editor. An emptied
                // editor writes null over the old value rather than leaving it in place.
                if (painel && n <= static_cast<int>(painel->Itens.size())) {
                    auto params = chave;
                    params.emplace_back("VALOR", Valor(numeros[CampoItemFator(fator, n)]));
                    Sql::Executar(*db,
                                  "UPDATE TB_FATOR_VALORES SET VALOR_FATOR = :VALOR WHERE ID_ITEM = :ITEM "
                                  "AND DATA = :DATA",
                                  params);
                }
            }
        }
        tr->Commit();
    } catch (const std::exception& e) {
        TDialogUtils::ShowMessage(std::string("Erro ao salvar as configurações: ") + e.what(),
                                  TMsgDlgType::mtError);
        // Thrown on after the message, so the lines below do not run: the window stays open and
        // FSalvou is not set.
        throw;
    }
    Informar("Configurações salvas!");
    // Must be set before Fechar is called, because PodeFechar reads it to let the window go
    // without asking about unsaved edits.
    FSalvou = true;
    if (Fechar)
        Fechar();
    return true;
}

// ---- delete, print, new exercise, close ----

void TParametrosImovelIPTUPresenter::ExcluirExercicio() {
    // Deletion goes through the service's own check first, then the permission, then a question
    // whose default answer is No. After it, the newest remaining exercise is selected.
    const auto data = DataExercicio();
    if (!data) {
        Informar("Nenhum exercício cadastrado!");
        return;
    }
    auto servico = Servico<Zuv::Model::IParametroIptuService>();
    // An exercise with IPTU batches already generated is kept; this is told to the user before
    // permission is looked at.
    if (!servico->PodeExcluirExercicio(*data)) {
        Informar("O exercício " + FSelecionado +
                 " não pode ser excluído, pois existem lotes de IPTU gerados!");
        return;
    }
    Zuv::Iptu::TIptuShell::VerificarPermissao("PAR_IPTU_DEL");
    if (!TDialogUtils::Confirmation("Atenção!",
                                    "Você realmente deseja excluir o exercício \"" + FSelecionado +
                                        "\" e todas as suas configurações?",
                                    Vantrel::Core::TDialogButton::bNo))
        return;
    servico->ExcluirExercicio(*data);
    // Reads the list again without a preferred name, since the selected exercise no longer exists.
    CarregarExercicios();
}

void TParametrosImovelIPTUPresenter::Imprimir() {
    const auto data = DataExercicio();
    if (!data) {
        Avisar("Não existe exercício!");
        return;
    }
    if (ImprimirParametros)
        ImprimirParametros(*data);
}

void TParametrosImovelIPTUPresenter::NovoExercicio() {
    Zuv::Iptu::TIptuShell::VerificarPermissao("PAR_IPTU_INS");
    if (!DialogoNovoExercicio)
        return;
    auto servico = Servico<Zuv::Model::IParametroIptuService>();
    TAbrirNovoExercicioPresenter dialogo;
    // FExercicios may hold just the placeholder, so an empty list is passed when no exercise is
    // selected, and Mostrar then proposes the first exercise. The date is the database server's,
    // which spares the proposal from a wrong clock on the workstation.
    dialogo.Mostrar(servico->ExisteExercicio(),
                    ExercicioSelecionado() ? FExercicios : std::vector<std::string>{},
                    Sql::DataServidor(ConexaoPrincipal()));
    const auto escolha = DialogoNovoExercicio(dialogo);
    if (!escolha)
        return;
    // CopiarDe is filled when the user chose an exercise to copy from; without it the service is
    // called in its two-argument form.
    if (escolha->CopiarDe)
        servico->ProcessarNovoExercicio(escolha->Exercicio, escolha->Referencia, TValue(*escolha->CopiarDe));
    else
        servico->ProcessarNovoExercicio(escolha->Exercicio, escolha->Referencia);
    // The name is made with TextoExercicio, as the list entries are, because CarregarExercicios
    // finds it by comparing texts.
    CarregarExercicios(TextoExercicio(escolha->Exercicio));
}

// Closing needs no question after a save or when there is no exercise on screen. Otherwise the
// user is asked each time, whether or not something was edited, with No as the default.
bool TParametrosImovelIPTUPresenter::PodeFechar() {
    if (FSalvou || FSelecionado == SNenhumRegistro || FSelecionado.empty())
        return true;
    if (!TDialogUtils::Confirmation("Confirmação",
                                    "Cancelar a edição de dados do exercício " + FSelecionado + "?",
                                    Vantrel::Core::TDialogButton::bNo))
        return false;
    // Drops the loaded parameters, so that showing the same exercise again reads them from the
    // database.
    FParametro.reset();
    return true;
}

// ---- formulas ----

const std::vector<std::string>& TParametrosImovelIPTUPresenter::ListaFormulas() {
    // The text before the first space is the formula's key and must match a key that Carregar puts
    // in FFormulas. The order counts too: indexes passed to SelecionarFormula refer to it.
    static const std::vector<std::string> lista{
        "IPTU - Valor do IPTU do Imóvel",   "VVI - Valor Venal do Imóvel",
        "VVT - Valor Venal do Terreno",     "VVE - Valor Venal da Edificação",
        "TCL - Taxa de Coleta de Lixo",     "TCC - Taxa de Conservação de Calçamento",
        "TIP - Taxa de Iluminação Pública", "TLP - Taxa de Limpeza Pública"};
    return lista;
}

// Cuts the key from the list text at the first space or hyphen: "VVI - Valor Venal do Imóvel"
// gives "VVI". An empty key means no formula is selected, and the callers use it to stop.
std::string TParametrosImovelIPTUPresenter::ChaveFormula() const {
    if (!ExercicioSelecionado() || FFormulaIndice < 0)
        return {};
    const std::string& texto = ListaFormulas()[static_cast<std::size_t>(FFormulaIndice)];
    return Aparar(texto.substr(0, texto.find_first_of("- ")));
}

void TParametrosImovelIPTUPresenter::SelecionarFormula(int AIndice) {
    // Cleared before the checks, so an invalid index leaves the panel empty instead of showing the
    // previous formula.
    FTextoFormula.clear();
    FVariaveis.clear();
    FEspecificacoes.clear();
    if (!ExercicioSelecionado() || !FCarregado || AIndice < 0 ||
        AIndice >= static_cast<int>(ListaFormulas().size())) {
        FFormulaIndice = -1;
        return;
    }
    // Set before ChaveFormula is called, which works from this index.
    FFormulaIndice = AIndice;
    const std::string chave = ChaveFormula();
    FTextoFormula = FFormulas[chave];
    auto formula = Zuv::Iptu::TFormulaIPTU::FormulaFactory(chave);
    // Keeps the variable names in a list for display and their descriptions in a map, where
    // Especificacao finds them by name.
    for (const auto& [nome, especificacao] : formula->getDicionario()) {
        FVariaveis.push_back(nome);
        FEspecificacoes[nome] = especificacao;
    }
    std::sort(FVariaveis.begin(), FVariaveis.end());
}

std::string TParametrosImovelIPTUPresenter::Especificacao(const std::string& AVariavel) const {
    auto it = FEspecificacoes.find(AVariavel);
    return it == FEspecificacoes.end() ? std::string() : it->second;
}

// Updates the text on screen and the working copy under its key together. The copy is what
// survives a switch to another formula and what Salvar writes; nothing reaches the database here.
void TParametrosImovelIPTUPresenter::EditarFormula(const std::string& ATexto) {
    const std::string chave = ChaveFormula();
    if (chave.empty())
        return;
    FTextoFormula = ATexto;
    FFormulas[chave] = ATexto;
}

std::string TParametrosImovelIPTUPresenter::Formula(const std::string& AChave) const {
    auto it = FFormulas.find(AChave);
    return it == FFormulas.end() ? std::string() : it->second;
}

// Puts the default formula in the editor through EditarFormula, so like any other edit it is
// stored only by Salvar.
void TParametrosImovelIPTUPresenter::RestaurarPadrao() {
    const std::string chave = ChaveFormula();
    if (chave.empty())
        return;
    if (!TDialogUtils::Confirmation("Confirmação", "Deseja restaurar a fórmula padrão de " + chave,
                                    Vantrel::Core::TDialogButton::bYes))
        return;
    EditarFormula(TFuncoesCalculoIPTU::getFormulaPadrao(chave));
}

// Tests the formula as it now stands in the editor, saved or not, and can then run it on a chosen
// property. Nothing is stored along the way.
void TParametrosImovelIPTUPresenter::ValidarFormula() {
    const std::string chave = ChaveFormula();
    if (chave.empty() || !FParametro)
        return;
    auto formula = Zuv::Iptu::TFormulaIPTU::FormulaFactory(chave);
    // The formula works with the parameters loaded from the database, so values typed in the other
    // editors but not saved do not enter the test.
    formula->setParametros(FParametro);
    formula->SetFormula(FTextoFormula);
    const std::string variavel = Platform::Rtl::AsciiUpperCase(formula->Variavel());
    // An invalid formula ends here with its error; Calcular runs only on one that has passed.
    if (!formula->Validar()) {
        Avisar("Erro ao validar a fórmula de " + variavel + "\r\nErro: " + formula->ErrorMsg());
        return;
    }
    if (!TDialogUtils::Confirmation(
            "Confirmação", "Fórmula de " + variavel + " válida!\r\nDeseja testá-la com algum imóvel?",
            Vantrel::Core::TDialogButton::bNo))
        return;
    if (!EscolherImovel)
        return;
    // An empty result means no property was chosen, and the test ends without a message.
    const auto imovel = EscolherImovel();
    if (!imovel)
        return;
    // Calcular comes first, because the text shown next lists the variables with their values from
    // this run.
    formula->Calcular(*imovel);
    Informar(formula->VariaveisEValores());
}

} // namespace Zuv::Ui::Iptu
