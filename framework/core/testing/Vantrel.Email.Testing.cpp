// The local SMTP server of the tests.
#include "Vantrel.Email.Testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include "Platform.Rtl.Text.h"

namespace Vantrel::Core::Testing {

namespace {

// Standard Base64 (blanks ignored); empty when the text is not Base64.
std::string DecodeBase64(const std::string& AText) {
    // Blanks are removed first so that the length test and the padding count below see only Base64
    // characters.
    std::string clean;
    for (char c : AText)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            clean += c;
    if (clean.size() % 4 != 0)
        return {};
    // Four characters of text decode to three bytes, so this is the full size before padding is
    // taken off.
    std::string out(clean.size() / 4 * 3, '\0');
    const int size =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (size < 0)
        return {};
    // EVP_DecodeBlock counts padding as decoded zero bytes. "YQ==" reports 3 bytes; two '=' signs
    // are counted here and the result is cut to the single byte "a".
    std::size_t padding = 0;
    while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=')
        ++padding;
    out.resize(static_cast<std::size_t>(size) - padding);
    return out;
}

std::string Lower(std::string_view s) {
    return Platform::Rtl::LowerCase(s);
}

// "=?UTF-8?B?...?=" words decoded; other text kept.
std::string DecodeWords(const std::string& AText) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const auto start = AText.find("=?", at);
        if (start == std::string::npos)
            break;
        const std::string prefix = "=?utf-8?b?";
        // Another charset or encoding is left as it stands: the text up to and including "=?" is
        // copied and the search resumes behind it, so the loop advances.
        if (Lower(AText.substr(start, prefix.size())) != prefix) {
            out += AText.substr(at, start + 2 - at);
            at = start + 2;
            continue;
        }
        // The search starts behind the prefix, so its own question marks cannot be taken for the
        // end of the word. An unclosed word ends the loop and is copied unchanged with the rest of
        // the text.
        const auto end = AText.find("?=", start + prefix.size());
        if (end == std::string::npos)
            break;
        out += AText.substr(at, start - at);
        out += DecodeBase64(AText.substr(start + prefix.size(), end - start - prefix.size()));
        at = end + 2;
    }
    return out + AText.substr(at);
}

// Takes the address between the angle brackets: "MAIL FROM:<a@b>" gives "a@b". The result is empty
// without brackets and also for the null sender "<>".
std::string Address(const std::string& ACommand) {
    const auto open = ACommand.find('<');
    const auto close = ACommand.find('>', open);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    return ACommand.substr(open + 1, close - open - 1);
}

} // namespace

// Returns the first header of that name, compared without regard to case, with folded lines joined
// and encoded words decoded. An absent header and an empty one both give an empty string.
std::string RSmtpMessage::Header(const std::string& AName) const {
    const std::string wanted = Lower(AName) + ":";
    std::size_t at = 0;
    while (at < Data.size()) {
        auto end = Data.find("\r\n", at);
        if (end == std::string::npos)
            end = Data.size();
        const std::string line = Data.substr(at, end - at);
        // The blank line ends the headers; going on would let body text pass for a header.
        if (line.empty())
            break;
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            std::string value = line.substr(wanted.size());
            // Folded continuation lines belong to the header.
            for (std::size_t next = end + 2;
                 next < Data.size() && (Data[next] == ' ' || Data[next] == '\t');) {
                auto e = Data.find("\r\n", next);
                if (e == std::string::npos)
                    e = Data.size();
                // The line break is dropped but the leading blank of the continuation stays: "a"
                // followed by a folded " b" becomes "a b".
                value += Data.substr(next, e - next);
                next = e + 2;
            }
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            return DecodeWords(value);
        }
        at = end + 2;
    }
    return {};
}

// The body is returned as received, with no transfer decoding.
std::string RSmtpMessage::Body() const {
    const auto end = Data.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : Data.substr(end + 4);
}

// One client's socket, its optional TLS session and the bytes received but not yet used. Tls is
// null while the talk is in plain text, and both Say and ReadLine choose their path by it. The
// object owns the session and the descriptor.
struct TLocalSmtpServer::TConnection {
    int Fd = -1;
    SSL* Tls = nullptr;
    std::string Buffer;

