// The payment slip's data service: issue counter, cancellation, due-date change, printing, export and Pix.
#include "DataService.Dam.h"
#include <cmath>
#include <mutex>
#include "DataService.DocumentPrinter.h"
#include "Entidades.Zuv.h"
#include "Pix.DTO.h"
#include "Pix.Service.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "UFuncoes.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"
#include "Vantrel.Utils.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Dam {

using Platform::Orm::Linq;
using Platform::Orm::Nullable;
using Platform::Orm::TCriterion;
using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Vantrel::Persistence::TFireDacQuery;
using Vantrel::Persistence::TPersistenceUtils;
using Zuv::Model::TContribuinte;
using Zuv::Model::TConvenio;
using Zuv::Model::TDam;
using Zuv::Model::TParametro;
using Zuv::Model::TReceita;

namespace {

// Carries payment slips (DAMs) through printing, due-date changes, cancellation, Pix payment and
// export. The status letter steers most steps: only an "L" slip may change its due date, "C" marks
// a cancelled one and "P" a paid one. Where an operation needs both the Pix service and the
// database, the service is called first and the slip is written afterwards, because a rollback
// cannot undo a remote call. Pix clients come from a replaceable factory, which this mutex guards.
std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

// Empty until SetPixClientFactory fills it; hold FactoryLock while touching the reference.
TDamService::TPixClientFactory& Factory() {
    static TDamService::TPixClientFactory factory;
    return factory;
}

// A document id has meaning only together with its slip type: for type 3, for example, it is an
// id_lancamento of tb_iptu_lancamentos. Both conditions must therefore stay together.
TCriterion DoDocumento(int id_documento, int id_tipo_dam) {
    return Linq().Eq("TipoDam", TValue(id_tipo_dam)) && Linq().Eq("IdDocumento", TValue(id_documento));
}

// Unpaid slips are stored either with no amount or with zero. Comparing with zero alone would miss
// the null ones.
TCriterion NaoPago() {
    return Linq().IsNull("ValorPago") || Linq().Eq("ValorPago", TValue(Platform::Rtl::TDecimal(0)));
}

// A slip without status matches no letter, so it counts neither as cancelled nor as open for a
// due-date change.
bool Status(const TDam& ADam, const char* AStatus) {
    return ADam.Status().HasValue() && ADam.Status().Value() == AStatus;
}

std::string Texto(const Nullable<std::string>& AValor) {
    return AValor.ValueOrDefault();
}

// A field of the export file: ";" and line breaks would break its columns.
std::string Campo(std::string AValor) {
    // The offending characters are dropped, not quoted or replaced: "Rua A; casa 2" becomes "Rua A
    // casa 2".
    std::string limpo;
    for (char c : AValor)
        if (c != ';' && c != '\r' && c != '\n')
            limpo += c;
    return limpo;
}

// Invariant settings keep the decimal point whatever the machine's locale, with no thousands
// separator: 1234.5 gives "1234.50". A null amount gives "0.00".
std::string Numero(const Nullable<Platform::Rtl::TDecimal>& AValor) {
    return Platform::Rtl::FormatFloat("#0.00", AValor.ValueOrDefault(),
                                      Platform::Rtl::TFormatSettings::Invariant());
}

std::string Data(Platform::Rtl::TDateTime AData) {
    return Platform::Rtl::FormatDateTime("dd/mm/yyyy", AData);
}

} // namespace

// Passing an empty factory brings back the default client, since CreatePixClient tests for it.
void TDamService::SetPixClientFactory(TPixClientFactory AFactory) {
    std::lock_guard lock(FactoryLock());
    Factory() = std::move(AFactory);
}

std::shared_ptr<IPixService> TDamService::CreatePixClient() {
    TPixClientFactory factory;
    {
        // The factory is copied under the lock and called outside it, so a slow factory, or one
        // that sets another factory, does not block on this mutex.
        std::lock_guard lock(FactoryLock());
        factory = Factory();
    }
    if (factory)
        return factory();
    // The configuration is asked for again with each default client, so nothing is cached here
    // between calls.
    return std::make_shared<TPixServiceClient>(PixConfiguracao());
}

// The lookup for methods that cannot go on without the slip. Those that treat an unknown code as
// nothing to do call Find themselves.
std::shared_ptr<TDam> TDamService::Dam(int AIdDam) {
    auto dam = Find(TValue(AIdDam));
    if (!dam)
        throw Platform::Rtl::EArgumentException("Não existe DAM com o código " + std::to_string(AIdDam) +
                                                ".");
    return dam;
}

