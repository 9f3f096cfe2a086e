// Tests of the mail sender against a local SMTP server and of the SMS sender against a local HTTP stub.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Email.Client.h"
#include "Vantrel.Sms.Client.h"

namespace {

using namespace Vantrel::Core;

// A small SMTP server on a loopback port: answers one connection at a time, refuses the commands it is told
// to, and keeps what it was sent.
class TLocalSmtpServer {
public:
    std::string RefuseRcpt;       // RCPT TO of this address gets 550
    std::string QuitReply = "221 2.0.0 Bye";
    std::vector<std::string> Commands;
    std::string Data;

    TLocalSmtpServer() {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        ::listen(FListen, 4);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLocalSmtpServer() {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FThread.join();
    }
    std::string Port() const { return std::to_string(FPort); }
    std::vector<std::string> CommandsStartingWith(const std::string& AWord) {
        std::lock_guard guard(FLock);
        std::vector<std::string> found;
        for (const auto& c : Commands)
            if (c.rfind(AWord, 0) == 0)
                found.push_back(c);
        return found;
    }

private:
    void Serve() {
        while (!FStop) {
            int fd = ::accept(FListen, nullptr, nullptr);
            if (fd < 0)
                return;
            Conversation(fd);
            ::close(fd);
        }
    }
    static void Say(int fd, const std::string& AText) { ::send(fd, (AText + "\r\n").data(), AText.size() + 2, MSG_NOSIGNAL); }
    bool ReadLine(int fd, std::string& ALine) {
        for (;;) {
            auto end = FBuffer.find("\r\n");
            if (end != std::string::npos) {
                ALine = FBuffer.substr(0, end);
                FBuffer.erase(0, end + 2);
                return true;
            }
            char chunk[4096];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            FBuffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void Conversation(int fd) {
        FBuffer.clear();
        Say(fd, "220 localhost ESMTP test");
        std::string line;
        while (ReadLine(fd, line)) {
            {
                std::lock_guard guard(FLock);
                Commands.push_back(line);
            }
            if (line.rfind("EHLO", 0) == 0)
                Say(fd, "250-localhost\r\n250-SIZE 1000000\r\n250 AUTH PLAIN LOGIN");
            else if (line.rfind("AUTH", 0) == 0) {
                if (line == "AUTH PLAIN" && (Say(fd, "334 "), !ReadLine(fd, line)))
                    return;
                Say(fd, "235 2.7.0 Authentication successful");
            }
            else if (line.rfind("MAIL FROM", 0) == 0)
                Say(fd, "250 2.1.0 Ok");
            else if (line.rfind("RCPT TO", 0) == 0)
                Say(fd, !RefuseRcpt.empty() && line.find(RefuseRcpt) != std::string::npos
                            ? "550 5.1.1 <" + RefuseRcpt + ">: Recipient address rejected: User unknown"
                            : "250 2.1.5 Ok");
            else if (line == "DATA") {
                Say(fd, "354 End data with <CR><LF>.<CR><LF>");
                std::string data;
                while (ReadLine(fd, line) && line != ".")
                    data += line + "\r\n";
                {
                    std::lock_guard guard(FLock);
                    Data = data;
                }
                Say(fd, "250 2.0.0 Ok: queued");
            } else if (line == "QUIT") {
                Say(fd, QuitReply);
                return;
            } else if (line == "RSET")
                Say(fd, "250 2.0.0 Ok");
            else
                Say(fd, "502 5.5.2 Error: command not recognized");
        }
    }

    int FListen = -1;
    unsigned short FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::mutex FLock;
    std::string FBuffer;
};

class TCaptureAppender : public TLogAppenderBase {
public:
    std::vector<std::string> Messages;
    std::mutex Lock;

protected:
    void DoSend(const TLogEvent& AEvent) override {
        std::lock_guard guard(Lock);
        Messages.push_back(AEvent.Msg);
    }
};

void Send(TLocalSmtpServer& AServer, const std::vector<std::string>* ABody, const std::vector<std::string>* ACc,
          const std::string& ANome = "Prefeitura") {
    TVantrelEmailClient::EnviarEmail("127.0.0.1", AServer.Port(), "conta", "s3nha", "sistema@prefeitura.example",
                                     "ana@example.org", "Aviso de débito", ABody, false, ACc, nullptr, ANome, false,
                                     nullptr, "", false);
}

TEST(EmailClient, CopiesAreEnvelopeRecipientsOnlyAndDotLinesAreStuffed) {
    TLocalSmtpServer server;
    std::vector<std::string> body{"Prezada,", ".", "..duas", "fim"};
    std::vector<std::string> cc{"b@example.org", "c@example.org", "d@example.org"};
    Send(server, &body, &cc);
    auto rcpt = server.CommandsStartingWith("RCPT TO");
    ASSERT_EQ(rcpt.size(), 4u);
    EXPECT_EQ(rcpt[0], "RCPT TO:<ana@example.org>");
    EXPECT_EQ(rcpt[3], "RCPT TO:<d@example.org>");
    EXPECT_EQ(server.CommandsStartingWith("MAIL FROM")[0].rfind("MAIL FROM:<sistema@prefeitura.example>", 0), 0u);
    // On the wire the lone "." and "..duas" went out with one more dot; the server saw them so.
    EXPECT_NE(server.Data.find("\r\n..\r\n"), std::string::npos) << server.Data;
    EXPECT_NE(server.Data.find("\r\n...duas\r\n"), std::string::npos);
    EXPECT_NE(server.Data.find("To: ana@example.org\r\n"), std::string::npos);
    EXPECT_NE(server.Data.find("From: Prefeitura<sistema@prefeitura.example>\r\n"), std::string::npos);
    EXPECT_NE(server.Data.find("Subject: =?UTF-8?B?"), std::string::npos);
    EXPECT_NE(server.Data.find("multipart/mixed"), std::string::npos);
    EXPECT_EQ(server.Data.find("b@example.org"), std::string::npos);
    EXPECT_EQ(server.Data.find("s3nha"), std::string::npos);
}

TEST(EmailClient, BlankSenderNameGivesTheBareAddressAndAnEmptyMessageStillGoes) {
    TLocalSmtpServer server;
    Send(server, nullptr, nullptr, "   ");
    EXPECT_NE(server.Data.find("From: sistema@prefeitura.example\r\n"), std::string::npos) << server.Data;
    EXPECT_EQ(server.CommandsStartingWith("RCPT TO").size(), 1u);
}

TEST(EmailClient, FailingStepsRaiseTheirPrefixAndTheServersReply) {
    TLocalSmtpServer server;
    server.RefuseRcpt = "c@example.org";
    std::vector<std::string> body{"x"};
    std::vector<std::string> cc{"b@example.org", "c@example.org", "d@example.org"};
    try {
        Send(server, &body, &cc);
        FAIL() << "no error";
    } catch (const ESmtpError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "SMTP ERROR: MailTo: Permanent Failure-Addressing Status-Bad destination mailbox address\r\n"
                  "550 5.1.1 <c@example.org>: Recipient address rejected: User unknown");
    }
    EXPECT_TRUE(server.CommandsStartingWith("DATA").empty());
    EXPECT_TRUE(server.CommandsStartingWith("RCPT TO:<d@").empty());

    // Nobody listening: the socket layer's error.
    auto port = std::to_string(Platform::Http::Testing::FreeLoopbackPort());
    EXPECT_THROW(TVantrelEmailClient::EnviarEmail("127.0.0.1", port, "", "", "a@b.c", "d@e.f", "s", nullptr, false,
                                                  nullptr, nullptr, "", false, nullptr, "", false),
                 ESmtpError);
    // A missing attachment stops before anything is sent; a header break in an address is refused.
    std::vector<std::string> missing{"/nonexistent/anexo.pdf"};
    EXPECT_THROW(TVantrelEmailClient::EnviarEmail("127.0.0.1", server.Port(), "", "", "a@b.c", "d@e.f", "s", nullptr,
                                                  false, nullptr, &missing, "", false, nullptr, "", false),
                 Platform::Rtl::EFileNotFoundException);
    EXPECT_THROW(TVantrelEmailClient::EnviarEmail("127.0.0.1", server.Port(), "", "", "a@b.c\r\nRCPT TO:<x@y>", "d@e.f",
                                                  "s", nullptr, false, nullptr, nullptr, "", false, nullptr, "", false),
                 ESmtpError);
}

TEST(EmailClient, RefusedQuitAfterAcceptedMessageIsOnlyAWarning) {
    TLocalSmtpServer server;
    server.QuitReply = "421 4.3.0 Closing anyway";
    auto capture = std::make_shared<TCaptureAppender>();
    TVantrelEmailClient::Logger()->AddAppender(capture);
    std::vector<std::string> body{"x"};
    EXPECT_NO_THROW(Send(server, &body, nullptr));
    EXPECT_FALSE(server.Data.empty());
    Platform::Rtl::TTask::WaitForIdle();
    std::lock_guard guard(capture->Lock);
    ASSERT_EQ(capture->Messages.size(), 1u);
    EXPECT_EQ(capture->Messages[0].rfind("SMTP ERROR: Logout: ", 0), 0u) << capture->Messages[0];
    EXPECT_NE(capture->Messages[0].find("421 4.3.0 Closing anyway"), std::string::npos);
}

class TStubModule : public Platform::Http::THttpServerModule {
public:
    using THttpServerModule::THttpServerModule;
    std::atomic<int> Calls{0};
    void ProcessRequest(Platform::Http::THttpServerContext& AContext) override {
        ++Calls;
        auto status = AContext.Request().UriQuery().find("fail") != std::string::npos ? 500 : 200;
        AContext.Response().SetStatusCode(status);
        AContext.Response().Write(status == 200 ? "OK" : "gateway down");
    }
};

TEST(SmsClient, SuccessReturnsAndAnyOtherStatusIsAFailure) {
    auto port = std::to_string(Platform::Http::Testing::FreeLoopbackPort());
    auto stub = std::make_shared<TStubModule>("http://127.0.0.1:" + port + "/sms");
    Platform::Http::THttpServer server;
    server.AddModule(stub);
    server.Start();
    std::string base = "http://127.0.0.1:" + port + "/sms/send?to=5511999990000&msg=Ola";
    EXPECT_NO_THROW(TVantrelSmsClient::EnviarSms(base));
    try {
        TVantrelSmsClient::EnviarSms(base + "&fail=1");
        FAIL() << "no error";
    } catch (const ESmsError& e) {
        EXPECT_EQ(std::string(e.what()), "SMS ERROR: HTTP 500\r\ngateway down");
    }
    EXPECT_EQ(stub->Calls, 2);
    EXPECT_THROW(TVantrelSmsClient::EnviarSms("file:///etc/passwd"), ESmsError);
    server.Stop();
    EXPECT_THROW(TVantrelSmsClient::EnviarSms(base), ESmsError);
}

}
