// The IPTU fiscal-year service: exercise rows with their dated rule and factor tables.
#include "DataService.ParametroIptu.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Criteria.h"
#include "UFuncoesImovel.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Iptu.Sql.h"

namespace Zuv::Iptu {

using namespace Zuv::Model;
using Platform::Orm::Linq;
using Platform::Orm::TObjectRef;
using Platform::Rtl::TDecimal;
using Vantrel::Core::EBusinessException;

namespace {

// The dated tables an exercise owns, in the order of copying, with the columns a copied row keeps.
struct RTabelaDatada {
    // Table and column names can't be bound as SQL parameters, so these texts are joined into the
    // statement; they must stay constants and never carry user input.
    const char* Tabela;
    // Generator that supplies the new ID of each copied row.
    const char* Gerador;
    // Used both as the insert list and as the select list, which keeps the two in the same order.
    // ID and DATA must not appear, because the copy sets them itself.
    const char* Colunas;
};

// Holds the same six tables as TabelasExcluidas. A new dated table belongs in both lists: missing
// here, its rows aren't carried to the next exercise; missing there, they survive the exercise's
// deletion.
constexpr RTabelaDatada TabelasDatadas[] = {
    {"TB_FATOR_LOCALIZACAO_VALORES", "TB_FATOR_LOCALIZACAO_VALORES_PK", "ID_FATOR_LOCALIZACAO, VALOR_FATOR"},
    {"TB_FATOR_VALORES", "TB_FATOR_VALORES_PK", "ID_ITEM, VALOR_FATOR"},
    {"TB_SUBTIPOS_VALORES", "TB_SUBTIPOS_VALORES_PK", "FATOR, COD_COMBINACAO, VALOR"},
    {"TB_IPTU_REGRA_ALIQUOTA", "TB_IPTU_REGRA_ALIQUOTA_PK",
     "ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, VALOR_VENAL_MAXIMO"},
    {"TB_IPTU_REGRA_PARCELAS", "TB_IPTU_REGRA_PARCELAS_PK",
     "QTD_PARCELAS, VALOR_IPTU_MINIMO, VALOR_IPTU_MAXIMO"},
    {"TB_IPTU_REGRA_PREVIO", "TB_IPTU_REGRA_PREVIO_PK", "VALOR_IPTU1, VALOR_IPTU2"},
};

// The tables whose rows of the date go with the exercise, in the order of deletion.
constexpr const char* TabelasExcluidas[] = {"TB_IPTU_REGRA_PREVIO",         "TB_IPTU_REGRA_ALIQUOTA",
                                            "TB_IPTU_REGRA_PARCELAS",       "TB_SUBTIPOS_VALORES",
                                            "TB_FATOR_LOCALIZACAO_VALORES", "TB_FATOR_VALORES"};

// The initial values of the factor items, by item number from 1.
struct RValoresIniciais {
    // Factor code that GetIdItem takes together with the item number.
    const char* Fator;
    std::vector<const char*> Valores;
};

// Position gives the item number: in "FT_SIT" the fourth text, "1.40", belongs to item 4.
// Inserting or reordering a value shifts all that follow it to other items. The values are texts
// so that they become exact decimals, with no binary rounding.
const std::vector<RValoresIniciais>& ValoresIniciais() {
    static const std::vector<RValoresIniciais> valores = {
        {"FT_OCU", {"3.00", "3.00", "1.00"}},
        {"FT_TOP", {"1.00", "0.90", "0.80"}},
        {"FT_SIT", {"1.10", "1.00", "0.80", "1.40", "1.70"}},
        {"FT_PED", {"0.60", "0.70", "0.80", "1.00", "0.90"}},
        {"FT_UTI", {"0.00", "0.10", "0.20", "0.30", "0.40"}},
        {"FT_PAT", {"0.00", "0.00", "0.00"}},
        {"FT_ISE_IPTU", {"0.00", "1.00"}},
        {"FT_ISE_TSU", {"0.00", "1.00"}},
        {"FT_USO", {"0.00", "0.00"}},
        {"FT_LIM", {"1.00", "0.80", "0.70"}},
        {"FE_CAR", {"26.96", "19.38", "30.18", "34.53", "32.39"}},
        {"FE_REV", {"0.00", "23.00", "17.00", "12.00", "20.00"}},
        {"FE_PIS", {"5.00", "10.00", "17.00", "20.00"}},
        {"FE_FOR", {"0.00", "5.00", "5.00", "8.00"}},
        {"FE_COB", {"3.00", "6.00", "8.00", "10.00"}},
        {"FE_SAN", {"0.00", "1.00", "3.00", "5.00"}},
        {"FE_POS", {"0.00", "0.00", "0.00", "0.00"}},
        {"FE_TIP", {"0.00", "0.00", "0.00"}},
        {"FE_EST", {"28.00", "18.00", "11.00", "26.00"}},
        {"FE_CON", {"1.00", "0.80", "0.50"}},
        {"FE_ELE", {"0.00", "8.00", "12.00"}},
    };
    return valores;
}

// The ranges join without gap or overlap at two decimals: each starts 0.01 above the end of the
// one before, so 30.00 falls in the third and 30.01 in the fourth. The first starts at 0.01, so
// zero lies in none, and the last is closed by a very high limit.
constexpr std::pair<const char*, const char*> FaixasPrevio[] = {
    {"0.01", "10.00"},    {"10.01", "20.00"},   {"20.01", "30.00"},    {"30.01", "40.00"},
    {"40.01", "50.00"},   {"50.01", "100.00"},  {"100.01", "150.00"},  {"150.01", "200.00"},
    {"200.01", "300.00"}, {"300.01", "500.00"}, {"500.01", "1000.00"}, {"1000.01", "99999999.00"},
};

} // namespace

// Doesn't return null: an unregistered date throws, which also applies to ExercicioEncerrado
// below. Callers that merely want to know whether a date exists use ExisteDataExercicio.
std::shared_ptr<TParametroIptu> TParametroIptuService::FindExercicio(TDateTime data) {
    auto exercicio = CreateCriteria(typeid(TParametroIptu))
                         .Add(Linq().Eq("DataExercicio", TValue(data)))
                         .UniqueObject()
                         .As<TParametroIptu>();
    if (!exercicio)
        throw EBusinessException("O exercício " + Sql::DataBR(data) + " não está cadastrado.");
    // The manager may hold the row as another station or window left it.
    Refresh(TObjectRef::Of(exercicio));
    return exercicio;
}

// Resolved at first need and then kept, so the loops over factor items don't go to the container
// for each value.
IImovelService& TParametroIptuService::Imoveis() {
    if (!ImovelService)
        ImovelService = Platform::Di::GlobalContainer().Resolve<IImovelService>();
    return *ImovelService;
}

// Reads the row anew on each call, so an exercise closed at another station is noticed. Anything
// other than "S" counts as open.
bool TParametroIptuService::ExercicioEncerrado(TDateTime data_exercicio) {
    return FindExercicio(data_exercicio)->ExercicioEncerrado() == "S";
}

bool TParametroIptuService::ExisteDataExercicio(TDateTime data) {
    return Exists(typeid(TParametroIptu), TValue(data));
}

bool TParametroIptuService::ExisteExercicio() {
    return CountAll(typeid(TParametroIptu)) > 0;
}

// Compares with "N", the value a new exercise receives in ProcessarNovoExercicio.
bool TParametroIptuService::ExisteExercicioAberto() {
    return Count(CreateCountCriteria(typeid(TParametroIptu))
                     .Add(Linq().Eq("ExercicioEncerrado", TValue("N")))) > 0;
}

// The latest by exercise date, not the one registered last. It throws on an empty table, so check
// ExisteExercicio first.
TDateTime TParametroIptuService::PegarUltimoExercício() {
    auto rows = CreateCriteria(typeid(TParametroIptu)).AddOrder("DataExercicio", false).Take(1).ListObjects();
    if (rows.empty())
        throw EBusinessException("Nenhum exercício do IPTU está cadastrado.");
    return rows.front().As<TParametroIptu>()->DataExercicio();
}

// The existence check must come first, because PegarUltimoExercício throws when there is no
// exercise. In that case a null source is passed on, which makes the other overload seed initial
// values instead of copying.
void TParametroIptuService::ProcessarNovoExercicio(TDateTime data_exercicio, TDateTime data_referencia) {
    ProcessarNovoExercicio(data_exercicio, data_referencia,
                           ExisteExercicio() ? TValue(PegarUltimoExercício()) : TValue());
}

void TParametroIptuService::ProcessarNovoExercicio(TDateTime data_exercicio, TDateTime data_referencia,
                                                   const TValue& CopiarDoExercicio) {
    // Refused before the transaction starts; otherwise the dated rows of an existing exercise
    // would be doubled.
    if (ExisteDataExercicio(data_exercicio))
        throw EBusinessException("O exercício " + Sql::DataBR(data_exercicio) + " já está cadastrado.");
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    auto novo = std::make_shared<TParametroIptu>();
    novo->SetDataExercicio(data_exercicio);
    // The reference date is used only as this due date; the dated rows carry the exercise date.
    novo->SetDataVencimentoCotaUnica(data_referencia);
    // A new exercise starts open even if its source is closed, as neither this flag nor the due
    // date is among the copied fields.
    novo->SetExercicioEncerrado("N");
    // From here to the formulas these are defaults for an exercise without a source; the copy
    // below replaces them. The discount, for instance, starts at 10.00 and becomes 5.00 if the
    // source has 5.00.
    novo->SetTipoAliquotaIptu("U");
    novo->SetDescontoCotaUnica(TDecimal::Parse("10.00"));
    novo->SetFormulaVvt(TFuncoesCalculoIPTU::getFormulaPadrao("VVT"));
    novo->SetFormulaVve(TFuncoesCalculoIPTU::getFormulaPadrao("VVE"));
    novo->SetFormulaVvi(TFuncoesCalculoIPTU::getFormulaPadrao("VVI"));
    novo->SetFormulaIptu(TFuncoesCalculoIPTU::getFormulaPadrao("IPTU"));
    novo->SetFormulaTcl(TFuncoesCalculoIPTU::getFormulaPadrao("TCL"));
    novo->SetFormulaTcc(TFuncoesCalculoIPTU::getFormulaPadrao("TCC"));
    novo->SetFormulaTip(TFuncoesCalculoIPTU::getFormulaPadrao("TIP"));
    novo->SetFormulaTlp(TFuncoesCalculoIPTU::getFormulaPadrao("TLP"));
    if (!CopiarDoExercicio.IsNull()) {
        auto origem =
            Find(typeid(TParametroIptu), TValue(CopiarDoExercicio.AsDateTime())).As<TParametroIptu>();
        if (origem) {
            // Rates and formulas may have been edited elsewhere since the source was loaded;
            // without the reread, old values would go into the new exercise.
            Refresh(TObjectRef::Of(origem));
            novo->SetValorM2Terreno(origem->ValorM2Terreno());
            novo->SetDescontoCotaUnica(origem->DescontoCotaUnica());
            novo->SetValorMinimoIptu(origem->ValorMinimoIptu());
            novo->SetValorTcc(origem->ValorTcc());
            novo->SetValorTip(origem->ValorTip());
            novo->SetValorTlp(origem->ValorTlp());
            novo->SetTipoAliquotaIptu(origem->TipoAliquotaIptu());
            novo->SetFatorAliquotaIptu(origem->FatorAliquotaIptu());
            novo->SetFormulaVvt(origem->FormulaVvt());
            novo->SetFormulaVve(origem->FormulaVve());
            novo->SetFormulaVvi(origem->FormulaVvi());
            novo->SetFormulaIptu(origem->FormulaIptu());
            novo->SetFormulaTcl(origem->FormulaTcl());
            novo->SetFormulaTcc(origem->FormulaTcc());
            novo->SetFormulaTip(origem->FormulaTip());
            novo->SetFormulaTlp(origem->FormulaTlp());
        }
    }
    Save(TObjectRef::Of(novo));
    // The dated rows refer to the parameters row by its key.
    Flush();
    // Exactly one of the two fills the dated tables. Seeding after a copy would add a second set
    // of rows for the same date.
    if (CopiarDoExercicio.IsNull())
        SemearExercicio(data_exercicio);
    else
        CopiarTabelasDatadas(CopiarDoExercicio.AsDateTime(), data_exercicio);
    // Parameters row and dated rows are committed together, so no exercise appears with only part
    // of its tables.
    transacao.Commit();
}

// One statement per table: the database selects the rows of the source date and inserts them with
// a fresh ID and the new date. A table without rows for that date adds nothing and raises no
// error. The cast gives the bare parameter in the select list a type.
void TParametroIptuService::CopiarTabelasDatadas(TDateTime origem, TDateTime destino) {
    auto& connection = *Connection();
    for (const RTabelaDatada& t : TabelasDatadas)
        Sql::Executar(connection,
                      std::string("INSERT INTO ") + t.Tabela + " (ID, DATA, " + t.Colunas +
                          ") SELECT GEN_ID(" + t.Gerador + ", 1), CAST(:DESTINO AS DATE), " + t.Colunas +
                          " FROM " + t.Tabela + " WHERE DATA = :ORIGEM",
                      {{"DESTINO", TValue(destino)}, {"ORIGEM", TValue(origem)}});
}

// Fills location factors, item factors, subtypes and the VALOR_IPTU1/VALOR_IPTU2 ranges for the
// first exercise. TB_IPTU_REGRA_ALIQUOTA and TB_IPTU_REGRA_PARCELAS receive no rows here. It
// relies on the transaction opened by ProcessarNovoExercicio.
void TParametroIptuService::SemearExercicio(TDateTime data) {
    auto& connection = *Connection();
    const Sql::TParametros naData = {{"DATA", TValue(data)}};
    // Must be read before the inserts: afterwards the table is no longer empty, and the later step
    // that sets the two initial values would be skipped.
    const bool semFatoresLocalizacao =
        Sql::Inteiro(connection, "SELECT COUNT(*) FROM TB_FATOR_LOCALIZACAO") == 0;
    if (semFatoresLocalizacao)
        for (const char* descricao : {"CENTRO", "ZONA RURAL"})
            Sql::Executar(connection,
                          "INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) "
                          "VALUES (GEN_ID(TB_FATOR_LOCALIZACAO_PK, 1), :DESCRICAO)",
                          {{"DESCRICAO", TValue(descricao)}});
    // One row per location factor, without VALOR_FATOR in the column list; the factor is set
    // afterwards, and only for the two locations created here.
    Sql::Executar(
        connection,
        "INSERT INTO TB_FATOR_LOCALIZACAO_VALORES (ID, ID_FATOR_LOCALIZACAO, DATA) "
        "SELECT GEN_ID(TB_FATOR_LOCALIZACAO_VALORES_PK, 1), ID_FATOR_LOCALIZACAO, CAST(:DATA AS DATE) "
        "FROM TB_FATOR_LOCALIZACAO ORDER BY ID_FATOR_LOCALIZACAO",
        naData);
    // Locations that existed beforehand are not given 1.20 or 1.00, since those figures belong
    // only to the two default entries. The ids come from a lookup by description because the
    // generator assigned them.
    if (semFatoresLocalizacao)
        for (const auto& [descricao, valor] : {std::pair{"CENTRO", "1.20"}, std::pair{"ZONA RURAL", "1.00"}})
            Sql::Executar(connection,
                          "UPDATE TB_FATOR_LOCALIZACAO_VALORES SET VALOR_FATOR = :VALOR "
                          "WHERE ID_FATOR_LOCALIZACAO = :ID AND DATA = :DATA",
                          {{"VALOR", TValue(TDecimal::Parse(valor))},
                           {"ID", TValue(std::stoi(Imoveis().getIdFatorLocalizacao(descricao)))},
                           {"DATA", TValue(data)}});
    // Creates a row for each factor item; it has to precede InserirValoresIniciais, which only
    // updates and would otherwise find nothing to change.
    Sql::Executar(
        connection,
        "INSERT INTO TB_FATOR_VALORES (ID, ID_ITEM, DATA) SELECT GEN_ID(TB_FATOR_VALORES_PK, 1), ID_ITEM, "
        "CAST(:DATA AS DATE) FROM TI_FATOR_ITENS ORDER BY ID_ITEM",
        naData);
    InserirValoresIniciais(data);
    // DISTINCT sits in the inner query on purpose: beside GEN_ID every row would be different and
    // duplicates would remain. Three subtypes sharing a factor and combination thus give one row.
    Sql::Executar(connection,
                  "INSERT INTO TB_SUBTIPOS_VALORES (ID, FATOR, COD_COMBINACAO, DATA) "
                  "SELECT GEN_ID(TB_SUBTIPOS_VALORES_PK, 1), S.FATOR, S.COD_COMBINACAO, CAST(:DATA AS DATE) "
                  "FROM (SELECT DISTINCT FATOR, COD_COMBINACAO FROM TB_SUBTIPOS) S",
                  naData);
    for (const auto& [minimo, maximo] : FaixasPrevio)
        Sql::Executar(connection,
                      "INSERT INTO TB_IPTU_REGRA_PREVIO (ID, VALOR_IPTU1, VALOR_IPTU2, DATA) "
                      "VALUES (GEN_ID(TB_IPTU_REGRA_PREVIO_PK, 1), :MINIMO, :MAXIMO, :DATA)",
                      {{"MINIMO", TValue(TDecimal::Parse(minimo))},
                       {"MAXIMO", TValue(TDecimal::Parse(maximo))},
                       {"DATA", TValue(data)}});
}

// Without a date the initial values are written to the rows of all exercises, replacing figures
// edited there, closed exercises included.
void TParametroIptuService::InserirValoresIniciaisFatoresTerrenoEdificacao() {
    InserirValoresIniciais(std::nullopt);
}

void TParametroIptuService::InserirValoresIniciais(std::optional<TDateTime> data) {
    auto& connection = *Connection();
    // The date condition and its parameter are added under the same test, here and in the loop;
    // the two must stay in step, or the statement and its parameters no longer match.
    const std::string sql =
        std::string("UPDATE TB_FATOR_VALORES SET VALOR_FATOR = :VALOR WHERE ID_ITEM = :ITEM") +
        (data ? " AND DATA = :DATA" : "");
    for (const RValoresIniciais& fator : ValoresIniciais()) {
        for (std::size_t i = 0; i < fator.Valores.size(); ++i) {
            // The list counts from 0 and the items from 1, hence the added 1: for "FT_TOP", index
            // 2 holds "0.80" and goes to item 3. The item id arrives as text and must be numeric,
            // or stoi throws.
            Sql::TParametros params = {
                {"VALOR", TValue(TDecimal::Parse(fator.Valores[i]))},
                {"ITEM", TValue(std::stoi(Imoveis().GetIdItem(fator.Fator, static_cast<int>(i) + 1)))}};
            if (data)
                params.emplace_back("DATA", TValue(*data));
            Sql::Executar(connection, sql, params);
        }
    }
}

// Batches count whatever their status, so one that was cancelled still keeps its exercise from
// being deleted.
bool TParametroIptuService::PodeExcluirExercicio(TDateTime data_exercicio) {
    return Sql::Inteiro(*Connection(), "SELECT COUNT(*) FROM TB_IPTU_LOTES WHERE DATA_EXERCICIO = :DATA",
                        {{"DATA", TValue(data_exercicio)}}) == 0;
}

// An unknown date is silently ignored, so repeating a deletion does no harm; an existing exercise
// that can't be deleted throws instead.
void TParametroIptuService::ExcluirExercicio(TDateTime data_exercicio) {
    if (!ExisteDataExercicio(data_exercicio))
        return;
    const std::string exercicio = Sql::DataBR(data_exercicio);
    if (!PodeExcluirExercicio(data_exercicio))
        throw EBusinessException("O exercício " + exercicio +
                                 " possui lotes de IPTU e não pode ser excluído.");
    const Sql::TParametros naData = {{"DATA", TValue(data_exercicio)}};
    // TB_FATOR_GLEBA isn't in TabelasExcluidas, so its rows would stay behind with the date of a
    // deleted exercise. The check refuses before anything has been removed.
    if (Sql::Inteiro(*Connection(), "SELECT COUNT(*) FROM TB_FATOR_GLEBA WHERE DATA = :DATA", naData) > 0)
        throw EBusinessException(
            "O exercício " + exercicio +
            " possui faixas de fator gleba, que não são excluídas com ele. Exclua as faixas "
            "antes de excluir o exercício.");
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    // The dated rows go before the parameters row because they refer to it by its date.
    for (const char* tabela : TabelasExcluidas)
        Sql::Executar(*Connection(), std::string("DELETE FROM ") + tabela + " WHERE DATA = :DATA", naData);
    Sql::Executar(*Connection(), "DELETE FROM TB_PARAMETROS_IMOVEL_IPTU WHERE DATA_EXERCICIO = :DATA",
                  naData);
    // Only now do the deletions take effect together; an exercise doesn't lose its tables while
    // its parameters row remains.
    transacao.Commit();
}

} // namespace Zuv::Iptu