// Dates written to slips come from the database server, so they do not depend on the clock of the
// workstation.
TDateTime TDamService::DataServidor() {
    auto query = TFireDacQuery::New(Connection());
    return TPersistenceUtils::getData(*query);
}

TDateTime TDamService::DataHoraServidor() {
    auto query = TFireDacQuery::New(Connection());
    return TPersistenceUtils::getDataHora(*query);
}

// Refresh rereads the row, so that a CNPJ changed elsewhere is seen even if the session already
// holds the parameters. Without a parameter row the result is empty, which MostrarDAMsIPTU takes
// as not configured.
std::string TDamService::CnpjMunicipio() {
    auto parametro = CreateCriteria(typeid(TParametro)).Take(1).UniqueObject().As<TParametro>();
    if (parametro)
        Refresh(parametro);
    return parametro ? Platform::Rtl::Trim(parametro->Cnpj()) : std::string();
}

void TDamService::MostrarDAMsIPTU() {
    MostrarDAMsIPTU("", 0);
}

void TDamService::MostrarDAMsIPTU(const std::string& tipo, int id) {
    if (CnpjMunicipio().empty()) {
        TDialogUtils::ShowMessage("É necessário configurar os parâmetros da empresa!",
                                  TMsgDlgType::mtInformation);
        return;
    }
    // The screen is a function installed by the host program. When there is none the call raises
    // instead of silently doing nothing.
    const auto host = DamHost();
    if (!host.MostrarDAMsIPTU)
        throw Platform::Rtl::EInvalidOperation("A lista de DAMs de IPTU não está disponível.");
    host.MostrarDAMsIPTU(tipo, id);
}

void TDamService::IncrementarQtdEmissoes(int id_documento, int id_tipo_dam) {
    auto dams = CreateCriteria()
                    .Add(DoDocumento(id_documento, id_tipo_dam) && !Linq().Eq("Status", TValue("C")))
                    .List();
    // Leaves before a transaction is opened when the document has no slip to count.
    if (dams.empty())
        return;
    // All the document's counters go up in one transaction, so its slips do not end with differing
    // counts after a failure.
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    for (const auto& dam : dams)
        dam->SetQtdImpressao(dam->QtdImpressao().ValueOrDefault(0) + 1);
    Flush();
    transacao.Commit();
}

// ImprimirDAM calls this inside a transaction guard of its own, so the guard used here has to be
// able to nest.
void TDamService::IncrementarQtdEmissoes(int id_dam) {
    auto dam = Dam(id_dam);
    // A slip never printed may have a null counter; it is taken as 0, and the first issue stores
    // 1.
    dam->SetQtdImpressao(dam->QtdImpressao().ValueOrDefault(0) + 1);
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    Flush();
    transacao.Commit();
}

// A null AStatus means no filter at all, so QtdDAM and ExisteDAM count cancelled slips too.
int TDamService::CountDams(int id_documento, int id_tipo_dam, const char* AStatus) {
    auto criteria = CreateCountCriteria();
    criteria.Add(DoDocumento(id_documento, id_tipo_dam));
    if (AStatus)
        criteria.Add(Linq().Eq("Status", TValue(AStatus)));
    return Count(criteria);
}

bool TDamService::ExisteDAM(int id_documento, int id_tipo_dam) {
    return QtdDAM(id_documento, id_tipo_dam) > 0;
}

int TDamService::QtdDAM(int id_documento, int id_tipo_dam) {
    return CountDams(id_documento, id_tipo_dam, nullptr);
}

// Decided by the status letter, not by the paid amount; one paid slip is enough for the whole
// document.
bool TDamService::DAMPago(int id_documento, int id_tipo_dam) {
    return CountDams(id_documento, id_tipo_dam, "P") > 0;
}

