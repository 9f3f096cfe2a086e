// The invoice service's numbering, code checks, lookups, list counters, the month's INSS of a provider and
// the emission counter and status.
#include "DataService.NotaFiscal.h"

#include "Entidades.Zuv.h"
#include "Platform.Db.Query.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"

namespace Zuv::Nfse {

using Platform::Orm::Linq;
using Platform::Orm::TCriterion;
using Platform::Orm::TProjections;
using Platform::Rtl::TValue;
using Vantrel::Persistence::TFireDacQuery;
using Zuv::Model::TNotaFiscal;

namespace {

// Issued invoices of the provider's month that withheld INSS.
TCriterion InssDoMes(int AIdContribuinte, int AAno, int AMes) {
    // The range is half-open, from the first day of the month to the first day of the next, so a
    // launch date with a time late on the last day still counts. For 12/2025 it runs from
    // 2025-12-01 up to but not including 2026-01-01; December needs its own branch because
    // EncodeDate cannot take month 13.
    const TDateTime inicio = Platform::Rtl::EncodeDate(AAno, AMes, 1);
    const TDateTime fim =
        AMes == 12 ? Platform::Rtl::EncodeDate(AAno + 1, 1, 1) : Platform::Rtl::EncodeDate(AAno, AMes + 1, 1);
    // Status "E" leaves out invoices only launched ("L") or cancelled ("C"), so a cancelled
    // invoice drops out of both the month's total and its list.
    return Linq().Eq("Status", TValue("E")) && Linq().IsNotNull("InssId") &&
           Linq().Ge("DataLancamento", TValue(inicio)) && Linq().Lt("DataLancamento", TValue(fim)) &&
           Linq().Eq("Prestador", TValue(AIdContribuinte));
}

std::string TextoId(int AId) {
    return std::to_string(AId);
}

} // namespace

// Turns a missing invoice into a business error, so callers may use the result without a null
// check.
std::shared_ptr<TNotaFiscal> TNotaFiscalService::Nota(int AId) {
    auto nota = Find(TValue(AId));
    if (!nota)
        throw Vantrel::Core::EBusinessException("Nota fiscal " + TextoId(AId) + " não encontrada.");
    return nota;
}

TDateTime TNotaFiscalService::DataServidor() {
    auto query = TFireDacQuery::New(Connection());
    return Vantrel::Persistence::TPersistenceUtils::getData(*query);
}

// The database does the sum over the same criterion that GetNotasComInss lists, so the total and
// the list cover the same invoices.
TDecimal TNotaFiscalService::GetTotalContribuicaoInss(int AIdContribuinte, int AAno, int AMes) {
    const auto soma = CreateCriteria()
                          .Add(InssDoMes(AIdContribuinte, AAno, AMes))
                          .SetProjections(TProjections::Sum("InssValor").As("InssTotal"))
                          .UniqueValue();
    // An SQL sum over no rows is null, so a month without withheld INSS comes back as zero, not as
    // an error.
    if (!soma || soma->Values(0).IsNull())
        return TDecimal();
    // Only the finished sum is rounded, not each invoice, and ties go to the even cent: 10.125
    // gives 10.12 and 10.135 gives 10.14.
    return soma->Values(0).AsDecimal().Round(2, Platform::Rtl::TRoundingMode::HalfEven);
}

std::vector<std::shared_ptr<TNotaFiscal>> TNotaFiscalService::GetNotasComInss(int AIdContribuinte, int AAno,
                                                                              int AMes) {
    return CreateCriteria().Add(InssDoMes(AIdContribuinte, AAno, AMes)).OrderBy("CodigoAutomatico").List();
}

// Goes from the visible code to the id. An unknown code gives 0, unlike the lookups by id, which
// throw through Nota, so callers must test for 0.
int TNotaFiscalService::getIdNotaFiscal(int _codigo) {
    const auto notas = CreateCriteria().Add(Linq().Eq("CodigoAutomatico", TValue(_codigo))).List();
    // With two invoices under one code there is no right id to return, so the lookup stops here
    // instead of picking the first.
    if (notas.size() > 1)
        throw Vantrel::Core::EBusinessException("Existe mais de uma nota fiscal com o código " +
                                                TextoId(_codigo) + ".");
    return notas.empty() ? 0 : notas.front()->IdNotaFiscal();
}

int TNotaFiscalService::getCodigoNotaFiscal(int _id) {
    return Nota(_id)->CodigoAutomatico();
}

std::string TNotaFiscalService::getTipoReciboNotaFiscal(int _id) {
    return Nota(_id)->TipoRecibo();
}

// 0 means that the invoice has no tomador; an unknown invoice throws.
int TNotaFiscalService::getIdTomador(int _id_nota_fiscal) {
    const auto tomador = Nota(_id_nota_fiscal)->Tomador();
    return tomador ? tomador->IdTomador() : 0;
}

// The number comes from a stored procedure that takes the issue date, so the numbering rule lives
// in the database.
int TNotaFiscalService::getProxCodigoNotaFiscal(TDateTime ADataEmissao) {
    auto query = TFireDacQuery::New(Connection());
    query->SetSQL({"SELECT PROX_CODIGO FROM NOTA_FISCAL_PROX_CODIGO(:DATA_EMISSAO)"});
    // The date goes as year-month-day text and loses its time: 7 March 2025 at 14:30 is sent as
    // 2025-03-07.
    query->setParamValue("DATA_EMISSAO", TValue(Platform::Rtl::FormatDateTime("yyyy-mm-dd", ADataEmissao)));
    query->Open();
    return query->getDataset().Fields()[0].AsInteger();
}

// Counts in the database and loads no invoices; the other existence checks only supply the
// condition.
bool TNotaFiscalService::ExisteNota(const TCriterion& ACondicao) {
    auto criteria = CreateCountCriteria();
    criteria.Add(ACondicao);
    return Count(criteria) > 0;
}

bool TNotaFiscalService::ExisteCodigoAutomatico(int ACodigoAutomatico) {
    return ExisteNota(Linq().Eq("CodigoAutomatico", TValue(ACodigoAutomatico)));
}

// Both comparisons are strict and AData is cut to its day, so invoices launched on that same day
// do not count as earlier.
bool TNotaFiscalService::ExisteNotaComDataMenorECodigoMaior(TDateTime AData, int ACodigoAutomatico) {
    return ExisteNota(Linq().Lt("DataLancamento", TValue(AData.DatePart())) &&
                      Linq().Gt("CodigoAutomatico", TValue(ACodigoAutomatico)));
}

bool TNotaFiscalService::ExisteNotaComDataMaiorECodigoMenor(TDateTime AData, int ACodigoAutomatico) {
    return ExisteNota(Linq().Gt("DataLancamento", TValue(AData.DatePart())) &&
                      Linq().Lt("CodigoAutomatico", TValue(ACodigoAutomatico)));
}

// Codes must grow with the launch date. For code 50 on 10 March, an existing 51 on 9 March or a 49
// on 11 March makes it out of order, while a 51 on 12 March does not. The second count runs only
// when the first finds nothing.
bool TNotaFiscalService::CodigoAutomaticoForaDeOrdem(TDateTime AData, int ACodigoAutomatico) {
    return ExisteNotaComDataMenorECodigoMaior(AData, ACodigoAutomatico) ||
           ExisteNotaComDataMaiorECodigoMenor(AData, ACodigoAutomatico);
}

// Wraps the list's own statement as a derived table, so the counter follows the same filters as
// the list on screen. The statement must therefore return a column named status. AStatus goes into
// the text as a literal, and the three callers pass fixed letters.
int TNotaFiscalService::ContarNaLista(const std::string& _sql, const Zuv::Model::TParametrosSql& _params,
                                      const char* AStatus) {
    auto query = TFireDacQuery::New(Connection());
    // The list's statement on lines of its own, so that nothing at its end can reach the closing parenthesis.
    query->SetSQL({"select count(*) as qtd from (", _sql,
                   std::string(") as tabela_notas where status='") + AStatus + "'"});
    // The outer select adds no parameters of its own, so the list's parameters are enough to fill
    // the whole statement.
    for (const auto& [nome, valor] : _params)
        query->setParamValue(nome, valor);
    query->Open();
    // A count without grouping returns one row even when the list is empty, so the first field can
    // be read directly.
    return query->getDataset().Fields()[0].AsInteger();
}

int TNotaFiscalService::getQtdNotasEmitidas(const std::string& _sql,
                                            const Zuv::Model::TParametrosSql& _params) {
    return ContarNaLista(_sql, _params, "E");
}

int TNotaFiscalService::getQtdNotasLancadas(const std::string& _sql,
                                            const Zuv::Model::TParametrosSql& _params) {
    return ContarNaLista(_sql, _params, "L");
}

int TNotaFiscalService::getQtdNotasCanceladas(const std::string& _sql,
                                              const Zuv::Model::TParametrosSql& _params) {
    return ContarNaLista(_sql, _params, "C");
}

// Removes all item rows of the invoice with one direct statement; an invoice without items is no
// error. No transaction is opened here.
void TNotaFiscalService::deletarServicos(int _id_nota_fiscal) {
    auto query = TFireDacQuery::New(Connection());
    query->SetSQL({"delete from tb_nota_fiscal_item where id_nota_fiscal = :id_nota"});
    query->setParamValue("id_nota", TValue(_id_nota_fiscal));
    query->ExecSQL();
}

// Saves what the callers changed on the loaded invoice. An error in Flush leaves before Commit is
// reached.
void TNotaFiscalService::GravarNota() {
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    Flush();
    transacao.Commit();
}

// The counter also matters after a cancellation: DesfazerCancelamentoNota uses it to choose
// between "E" and "L".
void TNotaFiscalService::IncrementarQtdEmissoes(int id_nota_fiscal) {
    auto nota = Nota(id_nota_fiscal);
    nota->SetQtdEmitida(nota->QtdEmitida() + 1);
    GravarNota();
}

// Stores the letter as given, without checking it or the change from the current status; that
// choice belongs to the caller.
void TNotaFiscalService::AlterarStatus(const std::string& status, int id_nota_fiscal) {
    auto nota = Nota(id_nota_fiscal);
    nota->SetStatus(status);
    GravarNota();
}

} // namespace Zuv::Nfse
