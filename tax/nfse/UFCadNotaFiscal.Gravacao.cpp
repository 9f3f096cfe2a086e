// The service invoice's save, free of any window: numbering, checks, the invoice both ways and its guard.
#include "UFCadNotaFiscal.Gravacao.h"

#include "DataService.NotaFiscal.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Text.h"
#include "UFCadNotaFiscal.Impostos.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"
#include "Vantrel.Utils.Dialog.h"
#include "Vantrel.Utils.h"

namespace Zuv::Nfse {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Vantrel::Persistence::TFireDacQuery;
using Zuv::Model::TNotaFiscal;
using Zuv::Model::TNotaFiscalServico;

namespace {

// The result is a constant false, so a check can show its message, name the field and leave in one
// return statement. AFoco may be null when the caller has no field to focus.
bool RecusarNota(const char* AMensagem, TCampoNota ACampo, TCampoNota* AFoco) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtInformation);
    if (AFoco)
        *AFoco = ACampo;
    return false;
}

// Runs a query with named parameters and gives the first column of its first row. A missing row
// and a NULL column both come back as a null TValue, so callers test IsNull and cannot tell the
// two apart.
TValue ValorConsulta(std::shared_ptr<Platform::Db::IDBConnection> AConexao, const std::string& ASql,
                     const std::vector<std::pair<std::string, TValue>>& AParametros) {
    auto query = TFireDacQuery::New(std::move(AConexao));
    query->SetSQL({ASql});
    for (const auto& [nome, valor] : AParametros)
        query->setParamValue(nome, valor);
    query->Open();
    if (query->getDataset().Eof())
        return TValue();
    return query->getDataset().Fields()[0].Value();
}

} // namespace

// Serves two rules that must stay in step: it is day zero of kind "A" numbering and the date an
// emission date has to exceed in ValidarNota.
TDateTime DataBaseNumeracao() {
    return Platform::Rtl::EncodeDate(2008, 1, 1);
}

// For kind "A", 11/01/2008 is 10 days after the base date and starts at 10000. For kind "D",
// 15/03/2024 gives "240315" and starts at 240315000. A kind other than "A" takes the second path,
// and Numerar calls this for "A" and "D" alone.
int InicioFaixaDia(const std::string& AKind, TDateTime AData) {
    if (AKind == "A")
        return static_cast<int>(AData.DatePart().Value() - DataBaseNumeracao().Value()) * 1000;
    // The text is read as a decimal number, so a leading zero of the year drops out: "090315"
    // starts the range at 90315000. The largest value, 991231000, still fits an int.
    return std::stoi(Platform::Rtl::FormatDateTime("yymmdd", AData)) * 1000;
}

// Gravar repeats a save on this answer, so the constraint has to match as well as the error kind:
// another unique key would fail again in the same way. The name is compared in upper case because
// its case may differ in the error.
bool ChoqueDeCodigo(const Platform::Db::EDatabaseError& AErro) {
    return AErro.Kind() == Platform::Db::TDatabaseErrorKind::UniqueViolation &&
           Platform::Rtl::AsciiUpperCase(AErro.ConstraintName()) == "UQ_TB_NOTA_FISCAL_CODIGO";
}

// With a range starting at 240315000, a last code of 0 gives 240315001, 240315007 gives 240315008,
// and 240315999 throws. The start itself is not handed out. Numerar also passes a code it has just
// found taken as AUltimo, to move one further.
int ProximoCodigoFaixa(int AInicioFaixa, int AUltimo, TDateTime AData) {
    if (AUltimo == 0)
        return AInicioFaixa + 1;
    // The range of a day holds 999 numbers; the next one would be the first of the following day's range.
    if (AUltimo >= AInicioFaixa + 999)
        throw Vantrel::Core::EBusinessException("Não há mais números disponíveis para notas fiscais em " +
                                                Platform::Rtl::FormatDateTime("dd/mm/yyyy", AData) +
                                                ": o limite é de 999 notas por dia.");
    return AUltimo + 1;
}

// FServico is used without a null test, so a service has to be given. AParametros may be null: the
// numbering kind and the series are then empty.
TGravacaoNotaFiscal::TGravacaoNotaFiscal(std::shared_ptr<TNotaFiscalService> AServico,
                                         std::shared_ptr<Zuv::Model::TParametro> AParametros)
    : FServico(std::move(AServico)), FParametros(std::move(AParametros)) {}