// Replaces the slip: the loaded object is turned into a new row and the old row is then cancelled.
// id_dam goes in as the old code and comes out as the new one. An unknown code returns quietly and
// leaves it unchanged.
void TDamService::AlterarVencimentoGerandoNovoDAM(int& id_dam, TDateTime vencimento, const TDecimal& juros,
                                                  const TDecimal& multa, const TDecimal& multaAplicada,
                                                  bool multaPorcentagem) {
    auto dam = Find(TValue(id_dam));
    if (!dam)
        return;
    if (!Status(*dam, "L"))
        throw Vantrel::Core::EBusinessException(
            "Só é possível alterar o vencimento de um DAM lançado. Situação do DAM " +
            std::to_string(id_dam) + ": " + Texto(dam->Status()));

    // The new values first, so that a refusal changes nothing.
    TDecimal parcela = dam->ValorParcela().ValueOrDefault();
    TDecimal total;
    Nullable<TDecimal> multaAplicadaNova = dam->MultaAplicada();
    const int tipo = dam->TipoDam() ? dam->TipoDam()->CodDamTipo() : 0;
    // Except for type 4, a slip with parcel number 0 and a property starts from its base value
    // instead of its parcel value. The same test below stores that base in the new slip, so the
    // two conditions must change together or the total will not match the parcel.
    if (tipo != 4 && dam->ParcelaNum() == 0 && dam->CodigoImovel().HasValue())
        parcela = dam->BaseCalculoValor();
    if (multaPorcentagem) {
        // The percentage applies to the sum, not to the parcel alone: parcel 100, interest 2, fine
        // 3 and 10 percent give 10.50, and a total of 115.50.
        const TDecimal aplicada = (parcela + juros + multa) * multaAplicada / TDecimal(100);
        multaAplicadaNova = aplicada;
        total = parcela + juros + multa + aplicada;
    } else {
        // Here the multaAplicada argument plays no part, and the new slip carries over the old
        // slip's applied fine.
        total = parcela + juros + multa;
    }
    if (total.Sign() < 0)
        throw Vantrel::Core::EBusinessException("Valor do novo DAM negativo!");
    // Cents are cut, not rounded: 115.509 becomes 115.50. The sign was tested on the full value,
    // so a tiny negative total is refused instead of being cut to zero.
    total = total.Trunc(2);

    // The old slip's QR code must not stay payable once the slip is replaced.
    if (dam->PixReferencia().HasValue() && !dam->PixReferencia().Value().empty())
        PixCancelarQRCode(id_dam);

    // Kept now because the object's code is about to be cleared, and the old row must still be
    // found to cancel it.
    const int idAntigo = dam->IdDam();
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    // Detaches the object from the session, so that the changes below do not reach the old row.
    // With its code set to 0, Save then stores it as a new slip.
    Evict(dam);
    dam->SetIdDam(0);
    dam->SetDataVencimento(vencimento);
    if (tipo != 4 && dam->ParcelaNum() == 0 && dam->CodigoImovel().HasValue())
        dam->SetValorParcela(dam->BaseCalculoValor());
    dam->SetJuros(juros);
    dam->SetMulta(multa);
    dam->SetMultaAplicada(multaAplicadaNova);
    dam->SetValorTotal(total);
    // The copy must not inherit the old Pix data: PixGerarQRCode skips a slip that has a
    // reference, so the new slip would keep a code that was just cancelled.
    dam->SetPixReferencia(nullptr);
    dam->SetPixQrCode(nullptr);
    // Saved before the barcode and the digit line are made, so both are worked out on a slip that
    // already has its own code.
    Save(dam);
    dam->SetCodigoBarras(TFuncoesCodigoBarra::CodigoBarra(*dam, *this));
    dam->SetLinhaDigitavel(TFuncoesCodigoBarra::LinhaDigitavel(*dam, "  ", *this));
    Flush();

    // Read again from the database, since the object first loaded is now the new slip.
    auto antigo = Dam(idAntigo);
    antigo->SetStatus(std::string("C"));
    antigo->SetCancelamentoData(DataHoraServidor());
    antigo->SetCancelamentoMotivo("DAM cancelado para alteração de vencimento. Novo DAM gerado com código " +
                                  std::to_string(dam->IdDam()));
    Flush();
    transacao.Commit();
    // Assigned only after the commit, so a caller that gets an exception still holds the old
    // slip's code.
    id_dam = dam->IdDam();
    TDialogUtils::ShowMessage("Data de vencimento alterada com sucesso!", TMsgDlgType::mtInformation);
}

// Selects the document's unpaid, not yet cancelled slips and cancels them one at a time, each in
// its own transaction. An exception ends the loop, and the slips before it stay cancelled; calling
// again takes up those that remain.
void TDamService::CancelarDAM(int id_documento, int id_tipo_dam, const std::string& motivo) {
    auto dams =
        CreateCriteria()
            .Add(NaoPago() && DoDocumento(id_documento, id_tipo_dam) && !Linq().Eq("Status", TValue("C")))
            .List();
    for (const auto& dam : dams)
        CancelarDAM(dam->IdDam(), motivo);
}

