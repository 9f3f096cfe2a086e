// The access module's e-mails to people: the sign-up link, the account-created notice, the recovery link and
// the password-reset notice, each an HTML page filled from a template under "email/" in the server's data
// folder and sent over SMTP in the background, so the request that asked for it does not wait.
#pragma once
#include <memory>
#include <string>
#include "Vantrel.Logging.h"

namespace Suite::Acesso {

// The outgoing mail account and the web client's address; the server's settings fill it at start.
struct RNotificacaoSettings {
    std::string SmtpHost; // empty: no mail is sent (a warning is logged instead)
    std::string SmtpPort = "465";
    bool SmtpImplicitTls =
        true;                 // TLS from the first byte ("smtps"); else plain SMTP turned to TLS by STARTTLS
    std::string SmtpUser;     // logs in and is the sender
    std::string SmtpPassword; // never logged
    std::string FrontEnd;     // the web client's base address, to which the links' paths are appended
    std::string SenderName = "Vantrel Informática"; // the sender's display name
};

class TNotificacao {
public:
    static void Configure(const RNotificacaoSettings& ASettings);
    static RNotificacaoSettings Settings();
    // Whether the settings let a message go out with a working link: an SMTP server, the account that sends
    // and the web client's address. Without them a request that exists only to be answered by mail (a
    // sign-up, an invitation, a recovery) is refused with 503 and AMensagem before anything is stored; the
    // warning log receives the first refusal after the settings were set, with what is missing.
    static bool PodeEnviar();
    static void ExigirEnvio(const std::string& AMensagem);
    // Where failed sends are logged as warnings; the host adds its appenders.
    static std::shared_ptr<Vantrel::Core::IVLogger> Logger();
    // Waits until every queued message was sent or failed (tests, orderly shutdown).
    static void AguardarEnvios();

    // Each returns as soon as the message is queued on the module's own small pool of senders. ResetToken is
    // the link token, appended to the link as it is (its "+", "/" and "=" too, which a URL's fragment holds
    // as they are and the web client reads so).
    void EnviarEmailSolicitacaoCadastro(const std::string& Email, const std::string& ResetToken);
    void EnviarEmailConfirmacaoCadastro(const std::string& Id, const std::string& Email);
    void EnviarEmailSolicitacaoRecuperacaoSenha(const std::string& Email, const std::string& ResetToken);
    void EnviarEmailConfirmacaoRecuperacaoSenha(const std::string& Email);

    // The filled pages, without sending. The reason is HTML-escaped.
    std::string getConteudoEmailConfirmacaoCadastro(const std::string& Id, const std::string& Email);
    std::string getConteudoEmailErroConfirmacaoCadastro(const std::string& Motivo);

    // Every occurrence of the placeholder, whatever its letter case, replaced by the value.
    static std::string Substituir(const std::string& ATexto, const std::string& APlaceholder,
                                  const std::string& AValor);
};

} // namespace Suite::Acesso
