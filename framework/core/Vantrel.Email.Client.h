// The mail sender: one MIME message delivered over SMTP, with implicit TLS or STARTTLS when asked for.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Vantrel.Exceptions.h"
#include "Vantrel.Logging.h"

namespace Vantrel::Core {

// A step of the SMTP conversation failed: the message is the step's prefix ("SMTP ERROR: MailTo: "), the
// description of the server's enhanced status code, CR LF and the server's full reply.
ZUV_DECLARE_EXCEPTION(ESmtpError, EVantrelCoreException)

class TVantrelEmailClient {
public:
    TVantrelEmailClient() = delete;

    // Null lists and stream mean none. sTo is the one header recipient; the sCC addresses (one per line)
    // receive the message as envelope recipients only. SSL: TLS from the first byte; TLS: STARTTLS when the
    // server offers it. The server's certificate is verified in both cases.
    static void EnviarEmail(const std::string& sSmtpHost, const std::string& sSmtpPort,
                            const std::string& sSmtpUser, const std::string& sSmtpPasswd,
                            const std::string& sFrom, const std::string& sTo, const std::string& sAssunto,
                            const std::vector<std::string>* sMensagem, bool SSL,
                            const std::vector<std::string>* sCC, const std::vector<std::string>* Anexos,
                            const std::string& NomeRemetente, bool TLS, const std::string* StreamNFe,
                            const std::string& NomeArq, bool HTML);

    // Where a QUIT refused after the message was accepted is reported, as a warning: the message went out,
    // so raising would make a caller send it twice. Has no appenders until the host adds some.
    static std::shared_ptr<IVLogger> Logger();
    // Certificate authorities trusted for the server's certificate (PEM file); empty: the system's.
    static void SetCaFile(const std::string& ACaFile);
};

} // namespace Vantrel::Core