void TDamService::CancelarDAM(int id_dam, const std::string& motivo) {
    auto dam = Find(TValue(id_dam));
    // An unknown or already cancelled slip is left alone, so a repeated call does not overwrite
    // the first reason and date.
    if (!dam || Status(*dam, "C"))
        return;
    // The Pix code goes first. If the service reports a state that cannot be cancelled, the
    // exception leaves the slip's status as it was.
    if (dam->PixReferencia().HasValue() && !dam->PixReferencia().Value().empty())
        PixCancelarQRCode(id_dam);
    GravarCancelamento(*dam, "C", motivo);
}

// Shared by cancelling and by undoing. Both write the same reason and date fields, so a restored
// slip carries the reason and date of its restoration, not those of the cancellation.
void TDamService::GravarCancelamento(TDam& ADam, const std::string& AStatus, const std::string& AMotivo) {
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    ADam.SetStatus(AStatus);
    ADam.SetCancelamentoMotivo(AMotivo);
    ADam.SetCancelamentoData(DataServidor());
    Flush();
    transacao.Commit();
}

// Cancels a whole lot with one SQL statement instead of loading its slips. Only unpaid type 3
// slips in status "L" are touched. The update goes past the object session, so slips already in
// memory keep their old status until they are read again.
void TDamService::CancelarDAMsIPTU(int id_lote_iptu, const std::string& motivo) {
    const TDateTime data = DataServidor();
    auto query = TFireDacQuery::New(Connection());
    query->SetSQL(
        {"update tb_dam set status = 'C', cancelamento_motivo = :motivo, cancelamento_data = :data",
         "where (valor_pago is null or valor_pago = 0) and id_tipo_dam = 3 and status = 'L'",
         "and id_documento in (select id_lancamento from tb_iptu_lancamentos where id_lote = :id_lote)"});
    query->setParamValue("motivo", TValue(motivo));
    query->setParamValue("data", TValue(data));
    query->setParamValue("id_lote", TValue(id_lote_iptu));
    query->ExecSQL();
}

void TDamService::DesfazerCancelamentoDAM(int id_dam, const std::string& motivo) {
    auto dam = Find(TValue(id_dam));
    // Only a cancelled slip can be restored, and it returns to "L" whatever status it had before
    // the cancellation.
    if (!dam || !Status(*dam, "C"))
        return;
    GravarCancelamento(*dam, "L", motivo);
}

// The mirror of cancelling by document: it picks the unpaid slips in status "C" and restores each
// in its own transaction.
void TDamService::DesfazerCancelamentoDAM(int id_documento, int id_tipo_dam, const std::string& motivo) {
    auto dams =
        CreateCriteria()
            .Add(NaoPago() && DoDocumento(id_documento, id_tipo_dam) && Linq().Eq("Status", TValue("C")))
            .List();
    for (const auto& dam : dams)
        DesfazerCancelamentoDAM(dam->IdDam(), motivo);
}

// Finds a lot's slips through its tb_iptu_lancamentos entries, the same path CancelarDAMsIPTU
// takes, but counts only those with status "P".
int TDamService::QtdDAMsPagosIPTULote(int id_lote_iptu) {
    auto query = TFireDacQuery::New(Connection());
    query->SetSQL({"select count(*) from tb_dam where id_tipo_dam = 3 and status='P' and id_documento in",
                   "(select id_lancamento from tb_iptu_lancamentos where id_lote = :id_lote)"});
    query->setParamValue("id_lote", TValue(id_lote_iptu));
    query->Open();
    return query->getDataset().Fields()[0].AsInteger();
}

bool TDamService::PossuiReceita(const std::shared_ptr<TDam>& dam) {
    if (!dam)
        return false;
    // Revenue lines are numbered from 1, and a line is in use when its Id is set. Gaps are
    // allowed, so an empty line does not end the search.
    for (int n = 1; n <= QtdLinhasReceita; ++n)
        if (LinhaReceita(*dam, n).Id.HasValue())
            return true;
    return false;
}

