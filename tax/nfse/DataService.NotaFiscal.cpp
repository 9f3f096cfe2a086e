// The service invoices' data service: codes, counters, slips, issue, cancellation and the national sending.
#include "DataService.NotaFiscal.h"

#include "Entidades.Zuv.h"
#include <mutex>
#include "OpenApiHttp.h"
#include "OpenApiRest.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Text.h"
#include "RestService.VantrelApi.h"
#include "VantrelApiDtos.h"
#include "VantrelApiSettings.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Logging.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zof2.Id.Factory.h"

namespace Zuv::Nfse {

using Platform::Rtl::SameText;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Model::TNotaFiscal;
using Zuv::Model::TParametro;
using namespace Zuv::Nfse::Api;

namespace {

// The reason of a refused request (status 400 to 499).
std::string MotivoRecusa(int AStatus) {
    // Callers test the range first: a status outside 400 to 499, say 503, would also fall to the
    // default text. Within the range, 422 is an example that gets it.
    switch (AStatus) {
    case 400:
        return "Dados inválidos na nota.";
    case 401:
    case 403:
        return "Credenciais inválidas ou sem permissão.";
    case 404:
        return "Recurso não encontrado no ADN.";
    default:
        return "Solicitação rejeitada pelo servidor.";
    }
}

// Gives 0 when the error carries no response. Since 0 is neither a credentials error nor a
// refusal, the handlers then treat it as a communication failure.
int StatusDe(const EOpenApiClientException& AError) {
    return AError.Response() ? AError.Response()->StatusCode() : 0;
}

// Both ends count: 400 and 499 are refusals, 399 and 500 are not. A 500 therefore ends in the
// branch that asks the clerk to check the connection.
bool Recusada(int AStatus) {
    return AStatus >= 400 && AStatus <= 499;
}

// The statuses after which the API does nothing more with a submission.
bool StatusFinal(const std::string& AStatus) {
    // Covers the failed endings only. "issued" and "registered" give false, as does an empty
    // status; the callers judge those together with the ADN status.
    return AStatus == "rejected" || AStatus == "error";
}

// Guards GEspera, which is shared by every instance of the service.
std::mutex GEsperaLock;
TNotaFiscalService::TEsperaServico GEspera;

// Must return only after AChamada has finished: the callers' lambdas write to local variables by
// reference and the results are read right after this call. An error raised by the call has to
// come out here too, so that the callers' handlers see it.
void EsperarServico(const std::function<void()>& AChamada, const std::string& AMensagem) {
    TNotaFiscalService::TEsperaServico espera;
    {
        // The function is copied under the lock and called outside it. Holding the lock through a
        // request would block SetEsperaServico for the whole wait, and a wait function that called
        // it on the same thread would lock a non-recursive mutex twice.
        std::lock_guard lock(GEsperaLock);
        espera = GEspera;
    }
    if (espera)
        espera(AChamada, AMensagem);
    else
        AChamada();
}

// What a failed attempt leaves, and where the clerk sends the invoice again: an issued one from "Transmitir
// Nota", an entered one by issuing it again (the list transmits only issued invoices by hand).
std::string NotaMantida(const TNotaFiscal& ANota) {
    // The status is read when the message is built. Neither national operation changes it, so the
    // text names the state the invoice had before the attempt.
    if (ANota.Status() == "E")
        return "A nota continua EMITIDA e pode ser transmitida novamente em \"Transmitir Nota\".";
    return "A nota continua LANÇADA e será transmitida novamente ao ser emitida outra vez em \"Emitir "
           "Nota\".";
}

// Credentials the service refused are told without its answer, which stays with the attempt.
bool CredenciaisRecusadas(int AStatus) {
    // These two statuses also satisfy Recusada, so the handlers must ask this question first;
    // otherwise a 403 would take the general refusal branch and show the service's answer.
    return AStatus == 401 || AStatus == 403;
}

// Where the service's technical answers go that the clerk is not shown.
Vantrel::Core::IVLogger& LoggerNfse() {
    // Created on first use and kept until the program ends, so the returned reference stays valid
    // for the callers.
    static const std::shared_ptr<Vantrel::Core::IVLogger> logger =
        Vantrel::Core::TVLogger::Create("", "Zuv.Nfse", false);
    return *logger;
}

const char* const SConferirCredenciais =
    "Confira o Client ID e o Client Secret em \"Parâmetros da Empresa\", aba \"Integração NFS-e Nacional\".";

} // namespace

// Replaces the wait for later requests; one already running keeps its own copy. An empty function
// brings back the direct call on the calling thread.
void TNotaFiscalService::SetEsperaServico(TEsperaServico AEspera) {
    std::lock_guard lock(GEsperaLock);
    GEspera = std::move(AEspera);
}

TNotaFiscalService::TNotaFiscalService() = default;

TNotaFiscalService::TNotaFiscalService(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO,
                                       std::shared_ptr<Zuv::Model::IParametroService> AParametros)
    : TGenericDataService(std::move(ADAO)), FParametros(std::move(AParametros)) {}

std::shared_ptr<TParametro> TNotaFiscalService::Parametros() {
    // The service is resolved once, at the first use, and kept; the parameters row is asked for
    // again at each call. Both constructors may leave the field null, which postpones the
    // container lookup until here.
    if (!FParametros)
        FParametros = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IParametroService>();
    return FParametros->getParametroFromDB();
}

// Only looks at the row and keeps no pointer to it, so the caller must hold the row for the length
// of the call.
bool TNotaFiscalService::ConexaoConfigurada(const TParametro* AParametro) {
    if (!AParametro || AParametro->NfseAdnApiAmbiente() == 0)
        return false;
    // The stored secret is empty exactly when the secret is (an empty secret is stored empty, unprotected).
    if (!AParametro->NfseAdnApiClientId().empty() && !AParametro->NfseAdnApiClientSecret().empty())
        return true;
    TDialogUtils::ShowMessage(
        "Integração com o ADN não configurada.\r\nInforme o Client ID e o Client Secret nas "
        "configurações da empresa.",
        TMsgDlgType::mtInformation);
    return false;
}

bool TNotaFiscalService::CheckADNConnection() {
    // The temporary shared pointer lives until the end of the full expression, so the raw pointer
    // stays valid throughout the check.
    return ConexaoConfigurada(Parametros().get());
}

bool TNotaFiscalService::AdnTransmitirNota(int AIdNota, bool AModoManual) {
    const std::shared_ptr<TNotaFiscal> nota = Find(Platform::Rtl::TValue(AIdNota));
    if (!nota)
        throw Vantrel::Core::EBusinessException("Nota fiscal " + std::to_string(AIdNota) +
                                                " não encontrada.");
    // In automatic mode an "L" invoice dated 31/12/2025 returns true here, before the parameters
    // are read, and one dated 01/01/2026 goes on. An "E" invoice also returns true, whatever its
    // date. Manual mode skips this test.
    if (!AModoManual && !(nota->Status() == "L" && Platform::Rtl::YearOf(nota->DataLancamento()) >= 2026))
        return true;
    const std::shared_ptr<TParametro> parametro = Parametros();
    if (!ConexaoConfigurada(parametro.get()))
        return false;
    // An invoice already in the ADN counts as success in both modes; only the clerk who asked for
    // the sending by hand is told.
    if (SameText(nota->NfseApiAdnStatus().ValueOrDefault(), "shared")) {
        if (AModoManual)
            TDialogUtils::ShowMessage("Esta nota já foi transmitida ao ADN.\r\nNão é necessário reenviá-la.",
                                      TMsgDlgType::mtInformation);
        return true;
    }

    // A finished submission that did not reach the ADN is not reused: the next steps make a new one. One
    // still being processed is consulted by its id instead, so that it is never submitted twice.
    if (nota->NfseApiExternalId().HasValue() && nota->NfseApiId().HasValue() &&
        nota->NfseApiAdnStatus().HasValue() && StatusFinal(nota->NfseApiStatus().ValueOrDefault())) {
        // All four are cleared together: the empty external id makes the next step create another,
        // and the empty API id makes the mapping below build a new submission instead of
        // consulting the rejected one.
        nota->SetNfseApiId(nullptr);
        nota->SetNfseApiExternalId(nullptr);
        nota->SetNfseApiStatus(nullptr);
        nota->SetNfseApiAdnStatus(nullptr);
    }
    // An external id left by an attempt that got no answer is kept, so the repeated submission
    // carries the same one.
    if (nota->NfseApiExternalId().ValueOrDefault().empty())
        nota->SetNfseApiExternalId(Zof::NewCompactId());
    // The server's time, as every other time the invoice stores: a workstation's clock may be wrong.
    nota->SetNfseApiLastAttemptAt(Vantrel::Persistence::TPersistenceUtils::getDataHora(
        *Vantrel::Persistence::TFireDacQuery::New(Connection())));
    // Counted before the request, so an attempt that fails counts as well: after two failures the
    // third try stores 3.
    nota->SetNfseApiAttempts(nota->NfseApiAttempts() + 1);
    nota->SetNfseApiLastError(nullptr);
    // Written before the network is touched: the external id, the time and the count must already
    // be stored if the request never answers.
    Flush();

    // Declared outside the try block so that the handlers can use it. It flushes at once because
    // most of its callers return or raise right after it.
    const auto guardarErro = [&](const std::string& AErro) {
        nota->SetNfseApiLastError(AErro);
        Flush();
    };
    try {
        // Created inside the try block so that an error in setting up the API reaches the handlers
        // below and is reported like a failed request.
        const std::unique_ptr<TVantrelApi> api = CreateVantrelApi(parametro);
        // The mapping reads the invoice's provider, taker and service through this thread's connection; only
        // the requests run while the clerk waits.
        const std::string apiId = nota->NfseApiId().ValueOrDefault();
        // Both ids are copied to local strings, so the call that may run on another thread does
        // not touch the invoice.
        const std::string externalId = nota->NfseApiExternalId().ValueOrDefault();
        std::unique_ptr<TNfsePostRequest> dps;
        // With a known API id nothing is mapped, and the request below receives a null submission
        // along with that id.
        if (apiId.empty())
            dps = api->MontarDPS(*nota);
        std::unique_ptr<TNfseResponse> resposta;
        EsperarServico([&] { resposta = api->EnviarDPS(apiId, externalId, dps.get()); },
                       "Transmitindo a nota ao ambiente nacional da NFS-e...");
        if (!resposta) {
            // An answer that is no submission record: the stored state stays as it was.
            guardarErro("Resposta inválida da API de NFS-e.");
            TDialogUtils::ShowMessage("Nota transmitida ao ADN e aguardando processamento.",
                                      TMsgDlgType::mtWarning);
            return false;
        }
        // The answer is stored before it is judged, so a rejected or pending submission leaves its
        // id and statuses too, and the next attempt starts from them.
        nota->SetNfseApiId(resposta->Id());
        nota->SetNfseApiStatus(resposta->Status());
        nota->SetNfseApiAdnStatus(resposta->AdnStatus());
        nota->SetNfseApiChaveAcesso(resposta->ChaveAcesso());
        Flush();

        const std::string& status = resposta->Status();
        // False holds the issue back although nothing failed. The stored id lets a later attempt
        // ask for the result.
        if (SameText(status, "processing")) {
            TDialogUtils::ShowMessage(
                "Nota enviada para processamento.\r\nO ADN irá concluir o processamento em "
                "instantes.",
                TMsgDlgType::mtInformation);
            return false;
        }
        if (StatusFinal(status)) {
            // An answer without last_error gives an empty code, and so the default information.
            const TLastError* erro = resposta->LastError();
            const std::string codigo = erro ? erro->Code() : std::string();
            const std::string mensagem = erro ? erro->Message() : std::string();
            const TAdnErrorInfo info = GetAdnErrorInfo(codigo);
            // Two texts come from the same error: the log form goes to the last-error column, the
            // user form to the dialog.
            guardarErro(info.BuildLogMessage(mensagem, codigo));
            TDialogUtils::ShowMessage(info.BuildUserMessage(mensagem, codigo), TMsgDlgType::mtWarning);
            return false;
        }
        // Both conditions are needed: a submission "issued" by the API whose ADN status is not yet
        // "shared" falls through to the waiting message and gives false.
        if (SameText(status, "issued") && SameText(resposta->AdnStatus(), "shared")) {
            if (AModoManual)
                TDialogUtils::ShowMessage("Nota transmitida ao ADN com sucesso.", TMsgDlgType::mtInformation);
            return true;
        }
        TDialogUtils::ShowMessage("Nota transmitida ao ADN e aguardando processamento.",
                                  TMsgDlgType::mtWarning);
        return false;
    } catch (const ENfseValidationException& e) {
        TDialogUtils::ShowMessage(
            "Não foi possível transmitir a nota ao ADN.\r\nDados inválidos na nota.\r\n\r\n"
            "Detalhes: " +
                e.Message(),
            TMsgDlgType::mtWarning);
        return false;
    } catch (const ENetHttpClientException& e) {
        // The service did not answer or could not be reached: the technical text stays in the invoice's
        // column.
        guardarErro("Falha de comunicação com o ADN. " + e.Message());
        TDialogUtils::ShowMessage("Não foi possível transmitir a nota ao ADN.\r\n" +
                                      MotivoFalhaComunicacao(e) + "\r\n\r\n" + NotaMantida(*nota),
                                  TMsgDlgType::mtWarning);
        return false;
    } catch (const ENfseApiSettings& e) {
        guardarErro(e.Message());
        TDialogUtils::ShowMessage("Não foi possível transmitir a nota ao ADN.\r\n" + e.Message() +
                                      "\r\n\r\n" + NotaMantida(*nota),
                                  TMsgDlgType::mtWarning);
        return false;
    } catch (const EOpenApiClientException& e) {
        const int status = StatusDe(e);
        if (CredenciaisRecusadas(status)) {
            const std::string motivo = MotivoRecusa(status);
            // The column and the log keep the service's own answer, while the dialog shows just
            // the reason and where to check the credentials.
            guardarErro(motivo + " " + e.Message());
            LoggerNfse().Warn("Transmissão da nota " + std::to_string(AIdNota) +
                              " ao ADN recusada: " + e.Message());
            TDialogUtils::ShowMessage("Não foi possível transmitir a nota ao ADN.\r\n" + motivo + "\r\n" +
                                          SConferirCredenciais + "\r\n\r\n" + NotaMantida(*nota),
                                      TMsgDlgType::mtWarning);
        } else if (Recusada(status)) {
            const std::string motivo = MotivoRecusa(status);
            guardarErro(motivo + " " + e.Message());
            TDialogUtils::ShowMessage("Não foi possível transmitir a nota ao ADN.\r\n" + motivo +
                                          "\r\n\r\nDetalhes: " + e.Message(),
                                      TMsgDlgType::mtWarning);
        } else {
            // Reached with 0, when the error has no response, and with statuses outside 400 to
            // 499, such as 503.
            guardarErro("Falha de comunicação com o ADN. " + e.Message());
            TDialogUtils::ShowMessage(
                "Falha ao transmitir a nota ao ADN.\r\nVerifique sua conexão e tente novamente."
                "\r\n\r\nDetalhes: " +
                    e.Message(),
                TMsgDlgType::mtError);
        }
        return false;
    } catch (const std::exception& e) {
        // This handler has to stay last: handlers are tried in order, and it would take any of the
        // types above that derive from std::exception.
        guardarErro(e.what());
        // A bare throw raises the original object again with its full type; throwing e would cut
        // it down to std::exception.
        throw;
    }
}

// ANota must not be null. The outcome is told by the result and the messages alone, and true is
// the answer that lets the caller complete the cancellation.
bool TNotaFiscalService::AdnCancelarNota(const std::shared_ptr<TNotaFiscal>& ANota,
                                         const std::string& AMotivoCancelamento) {
    const std::shared_ptr<TParametro> parametro = Parametros();
    if (!ConexaoConfigurada(parametro.get()))
        return false;
    try {
        const std::unique_ptr<TVantrelApi> api = CreateVantrelApi(parametro);
        // The provider is read on this thread; only the requests run while the clerk waits.
        (void)ANota->Prestador();
        std::unique_ptr<TNfseEvento> evento;
        EsperarServico([&] { evento = api->CancelarNota(*ANota, AMotivoCancelamento); },
                       "Transmitindo o cancelamento ao ambiente nacional da NFS-e...");
        // A missing event gives an empty status, which matches none of the tests below and ends in
        // the waiting message with false.
        const std::string status = evento ? evento->Status() : std::string();
        if (SameText(status, "processing")) {
            TDialogUtils::ShowMessage(
                "Evento de cancelamento enviado para processamento.\r\nO ADN irá concluir o "
                "processamento em instantes.",
                TMsgDlgType::mtInformation);
            return false;
        }
        if (StatusFinal(status)) {
            // The event is not null here, because an empty status is never final. Its error record
            // may be, and then the details stay blank.
            const TLastError* erro = evento->LastError();
            TDialogUtils::ShowMessage(
                "O evento de cancelamento da nota foi rejeitado pelo ADN.\r\nVerifique os "
                "detalhes e tente novamente após corrigir os dados.\r\n\r\nDetalhes: " +
                    (erro ? erro->Message() : std::string()),
                TMsgDlgType::mtWarning);
            return false;
        }
        // As with the transmission, registration by the API is not enough: the event must also be
        // "shared" before the cancellation counts as done.
        if (SameText(status, "registered") && SameText(evento->AdnStatus(), "shared")) {
            TDialogUtils::ShowMessage("Evento de cancelamento transmitido ao ADN com sucesso.",
                                      TMsgDlgType::mtInformation);
            return true;
        }
        TDialogUtils::ShowMessage("Evento de cancelamento transmitido ao ADN e aguardando processamento.",
                                  TMsgDlgType::mtWarning);
        return false;
    } catch (const ENfseValidationException& e) {
        TDialogUtils::ShowMessage(
            "Não foi possível transmitir o evento de cancelamento ao ADN.\r\nDados inválidos na "
            "nota.\r\n\r\nDetalhes: " +
                e.Message(),
            TMsgDlgType::mtWarning);
        return false;
    } catch (const ENetHttpClientException& e) {
        TDialogUtils::ShowMessage("Não foi possível transmitir o evento de cancelamento ao ADN.\r\n" +
                                      MotivoFalhaComunicacao(e) +
                                      "\r\n\r\nA nota não foi cancelada: tente "
                                      "novamente mais tarde.",
                                  TMsgDlgType::mtWarning);
        return false;
    } catch (const ENfseApiSettings& e) {
        TDialogUtils::ShowMessage("Não foi possível transmitir o evento de cancelamento ao ADN.\r\n" +
                                      e.Message() + "\r\n\r\nA nota não foi cancelada.",
                                  TMsgDlgType::mtWarning);
        return false;
    } catch (const EOpenApiClientException& e) {
        const int status = StatusDe(e);
        if (CredenciaisRecusadas(status)) {
            // The cancellation stores no error in the invoice, so for refused credentials the log
            // is where this method keeps the service's answer.
            LoggerNfse().Warn("Evento de cancelamento da nota " + std::to_string(ANota->IdNotaFiscal()) +
                              " recusado pelo ADN: " + e.Message());
            TDialogUtils::ShowMessage("Não foi possível transmitir o evento de cancelamento ao ADN.\r\n" +
                                          MotivoRecusa(status) + "\r\n" + SConferirCredenciais +
                                          "\r\n\r\nA nota não foi cancelada.",
                                      TMsgDlgType::mtWarning);
        } else if (Recusada(status))
            TDialogUtils::ShowMessage("Não foi possível transmitir o evento de cancelamento ao ADN.\r\n" +
                                          MotivoRecusa(status) + "\r\n\r\nDetalhes: " + e.Message(),
                                      TMsgDlgType::mtWarning);
        else
            TDialogUtils::ShowMessage(
                "Falha ao transmitir o evento de cancelamento ao ADN.\r\nVerifique sua conexão e "
                "tente novamente.\r\n\r\nDetalhes: " +
                    e.Message(),
                TMsgDlgType::mtError);
        // Shared by the three branches above: whatever the status, an API error means the
        // cancellation was not confirmed.
        return false;
    }
}

} // namespace Zuv::Nfse
