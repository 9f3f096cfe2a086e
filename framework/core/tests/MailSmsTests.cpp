// Tests of the mail sender against a local SMTP server and of the SMS sender against a local HTTP stub.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <regex>
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Email.Client.h"
#include "Vantrel.Email.Testing.h"
#include "Vantrel.Sms.Client.h"

namespace {

using namespace Vantrel::Core;

using Vantrel::Core::Testing::TLocalSmtpServer;

// Collects the text of logged events, so that a test can check what the mail sender reported
// without throwing.
class TCaptureAppender : public TLogAppenderBase {
public:
    std::vector<std::string> Messages;
    // Guards Messages. The logger may deliver from another thread, so both DoSend and the test
    // that reads the list hold it.
    std::mutex Lock;

protected:
    void DoSend(const TLogEvent& AEvent) override {
        std::lock_guard guard(Lock);
        Messages.push_back(AEvent.Msg);
    }
};

// Sends one fixed mail over a plain connection, so that each test varies just the body, the copies
// and the sender name. ABody and ACc may be null, which stands for a mail with no text or no
// copies.
void Send(TLocalSmtpServer& AServer, const std::vector<std::string>* ABody,
          const std::vector<std::string>* ACc, const std::string& ANome = "Prefeitura") {
    TVantrelEmailClient::EnviarEmail("127.0.0.1", AServer.Port(), "conta", "s3nha",
                                     "sistema@prefeitura.example", "ana@example.org", "Aviso de débito",
                                     ABody, false, ACc, nullptr, ANome, false, nullptr, "", false);
}

TEST(EmailClient, CopiesAreEnvelopeRecipientsOnlyAndDotLinesAreStuffed) {
    TLocalSmtpServer server;
    // The second and third lines are the awkward ones: a lone dot is SMTP's end-of-message mark,
    // and a line that already starts with dots must not lose one on the way.
    std::vector<std::string> body{"Prezada,", ".", "..duas", "fim"};
    std::vector<std::string> cc{"b@example.org", "c@example.org", "d@example.org"};
    Send(server, &body, &cc);
    auto rcpt = server.CommandsStartingWith("RCPT TO");
    // One main recipient plus three copies make four envelope recipients. The ASSERT stops the
    // test here if the count differs, since the checks below index up to rcpt[3].
    ASSERT_EQ(rcpt.size(), 4u);
    EXPECT_EQ(rcpt[0], "RCPT TO:<ana@example.org>");
    EXPECT_EQ(rcpt[3], "RCPT TO:<d@example.org>");
    // rfind with position 0 tests for a prefix, so parameters that follow the address in the MAIL
    // FROM command do not matter.
    EXPECT_EQ(server.CommandsStartingWith("MAIL FROM")[0].rfind("MAIL FROM:<sistema@prefeitura.example>", 0),
              0u);
    // The lone "." and "..duas" went out with one more dot: the server, taking the stuffing off, got them
    // back whole (an unstuffed lone "." would have ended the message there).
    EXPECT_NE(server.Data().find("\r\n.\r\n..duas\r\nfim\r\n"), std::string::npos) << server.Data();
    EXPECT_NE(server.Data().find("To: ana@example.org\r\n"), std::string::npos);
    EXPECT_NE(server.Data().find("From: Prefeitura<sistema@prefeitura.example>\r\n"), std::string::npos);
    // The subject holds an "é", which a plain header cannot carry, so it has to go out as a Base64
    // encoded word.
    EXPECT_NE(server.Data().find("Subject: =?UTF-8?B?"), std::string::npos);
    // The date as mail readers take it, with English day and month names whatever the locale.
    EXPECT_TRUE(std::regex_search(server.Data(),
                                  std::regex("\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                                             "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20[0-9]{2} "
                                             "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][0-9]{4}\r\n")))
        << server.Data();
    EXPECT_NE(server.Data().find("multipart/mixed"), std::string::npos);
    // The copies stay blind: their addresses appear in RCPT TO commands but nowhere in the message
    // that the recipients read.
    EXPECT_EQ(server.Data().find("b@example.org"), std::string::npos);
    EXPECT_EQ(server.Data().find("s3nha"), std::string::npos);
}

TEST(EmailClient, BlankSenderNameGivesTheBareAddressAndAnEmptyMessageStillGoes) {
    TLocalSmtpServer server;
    // A name of three blanks counts as no name, so the From header has no angle brackets. The null
    // body must not stop the sending either.
    Send(server, nullptr, nullptr, "   ");
    EXPECT_NE(server.Data().find("From: sistema@prefeitura.example\r\n"), std::string::npos) << server.Data();
    EXPECT_EQ(server.CommandsStartingWith("RCPT TO").size(), 1u);
}

TEST(EmailClient, FailingStepsRaiseTheirPrefixAndTheServersReply) {
    TLocalSmtpServer server;
    // The refused address is the third of four recipients, so the test can see both that earlier
    // ones were accepted and that later ones are not tried.
    server.RefuseRcpt = "c@example.org";
    std::vector<std::string> body{"x"};
    std::vector<std::string> cc{"b@example.org", "c@example.org", "d@example.org"};
    try {
        Send(server, &body, &cc);
        // FAIL leaves the test at once, so a send that wrongly succeeds is not followed by the
        // checks on the refused conversation.
        FAIL() << "no error";
    } catch (const ESmtpError& e) {
        // The text is built from the failing step and the reply's enhanced code. For 5.1.1, the 5
        // gives "Permanent Failure", the middle 1 gives "Addressing Status" and 1.1 together give
        // "Bad destination mailbox address". The server's own reply follows after a line break.
        EXPECT_EQ(
            std::string(e.what()),
            "SMTP ERROR: MailTo: Permanent Failure-Addressing Status-Bad destination mailbox address\r\n"
            "550 5.1.1 <c@example.org>: Recipient address rejected: User unknown");
    }
    // One refused recipient abandons the whole mail: DATA is never sent, so the recipients
    // accepted before it get nothing, and the address after it is not even offered.
    EXPECT_TRUE(server.CommandsStartingWith("DATA").empty());
    EXPECT_TRUE(server.CommandsStartingWith("RCPT TO:<d@").empty());

    // Nobody listening: the socket layer's error.
    auto port = std::to_string(Platform::Http::Testing::FreeLoopbackPort());
    EXPECT_THROW(TVantrelEmailClient::EnviarEmail("127.0.0.1", port, "", "", "a@b.c", "d@e.f", "s", nullptr,
                                                  false, nullptr, nullptr, "", false, nullptr, "", false),
                 ESmtpError);
    // A missing attachment stops before anything is sent; a header break in an address is refused.
    std::vector<std::string> missing{"/nonexistent/anexo.pdf"};
    // The missing file keeps its own exception type instead of becoming an ESmtpError, so a caller
    // that catches just ESmtpError does not see it.
    EXPECT_THROW(TVantrelEmailClient::EnviarEmail("127.0.0.1", server.Port(), "", "", "a@b.c", "d@e.f", "s",
                                                  nullptr, false, nullptr, &missing, "", false, nullptr, "",
                                                  false),
                 Platform::Rtl::EFileNotFoundException);
    // The sender address carries a line break followed by a complete RCPT TO command. Written to
    // the socket as it stands, it would add a recipient of its own.
    EXPECT_THROW(TVantrelEmailClient::EnviarEmail("127.0.0.1", server.Port(), "", "",
                                                  "a@b.c\r\nRCPT TO:<x@y>", "d@e.f", "s", nullptr, false,
                                                  nullptr, nullptr, "", false, nullptr, "", false),
                 ESmtpError);
}

TEST(EmailClient, RefusedQuitAfterAcceptedMessageIsOnlyAWarning) {
    TLocalSmtpServer server;
    // QUIT comes after the server has taken the message. An exception at that point would tell the
    // caller that the mail failed and invite a second, duplicate sending.
    server.QuitReply = "421 4.3.0 Closing anyway";
    auto capture = std::make_shared<TCaptureAppender>();
    TVantrelEmailClient::Logger()->AddAppender(capture);
    std::vector<std::string> body{"x"};
    EXPECT_NO_THROW(Send(server, &body, nullptr));
    EXPECT_FALSE(server.Data().empty());
    // Lets pending background tasks finish before the list is read, so that a warning still on its
    // way to the appender is counted.
    Platform::Rtl::TTask::WaitForIdle();
    std::lock_guard guard(capture->Lock);
    // Exactly one warning is expected for the one refused step, and the ASSERT also protects the
    // reads of Messages[0] below.
    ASSERT_EQ(capture->Messages.size(), 1u);
    EXPECT_EQ(capture->Messages[0].rfind("SMTP ERROR: Logout: ", 0), 0u) << capture->Messages[0];
    EXPECT_NE(capture->Messages[0].find("421 4.3.0 Closing anyway"), std::string::npos);
}

TEST(EmailClient, StartTlsTurnsThePlainConnectionToTlsBeforeTheAccountLogsIn) {
    // The server presents the first certificate. The second is unrelated and serves as the wrong
    // trust anchor for the failing attempt.
    Platform::Http::Testing::TTestCertificate certificate, other;
    // The third argument makes the server start in plain text and offer STARTTLS. The client
    // matches it with false as the ninth argument of EnviarEmail, where the implicit TLS test
    // passes true.
    TLocalSmtpServer server(certificate.CertificateFile(), certificate.PrivateKeyFile(), true);
    std::vector<std::string> body{"<p>Olá</p>"};
    // Both attempts send the very same mail, so the CA file set between them is the one thing that
    // can change the outcome.
    auto send = [&] {
        TVantrelEmailClient::EnviarEmail("127.0.0.1", server.Port(), "conta@example.org", "s3nha",
                                         "conta@example.org", "ana@example.org", "Confirmação", &body, false,
                                         nullptr, nullptr, "Nome", true, nullptr, "", true);
    };
    // An untrusted certificate after STARTTLS stops the conversation before the account's password goes out.
    TVantrelEmailClient::SetCaFile(other.CertificateFile());
    EXPECT_THROW(send(), ESmtpError);
    EXPECT_TRUE(server.Logins().empty());
    // The CA file is set on the class and not per call, so it stays in force for later sends until
    // another call replaces it.
    TVantrelEmailClient::SetCaFile(certificate.CertificateFile());
    EXPECT_NO_THROW(send());
    TVantrelEmailClient::SetCaFile("");
    // The server runs beside the client, so the test waits for the message to be recorded before
    // it takes Messages()[0].
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_NE(server.Messages()[0].Body().find("<p>Olá</p>"), std::string::npos);
    // One login for two attempts: the attempt that failed on the certificate left none behind.
    ASSERT_EQ(server.Logins().size(), 1u);
    const auto overTls = server.CommandsOverTls();
    EXPECT_TRUE(std::any_of(overTls.begin(), overTls.end(),
                            [](const std::string& c) { return c.rfind("AUTH", 0) == 0; }));
    EXPECT_TRUE(std::any_of(overTls.begin(), overTls.end(),
                            [](const std::string& c) { return c.rfind("DATA", 0) == 0; }));
    // This list covers both attempts in order, so the range up to the first STARTTLS is what was
    // said in plain text at the start of the failed one. No AUTH may appear there. The ASSERT
    // matters because without a STARTTLS the range would be the whole list.
    const auto all = server.Commands();
    const auto starttls = std::find(all.begin(), all.end(), "STARTTLS");
    ASSERT_NE(starttls, all.end());
    EXPECT_TRUE(
        std::none_of(all.begin(), starttls, [](const std::string& c) { return c.rfind("AUTH", 0) == 0; }));
}

TEST(EmailClient, ImplicitTlsReachesOnlyAServerWithATrustedCertificate) {
    Platform::Http::Testing::TTestCertificate certificate, other;
    // Without the third argument the server expects TLS from the first byte, so there is no plain
    // phase and no STARTTLS command to look for.
    TLocalSmtpServer server(certificate.CertificateFile(), certificate.PrivateKeyFile());
    std::vector<std::string> body{"<p>Olá</p>"};
    auto send = [&] {
        TVantrelEmailClient::EnviarEmail("127.0.0.1", server.Port(), "conta@example.org", "s3nha",
                                         "conta@example.org", "ana@example.org", "Confirmação", &body, true,
                                         nullptr, nullptr, "Nome", true, nullptr, "", true);
    };
    // The wrong certificate comes first, so that the single message and single login counted later
    // can come from the second attempt alone.
    TVantrelEmailClient::SetCaFile(other.CertificateFile());
    EXPECT_THROW(send(), ESmtpError);
    TVantrelEmailClient::SetCaFile(certificate.CertificateFile());
    EXPECT_NO_THROW(send());
    TVantrelEmailClient::SetCaFile("");
    ASSERT_TRUE(server.WaitForMessages(1));
    const auto message = server.Messages()[0];
    EXPECT_EQ(message.From, "conta@example.org");
    EXPECT_EQ(message.To, std::vector<std::string>{"ana@example.org"});
    // Compared in readable form: Header takes off the encoding that the accented letters need on
    // the wire.
    EXPECT_EQ(message.Header("Subject"), "Confirmação");
    EXPECT_NE(message.Body().find("<p>Olá</p>"), std::string::npos) << message.Data;
    ASSERT_EQ(server.Logins().size(), 1u);
    // The account and password are joined by a zero byte, as in SMTP's PLAIN login. The length
    // must be given, because a plain literal would end at that byte: 17 characters of address, 1
    // zero byte and 5 of password make 23.
    EXPECT_NE(server.Logins()[0].find(std::string("conta@example.org\0s3nha", 23)), std::string::npos);
}

// Plays the SMS gateway: a query that contains "fail" gets status 500 with an error text, and
// other requests get 200.
class TStubModule : public Platform::Http::THttpServerModule {
public:
    using THttpServerModule::THttpServerModule;
    // Atomic because requests are handled on the server's side while the test reads the count from
    // its own thread.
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
    // The module is in place before Start, so the server never listens without a handler for the
    // path.
    server.AddModule(stub);
    server.Start();
    std::string base = "http://127.0.0.1:" + port + "/sms/send?to=5511999990000&msg=Ola";
    EXPECT_NO_THROW(TVantrelSmsClient::EnviarSms(base));
    try {
        TVantrelSmsClient::EnviarSms(base + "&fail=1");
        FAIL() << "no error";
    } catch (const ESmsError& e) {
        // The error carries both the status and the gateway's body, so the gateway's own
        // explanation reaches whoever reads the exception.
        EXPECT_EQ(std::string(e.what()), "SMS ERROR: HTTP 500\r\ngateway down");
    }
    // One call for the success and one for the failure: a 500 is not tried again, which could send
    // the same SMS twice.
    EXPECT_EQ(stub->Calls, 2);
    // Only the scheme is wrong here. It must end in the sender's own error and not in a local file
    // being read as if it were a gateway's answer.
    EXPECT_THROW(TVantrelSmsClient::EnviarSms("file:///etc/passwd"), ESmsError);
    server.Stop();
    // The same address worked before Stop, so this failure comes from the missing listener, and it
    // too arrives as ESmsError.
    EXPECT_THROW(TVantrelSmsClient::EnviarSms(base), ESmsError);
}

} // namespace