void TDamService::ImprimirDAM(int _id_dam, bool _vias_dam_separadas) {
    VerificarPermissao("LAN_DAM_EMI");
    // Made before printing, so the printed slip can show its QR code. Slips without Pix, or with a
    // code already, pass straight through; a failure here stops the printing.
    PixGerarQRCode(_id_dam);
    auto& container = Platform::Di::GlobalContainer();
    // Resolved before the counter goes up, so a printer that cannot be resolved does not count as
    // an issue.
    auto impressora = container.Resolve<Zuv::Model::IDocumentPrinter>();
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    IncrementarQtdEmissoes(_id_dam);
    // Committed before the preview opens, so no transaction stays open while the user looks at it.
    // The issue is counted even if the preview then fails.
    transacao.Commit();
    impressora->ImprimirDAM(_id_dam, _vias_dam_separadas, Zuv::Model::TDocumentOutput::Preview());
}

// _sql must be a complete select with a column called status, because the outer query filters on
// that name. The getQtd methods below pass only fixed letters as AStatus.
int TDamService::ContarNaLista(const std::string& _sql, const char* AStatus) {
    auto query = TFireDacQuery::New(Connection());
    // The caller's statement on a line of its own, so that nothing at its end can reach the closing text.
    query->SetSQL({"select count(*) as qtd from (", _sql,
                   std::string(") as tabela_dams where status='") + AStatus + "'"});
    query->Open();
    return query->getDataset().Fields()[0].AsInteger();
}

int TDamService::getQtdDAMsPagos(const std::string& _sql) {
    return ContarNaLista(_sql, "P");
}

int TDamService::getQtdDAMsEmitidos(const std::string& _sql) {
    return ContarNaLista(_sql, "E");
}

int TDamService::getQtdDAMsLancados(const std::string& _sql) {
    return ContarNaLista(_sql, "L");
}

int TDamService::getQtdDAMsCancelados(const std::string& _sql) {
    return ContarNaLista(_sql, "C");
}

// Builds the text in memory: one heading line, then one line of 25 fields for each revenue line in
// use. Year and month of the heading come from D1 alone, so a period of several months is labelled
// with its first.
std::string TDamService::ConteudoReceitasTributarias(TDateTime D1, TDateTime D2) {
    const std::string cnpj = Platform::Rtl::Trim(CnpjMunicipio());
    const std::string ano = Platform::Rtl::FormatDateTime("yyyy", D1);
    const std::string mes = Platform::Rtl::FormatDateTime("mm", D1);
    std::string conteudo;
    // Writes ";" between fields and a line break after the last, so {"a", "b"} becomes "a;b" plus
    // CR LF. Each field passes through Campo, which keeps the column count right.
    auto linha = [&conteudo](const std::vector<std::string>& campos) {
        for (std::size_t i = 0; i < campos.size(); ++i) {
            conteudo += Campo(campos[i]);
            conteudo += i + 1 < campos.size() ? ";" : "\r\n";
        }
    };
    linha({cnpj, ano, mes, "01"});

    // The time of day is taken off both bounds. Ordering by slip code within a date keeps the line
    // order the same from one export to the next.
    auto cursor = CreateCriteria()
                      .Add(Linq().Between("DataLancamento", TValue(D1.DatePart()), TValue(D2.DatePart())))
                      .OrderBy("DataLancamento")
                      .OrderBy("IdDam")
                      .Open();
    while (cursor.Next()) {
        auto dam = cursor.Current();
        // Slips without a status are left out along with the cancelled ones.
        if (!dam->Status().HasValue() || dam->Status().Value().empty() || dam->Status().Value() == "C")
            continue;
        const std::string lancamento = Data(dam->DataLancamento().ValueOrDefault());
        // Twelve empty fields stand in for a missing taxpayer, so the line keeps its width. The
        // list assigned below must keep twelve entries as well.
        std::vector<std::string> contribuinte(12);
        if (auto c = dam->Contribuinte()) {
            auto logradouro = c->Logradouro();
            auto bairro = c->Bairro();
            contribuinte = {c->CpfCnpj(),
                            c->Nome(),
                            "",
                            c->Cep(),
                            logradouro ? logradouro->Descricao() : std::string(),
                            c->EnderecoNumero(),
                            Texto(c->EnderecoComplemento()),
                            bairro ? bairro->Descricao() : std::string(),
                            "",
                            "",
                            Texto(c->InscricaoMunicipal()),
                            ""};
        }
        for (int n = 1; n <= QtdLinhasReceita; ++n) {
            const RLinhaReceita receitaLinha = LinhaReceita(*dam, n);
            if (receitaLinha.Id.IsNull())
                continue;
            // A line whose revenue record is gone is left out of the export, whereas
            // MontarEnvioGuia raises for the same case.
            auto receita = Find(typeid(TReceita), TValue(receitaLinha.Id.Value())).As<TReceita>();
            if (!receita)
                continue;
            // A paid line repeats its own value as the amount paid. The slip's ValorPago covers
            // all its lines, so writing it on each would count it several times.
            const bool pago = dam->DataPagamento().HasValue();
            std::vector<std::string> campos{Texto(receita->Codigo()),
                                            "ZUV12D",
                                            std::to_string(dam->IdDam()),
                                            lancamento,
                                            std::to_string(dam->IdDocumento().ValueOrDefault(0)),
                                            Numero(receitaLinha.BaseCalculo),
                                            lancamento,
                                            Numero(receitaLinha.Valor),
                                            pago ? Data(dam->DataPagamento().Value()) : std::string(),
                                            pago ? Numero(receitaLinha.Valor) : std::string(),
                                            "",
                                            "",
                                            ""};
            campos.insert(campos.end(), contribuinte.begin(), contribuinte.end());
            linha(campos);
        }
    }
    return conteudo;
}