// An empty kind matches none of the branches in Numerar, which then sets no code, and it leaves
// the code field disabled in Novo.
std::string TGravacaoNotaFiscal::KindNumeracao() const {
    const auto numeracao = FParametros ? FParametros->NotaNumeracao() : nullptr;
    return numeracao ? numeracao->CodNumeracao() : std::string();
}

int TGravacaoNotaFiscal::CodigoProposto(TDateTime ADataEmissao) {
    return FServico->getProxCodigoNotaFiscal(ADataEmissao);
}

// Both ends of BETWEEN are included, so the search covers the start up to start + 999 and stops
// just before the next thousand. MAX over no rows still returns one row holding NULL, which
// becomes the 0 that ProximoCodigoFaixa takes as an empty range.
int TGravacaoNotaFiscal::UltimoCodigoFaixa(int AInicioFaixa) {
    const TValue maior =
        ValorConsulta(FServico->Connection(),
                      "SELECT MAX(CODIGO_AUTOMATICO) FROM TB_NOTA_FISCAL WHERE CODIGO_AUTOMATICO "
                      "BETWEEN :INICIO AND :FIM",
                      {{"INICIO", TValue(AInicioFaixa)}, {"FIM", TValue(AInicioFaixa + 999)}});
    return maior.IsNull() ? 0 : maior.AsInteger();
}

// Defaults are set first and the duplicated parts are laid over them, so the copy keeps today's
// dates and the current series instead of those of the source invoice.
RNotaEdicao TGravacaoNotaFiscal::Novo(int AIdNotaParaDuplicar) {
    RNotaEdicao edicao;
    edicao.Inserindo = true;
    edicao.Serie = FParametros ? FParametros->NotaSerie() : std::string();
    auto query = TFireDacQuery::New(FServico->Connection());
    // The date comes from the database, not from this station's clock, so stations agree on the
    // day that later selects a number range. DatePart drops the time.
    const TDateTime hoje = Vantrel::Persistence::TPersistenceUtils::getData(*query).DatePart();
    edicao.DataEmissao = edicao.DataVencimento = hoje;
    if (AIdNotaParaDuplicar > 0)
        CarregarNotaParaDuplicar(AIdNotaParaDuplicar, edicao);
    // With kinds "A" and "D" no code is shown here, because the number is taken inside the save's
    // transaction by Numerar.
    edicao.CodigoHabilitado = KindNumeracao() == "N";
    if (edicao.CodigoHabilitado)
        edicao.Codigo = CodigoProposto(hoje);
    return edicao;
}

// The source is looked up before anything is assigned, so AEdicao is unchanged when the invoice
// does not exist and the exception leaves. The items are copied as plain values, which
// SalvarServicos later writes under the new invoice's id.
void TGravacaoNotaFiscal::CarregarNotaParaDuplicar(int AIdNotaFiscal, RNotaEdicao& AEdicao) {
    const auto origem = FServico->Find(TValue(AIdNotaFiscal));
    if (!origem)
        throw Vantrel::Core::EBusinessException("Nota fiscal " + std::to_string(AIdNotaFiscal) +
                                                " não encontrada.");
    AEdicao.Prestador = origem->Prestador();
    AEdicao.Servico = origem->Servico();
    AEdicao.Tomador = origem->Tomador();
    AEdicao.TipoRecibo = origem->TipoRecibo();
    AEdicao.Historico = origem->Historico().ValueOrDefault();
    AEdicao.Itens = CarregarServicosDaNota(AIdNotaFiscal);
}

// An empty or existing code is refused outright, while a code out of date order is left to the
// user. The focus is not set here; ValidarNota does that for a false result.
bool TGravacaoNotaFiscal::ValidarCodigo(const RNotaEdicao& AEdicao) {
    if (!AEdicao.Codigo) {
        TDialogUtils::ShowMessage("O código da nota deve ser preenchido!", TMsgDlgType::mtInformation);
        return false;
    }
    const int codigo = *AEdicao.Codigo;
    // This answers the user early. Numerar asks again inside the transaction, since another
    // station may store the code while this window is still open.
    if (FServico->ExisteCodigoAutomatico(codigo)) {
        TDialogUtils::ShowMessage("O código da nota já existe!", TMsgDlgType::mtInformation);
        return false;
    }
    const TDateTime data = AEdicao.DataEmissao.value_or(TDateTime());
    const char* segunda = nullptr;
    // For code 500 dated 10/03, a stored 510 dated 09/03 gives the first text and a stored 490
    // dated 11/03 the second. When both hold, just the first is shown, as one question is enough.
    if (FServico->ExisteNotaComDataMenorECodigoMaior(data, codigo))
        segunda = "Existe nota fiscal com data de emissão inferior a atual com código maior.";
    else if (FServico->ExisteNotaComDataMaiorECodigoMenor(data, codigo))
        segunda = "Existe nota fiscal com data de emissão superior a atual com código menor.";
    if (!segunda)
        return true;
    return TDialogUtils::Confirmation("Confirmação",
                                      std::string("Código da nota fora de ordem: \r") + segunda +
                                          "\rDeseja continuar utilizando essa numeração?",
                                      Vantrel::Core::TDialogButton::bYes);
}

