// The IPTU rule-table lookups, on the program's own SQL with every value bound.
#include "UFuncoesImovel.h"
#include <algorithm>
#include <initializer_list>
#include <utility>
#include "Entidades.Zuv.h"
#include "DataService.Imovel.h"
#include "DataService.Interfaces.h"
#include "DataService.Iptu.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Zuv.Iptu.Shell.h"
#include "Zuv.Iptu.Sql.h"

namespace Zuv::Iptu {

using Platform::Db::IDBConnection;
using Platform::Rtl::TValue;
using Vantrel::Persistence::IQueryPtr;
using Vantrel::Persistence::TFireDacQuery;

namespace {

// Looks up the rules of an IPTU fiscal year with bound SQL, checks bands and ranges for overlaps,
// and creates batches of assessments. Single-value lookups go through Open, which binds and runs
// the query, and FirstValue, which turns a missing or null result into 0. The band checks differ
// only in the table, columns and extra condition they hand to Overlaps. IncluirNovoLote and
// ExisteConflitoLote share Faixa and FaixaSql, so both read a cartographic range alike. Nothing is
// remembered between calls: a query takes the given connection or resolves one, and the short
// batch operations pass straight to a service from the container.
std::shared_ptr<IDBConnection> ConnectionOrThread(TFuncoesCalculoIPTU::PConnection connection) {
    if (connection)
        return connection;
    return Platform::Di::GlobalContainer().Resolve<IDBConnection>();
}

// Dates are compared with the DATA columns as text such as 2024-01-01, so a time of day in the
// argument is dropped before the comparison. The batch queries further down bind the TDateTime
// itself instead.
std::string DateText(TDateTime d) {
    return Platform::Rtl::FormatDateTime("yyyy-mm-dd", d);
}

// The parameters are set between SetSQL and Open because they belong to the statement just set. A
// name is bound once even where the statement uses it twice, as with :VVI. The dataset belongs to
// the returned query, so a caller has to hold on to the query while it reads fields.
IQueryPtr Open(TFuncoesCalculoIPTU::PConnection connection, const std::string& sql,
               std::initializer_list<std::pair<const char*, TValue>> params) {
    IQueryPtr q = TFireDacQuery::New(ConnectionOrThread(std::move(connection)));
    q->SetSQL({sql});
    for (const auto& [name, value] : params)
        q->setParamValue(name, value);
    q->Open();
    return q;
}

// The first row's first column as a real; 0 when there is no row or it is null.
double FirstValue(const IQueryPtr& q) {
    // IsEmpty is tested before the field is touched, since an empty result has no row to read. A
    // caller cannot tell a stored 0 from a rule that does not exist.
    auto& ds = q->getDataset();
    if (ds.IsEmpty() || ds.Fields()[0].IsNull())
        return 0;
    return ds.Fields()[0].AsFloat();
}

// The table, the column names and extraCondition are joined into the statement as text, so they
// must be constants of the program; the values alone are bound. Each placeholder in extraCondition
// needs its entry in extra.
bool Overlaps(TFuncoesCalculoIPTU::PConnection connection, const std::string& table,
              const std::string& minColumn, const std::string& maxColumn, const std::string& extraCondition,
              TDateTime data, double minimo, double maximo, int id,
              std::initializer_list<std::pair<const char*, TValue>> extra) {
    // Two bands overlap when an end of one lies inside the other, tested both ways. Against a
    // stored band 20 to 30, a new 25 to 40 is caught by its minimum, and a new 10 to 50, with
    // neither end inside, by the stored ends lying in it. New 31 to 40 meets none of the four
    // conditions.
    std::string sql = "SELECT COUNT(*) FROM " + table + " WHERE DATA = :DATA" + extraCondition +
                      (id > 0 ? " AND ID <> :ID" : "") +
                      " AND ((CAST(:MINIMO1 AS DOUBLE PRECISION) BETWEEN " + minColumn + " AND " + maxColumn +
                      ") OR (CAST(:MAXIMO1 AS DOUBLE PRECISION) BETWEEN " + minColumn + " AND " + maxColumn +
                      ") OR (" + minColumn + " BETWEEN :MINIMO2 AND :MAXIMO2) OR (" + maxColumn +
                      " BETWEEN :MINIMO3 AND :MAXIMO3))";
    IQueryPtr q = TFireDacQuery::New(ConnectionOrThread(std::move(connection)));
    q->SetSQL({sql});
    q->setParamValue("DATA", TValue(DateText(data)));
    for (const auto& [name, value] : extra)
        q->setParamValue(name, value);
    // The same test as the one that adds the ID clause to the statement: the parameter exists only
    // when the clause does, so the two conditions have to change together.
    if (id > 0)
        q->setParamValue("ID", TValue(id));
    // Each bound stands in the statement three times, under a numbered name of its own, and each
    // copy is bound separately. A further condition would need its own name in these lists too.
    for (const char* p : {"MINIMO1", "MINIMO2", "MINIMO3"})
        q->setParamValue(p, TValue(minimo));
    for (const char* p : {"MAXIMO1", "MAXIMO2", "MAXIMO3"})
        q->setParamValue(p, TValue(maximo));
    q->Open();
    // COUNT(*) without a GROUP BY gives exactly one row, which is never null, so the field is read
    // without the checks FirstValue makes.
    return q->getDataset().Fields()[0].AsInteger() > 0;
}

} // namespace

double TFuncoesCalculoIPTU::getAliquotaUnica(TDateTime data_exercicio, PConnection connection) {
    return FirstValue(Open(connection, "SELECT ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA WHERE DATA = :DATA",
                           {{"DATA", TValue(DateText(data_exercicio))}}));
}

// Both ends of a band belong to it, and a value outside every band yields the rate 0. With bands 0
// to 50000 and 50000.01 to 100000, a vvi of 50000 takes the first rate and one of 120000 gets 0.
double TFuncoesCalculoIPTU::getAliquotaPorFaixaVVI(double vvi, TDateTime data_exercicio,
                                                   PConnection connection) {
    return FirstValue(Open(connection,
                           "SELECT ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA WHERE DATA = :DATA "
                           "AND VALOR_VENAL_MINIMO <= :VVI AND VALOR_VENAL_MAXIMO >= :VVI",
                           {{"DATA", TValue(DateText(data_exercicio))}, {"VVI", TValue(vvi)}}));
}

// The factor items are read from the TB_IMOVEL row by its id, not from the object passed in, so
// factors changed in memory and not yet saved have no effect. EXISTS keeps one result row per rate
// band, however many of the eight factors match.
double TFuncoesCalculoIPTU::getAliquotaPorFaixaVVIeFatorTerreno(const Zuv::Model::TImovel& imovel, double vvi,
                                                                TDateTime data_exercicio,
                                                                PConnection connection) {
    return FirstValue(
        Open(connection,
             "SELECT R.ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA R WHERE R.DATA = :DATA "
             "AND R.VALOR_VENAL_MINIMO <= :VVI AND R.VALOR_VENAL_MAXIMO >= :VVI "
             "AND EXISTS (SELECT 1 FROM TB_IMOVEL I WHERE I.ID = :ID_IMOVEL AND R.ID_ITEM IN "
             "(I.FATOR_OCUPACAO, I.FATOR_TOPOGRAFIA, I.FATOR_SITUACAO_TERRENO, I.FATOR_PEDOLOGIA, "
             "I.FATOR_UTILIZACAO, I.FATOR_PATRIMONIO, I.FATOR_USO_IMOVEL, I.FATOR_LIMITACAO))",
             {{"DATA", TValue(DateText(data_exercicio))},
              {"VVI", TValue(vvi)},
              {"ID_IMOVEL", TValue(imovel.Id())}}));
}

double TFuncoesCalculoIPTU::getFracaoIdeal(const Zuv::Model::TImovel& imovel) {
    // A unit of 80 in a building of 400 gives 0.2, and the default VVT formula then counts a fifth
    // of the land area. The fallback of 1 leaves the land area undivided, and the test on the
    // total keeps a zero from becoming a divisor.
    if (imovel.AreaUnidade().HasValue() && imovel.AreaTotalEdificacao().HasValue()) {
        double total = imovel.AreaTotalEdificacao().Value().ToDouble();
        if (total > 0)
            return imovel.AreaUnidade().Value().ToDouble() / total;
    }
    return 1;
}

int TFuncoesCalculoIPTU::getQtdMaximaParcelas(TDateTime data_exercicio, PConnection connection) {
    auto q = Open(connection, "SELECT MAX(QTD_PARCELAS) FROM TB_IPTU_REGRA_PARCELAS WHERE DATA = :DATA",
                  {{"DATA", TValue(DateText(data_exercicio))}});
    // MAX returns one row even when the date has no rules, with null in it, so the test is on null
    // and not on an empty dataset. The query stays in q because f refers into its dataset.
    auto& f = q->getDataset().Fields()[0];
    return f.IsNull() ? 0 : f.AsInteger();
}

double TFuncoesCalculoIPTU::getValorFator(const Nullable<int>& id_item, TDateTime exercicio,
                                          PConnection connection) {
    // A property without this factor is answered without a query, with the same 0 as an item that
    // has no value for the date.
    if (id_item.IsNull())
        return 0;
    return FirstValue(
        Open(connection, "SELECT VALOR_FATOR FROM TB_FATOR_VALORES WHERE ID_ITEM = :ID_ITEM AND DATA = :DATA",
             {{"ID_ITEM", TValue(id_item.Value())}, {"DATA", TValue(DateText(exercicio))}}));
}

double TFuncoesCalculoIPTU::getValorFatorLocalizacao(int id_fator, TDateTime exercicio,
                                                     PConnection connection) {
    return FirstValue(Open(connection,
                           "SELECT VALOR_FATOR FROM TB_FATOR_LOCALIZACAO_VALORES "
                           "WHERE ID_FATOR_LOCALIZACAO = :ID_FATOR AND DATA = :DATA",
                           {{"ID_FATOR", TValue(id_fator)}, {"DATA", TValue(DateText(exercicio))}}));
}

// The UNION lists the property's position and facade items, and HAVING keeps the combinations that
// contain more than one of them. With items 11 and 21, a combination holding both counts 2 and
// passes, while one holding 11 and 22 counts 1 and fails. This relies on an item standing only
// once in a combination.
double TFuncoesCalculoIPTU::getValorSubtipo(const Zuv::Model::TImovel& imovel, const std::string& fator,
                                            TDateTime exercicio, PConnection connection) {
    return FirstValue(
        Open(connection,
             "SELECT SV.VALOR FROM TB_SUBTIPOS_VALORES SV "
             "WHERE SV.FATOR = :FATOR AND SV.DATA = :DATA AND EXISTS ("
             "SELECT S.FATOR FROM TB_SUBTIPOS S "
             "WHERE S.FATOR = SV.FATOR AND S.COD_COMBINACAO = SV.COD_COMBINACAO AND S.ID_ITEM IN ("
             "SELECT I.FATOR_POSICAO FROM TB_IMOVEL I WHERE I.ID = :ID_IMOVEL "
             "UNION SELECT I.FATOR_FACHADA FROM TB_IMOVEL I WHERE I.ID = :ID_IMOVEL) "
             "GROUP BY S.FATOR, S.COD_COMBINACAO HAVING COUNT(*) > 1)",
             {{"FATOR", TValue(fator)},
              {"DATA", TValue(DateText(exercicio))},
              {"ID_IMOVEL", TValue(imovel.Id())}}));
}

std::string TFuncoesCalculoIPTU::getFormulaPadrao(const std::string& tipo_formula) {
    // Later formulas build on the results of earlier ones: VVI adds VVT and VVE, and IPTU_VALOR
    // uses VVI. With VVT 30000 and VVE 70000, VVI is 100000, and an IPTU_ALIQUOTA of 0.5 gives
    // 100000 * 0.005 = 500. The names are stored in upper case because the argument is raised to
    // upper case before the comparison.
    static const std::pair<const char*, const char*> formulas[] = {
        {"VVT", "VVT := (AREA_TERRENO * FRACAO_IDEAL) * VALOR_M2_TERRENO * FATOR_LOCALIZACAO * TOPOGRAFIA * "
                "SITUACAO * PEDOLOGIA;"},
        {"VVE", "VVE := AREA_UNIDADE * VALOR_M2_EDIFICADO * (CATEGORIA / 100) * SUBTIPO * CONSERVACAO;"},
        {"VVI", "VVI := VVT + VVE;"},
        {"IPTU", "IPTU_VALOR := VVI * (IPTU_ALIQUOTA / 100);"},
        {"TCL", "TCL_VALOR := (TCL_ALIQUOTA / 100) * UFM_VALOR * AREA_UNIDADE;"},
        {"TCC", "TCC_VALOR := (TCC_ALIQUOTA / 100) * UFM_VALOR * TCC_TESTADA;"},
        {"TLP", "TLP_VALOR := (TLP_ALIQUOTA / 100) * UFM_VALOR * TLP_TESTADA;"},
        {"TIP", "TIP_VALOR := (TIP_ALIQUOTA / 100) * UFM_VALOR * TIP_TESTADA;"},
    };
    std::string upper = Platform::Rtl::UpperCase(tipo_formula);
    for (const auto& [name, text] : formulas)
        if (upper == name)
            return std::string(text) + "\r\n";
    return "";
}

// Only bands of the same item are compared. Bands of different items may cover the same values,
// because getAliquotaPorFaixaVVIeFatorTerreno also selects by the item.
bool TFuncoesCalculoIPTU::ExisteConflitoFaixaAliquota(TDateTime data, int id_item, double vvi_minimo,
                                                      double vvi_maximo, int id, PConnection connection) {
    return Overlaps(connection, "TB_IPTU_REGRA_ALIQUOTA", "VALOR_VENAL_MINIMO", "VALOR_VENAL_MAXIMO",
                    " AND ID_ITEM = :ID_ITEM", data, vvi_minimo, vvi_maximo, id,
                    {{"ID_ITEM", TValue(id_item)}});
}

bool TFuncoesCalculoIPTU::ExisteConflitoFaixaFatorGleba(TDateTime data, double area_minima,
                                                        double area_maxima, int id, PConnection connection) {
    return Overlaps(connection, "TB_FATOR_GLEBA", "AREA_TERRENO_MINIMO", "AREA_TERRENO_MAXIMO", "", data,
                    area_minima, area_maxima, id, {});
}

bool TFuncoesCalculoIPTU::ExisteConflitoRegraParcelamento(TDateTime data, double iptu_minimo,
                                                          double iptu_maximo, int id,
                                                          PConnection connection) {
    return Overlaps(connection, "TB_IPTU_REGRA_PARCELAS", "VALOR_IPTU_MINIMO", "VALOR_IPTU_MAXIMO", "", data,
                    iptu_minimo, iptu_maximo, id, {});
}

bool TFuncoesCalculoIPTU::ExisteConflitoRegraPrevio(TDateTime data, double iptu1, double iptu2, int id,
                                                    PConnection connection) {
    return Overlaps(connection, "TB_IPTU_REGRA_PREVIO", "VALOR_IPTU1", "VALOR_IPTU2", "", data, iptu1, iptu2,
                    id, {});
}

// ---- batches ----

namespace {

// The names have to match the placeholders in the location expressions that FaixaSql joins in: the
// suffix 1 marks the start of the range and 2 its end. The result is an ordinary list, so
// ExisteConflitoLote can append its own parameter.
Sql::TParametros Faixa(int distrito1, int setor1, int quadra1, int lote1, int unidade1, int distrito2,
                       int setor2, int quadra2, int lote2, int unidade2) {
    return {{"DISTRITO1", TValue(distrito1)}, {"SETOR1", TValue(setor1)},
            {"QUADRA1", TValue(quadra1)},     {"LOTE1", TValue(lote1)},
            {"UNIDADE1", TValue(unidade1)},   {"DISTRITO2", TValue(distrito2)},
            {"SETOR2", TValue(setor2)},       {"QUADRA2", TValue(quadra2)},
            {"LOTE2", TValue(lote2)},         {"UNIDADE2", TValue(unidade2)}};
}

// The range is one BETWEEN over the location expression, with both ends included, and not a
// separate test for district, sector, block, lot and unit. Both statements that use it give
// TB_IMOVEL the alias I.
std::string FaixaSql() {
    return std::string(TImovelService::SqlLocalizacaoImovel) + " BETWEEN " +
           TImovelService::SqlLocalizacaoFaixa1 + " AND " + TImovelService::SqlLocalizacaoFaixa2;
}

template <class I> std::shared_ptr<I> Servico() {
    return Platform::Di::GlobalContainer().Resolve<I>();
}

} // namespace

int TFuncoesCalculoIPTU::IncluirNovoLote(const std::string& descricao, const Nullable<TDateTime>& exercicio,
                                         const Nullable<TDateTime>& vencimento_cota_unica,
                                         const Nullable<TDateTime>& vencimento_1a_parcela,
                                         const Nullable<TDateTime>& vencimento_2a_parcela,
                                         const Nullable<TDateTime>& vencimento_3a_parcela, int distrito1,
                                         int setor1, int quadra1, int lote1, int unidade1, int distrito2,
                                         int setor2, int quadra2, int lote2, int unidade2,
                                         PConnection connection) {
    // Both checks come before the transaction opens, and the Value() calls below depend on them.
    // The three installment dates may stay null; AtualizarDataVencimentoParcelasDoLote can fill
    // them later.
    if (exercicio.IsNull())
        throw Vantrel::Core::EBusinessException("O exercício do lote não foi informado.");
    if (vencimento_cota_unica.IsNull())
        throw Vantrel::Core::EBusinessException(
            "A data de vencimento da cota única do lote não foi informada.");
    // Resolved once and shared by the DAO, both queries and the closing refresh, so that all of
    // them work inside the one transaction.
    auto conexao = ConnectionOrThread(std::move(connection));
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TIptuLote> dao(true, conexao);
    Vantrel::Persistence::TTransactionGuard transacao(dao);
    const std::string usuario = TIptuShell::UsuarioLogado();
    // Read once from the server, so the batch and all its assessments carry the same time,
    // whatever the station's clock says.
    const TDateTime agora = Sql::DataHoraServidor(conexao);
    auto lote = std::make_shared<Zuv::Model::TIptuLote>();
    lote->SetDescricao(descricao);
    lote->SetDataExercicio(exercicio.Value());
    lote->SetDataLancamento(Sql::DataServidor(conexao));
    lote->SetDataVencimentoCotaUnica(vencimento_cota_unica.Value());
    lote->SetDataVencimento1aParcela(vencimento_1a_parcela);
    lote->SetDataVencimento2aParcela(vencimento_2a_parcela);
    lote->SetDataVencimento3aParcela(vencimento_3a_parcela);
    lote->SetFaixaInicialDistrito(distrito1);
    lote->SetFaixaInicialSetor(setor1);
    lote->SetFaixaInicialQuadra(quadra1);
    lote->SetFaixaInicialLote(lote1);
    lote->SetFaixaInicialUnidade(unidade1);
    lote->SetFaixaFinalDistrito(distrito2);
    lote->SetFaixaFinalSetor(setor2);
    lote->SetFaixaFinalQuadra(quadra2);
    lote->SetFaixaFinalLote(lote2);
    lote->SetFaixaFinalUnidade(unidade2);
    lote->SetStatus("");
    lote->SetStatusUsuario(usuario);
    lote->SetStatusDatahora(agora);
    // The counters start at 0 instead of null. The loop calls each listed setter through its
    // member pointer, so a new counter in the model needs its setter added here.
    for (auto set : {&Zuv::Model::TIptuLote::SetQtdLancamentos, &Zuv::Model::TIptuLote::SetQtdNovo,
                     &Zuv::Model::TIptuLote::SetQtdProcessado, &Zuv::Model::TIptuLote::SetQtdEmitido,
                     &Zuv::Model::TIptuLote::SetQtdInconsistente, &Zuv::Model::TIptuLote::SetQtdIsento,
                     &Zuv::Model::TIptuLote::SetQtdCancelado})
        (lote.get()->*set)(0);
    for (auto set : {&Zuv::Model::TIptuLote::SetValorProcessado, &Zuv::Model::TIptuLote::SetValorEmitido,
                     &Zuv::Model::TIptuLote::SetValorIsento})
        (lote.get()->*set)(Platform::Rtl::TDecimal(0));
    // The flush sends the batch's insert now: the assessments below are inserted by plain SQL and
    // need the batch's row and its key to exist.
    dao.Save(lote);
    dao.Flush();

    // The properties in location order first, so that the assessments' keys follow that order whatever
    // order the server would produce rows of an INSERT ... SELECT in.
    auto& db = *conexao;
    auto query = db.CreateQuery();
    // Column 3 is the location and column 1 the id, which settles ties between equal locations.
    // The rows are read by position below, so the first two columns must keep their places.
    query->SetSQLText(std::string("SELECT I.ID, I.ID_PROPRIETARIO, ") + TImovelService::SqlLocalizacaoImovel +
                      " AS LOCALIZACAO FROM TB_IMOVEL I WHERE " + TImovelService::SqlVersaoAtual +
                      " AND I.COMANDO <> 'C' AND " + FaixaSql() + " ORDER BY 3, 1");
    for (const auto& [name, value] :
         Faixa(distrito1, setor1, quadra1, lote1, unidade1, distrito2, setor2, quadra2, lote2, unidade2))
        query->Params().ParamByName(name).SetValue(value);
    query->Open();
    // The rows are taken into memory and the query is dropped before the inserts begin, so no
    // result set stays open while the connection writes.
    const auto imoveis = query->TakeRecords();
    query.reset();
    auto insert = db.CreateQuery();
    // GEN_ID runs once per execution, so the keys grow in the order of the loop. A generator is
    // not rolled back, so a failed batch leaves a gap in the numbers. One statement serves all
    // rows; only its parameters change.
    insert->SetSQLText("INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, ID_LOTE, ID_CONTRIBUINTE, ID_IMOVEL, "
                       "STATUS, STATUS_DATAHORA, STATUS_USUARIO) VALUES (GEN_ID(TB_IPTU_LANCAMENTOS_PK, 1), "
                       ":LOTE, :CONTRIBUINTE, :IMOVEL, :STATUS, :DATAHORA, :USUARIO)");
    for (const auto& imovel : imoveis) {
        auto& params = insert->Params();
        params.ParamByName("LOTE").SetValue(TValue(lote->IdLote()));
        // The owner is passed on as read, null included; TEmissorIPTU::GerarDAMs leaves the
        // contributor off the slip in that case.
        params.ParamByName("CONTRIBUINTE").SetValue(imovel[1]);
        params.ParamByName("IMOVEL").SetValue(imovel[0]);
        params.ParamByName("STATUS").SetValue(TValue("N"));
        params.ParamByName("DATAHORA").SetValue(TValue(agora));
        params.ParamByName("USUARIO").SetValue(TValue(usuario));
        insert->ExecSQL();
    }
    // Called directly on this connection and before the commit, so the refresh sees the rows just
    // inserted and is undone with them on an error. ExecuteProcedureIptuLoteProcessa goes through
    // a service instead.
    ExecutarIptuLoteProcessa(db, lote->IdLote());
    transacao.Commit();
    return lote->IdLote();
}

bool TFuncoesCalculoIPTU::ExisteConflitoLote(TDateTime exercicio, int distrito1, int setor1, int quadra1,
                                             int lote1, int unidade1, int distrito2, int setor2, int quadra2,
                                             int lote2, int unidade2, PConnection connection) {
    // The test looks at the locations of the assessed properties and not at the range stored in a
    // batch. A batch over the same range therefore causes no conflict once its assessments there
    // are all cancelled.
    auto params =
        Faixa(distrito1, setor1, quadra1, lote1, unidade1, distrito2, setor2, quadra2, lote2, unidade2);
    params.emplace_back("EXERCICIO", TValue(exercicio));
    return Sql::Inteiro(
               *ConnectionOrThread(std::move(connection)),
               "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS A JOIN TB_IPTU_LOTES B ON B.ID_LOTE = A.ID_LOTE "
               "JOIN TB_IMOVEL I ON I.ID = A.ID_IMOVEL WHERE A.STATUS <> 'C' "
               "AND B.DATA_EXERCICIO = :EXERCICIO AND " +
                   FaixaSql(),
               params) > 0;
}

void TFuncoesCalculoIPTU::AtualizarDataVencimentoParcelasDoLote(TDateTime ADataExercicio,
                                                                PConnection connection) {
    auto conexao = ConnectionOrThread(std::move(connection));
    auto transaction = conexao->BeginTransaction();
    try {
        // The column name comes from this fixed list, for example DATA_VENCIMENTO_1A_PARCELA, and
        // is the same in both tables. IS NULL leaves dates already set in a batch alone, and an
        // exercise without a parameter row gives null, which changes nothing. The three updates
        // are committed together.
        for (const char* parcela : {"1A", "2A", "3A"}) {
            const std::string coluna = std::string("DATA_VENCIMENTO_") + parcela + "_PARCELA";
            Sql::Executar(*conexao,
                          "UPDATE TB_IPTU_LOTES L SET L." + coluna + " = (SELECT FIRST 1 P." + coluna +
                              " FROM TB_PARAMETROS_IMOVEL_IPTU P WHERE P.DATA_EXERCICIO = :EXERCICIO) "
                              "WHERE L.DATA_EXERCICIO = :EXERCICIO AND L." +
                              coluna + " IS NULL",
                          {{"EXERCICIO", TValue(ADataExercicio)}});
        }
        transaction->Commit();
    } catch (...) {
        // A commit that fails may already have ended the transaction, so the rollback runs only
        // while it is active; the caller then receives the original error.
        if (transaction->Active())
            transaction->Rollback();
        throw;
    }
}

bool TFuncoesCalculoIPTU::CancelarEmissao(int id_lote) {
    return Servico<Zuv::Model::IIptuLoteService>()->CancelarEmissao(id_lote);
}

bool TFuncoesCalculoIPTU::CancelarEmissao(int id_lote, int id_lancamento) {
    return Servico<Zuv::Model::IIptuLoteService>()->CancelarEmissao(id_lote, id_lancamento);
}

void TFuncoesCalculoIPTU::CancelarEmissaoLancamento(int id_lote, int id_lancamento) {
    CancelarEmissao(id_lote, id_lancamento);
}

bool TFuncoesCalculoIPTU::AtualizarVencimentoLote(int id_lote) {
    return Servico<Zuv::Model::IIptuLoteService>()->AtualizarVencimentoLote(id_lote);
}

bool TFuncoesCalculoIPTU::CancelarLote(int id_lote) {
    return Servico<Zuv::Model::IIptuLoteService>()->CancelarLote(id_lote);
}

void TFuncoesCalculoIPTU::CancelarLancamento(int, int id_lancamento) {
    Servico<Zuv::Model::IIptuLancamentoService>()->CancelarLancamento(id_lancamento);
}

void TFuncoesCalculoIPTU::ExecuteProcedureIptuLoteProcessa(int AIdLote) {
    Servico<Zuv::Model::IIptuLoteService>()->ExecuteProcedureIptuLoteProcessa(AIdLote);
}

bool TFuncoesCalculoIPTU::ExercicioEncerrado(TDateTime data_exercicio) {
    return Servico<Zuv::Model::IParametroIptuService>()->ExercicioEncerrado(data_exercicio);
}

bool TFuncoesCalculoIPTU::LotePossuiLancamentosEmitidos(int id_lote) {
    return Servico<Zuv::Model::IIptuLoteService>()->LotePossuiLancamentosEmitidos(id_lote);
}

int TFuncoesITBI::getUltimoCodigoNaturezaITBI(TFuncoesCalculoIPTU::PConnection connection) {
    // The codes are text, so the largest number is taken here: the text order would put "9" after "10".
    long long maior = 0;
    for (const TValue& codigo :
         Sql::Coluna(*ConnectionOrThread(std::move(connection)), "SELECT CODIGO FROM TB_NATUREZA_ITBI")) {
        // Codes "9", " 10 " and "A1" give 10: blanks are trimmed, and null or non-numeric codes
        // are passed over. As maior starts at 0, a negative code cannot win.
        long long numero = 0;
        if (!codigo.IsNull() && Platform::Rtl::TryStrToInt(Platform::Rtl::Trim(codigo.AsString()), numero))
            maior = std::max(maior, numero);
    }
    return static_cast<int>(maior);
}

} // namespace Zuv::Iptu