    // The TLS session goes first because its shutdown still writes to the socket. SSL_set_fd does
    // not hand over the descriptor, so it is closed separately.
    ~TConnection() {
        if (Tls) {
            SSL_shutdown(Tls);
            SSL_free(Tls);
        }
        if (Fd >= 0)
            ::close(Fd);
    }
    void Say(const std::string& AText) {
        const std::string line = AText + "\r\n";
        if (Tls)
            SSL_write(Tls, line.data(), static_cast<int>(line.size()));
        else
            ::send(Fd, line.data(), line.size(), MSG_NOSIGNAL);
    }
    // Returns one line without its line break. Bytes beyond it stay in Buffer for the next call,
    // so commands that arrive together are still read one by one.
    bool ReadLine(std::string& ALine) {
        for (;;) {
            auto end = Buffer.find("\r\n");
            if (end != std::string::npos) {
                ALine = Buffer.substr(0, end);
                Buffer.erase(0, end + 2);
                return true;
            }
            char chunk[4096];
            const long n = Tls ? SSL_read(Tls, chunk, sizeof chunk)
                               : static_cast<long>(::recv(Fd, chunk, sizeof chunk, 0));
            // Zero means the peer closed and a negative value an error; both end the conversation,
            // and an unfinished line is not reported.
            if (n <= 0)
                return false;
            Buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
};

// The arguments give three modes: no certificate means plain text, a certificate alone means TLS
// from the first byte, and a certificate with AStartTls means plain text until the client sends
// STARTTLS. The server is listening when the constructor returns, so a client can connect at once.
TLocalSmtpServer::TLocalSmtpServer(const std::string& ACertificateFile, const std::string& APrivateKeyFile,
                                   bool AStartTls)
    : FStartTls(AStartTls) {
    if (!ACertificateFile.empty()) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (!context || SSL_CTX_use_certificate_chain_file(context, ACertificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, APrivateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            // SSL_CTX_free accepts null, so a context that could not be created shares this branch
            // with a failed load.
            SSL_CTX_free(context);
            throw std::runtime_error("the SMTP test server could not load its certificate");
        }
        FTls = context;
    }
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, which lets the system pick a free one; getsockname then writes the chosen
    // port back into address for FPort. The loopback address keeps the server local to the
    // machine.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::listen(FListen, 16) != 0) {
        ::close(FListen);
        // The destructor does not run for an object whose constructor throws, so the context is
        // released here.
        SSL_CTX_free(static_cast<SSL_CTX*>(FTls));
        throw std::runtime_error("the SMTP test server could not listen");
    }
    FPort = ntohs(address.sin_port);
    // Started last, because Serve uses the listening socket and the TLS context straight away.
    FThread = std::thread([this] { Serve(); });
}

TLocalSmtpServer::~TLocalSmtpServer() {
    FStop = true;
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    // The context may be freed only after Serve has returned, as a connection could still be using
    // it.
    FThread.join();
    SSL_CTX_free(static_cast<SSL_CTX*>(FTls));
}

// Returns a copy made under the lock, since the server thread may add to the list at the same
// time. The other accessors do likewise.
std::vector<std::string> TLocalSmtpServer::Commands() const {
    std::lock_guard guard(FLock);
    return FCommands;
}

std::vector<std::string> TLocalSmtpServer::CommandsOverTls() const {
    std::lock_guard guard(FLock);
    return FCommandsOverTls;
}

std::vector<std::string> TLocalSmtpServer::CommandsStartingWith(const std::string& AWord) const {
    std::lock_guard guard(FLock);
    std::vector<std::string> found;
    for (const auto& c : FCommands)
        if (c.rfind(AWord, 0) == 0)
            found.push_back(c);
    return found;
}

std::vector<std::string> TLocalSmtpServer::Logins() const {
    std::lock_guard guard(FLock);
    return FLogins;
}

std::vector<RSmtpMessage> TLocalSmtpServer::Messages() const {
    std::lock_guard guard(FLock);
    return FMessages;
}

std::string TLocalSmtpServer::Data() const {
    std::lock_guard guard(FLock);
    return FMessages.empty() ? std::string() : FMessages.back().Data;
}

// The condition is tested before waiting, so messages that are already there return true at once.
// False means the time ran out with fewer than ACount.
bool TLocalSmtpServer::WaitForMessages(std::size_t ACount, std::chrono::milliseconds ATimeout) const {
    std::unique_lock guard(FLock);
    return FArrived.wait_for(guard, ATimeout, [&] { return FMessages.size() >= ACount; });
}

// Serves one client at a time: the next one waits in the listen queue until Conversation returns.
// A failing accept ends the thread.
void TLocalSmtpServer::Serve() {
    while (!FStop) {
        const int fd = ::accept(FListen, nullptr, nullptr);
        if (fd < 0)
            return;
        // Local to the loop pass, so its destructor closes the client on each way out, including
        // the continue after a failed handshake.
        TConnection connection;
        connection.Fd = fd;
        if (FTls && !FStartTls) {
            connection.Tls = SSL_new(static_cast<SSL_CTX*>(FTls));
            SSL_set_fd(connection.Tls, fd);
            if (SSL_accept(connection.Tls) != 1) {
                // OpenSSL keeps its error queue per thread; leftovers would disturb the result of
                // a later connection on this same thread.
                ERR_clear_error();
                continue;
            }
        }
        Conversation(connection);
    }
}

void TLocalSmtpServer::Conversation(TConnection& AConnection) {
    AConnection.Say("220 localhost ESMTP test");
    RSmtpMessage message;
    std::string line;
    while (AConnection.ReadLine(line)) {
        {
            // Recorded before the reply is sent, so a client that has its answer finds the command
            // in the list. The block frees the lock before any socket traffic.
            std::lock_guard guard(FLock);
            FCommands.push_back(line);
            // The STARTTLS line itself arrives in plain text and is not included; neither are
            // commands under TLS from the first byte.
            if (FStartTls && AConnection.Tls)
                FCommandsOverTls.push_back(line);
        }
        if (line.rfind("EHLO", 0) == 0) {
            // STARTTLS is offered only until the upgrade; the EHLO repeated under TLS no longer
            // lists it.
            AConnection.Say(FStartTls && !AConnection.Tls
                                ? "250-localhost\r\n250-SIZE 1000000\r\n250-STARTTLS\r\n250 AUTH PLAIN LOGIN"
                                : "250-localhost\r\n250-SIZE 1000000\r\n250 AUTH PLAIN LOGIN");
        } else if (line == "STARTTLS" && FStartTls && !AConnection.Tls) {
            AConnection.Say("220 2.0.0 Ready to start TLS");
            // Plain bytes received behind STARTTLS must not be read later as if they had come
            // through TLS.
            AConnection.Buffer.clear();
            AConnection.Tls = SSL_new(static_cast<SSL_CTX*>(FTls));
            SSL_set_fd(AConnection.Tls, AConnection.Fd);
            if (SSL_accept(AConnection.Tls) != 1) {
                ERR_clear_error();
                return;
            }
        } else if (line.rfind("AUTH", 0) == 0) {
            // "AUTH PLAIN " is 11 characters long, so the rest of the line is the initial
            // response. The bare command leaves this empty and the credentials are read from the
            // next line, which is not recorded as a command.
            std::string credentials = line.size() > 11 ? line.substr(11) : std::string();
            if (line == "AUTH PLAIN") {
                AConnection.Say("334 ");
                if (!AConnection.ReadLine(credentials))
                    return;
            }
            {
                std::lock_guard guard(FLock);
                // A decoded PLAIN login holds zero bytes between its identity, user and password
                // parts, so comparisons must use the full string length. The login is then
                // accepted whatever it contains.
                FLogins.push_back(DecodeBase64(credentials));
            }
            AConnection.Say("235 2.7.0 Authentication successful");
        } else if (line.rfind("MAIL FROM", 0) == 0) {
            // Each MAIL FROM starts afresh, so recipients and text of an earlier message on the
            // connection do not carry over.
            message = RSmtpMessage{};
            message.From = Address(line);
            AConnection.Say("250 2.1.0 Ok");
        } else if (line.rfind("RCPT TO", 0) == 0) {
            // RefuseRcpt is searched for anywhere in the command; empty, it refuses nobody. A
            // refused address is not added to the message, and the conversation goes on.
            if (!RefuseRcpt.empty() && line.find(RefuseRcpt) != std::string::npos) {
                AConnection.Say("550 5.1.1 <" + RefuseRcpt + ">: Recipient address rejected: User unknown");
            } else {
                message.To.push_back(Address(line));
                AConnection.Say("250 2.1.5 Ok");
            }
        } else if (line == "DATA") {
            AConnection.Say("354 End data with <CR><LF>.<CR><LF>");
            // A lone dot ends the text. Senders double a dot at the start of a line, so "..x" is
            // stored as ".x". These lines go into the message and not into the command list.
            while (AConnection.ReadLine(line) && line != ".")
                message.Data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
            {
                std::lock_guard guard(FLock);
                // Stored before the waiters are woken and before the reply, so whoever sees either
                // one finds the message in place.
                FMessages.push_back(message);
            }
            FArrived.notify_all();
            AConnection.Say("250 2.0.0 Ok: queued");
        } else if (line == "QUIT") {
            AConnection.Say(QuitReply);
            return;
        } else if (line == "RSET") {
            AConnection.Say("250 2.0.0 Ok");
        } else {
            AConnection.Say("502 5.5.2 Error: command not recognized");
        }
    }
}

} // namespace Vantrel::Core::Testing