// The order decides which message the user sees first and also protects the later steps: the code
// check searches by emission date, so it runs after that date is known to be present and valid.
bool TGravacaoNotaFiscal::ValidarNota(const RNotaEdicao& AEdicao, TCampoNota* AFoco) {
    if (AFoco)
        *AFoco = TCampoNota::Nenhum;
    // Without an emission date the comparison is skipped, and the next check reports the missing
    // date. Times are dropped, so an invoice due on the day it is issued passes.
    if (!AEdicao.DataVencimento ||
        (AEdicao.DataEmissao && AEdicao.DataVencimento->DatePart() < AEdicao.DataEmissao->DatePart()))
        return RecusarNota("A data de vencimento de ser maior ou igual a data de emissão da nota fiscal!",
                           TCampoNota::DataVencimento, AFoco);
    // The base date itself is refused, so kind "A" counts at least one day and its smallest code
    // is 1001.
    if (!AEdicao.DataEmissao || AEdicao.DataEmissao->DatePart() <= DataBaseNumeracao())
        return RecusarNota("A data de emissão tem que ser maior que 01/01/2008!", TCampoNota::DataEmissao,
                           AFoco);
    // An edited invoice is left out because its own stored code would be found as already
    // existing.
    if (AEdicao.CodigoHabilitado && AEdicao.Inserindo && !ValidarCodigo(AEdicao)) {
        if (AFoco)
            *AFoco = TCampoNota::Codigo;
        return false;
    }
    if (AEdicao.Itens.empty())
        return RecusarNota("A nota fiscal deve conter pelo menos um serviço!", TCampoNota::Itens, AFoco);
    return true;
}

RNotaCalculo TGravacaoNotaFiscal::CalculoDe(const RNotaEdicao& AEdicao, bool APodeAlterar) {
    RNotaCalculo calculo;
    calculo.Prestador = AEdicao.Prestador;
    calculo.Servico = AEdicao.Servico;
    calculo.Tomador = AEdicao.Tomador;
    calculo.DataEmissao = AEdicao.DataEmissao;
    calculo.QtdItens = static_cast<int>(AEdicao.Itens.size());
    // The stored item totals are added as they stand; quantity times unit price is not worked out
    // again here.
    for (const RItemNota& item : AEdicao.Itens)
        calculo.TotalServicos += item.ValorTotal;
    calculo.PodeAlterar = APodeAlterar;
    return calculo;
}

