// A local SMTP server on a loopback port for the tests of every module that sends mail: plain or with TLS
// from the first byte, it answers one connection at a time, refuses what it is told to and keeps every
// message.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Vantrel::Core::Testing {

// One message as the server received it.
struct RSmtpMessage {
    std::string From;            // the envelope sender, without the angle brackets
    std::vector<std::string> To; // the envelope recipients, in order
    std::string Data;            // the DATA lines, each ending in CR LF, dot stuffing removed

    // The value of the first header of that name (case-insensitive); RFC 2047 "B" words of UTF-8 decoded.
    std::string Header(const std::string& AName) const;
    // What follows the header block, as it went over the wire.
    std::string Body() const;
};

class TLocalSmtpServer {
public:
    // ACertificateFile and APrivateKeyFile (PEM) make it speak TLS from the first byte (the "smtps" form),
    // or, with AStartTls, plain SMTP that offers STARTTLS and turns to TLS when the client asks; without them
    // it speaks plain SMTP.
    TLocalSmtpServer(const std::string& ACertificateFile = {}, const std::string& APrivateKeyFile = {},
                     bool AStartTls = false);
    ~TLocalSmtpServer();
    TLocalSmtpServer(const TLocalSmtpServer&) = delete;
    TLocalSmtpServer& operator=(const TLocalSmtpServer&) = delete;

    std::string Port() const { return std::to_string(FPort); }

    // RCPT TO of an address containing this text gets 550 (set before anything is sent).
    std::string RefuseRcpt;
    std::string QuitReply = "221 2.0.0 Bye";

    std::vector<std::string> Commands() const;
    // Commands read after a STARTTLS turned the connection to TLS.
    std::vector<std::string> CommandsOverTls() const;
    std::vector<std::string> CommandsStartingWith(const std::string& AWord) const;
    // The AUTH credentials as sent, decoded ("user\0user\0password" for PLAIN).
    std::vector<std::string> Logins() const;
    std::vector<RSmtpMessage> Messages() const;
    // The DATA of the last message; empty before the first.
    std::string Data() const;
    // Waits until at least ACount messages arrived; false when the time passed first.
    bool WaitForMessages(std::size_t ACount,
                         std::chrono::milliseconds ATimeout = std::chrono::milliseconds(20000)) const;

private:
    struct TConnection;
    void Serve();
    void Conversation(TConnection& AConnection);

    int FListen = -1;
    unsigned short FPort = 0;
    void* FTls = nullptr; // the OpenSSL context when TLS is on
    bool FStartTls = false;
    std::vector<std::string> FCommandsOverTls;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    mutable std::mutex FLock;
    mutable std::condition_variable FArrived;
    std::vector<std::string> FCommands;
    std::vector<std::string> FLogins;
    std::vector<RSmtpMessage> FMessages;
};

} // namespace Vantrel::Core::Testing
