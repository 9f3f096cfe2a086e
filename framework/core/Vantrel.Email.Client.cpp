// The mail sender over libcurl's SMTP client and MIME builder; the conversation is followed through the
// client's protocol trace so that a failure names its step and carries the server's reply.
#include "Vantrel.Email.Client.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <curl/curl.h>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "Zof2.Base64.h"

namespace Vantrel::Core {

namespace {

// Sends one mail per call: the inputs are checked, a curl handle is filled with server, account,
// envelope, headers and MIME parts, and one blocking perform runs the conversation. Meanwhile curl
// hands each protocol line to OnTrace, which notes the step, the replies and the first refusal in
// a TTrace on the sender's stack. The result code and that trace then decide between success, an
// ESmtpError and a logged warning. Calls on different threads share the CA path, under its lock,
// the logger and curl's one-time initialisation.
std::mutex CaLock;
std::string CaFile;

enum class TStep { Login, MailFrom, MailTo, MailData, Logout };

const char* StepPrefix(TStep AStep) {
    switch (AStep) {
    case TStep::Login:
        return "SMTP ERROR: Login: ";
    case TStep::MailFrom:
        return "SMTP ERROR: MailFrom: ";
    case TStep::MailTo:
        return "SMTP ERROR: MailTo: ";
    case TStep::MailData:
        return "SMTP ERROR: MailData: ";
    case TStep::Logout:
        return "SMTP ERROR: Logout: ";
    }
    return "SMTP ERROR: ";
}

// The conversation as the client library reports it: the step of the last command and the reply to it.
struct TTrace {
    // Starts at Login because the greeting, EHLO, STARTTLS and authentication come before any
    // command that OnTrace recognises, so a refusal there is reported as a login failure.
    TStep Step = TStep::Login;
    std::string Reply;
    // Set by a 2xx reply in the data step; from then on a repeated send would deliver the message
    // twice.
    bool DataAccepted = false;
    bool QuitSent = false;
    std::string QuitReply;
    // The first refusal before QUIT: its step and the reply that refused.
    bool Failed = false;
    TStep FailStep = TStep::Login;
    std::string FailReply;
};

// Runs inside curl_easy_perform on the caller's thread, so the trace needs no lock. AData is not
// zero-terminated, hence the view with its size. Other kinds of trace data, such as the message
// body, are ignored.
int OnTrace(CURL*, curl_infotype AType, char* AData, std::size_t ASize, void* ATarget) {
    auto& trace = *static_cast<TTrace*>(ATarget);
    std::string_view text(AData, ASize);
    if (AType == CURLINFO_HEADER_OUT) {
        // Only the command word is looked at: authentication lines carry the credentials.
        if (Platform::Rtl::StartsText("MAIL FROM", text))
            trace.Step = TStep::MailFrom;
        else if (Platform::Rtl::StartsText("RCPT TO", text))
            trace.Step = TStep::MailTo;
        else if (Platform::Rtl::StartsText("DATA", text))
            trace.Step = TStep::MailData;
        else if (Platform::Rtl::StartsText("QUIT", text)) {
            trace.Step = TStep::Logout;
            trace.QuitSent = true;
        }
        // A new command starts a new reply; without this, the answers to earlier steps would stand
        // in front of a refusal.
        trace.Reply.clear();
    } else if (AType == CURLINFO_HEADER_IN) {
        trace.Reply.append(text);
        // The go-ahead "354 " starts with '3' and does not count; the "250 " that follows the body
        // does. Step is still MailData then, as no recognised command comes in between.
        if (trace.Step == TStep::MailData && text.size() >= 4 && text[0] == '2' && text[3] == ' ')
            trace.DataAccepted = true;
        if (trace.Step == TStep::Logout)
            trace.QuitReply.append(text);
        // The last line of a reply has no '-' after its code. For "550-first" and "550 last" the
        // refusal is recorded at the second line, when Reply holds both.
        bool last = text.size() >= 4 && text[3] != '-';
        if (last && !trace.Failed && trace.Step != TStep::Logout && (text[0] == '4' || text[0] == '5')) {
            trace.Failed = true;
            trace.FailStep = trace.Step;
            trace.FailReply = trace.Reply;
        }
    }
    // curl requires its debug callback to return 0.
    return 0;
}

// The RFC 3463 text of the enhanced status code in a reply ("5.1.1" -> "Permanent Failure-Addressing
// Status-Bad destination mailbox address"); empty when the reply carries none.
std::string EnhancedDescription(const std::string& AReply) {
    // Only the last line is examined: "550-5.1.1 a" followed by "550 5.1.1 b" leaves "550 5.1.1 b"
    // once the trailing breaks and the earlier line are cut off.
    std::string last = AReply;
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r'))
        last.pop_back();
    if (auto nl = last.rfind('\n'); nl != std::string::npos)
        last = last.substr(nl + 1);
    // The enhanced code starts at offset 4, after three digits and a separator, and "550 5.1.1"
    // with its nine characters is the shortest match. Accepting just 2, 4 and 5 also keeps klass
    // inside the classes array.
    if (last.size() < 9 || (last[4] != '2' && last[4] != '4' && last[4] != '5') || last[5] != '.')
        return {};
    int klass = last[4] - '0', subject = 0, detail = 0;
    // The class is read but neither stored nor counted, so a result of 2 means that subject and
    // detail were both found.
    if (std::sscanf(last.c_str() + 4, "%*d.%d.%d", &subject, &detail) != 2)
        return {};
    const char* classes[] = {"", "", "Success", "", "Persistent Transient Failure", "Permanent Failure"};
    const char* subjects[] = {"Other or Undefined Status",
                              "Addressing Status",
                              "Mailbox Status",
                              "Mail System Status",
                              "Network and Routing Status",
                              "Mail Delivery Protocol Status",
                              "Message Content or Media Status",
                              "Security or Policy Status"};
    // Keyed by subject * 100 + detail: "5.1.1" looks up 101 and "5.7.8" looks up 708. A code
    // without an entry is described by class and subject alone.
    static const std::pair<int, const char*> details[] = {
        {100, "Other address status"},
        {101, "Bad destination mailbox address"},
        {102, "Bad destination system address"},
        {103, "Bad destination mailbox address syntax"},
        {106, "Destination mailbox has moved"},
        {107, "Bad sender's mailbox address syntax"},
        {108, "Bad sender's system address"},
        {200, "Other or undefined mailbox status"},
        {201, "Mailbox disabled, not accepting messages"},
        {202, "Mailbox full"},
        {203, "Message length exceeds administrative limit"},
        {300, "Other or undefined mail system status"},
        {301, "Mail system full"},
        {304, "Message too big for system"},
        {400, "Other or undefined network or routing status"},
        {402, "Bad connection"},
        {407, "Delivery time expired"},
        {500, "Other or undefined protocol status"},
        {501, "Invalid command"},
        {502, "Syntax error"},
        {503, "Too many recipients"},
        {504, "Invalid command arguments"},
        {600, "Other or undefined media error"},
        {700, "Other or undefined security status"},
        {701, "Delivery not authorized, message refused"},
        {708, "Authentication credentials invalid"}};
    // A subject above 7 leaves its part empty, so "5.9.0" gives "Permanent Failure-".
    std::string text =
        std::string(classes[klass]) + "-" + (subject >= 0 && subject <= 7 ? subjects[subject] : "");
    for (const auto& [code, description] : details)
        if (code == subject * 100 + detail)
            return text + "-" + description;
    return text;
}

// Header text with line breaks would add headers of its own.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

// Returns the trimmed address or throws. A line break would end the SMTP command or header early,
// and angle brackets would clash with the pair that EnviarEmail puts round the address.
std::string Address(const std::string& AAddress) {
    std::string a = Platform::Rtl::Trim(AAddress);
    if (a.empty() || a.find_first_of("\r\n<>") != std::string::npos)
        throw ESmtpError("Endereço de e-mail inválido: \"" + OneLine(a) + "\"");
    return a;
}

bool Ascii(const std::string& s) {
    // Plain char may be signed, and then the bytes of a UTF-8 sequence would be negative and never
    // reach 0x80.
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// The Date header: its day and month names are English whatever the locale the program runs in (Qt sets the
// system's, and a Brazilian one would give "sex, 18 dez"), as mail readers expect.
std::string MailDate(std::time_t AWhen) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // localtime_r fills this local struct and not the shared one of localtime, so concurrent
    // senders do not disturb each other.
    std::tm tm{};
    ::localtime_r(&AWhen, &tm);
    char rest[48];
    // Just numeric conversions go through strftime, so the locale has no influence; %z appends the
    // local offset, such as "-0300".
    std::strftime(rest, sizeof rest, " %Y %H:%M:%S %z", &tm);
    char day[8];
    std::snprintf(day, sizeof day, "%02d", tm.tm_mday);
    return std::string(kDays[tm.tm_wday]) + ", " + day + " " + kMonths[tm.tm_mon] + rest;
}

// An encoded word for header text that is not plain ASCII.
std::string HeaderText(const std::string& AText) {
    std::string text = OneLine(AText);
    if (Ascii(text))
        return text;
    // "Olá" in UTF-8 becomes "=?UTF-8?B?T2zDoQ==?=".
    return "=?UTF-8?B?" + Zof::TBase64::Encode(text) + "?=";
}

// Owns what curl allocates for one message and frees it on every way out, including a throw by
// Address halfway through the set-up. The handle refers to the lists and the MIME tree without
// owning them, so they must live until perform has returned.
struct TCurlHandles {
    CURL* Curl = nullptr;
    curl_slist* Recipients = nullptr;
    curl_slist* Headers = nullptr;
    curl_mime* Mime = nullptr;
    ~TCurlHandles() {
        curl_slist_free_all(Recipients);
        curl_slist_free_all(Headers);
        curl_mime_free(Mime);
        if (Curl)
            curl_easy_cleanup(Curl);
    }
};

} // namespace

std::shared_ptr<IVLogger> TVantrelEmailClient::Logger() {
    // Created on the first call; initialisation of a local static is thread-safe, and later calls
    // return the same logger.
    static std::shared_ptr<IVLogger> logger = TVLogger::Create("", "Vantrel.Email.Client", false);
    return logger;
}

// Affects messages whose set-up reads the path after this call; one already being transferred
// keeps the path it was given.
void TVantrelEmailClient::SetCaFile(const std::string& ACaFile) {
    std::lock_guard guard(CaLock);
    CaFile = ACaFile;
}

void TVantrelEmailClient::EnviarEmail(const std::string& sSmtpHost, const std::string& sSmtpPort,
                                      const std::string& sSmtpUser, const std::string& sSmtpPasswd,
                                      const std::string& sFrom, const std::string& sTo,
                                      const std::string& sAssunto, const std::vector<std::string>* sMensagem,
                                      bool SSL, const std::vector<std::string>* sCC,
                                      const std::vector<std::string>* Anexos,
                                      const std::string& NomeRemetente, bool TLS,
                                      const std::string* StreamNFe, const std::string& NomeArq, bool HTML) {
    // Global initialisation must precede the first handle and must not run twice at once when two
    // threads send their first mail together.
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::string host = Platform::Rtl::Trim(sSmtpHost), port = Platform::Rtl::Trim(sSmtpPort);
    // Characters such as '/' and '@' would change the meaning of the URL built from the host. An
    // empty port passes this test.
    if (host.empty() || host.find_first_of("/@?# \r\n") != std::string::npos ||
        port.find_first_not_of("0123456789") != std::string::npos)
        throw ESmtpError("Servidor SMTP inválido: \"" + OneLine(host + ":" + port) + "\"");
    std::string from = Address(sFrom), to = Address(sTo);
    // Attachments are checked before the server is contacted, so a missing file cannot break off a
    // message halfway. Blank entries are skipped here and again where the parts are added; the two
    // tests must agree.
    if (Anexos)
        for (const auto& file : *Anexos)
            if (!Platform::Rtl::Trim(file).empty() && !std::filesystem::is_regular_file(file))
                throw Platform::Rtl::EFileNotFoundException("Cannot open file \"" + file +
                                                            "\". No such file or directory");

    TCurlHandles h;
    h.Curl = curl_easy_init();
    if (!h.Curl)
        throw ESmtpError("SMTP ERROR: cannot create the SMTP client");
    std::string url = std::string(SSL ? "smtps://" : "smtp://") + host + (port.empty() ? "" : ":" + port);
    curl_easy_setopt(h.Curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h.Curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (!sSmtpUser.empty()) {
        curl_easy_setopt(h.Curl, CURLOPT_USERNAME, sSmtpUser.c_str());
        curl_easy_setopt(h.Curl, CURLOPT_PASSWORD, sSmtpPasswd.c_str());
    }
    // STARTTLS: an account's password never goes over a connection that did not turn to TLS; without an
    // account the message goes in the clear when the server offers no TLS.
    if (TLS && !SSL)
        curl_easy_setopt(h.Curl, CURLOPT_USE_SSL,
                         static_cast<long>(sSmtpUser.empty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    {
        // Guards the read against a concurrent SetCaFile. curl copies the path, so the lock need
        // not last through the transfer.
        std::lock_guard guard(CaLock);
        if (!CaFile.empty())
            curl_easy_setopt(h.Curl, CURLOPT_CAINFO, CaFile.c_str());
    }
    // curl copies string options, so this temporary may end with the statement.
    curl_easy_setopt(h.Curl, CURLOPT_MAIL_FROM, ("<" + from + ">").c_str());
    h.Recipients = curl_slist_append(h.Recipients, ("<" + to + ">").c_str());
    // Blank lines are skipped; any other line that Address rejects stops the whole send before a
    // connection is opened.
    if (sCC)
        for (const auto& line : *sCC)
            if (!Platform::Rtl::Trim(line).empty())
                h.Recipients = curl_slist_append(h.Recipients, ("<" + Address(line) + ">").c_str());
    // curl stores this pointer without copying the list, so it is set after the last append.
    curl_easy_setopt(h.Curl, CURLOPT_MAIL_RCPT, h.Recipients);

    // The name "Ana" with address "a@b" gives "Ana<a@b>"; a blank name leaves the bare address.
    std::string fromHeader =
        Platform::Rtl::Trim(NomeRemetente).empty() ? from : HeaderText(NomeRemetente) + "<" + from + ">";
    // No value here may contain a line break: the addresses went through Address, the name and
    // subject through HeaderText. curl_slist_append copies each text, so the temporaries may go.
    for (const std::string& header : {"Date: " + MailDate(std::time(nullptr)), "To: " + to,
                                      "From: " + fromHeader, "Subject: " + HeaderText(sAssunto)})
        h.Headers = curl_slist_append(h.Headers, header.c_str());
    curl_easy_setopt(h.Curl, CURLOPT_HTTPHEADER, h.Headers);

    h.Mime = curl_mime_init(h.Curl);
    // Parts appear in the message in the order they are added: text, in-memory document, then
    // files.
    if (sMensagem) {
        std::string body;
        for (const auto& line : *sMensagem)
            body += line + "\r\n";
        curl_mimepart* part = curl_mime_addpart(h.Mime);
        // curl copies the bytes, so body may go out of scope before the transfer.
        curl_mime_data(part, body.data(), body.size());
        curl_mime_type(part, HTML ? "text/html; charset=utf-8" : "text/plain; charset=utf-8");
    }
    if (StreamNFe) {
        curl_mimepart* part = curl_mime_addpart(h.Mime);
        curl_mime_data(part, StreamNFe->data(), StreamNFe->size());
        curl_mime_filename(part, OneLine(NomeArq).c_str());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }
    if (Anexos)
        for (const auto& file : *Anexos) {
            if (Platform::Rtl::Trim(file).empty())
                continue;
            curl_mimepart* part = curl_mime_addpart(h.Mime);
            // The file is read during the transfer and not here, so it must stay in place until
            // perform returns. The call also names the part after the last component of the path.
            curl_mime_filedata(part, file.c_str());
            curl_mime_type(part, "application/octet-stream");
            curl_mime_encoder(part, "base64");
        }
    curl_easy_setopt(h.Curl, CURLOPT_MIMEPOST, h.Mime);

    // Destroyed before h, being declared after it, so the QUIT exchange must end within perform;
    // CURLOPT_FORBID_REUSE below sees to that.
    TTrace trace;
    // Zeroed so that an empty first character shows that curl left no text.
    char error[CURL_ERROR_SIZE] = {};
    // curl calls the debug function only in verbose mode.
    curl_easy_setopt(h.Curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h.Curl, CURLOPT_DEBUGFUNCTION, OnTrace);
    curl_easy_setopt(h.Curl, CURLOPT_DEBUGDATA, &trace);
    curl_easy_setopt(h.Curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h.Curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // Covers the whole operation in seconds, connecting and attachments included.
    curl_easy_setopt(h.Curl, CURLOPT_TIMEOUT, 300L);
    // Keeps curl from using signals for its timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(h.Curl, CURLOPT_NOSIGNAL, 1L);
    // One connection per message, closed (with QUIT) before perform returns.
    curl_easy_setopt(h.Curl, CURLOPT_FORBID_REUSE, 1L);
    CURLcode rc = curl_easy_perform(h.Curl);
    // An error after the message was accepted and QUIT was sent does not raise. A refusal in the
    // trace does not raise by itself either; the result code must report a failure.
    if (rc != CURLE_OK && !(trace.DataAccepted && trace.Step == TStep::Logout)) {
        // With no refusal and no reply since the last command, as when the host cannot be reached,
        // there is no server text to quote, so curl's own is used.
        if (!trace.Failed && trace.Reply.empty())
            throw ESmtpError(error[0] ? error : curl_easy_strerror(rc));
        if (!trace.Failed) {
            // An answer the client did not expect at this step.
            trace.FailStep = trace.Step;
            trace.FailReply = trace.Reply;
        }
        std::string reply = trace.FailReply;
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
            reply.pop_back();
        // A recipient refused with "550 5.1.1 No such user" gives "SMTP ERROR: MailTo: Permanent
        // Failure-Addressing Status-Bad destination mailbox address", CR LF and that reply.
        throw ESmtpError(StepPrefix(trace.FailStep) + EnhancedDescription(trace.FailReply) + "\r\n" + reply);
    }
    // The message went out; a refused or unanswered QUIT is only worth a warning.
    bool quitOk = trace.QuitSent && !trace.QuitReply.empty() && trace.QuitReply[0] == '2';
    // An unanswered QUIT leaves QuitReply empty, and the warning then consists of the step prefix
    // and CR LF.
    if (!quitOk && trace.DataAccepted) {
        std::string reply = trace.QuitReply;
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
            reply.pop_back();
        Logger()->Warn(std::string(StepPrefix(TStep::Logout)) + EnhancedDescription(trace.QuitReply) +
                       "\r\n" + reply);
    }
}

} // namespace Vantrel::Core