void TDamService::ExportarReceitasTributarias(TDateTime D1, TDateTime D2) {
    const auto host = DamHost();
    if (!host.EscolherArquivoSalvar)
        throw Platform::Rtl::EInvalidOperation("Não há diálogo para salvar o arquivo.");
    // For a period starting in March 2024 the suggested name is "REC-", the digits of the CNPJ,
    // then "-2024-03.csv".
    const std::string nome = "REC-" + Vantrel::Core::TStringUtils::getOnlyNumbers(CnpjMunicipio()) + "-" +
                             Platform::Rtl::FormatDateTime("yyyy", D1) + "-" +
                             Platform::Rtl::FormatDateTime("mm", D1) + ".csv";
    const auto arquivo =
        host.EscolherArquivoSalvar("Salvar arquivo como", "Texto (*.csv)|*.csv", "csv", nome);
    // A cancelled dialog ends here, before the slips are read, since the content is built only
    // once a file has been chosen.
    if (!arquivo)
        return;
    // The text is built as UTF-8 and converted to Windows-1252 as a whole, just before it is
    // written.
    Platform::Rtl::WriteFileBytes(*arquivo,
                                  Platform::Rtl::Utf8ToWin1252(ConteudoReceitasTributarias(D1, D2)));
    TDialogUtils::ShowMessage("Exportação concluída!", TMsgDlgType::mtInformation);
}

// Fills the Pix request from the slip without changing it. It raises when the taxpayer, the due
// date or a referenced revenue is missing, so PixGerarQRCode stops before calling the service.
TEnvioGuiaArrecadacao TDamService::MontarEnvioGuia(const TDam& ADam) {
    TEnvioGuiaArrecadacao guia;
    // With a barcode the request is flagged "S" and carries it; without one it is flagged "N" and
    // the slip's own code identifies it.
    if (ADam.CodigoBarras().HasValue() && !ADam.CodigoBarras().Value().empty()) {
        guia.IndicadorCodigoBarras = "S";
        guia.CodigoGuiaRecebimento = ADam.CodigoBarras().Value();
    } else {
        guia.IndicadorCodigoBarras = "N";
        guia.CodigoGuiaRecebimento = std::to_string(ADam.IdDam());
    }
    guia.ValorOriginalSolicitacao = ADam.ValorTotal().ValueOrDefault();
    auto contribuinte = ADam.Contribuinte();
    if (!contribuinte)
        throw Platform::Rtl::Exception("O DAM " + std::to_string(ADam.IdDam()) +
                                       " não possui contribuinte para a cobrança Pix.");
    guia.CpfCnpjDevedor = contribuinte->CpfCnpj();
    guia.NomeDevedor = contribuinte->Nome();
    // A slip without due date has no moment for its code to expire.
    if (ADam.DataVencimento().IsNull())
        throw ENullConvertException("Valor nulo não pode ser convertido (DataVencimento)");
    const TDateTime agora = DataHoraServidor();
    // The code's last moment is 22:00 on the due date, 22/24 of a day after midnight. When the
    // server reads 10:00 on that day, 12 hours remain and the request says 43200 seconds.
    const TDateTime limite(ADam.DataVencimento().Value().DatePart().Value() + 22.0 / 24.0);
    guia.QuantidadeSegundoExpiracao =
        static_cast<int>(std::llabs(Platform::Rtl::MilliSecondsBetween(agora, limite)) / 1000);
    for (int n = 1; n <= QtdLinhasReceita; ++n) {
        const RLinhaReceita linha = LinhaReceita(ADam, n);
        if (linha.Id.IsNull())
            continue;
        auto receita = Find(typeid(TReceita), TValue(linha.Id.Value())).As<TReceita>();
        if (!receita)
            throw Platform::Rtl::Exception("A receita " + std::to_string(linha.Id.Value()) + " do DAM " +
                                           std::to_string(ADam.IdDam()) + " não existe.");
        guia.ListaInformacaoAdicional.emplace_back(Texto(receita->Codigo()), receita->Descricao());
    }
    // The first revenue line in use gives the payment its description; a slip with none gets the
    // fixed text.
    guia.DescricaoSolicitacaoPagamento = guia.ListaInformacaoAdicional.empty()
                                             ? "Arrecadação Pix"
                                             : guia.ListaInformacaoAdicional.front().TextoInformacaoAdicional;
    return guia;
}