// Totals and detail texts are read from ACalculo, not from the items, so the engine must already
// have run for this content. Gravar does that for an edited invoice; for a new one the caller must
// have done it.
void TGravacaoNotaFiscal::PreencherObjeto(const RNotaEdicao& AEdicao, TNotaFiscal& ANota,
                                          const TCalculoImpostosNota& ACalculo) {
    ANota.SetPrestador(AEdicao.Prestador);
    ANota.SetServico(AEdicao.Servico);
    ANota.SetTomador(AEdicao.Tomador);
    ANota.SetNotaSerie(AEdicao.Serie);
    ANota.SetDataLancamento(AEdicao.DataEmissao.value_or(TDateTime()).DatePart());
    ANota.SetDataVencimento(AEdicao.DataVencimento.value_or(TDateTime()).DatePart());
    ANota.SetHistorico(AEdicao.Historico);
    ANota.SetTipoRecibo(AEdicao.TipoRecibo);
    ANota.SetValorTotal(ACalculo.TotalServicos());
    // The engine keeps the base unrounded, and it is brought to cents here: 1234.565 is stored as
    // 1234.57.
    ANota.SetValorBaseCalculo(
        ACalculo.BaseCalculoServicos().Round(2, Platform::Rtl::TRoundingMode::HalfAwayFromZero));
    ANota.SetAliquotaBaseCalculo(ACalculo.AliquotaBaseCalculo());
    // These starting values belong to a new invoice. An edited one keeps its issued quantity,
    // status and cancellation data.
    if (AEdicao.Inserindo) {
        ANota.SetQtdEmitida(0);
        ANota.SetStatus("L");
        ANota.SetCancelamentoData(nullptr);
        ANota.SetCancelamentoMotivo(nullptr);
    }
    ACalculo.TransferirDetalhamentoParaNota(ANota);

    // The construction columns are emptied before one kind is filled. When the user changes from
    // CIB to an address, for example, the old CIB would otherwise stay and PreencherCampos would
    // read the invoice back as CIB.
    ANota.SetObraInscricaoImobiliaria(nullptr), ANota.SetObraCnoCei(nullptr), ANota.SetObraCib(nullptr);
    ANota.SetObraCep(nullptr), ANota.SetObraLogradouro(nullptr), ANota.SetObraNumero(nullptr);
    ANota.SetObraComplemento(nullptr), ANota.SetObraBairro(nullptr);
    if (AEdicao.AbaObraVisivel) {
        if (AEdicao.ObraTipo == 1) {
            ANota.SetObraCnoCei(AEdicao.ObraCnoCei);
        } else if (AEdicao.ObraTipo == 2) {
            ANota.SetObraCib(AEdicao.ObraCib);
        } else if (AEdicao.ObraTipo == 3) {
            // The mask is removed for storage, so "12345-678" becomes "12345678".
            ANota.SetObraCep(Vantrel::Core::TStringUtils::getOnlyNumbers(AEdicao.ObraCep));
            ANota.SetObraLogradouro(AEdicao.ObraLogradouro);
            ANota.SetObraNumero(AEdicao.ObraNumero);
            ANota.SetObraBairro(AEdicao.ObraBairro);
        }
    }
}

// The rows are copied into plain records in the order of Ordem, so edits in the window do not
// reach the stored items until SalvarServicos writes them.
std::vector<RItemNota> TGravacaoNotaFiscal::CarregarServicosDaNota(int AIdNotaFiscal) {
    Vantrel::Persistence::TGenericDAO<TNotaFiscalServico> dao(true, FServico->Connection());
    std::vector<RItemNota> itens;
    for (const auto& item : dao.CreateCriteria()
                                .Add(Platform::Orm::Linq().Eq("IdNotaFiscal", TValue(AIdNotaFiscal)))
                                .OrderBy("Ordem")
                                .List())
        itens.push_back({item->Ordem(), item->Unidade().ValueOrDefault(), item->Descricao(),
                         item->Quantidade(), item->ValorUnitario(), item->ValorTotal().ValueOrDefault()});
    return itens;
}

// CodigoHabilitado keeps its default of false, so ValidarNota does not check the code of an
// existing invoice as a typed one.
RNotaEdicao TGravacaoNotaFiscal::PreencherCampos(const TNotaFiscal& ANota, TCalculoImpostosNota& ACalculo) {
    RNotaEdicao edicao;
    edicao.Inserindo = false;
    edicao.Codigo = ANota.CodigoAutomatico();
    edicao.Serie = ANota.NotaSerie();
    edicao.DataEmissao = ANota.DataLancamento();
    edicao.DataVencimento = ANota.DataVencimento();
    edicao.Prestador = ANota.Prestador();
    edicao.Servico = ANota.Servico();
    edicao.Tomador = ANota.Tomador();
    edicao.Historico = ANota.Historico().ValueOrDefault();
    edicao.TipoRecibo = ANota.TipoRecibo();
    edicao.Itens = CarregarServicosDaNota(ANota.IdNotaFiscal());
    ACalculo.CarregarImpostosDaNota(ANota);
    // The kind of identification has no column of its own here and is deduced from the first
    // filled one. This works because PreencherObjeto fills the columns of a single kind. With none
    // filled, ObraTipo stays 0 and the tab is hidden.
    if (ANota.ObraCnoCei().HasValue()) {
        edicao.ObraTipo = 1;
        edicao.ObraCnoCei = ANota.ObraCnoCei().Value();
    } else if (ANota.ObraCib().HasValue()) {
        edicao.ObraTipo = 2;
        edicao.ObraCib = ANota.ObraCib().Value();
    } else if (ANota.ObraCep().HasValue()) {
        edicao.ObraTipo = 3;
        edicao.ObraCep = ANota.ObraCep().Value();
        edicao.ObraLogradouro = ANota.ObraLogradouro().ValueOrDefault();
        edicao.ObraNumero = ANota.ObraNumero().ValueOrDefault();
        edicao.ObraBairro = ANota.ObraBairro().ValueOrDefault();
    }
    edicao.AbaObraVisivel = edicao.ObraTipo != 0;
    return edicao;
}

