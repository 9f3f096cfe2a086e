// The access module's e-mails, on a pool of two sender threads of their own.
#include "Acesso.Notificacao.h"

#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>
#include "Platform.Http.Exceptions.h"
#include "Vantrel.Email.Client.h"
#include "Vantrel.XData.Server.Module.h"

namespace Suite::Acesso {

namespace {

// Each public send method puts together template name, address, link and title and gives them to
// Enviar, which copies the settings and queues a job. One of two detached threads later reads the
// template, fills it and calls the SMTP client, so a failure there ends as a warning in the log
// and does not reach the caller. The getConteudo methods fill a page on the calling thread
// instead, and a missing template throws to their caller. Configure swaps the shared settings
// under a lock; a job already queued keeps the copy and the link it was queued with.
constexpr const char* SAssunto = "[Central do Usuário] ";
// The title of the notice that an account was created: the sign-up's first mail, with the link, is the
// "Confirmação de Registro".
constexpr const char* STituloContaCriada = "Conta Criada";

// Guards GSettings and GRecusaAvisada together. It is not recursive, so nothing that calls
// Settings() may run while it is held.
std::mutex GSettingsLock;
RNotificacaoSettings GSettings;
// Whether the refusal for lack of mail settings was logged since the settings were set: a server without them
// refuses every sign-up alike, and its log says why once.
bool GRecusaAvisada = false;

// The senders: started on first use and kept until the process ends, so that a send blocked on a slow server
// at exit cannot hold the process.
class TFilaEnvios {
public:
    // The first call starts both threads. Counting them under the lock keeps two simultaneous
    // first callers from starting more than two.
    void Post(std::function<void()> AWork) {
        std::lock_guard guard(FLock);
        FQueue.push_back(std::move(AWork));
        while (FThreads < 2) {
            ++FThreads;
            std::thread([this] { Worker(); }).detach();
        }
        FWork.notify_one();
    }
    // An empty queue is not enough, since the last job may still be running; FActive covers that.
    // A job posted during the wait prolongs it.
    void WaitForIdle() {
        std::unique_lock guard(FLock);
        FIdle.wait(guard, [this] { return FQueue.empty() && FActive == 0; });
    }

private:
    void Worker() {
        for (;;) {
            std::function<void()> work;
            {
                // The lock covers only the taking of a job, so Post and the other sender go on
                // during a slow send. FActive rises before the lock is released, so a job is at no
                // moment neither queued nor counted.
                std::unique_lock guard(FLock);
                FWork.wait(guard, [this] { return !FQueue.empty(); });
                work = std::move(FQueue.front());
                FQueue.pop_front();
                ++FActive;
            }
            try {
                work();
            } catch (...) {
                // Each job logs its own failure; nothing may end a sender.
            }
            std::lock_guard guard(FLock);
            // With two jobs running and nothing queued, the first to finish takes FActive from 2
            // to 1 and stays quiet; the second takes it to 0 and wakes the waiters.
            if (--FActive == 0 && FQueue.empty())
                FIdle.notify_all();
        }
    }
    std::mutex FLock;
    std::condition_variable FWork, FIdle;
    std::deque<std::function<void()>> FQueue;
    int FActive = 0;
    int FThreads = 0;
};

// The queue is allocated and never deleted because the detached threads still use its mutex and
// conditions while static objects are destroyed at exit.
TFilaEnvios& Fila() {
    static auto* fila = new TFilaEnvios();
    return *fila;
}

// Changes ASCII letters only, so the length and the UTF-8 bytes stay as they were. Substituir
// relies on this: it applies positions found in the lowered copy to the original text.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string HtmlEscape(const std::string& AText) {
    std::string out;
    for (char c : AText) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The file is read again for every message, so an edited template takes effect without a restart.
std::string LerModelo(const std::string& ANome) {
    const auto path = Vantrel::XData::TVantrelXDataServerModule::ResolveScriptPath("email/" + ANome);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Vantrel::Core::EVantrelCoreException("Modelo de e-mail não encontrado: email/" + ANome);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "a\r\nb\n" gives "a" and "b": blank lines inside the text are kept, but a final line break adds
// no extra line.
std::vector<std::string> Linhas(const std::string& ATexto) {
    std::vector<std::string> lines;
    std::istringstream in(ATexto);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The unsigned type matters: where char is signed, the bytes of an accented letter would be
// negative and count as control characters.
bool TemQuebraOuControle(const std::string& AText) {
    for (unsigned char c : AText)
        if (c < 32 || c == 127)
            return true;
    return false;
}

struct RMensagem {
    std::string Modelo;
    std::string Email;
    std::string Link;
    std::string Titulo;
};

// ALinkPlaceholder must be the one the template uses, since a placeholder that is not found raises
// no error and the other stays in the page.
std::string Preencher(const RMensagem& AMensagem, const char* ALinkPlaceholder) {
    std::string text =
        TNotificacao::Substituir(LerModelo(AMensagem.Modelo), "{{USUARIO_EMAIL}}", AMensagem.Email);
    return TNotificacao::Substituir(text, ALinkPlaceholder, AMensagem.Link);
}

void Enviar(RMensagem AMensagem, const char* ALinkPlaceholder) {
    const RNotificacaoSettings settings = TNotificacao::Settings();
    // The address becomes a mail header: a line break would add headers of its own.
    if (TemQuebraOuControle(AMensagem.Email)) {
        TNotificacao::Logger()->Warn("E-mail \"" + AMensagem.Titulo + "\" não enviado: endereço inválido.");
        return;
    }
    // ALinkPlaceholder is captured as a bare pointer and read later on a sender thread, so callers
    // must pass a string literal or something that lives as long.
    Fila().Post([m = std::move(AMensagem), settings, ALinkPlaceholder] {
        try {
            // Thrown inside the try so that a missing server is logged in the same form as a
            // failed send.
            if (settings.SmtpHost.empty())
                throw Vantrel::Core::EVantrelCoreException("servidor SMTP não configurado");
            const auto body = Linhas(Preencher(m, ALinkPlaceholder));
            Vantrel::Core::TVantrelEmailClient::EnviarEmail(
                settings.SmtpHost, settings.SmtpPort, settings.SmtpUser, settings.SmtpPassword,
                settings.SmtpUser, m.Email, SAssunto + m.Titulo, &body, settings.SmtpImplicitTls, nullptr,
                nullptr, settings.SenderName, true, nullptr, "", true);
        } catch (const std::exception& e) {
            TNotificacao::Logger()->Warn("E-mail \"" + m.Titulo + "\" para " + m.Email +
                                         " não enviado: " + e.what());
        }
    });
}

std::string Link(const std::string& APath) {
    return TNotificacao::Settings().FrontEnd + APath;
}

} // namespace

void TNotificacao::Configure(const RNotificacaoSettings& ASettings) {
    std::lock_guard guard(GSettingsLock);
    GSettings = ASettings;
    GRecusaAvisada = false;
}

RNotificacaoSettings TNotificacao::Settings() {
    std::lock_guard guard(GSettingsLock);
    return GSettings;
}

bool TNotificacao::PodeEnviar() {
    const auto settings = Settings();
    return !settings.SmtpHost.empty() && !settings.SmtpUser.empty() && !settings.FrontEnd.empty();
}

void TNotificacao::ExigirEnvio(const std::string& AMensagem) {
    if (PodeEnviar())
        return;
    bool avisar = false;
    {
        // Reading and setting the flag in one locked step lets just one of several simultaneous
        // refusals write the warning. Logging waits until the lock is released.
        std::lock_guard guard(GSettingsLock);
        avisar = !GRecusaAvisada;
        GRecusaAvisada = true;
    }
    if (avisar)
        Logger()->Warn(
            AMensagem +
            " (a seção [contas] de server.ini não define servidor_smtp, usuario_smtp e endereco_web; "
            "ela é lida no início do servidor; as próximas recusas pelo mesmo motivo não são "
            "registradas de novo)");
    throw Platform::Http::EHttpServerException(503, AMensagem);
}

std::shared_ptr<Vantrel::Core::IVLogger> TNotificacao::Logger() {
    static std::shared_ptr<Vantrel::Core::IVLogger> logger =
        Vantrel::Core::TVLogger::Create("", "Acesso.Notificacao", false);
    return logger;
}

void TNotificacao::AguardarEnvios() {
    Fila().WaitForIdle();
}

std::string TNotificacao::Substituir(const std::string& ATexto, const std::string& APlaceholder,
                                     const std::string& AValor) {
    // An empty placeholder would be found at every position without moving forward, and the loop
    // would not end.
    if (APlaceholder.empty())
        return ATexto;
    const std::string lower = Lower(ATexto);
    const std::string wanted = Lower(APlaceholder);
    std::string out;
    std::size_t at = 0;
    // The search resumes after the match, so a value that contains the placeholder is not expanded
    // again. In "Oi {{Link}}!" the match at 3 is 8 long, so the copy goes on at 11 with "!".
    for (auto found = lower.find(wanted); found != std::string::npos; found = lower.find(wanted, at)) {
        out.append(ATexto, at, found - at);
        out += AValor;
        at = found + wanted.size();
    }
    return out + ATexto.substr(at);
}

void TNotificacao::EnviarEmailSolicitacaoCadastro(const std::string& Email, const std::string& ResetToken) {
    Enviar({"usuario_solicitacao_cadastro.html", Email, Link("/login/#/reset?token=" + ResetToken),
            "Confirmação de Registro"},
           "{{LINK_ATIVACAO}}");
}

void TNotificacao::EnviarEmailConfirmacaoCadastro(const std::string&, const std::string& Email) {
    Enviar({"usuario_confirmacao_cadastro.html", Email, Link("/login/"), STituloContaCriada}, "{{LINK}}");
}

void TNotificacao::EnviarEmailSolicitacaoRecuperacaoSenha(const std::string& Email,
                                                          const std::string& ResetToken) {
    Enviar({"usuario_solicitacao_recuperacao_senha.html", Email, Link("/login/#/reset?token=" + ResetToken),
            "Recuperação de Senha"},
           "{{LINK_ATIVACAO}}");
}

void TNotificacao::EnviarEmailConfirmacaoRecuperacaoSenha(const std::string& Email) {
    Enviar({"usuario_confirmacao_recuperacao_senha.html", Email, Link("/login/"), "Recuperação de Senha"},
           "{{LINK}}");
}

// Uses the same template, link and placeholder as the account-created mail, so the page and the
// mail show the same content. The first argument is ignored.
std::string TNotificacao::getConteudoEmailConfirmacaoCadastro(const std::string&, const std::string& Email) {
    return Preencher({"usuario_confirmacao_cadastro.html", Email, Link("/login/"), STituloContaCriada},
                     "{{LINK}}");
}

std::string TNotificacao::getConteudoEmailErroConfirmacaoCadastro(const std::string& Motivo) {
    return Substituir(
        Substituir(LerModelo("usuario_erro_confirmacao_cadastro.html"), "{{MOTIVO}}", HtmlEscape(Motivo)),
        "{{LINK}}", Link("/central/"));
}

} // namespace Suite::Acesso