// Writes this one slip, leaving other pending changes of the session to their own Flush.
void TDamService::FlushDam(const std::shared_ptr<TDam>& ADam) {
    Manager().Flush(Platform::Orm::TObjectRef::Of(ADam));
}

std::string TDamService::ConsultarEstadoQRCode(const std::string& ACnpj, const std::string& ANumeroConvenio,
                                               const std::string& ACodigoConciliacao) {
    return CreatePixClient()->GetQRCode(ACnpj, ANumeroConvenio, ACodigoConciliacao).EstadoSolicitacao;
}

namespace {

std::string NumeroConvenio(const TDam& ADam) {
    auto convenio = ADam.Convenio();
    // A missing agreement and an agreement without a number raise the same exception, so callers
    // get a usable value or none.
    if (!convenio || convenio->NumeroConvenio().IsNull())
        throw ENullConvertException("Valor nulo não pode ser convertido (NumeroConvenio)");
    return convenio->NumeroConvenio().Value();
}

// Asked for when a code is queried or cancelled. Creating one does not pass here, as
// MontarEnvioGuia has a form for slips without barcode.
void ExigirConvenioECodigo(const TDam& ADam) {
    if (!ADam.Convenio())
        throw Platform::Rtl::Exception("O DAM não possui convênio associado!");
    if (ADam.CodigoBarras().IsNull() || ADam.CodigoBarras().Value().empty())
        throw Platform::Rtl::Exception("O DAM não possui código de barra!");
}

} // namespace

void TDamService::PixGerarQRCode(int IdDam) {
    auto dam = Dam(IdDam);
    // An existing reference ends the call, so printing a slip again keeps its code and makes no
    // second request.
    if (dam->Pix() != "S" || (dam->PixReferencia().HasValue() && !dam->PixReferencia().Value().empty()))
        return;
    // The agreement number and the request are prepared first, so an incomplete slip fails before
    // a code exists at the service.
    const std::string numeroConvenio = NumeroConvenio(*dam);
    const TEnvioGuiaArrecadacao guia = MontarEnvioGuia(*dam);
    const TQRCode qr = CreatePixClient()->CreateQRCode(CnpjMunicipio(), numeroConvenio, guia);
    // The reply is checked in full before the slip is touched: reference, QR text, then the form
    // of the payload. A bad reply therefore leaves no half-filled slip behind.
    if (qr.CodigoConciliacaoSolicitante.empty())
        throw EPixPayloadInvalido("O serviço Pix não informou o código de conciliação do QR Code do DAM " +
                                  std::to_string(IdDam) + ".");
    if (qr.QrCode.empty())
        throw EPixPayloadInvalido("O serviço Pix não informou o QR Code do DAM " + std::to_string(IdDam) +
                                  ".");
    if (const std::string erro = PixPayloadErro(qr.QrCode); !erro.empty())
        throw EPixPayloadInvalido("O QR Code Pix recebido para o DAM " + std::to_string(IdDam) +
                                  " é inválido: " + erro + ".");
    dam->SetPixReferencia(qr.CodigoConciliacaoSolicitante);
    dam->SetPixQrCode(qr.QrCode);
    // If the write fails, both fields are emptied again. Otherwise a later Flush could still store
    // them, and the next call would take the slip as having its code already.
    try {
        FlushDam(dam);
    } catch (...) {
        dam->SetPixReferencia(nullptr);
        dam->SetPixQrCode(nullptr);
        throw;
    }
}