// The status is read by its own query because the invoice object still holds what was loaded when
// the window opened. It runs inside the save's transaction, before the object is changed. A status
// other than "E" or "C" passes.
void TGravacaoNotaFiscal::VerificarOutraEstacao(int AIdNotaFiscal) {
    const TValue status =
        ValorConsulta(FServico->Connection(), "SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID",
                      {{"ID", TValue(AIdNotaFiscal)}});
    if (status.IsNull())
        throw Vantrel::Core::EBusinessException("Nota fiscal " + std::to_string(AIdNotaFiscal) +
                                                " não encontrada.");
    if (status.AsString() == "E")
        throw Vantrel::Core::EBusinessException("Essa nota fiscal já foi emitida por outro usuário!");
    if (status.AsString() == "C")
        throw Vantrel::Core::EBusinessException("Essa nota fiscal já foi cancelada por outro usuário!");
}

// The day comes from the invoice, not from the window's data, so PreencherObjeto must have set
// DataLancamento first. The caller must have a transaction open, so that number and invoice are
// stored or undone together.
void TGravacaoNotaFiscal::Numerar(const RNotaEdicao& AEdicao, TNotaFiscal& ANota) {
    const std::string kind = KindNumeracao();
    const TDateTime data = ANota.DataLancamento();
    if (kind == "A" || kind == "D") {
        const int inicio = InicioFaixaDia(kind, data);
        // With 240315007 as the day's greatest code this gives 240315008. The loop below ends at a
        // free code or with the exception of a full range.
        int codigo = ProximoCodigoFaixa(inicio, UltimoCodigoFaixa(inicio), data);
        // A code of the range already taken otherwise (typed by hand under another kind) is stepped over.
        while (FServico->ExisteCodigoAutomatico(codigo))
            codigo = ProximoCodigoFaixa(inicio, codigo, data);
        ANota.SetCodigoAutomatico(codigo);
    } else if (kind == "N") {
        // The code is tested again although ValidarCodigo did so, because Gravar can be called
        // without the checks. Here a refusal is an exception, which makes GravarUmaVez roll back.
        if (!AEdicao.Codigo)
            throw Vantrel::Core::EBusinessException("O código da nota deve ser preenchido!");
        if (FServico->ExisteCodigoAutomatico(*AEdicao.Codigo))
            throw Vantrel::Core::EBusinessException("O código da nota já existe!");
        ANota.SetCodigoAutomatico(*AEdicao.Codigo);
    }
}

// Replacing the whole set spares comparing old and new items, so removed and reordered ones need
// no special handling. An empty list returns before the deletion and leaves the stored items as
// they are.
void TGravacaoNotaFiscal::SalvarServicos(int AIdNotaFiscal, const std::vector<RItemNota>& AItens) {
    if (AItens.empty())
        return;
    FServico->deletarServicos(AIdNotaFiscal);
    Vantrel::Persistence::TGenericDAO<TNotaFiscalServico> dao(true, FServico->Connection());
    for (const RItemNota& item : AItens) {
        auto servico = std::make_shared<TNotaFiscalServico>();
        servico->SetIdNotaFiscal(AIdNotaFiscal);
        servico->SetOrdem(item.Ordem);
        servico->SetUnidade(item.Unidade);
        servico->SetDescricao(item.Descricao);
        servico->SetQuantidade(item.Quantidade);
        servico->SetValorUnitario(item.ValorUnitario);
        servico->SetValorTotal(item.ValorTotal);
        dao.Save(servico);
    }
    // The items go through their own data-access object, so FServico's earlier flush does not
    // cover them; they must be sent before the transaction commits.
    dao.Flush();
}