void TDamService::PixGerarQRCode(int AIdDocumento, int AIdTipoDam) {
    auto cursor = CreateCriteria().Add(DoDocumento(AIdDocumento, AIdTipoDam)).OrderBy("IdDam").Open();
    // The codes are gathered first and the cursor is read to its end, so the service calls and
    // writes do not run in the middle of the reading.
    std::vector<int> ids;
    while (cursor.Next())
        ids.push_back(cursor.Current()->IdDam());
    // An exception stops the remaining slips. Those done before it keep their codes and are
    // skipped when the call is repeated.
    for (int id : ids)
        PixGerarQRCode(id);
}

// Only asks the service and returns its answer; the slip is not updated, which is the work of
// PixDarBaixaQRCode.
std::string TDamService::PixQRCodeStatus(int IdDam) {
    auto dam = Dam(IdDam);
    ExigirConvenioECodigo(*dam);
    return ConsultarEstadoQRCode(CnpjMunicipio(), NumeroConvenio(*dam), Texto(dam->PixReferencia()));
}

void TDamService::PixCancelarQRCode(int IdDam) {
    auto dam = Dam(IdDam);
    ExigirConvenioECodigo(*dam);
    const std::string cnpj = CnpjMunicipio();
    const std::string numeroConvenio = NumeroConvenio(*dam);
    const std::string referencia = Texto(dam->PixReferencia());
    // The service's state decides. A removed code counts as done, so cancelling can be repeated
    // after a later step failed; an active one is cancelled; any other state, such as a concluded
    // payment, raises and so stops the caller from cancelling the slip.
    const std::string estado = ConsultarEstadoQRCode(cnpj, numeroConvenio, referencia);
    if (estado == PixEstadoRemovida)
        return;
    if (estado != PixEstadoAtiva)
        throw Platform::Rtl::Exception("Situação atual do QR Code Pix não permite cancelamento: " + estado);
    auto contribuinte = dam->Contribuinte();
    // The slip's own Pix fields stay as they are. A slip without taxpayer sends an empty document
    // number.
    CreatePixClient()->BaixarQRCode(cnpj, numeroConvenio, referencia,
                                    contribuinte ? contribuinte->CpfCnpj() : std::string());
}

// Returns true only when this call recorded the payment. A slip already paid, without Pix or
// without a reference gives false with no call to the service, and so does a code the service does
// not report as concluded.
bool TDamService::PixDarBaixaQRCode(int IdDam) {
    auto dam = Dam(IdDam);
    if (Status(*dam, "P") || dam->Pix() != "S" || dam->PixReferencia().IsNull() ||
        dam->PixReferencia().Value().empty())
        return false;
    const TQRCode qr =
        CreatePixClient()->GetQRCode(CnpjMunicipio(), NumeroConvenio(*dam), dam->PixReferencia().Value());
    if (qr.EstadoSolicitacao != PixEstadoConcluida)
        return false;
    // The six fields changed below are kept here so they can be put back if the write fails; a
    // further field set below needs its copy here too.
    const auto dataPagamento = dam->DataPagamento();
    const auto valorPago = dam->ValorPago();
    const auto status = dam->Status();
    const auto tipoBaixa = dam->TipoBaixa();
    const auto retornoId = dam->RetornoId();
    const auto retornoSequencial = dam->RetornoSequencialRegistro();
    // The date is the server's time of this check, while the amount is the one the service
    // reports.
    dam->SetDataPagamento(DataHoraServidor());
    dam->SetValorPago(qr.ValorPagamento);
    dam->SetStatus(std::string("P"));
    dam->SetTipoBaixa(std::string("P"));
    dam->SetRetornoId(nullptr);
    dam->SetRetornoSequencialRegistro(nullptr);
    // On failure the old values return, so the object matches its row again. Left at "P", the slip
    // would be turned away by the first test of the next call, and the payment would not be
    // recorded.
    try {
        FlushDam(dam);
    } catch (...) {
        dam->SetDataPagamento(dataPagamento);
        dam->SetValorPago(valorPago);
        dam->SetStatus(status);
        dam->SetTipoBaixa(tipoBaixa);
        dam->SetRetornoId(retornoId);
        dam->SetRetornoSequencialRegistro(retornoSequencial);
        throw;
    }
    return true;
}

} // namespace Zuv::Dam