std::shared_ptr<TNotaFiscal> TGravacaoNotaFiscal::Salvar(const RNotaEdicao& AEdicao,
                                                         TCalculoImpostosNota& ACalculo,
                                                         std::shared_ptr<TNotaFiscal> ANota,
                                                         TCampoNota* AFoco) {
    if (AFoco)
        *AFoco = TCampoNota::Nenhum;
    // The provider, service and taker a window makes required; without them nothing could be written.
    if (!AEdicao.Prestador || !AEdicao.Servico || !AEdicao.Tomador) {
        // TCampoNota has no value for these three lookups, so no field is named. A null result
        // tells the caller that a check refused, while a failed save leaves as an exception.
        RecusarNota("Preencha todos os campos obrigatórios!", TCampoNota::Nenhum, AFoco);
        return nullptr;
    }
    if (!ValidarNota(AEdicao, AFoco))
        return nullptr;
    return Gravar(AEdicao, ACalculo, std::move(ANota));
}

// Required data is tested again with exceptions because a window may call this without going
// through Salvar.
std::shared_ptr<TNotaFiscal> TGravacaoNotaFiscal::Gravar(const RNotaEdicao& AEdicao,
                                                         TCalculoImpostosNota& ACalculo,
                                                         std::shared_ptr<TNotaFiscal> ANota) {
    if (!AEdicao.Inserindo && !ANota)
        throw Vantrel::Core::EBusinessException("A nota fiscal a alterar não foi informada.");
    if (!AEdicao.Prestador || !AEdicao.Servico || !AEdicao.Tomador)
        throw Vantrel::Core::EBusinessException("Preencha todos os campos obrigatórios!");
    // The engine may show messages while computing, so it runs before GravarUmaVez opens the
    // transaction and no transaction waits for the user.
    if (!AEdicao.Inserindo)
        ACalculo.CalcularImpostos(CalculoDe(AEdicao));
    const std::string kind = KindNumeracao();
    // A typed code of kind "N" is not tried again, as the same number would be refused again.
    const bool numeroDoDia = AEdicao.Inserindo && (kind == "A" || kind == "D");
    // The loop has no condition because it ends by return or by exception. With
    // TentativasNumeracao at 5, a fifth clash is passed on to the caller.
    for (int tentativa = 1;; ++tentativa) {
        try {
            return GravarUmaVez(AEdicao, ACalculo, ANota);
        } catch (const Platform::Db::EDatabaseError& e) {
            // Another station took the day's number between our read and our write: the whole save was rolled
            // back, so it runs again in a new transaction that reads the day's greatest code afresh.
            if (!numeroDoDia || tentativa >= TentativasNumeracao || !ChoqueDeCodigo(e))
                throw;
        }
    }
}

// The steps depend on each other: the guard reads before anything is changed, PreencherObjeto sets
// the date Numerar needs, and the invoice is written before its items, which carry its id.
std::shared_ptr<TNotaFiscal> TGravacaoNotaFiscal::GravarUmaVez(const RNotaEdicao& AEdicao,
                                                               TCalculoImpostosNota& ACalculo,
                                                               std::shared_ptr<TNotaFiscal> ANota) {
    // Each attempt at a new invoice builds a new object, so nothing of a failed attempt, such as
    // its refused code, is carried into the next.
    auto nota = AEdicao.Inserindo ? std::make_shared<TNotaFiscal>() : ANota;
    Vantrel::Persistence::TTransactionGuard transacao(*FServico);
    try {
        if (!AEdicao.Inserindo)
            VerificarOutraEstacao(nota->IdNotaFiscal());
        PreencherObjeto(AEdicao, *nota, ACalculo);
        if (AEdicao.Inserindo)
            Numerar(AEdicao, *nota);
        ACalculo.TransferirImpostosParaNota(*nota);
        if (AEdicao.Inserindo)
            FServico->Save(nota);
        // This sends the invoice to the database, so a clash on its number shows before the items
        // are touched.
        FServico->Flush();
        // The items belong to the invoice's save: when they cannot be written, nothing is.
        SalvarServicos(nota->IdNotaFiscal(), AEdicao.Itens);
        transacao.Commit();
    } catch (...) {
        // The edited object already carries the unsaved values. It is reloaded after the rollback,
        // so that it shows the stored state again; a new object is simply dropped. The exception
        // then goes on to Gravar, which decides on another attempt.
        transacao.Rollback();
        if (!AEdicao.Inserindo)
            FServico->Refresh(nota);
        throw;
    }
    return nota;
}

} // namespace Zuv::Nfse
