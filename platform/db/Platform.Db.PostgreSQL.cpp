// The PostgreSQL driver over libpq: sessions, transactions, bound parameters and typed result fields.
#include "Platform.Db.PostgreSQL.h"
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <list>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.QueryBase.h"
#include "Platform.Db.SessionConnection.h"
#include "Platform.Db.Watchdog.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Db {

using Platform::Rtl::TBytes;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using Platform::Rtl::TVarType;

namespace {

// Type OIDs of the server's built-in types (pg_type.oid, fixed by the server).
enum : Oid {
    OidBool = 16,
    OidBytea = 17,
    OidChar = 18,
    OidName = 19,
    OidInt8 = 20,
    OidInt2 = 21,
    OidInt4 = 23,
    OidText = 25,
    OidOid = 26,
    OidJson = 114,
    OidFloat4 = 700,
    OidFloat8 = 701,
    OidBpchar = 1042,
    OidVarchar = 1043,
    OidDate = 1082,
    OidTime = 1083,
    OidTimestamp = 1114,
    OidTimestampTz = 1184,
    OidNumeric = 1700,
    OidJsonb = 3802
};

struct TResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using TResult = std::unique_ptr<PGresult, TResultDeleter>;

// What the server's SQLSTATE means for the caller; a session the client library reports as broken is lost
// whatever the state says.
TDatabaseErrorKind KindOf(const std::string& state, PGconn* conn) {
    if ((conn && PQstatus(conn) == CONNECTION_BAD) || state.rfind("08", 0) == 0 || state == "57P01" ||
        state == "57P02" || state == "57P03") {
        return TDatabaseErrorKind::ConnectionLost;
    }
    if (state == "23505")
        return TDatabaseErrorKind::UniqueViolation;
    if (state == "23503")
        return TDatabaseErrorKind::ForeignKeyViolation;
    if (state == "23502")
        return TDatabaseErrorKind::NotNullViolation;
    if (state == "40001" || state == "40P01")
        return TDatabaseErrorKind::UpdateConflict;
    if (state == "55P03")
        return TDatabaseErrorKind::LockTimeout;
    if (state == "57014")
        return TDatabaseErrorKind::StatementTimeout;
    if (state == "22021" || state == "22P05")
        return TDatabaseErrorKind::Unrepresentable;
    return TDatabaseErrorKind::Other;
}

EDatabaseError ResultError(const PGresult* result, PGconn* conn) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* constraint = result ? PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    std::string message = primary ? primary : (conn ? PQerrorMessage(conn) : "");
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    if (message.empty()) {
        message = "Unknown PostgreSQL error";
    }
    const std::string sqlState = state ? state : "";
    return EDatabaseError(message, 0, sqlState, KindOf(sqlState, conn), constraint ? constraint : "");
}

[[noreturn]] void RaiseResultError(const PGresult* result, PGconn* conn) {
    throw ResultError(result, conn);
}

// "LockTimeout" or "StatementTimeout" in milliseconds for the server's setting; 0 when not set.
long TimeoutMilliseconds(const TConnectionParams& params, const char* name) {
    const std::string text = params.Value(name);
    if (text.empty()) {
        return 0;
    }
    double seconds = 0;
    try {
        seconds = std::stod(text);
    } catch (const std::exception&) {
        throw Platform::Rtl::EConvertError("'" + text + "' is not a valid number of seconds");
    }
    return seconds > 0 ? std::max(1L, static_cast<long>(seconds * 1000.0)) : 0;
}

int ParsePort(const std::string& text) {
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 0) {
        throw Platform::Rtl::EConvertError("'" + text + "' is not a valid integer value");
    }
    return port;
}

class TPgQuery;

// The first keyword of a statement, upper-cased, after blanks, comments and opening parentheses.
std::string FirstKeyword(std::string_view sql) {
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == '(') {
            ++i;
        } else if (sql.compare(i, 2, "--") == 0) {
            const std::size_t eol = sql.find('\n', i);
            i = eol == std::string_view::npos ? sql.size() : eol + 1;
        } else if (sql.compare(i, 2, "/*") == 0) {
            const std::size_t close = sql.find("*/", i + 2);
            i = close == std::string_view::npos ? sql.size() : close + 2;
        } else {
            break;
        }
    }
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])) != 0) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    }
    return word;
}

// Statements that are prepared on the server once and run again by name.
bool IsPreparedKind(const std::string& keyword) {
    return keyword == "SELECT" || keyword == "INSERT" || keyword == "UPDATE" || keyword == "DELETE" ||
           keyword == "WITH" || keyword == "VALUES";
}

// Statements that may change what a prepared statement names or returns.
bool ChangesMetadata(const std::string& keyword) {
    return keyword == "CREATE" || keyword == "ALTER" || keyword == "DROP" || keyword == "TRUNCATE" ||
           keyword == "COMMENT" || keyword == "GRANT" || keyword == "REVOKE" || keyword == "DO" ||
           keyword == "CALL" || keyword == "REINDEX" || keyword == "SET" || keyword == "RESET" ||
           keyword == "DISCARD" || keyword == "DEALLOCATE";
}

struct RPgStatement {
    std::string Key; // the text and the parameter types it was prepared for
    std::string Name;
};

EDatabaseError TimedOut(double limit, const EDatabaseError* cause = nullptr) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limit);
    return EDatabaseError(std::string("The database server did not answer within ") + seconds + " s", 0,
                          cause ? cause->SqlState() : std::string(), TDatabaseErrorKind::StatementTimeout);
}

// What a connection, its transactions and its queries share; lives as long as the longest of them.
struct TPgSession : IStatementCancel {
    TConnectionParams Params;
    PGconn* Conn = nullptr;
    bool Explicit = false;
    std::uint64_t ExplicitId = 0;
    bool ConnectionGone = false;
    // A statement or transaction failed because the session was lost: the next use connects anew.
    bool Lost = false;
    // The open transaction ran a statement that changes metadata: the statements are dropped again when it
    // ends, since those prepared after the change may describe what its rollback undid.
    bool MetadataChanged = false;

    // Statements prepared on the server, by text and parameter types, the most recently used first. The
    // server keeps a prepared statement's result columns fixed, so they are dropped before a statement that
    // changes metadata runs; the server drops them all when the session ends.
    static constexpr std::size_t StatementCacheSize = 64;
    std::list<RPgStatement> Prepared;
    std::unordered_map<std::string_view, std::list<RPgStatement>::iterator> PreparedByKey;
    // Names to drop once the server takes commands again (it refuses every command in a failed transaction).
    std::vector<std::string> Unneeded;
    std::uint64_t NextStatement = 0;
    TParsedSqlCache ParsedSql;

    // The server limits a statement's run itself (statement_timeout), but libpq waits without end on a server
    // that stopped: a command still waiting a moment after the limit has its socket shut by the watchdog,
    // which ends the wait; the connection is then lost and connects anew at its next use.
    double StatementLimit = 0;
    RStatementWatch Watch;
    int WatchDepth = 0;
    void CancelStatement(bool closeConnection) noexcept override {
        if (closeConnection && Conn) {
            ::shutdown(PQsocket(Conn), SHUT_RDWR);
        }
    }
    // Runs one command under the time limit (see TFbSession::Watched in the Firebird driver).
    template <class F> std::invoke_result_t<F&> Watched(F&& f);

    ~TPgSession() { Close(); }

    void Open();
    void Close();
    void BeginExplicit() {
        Command("BEGIN");
        Explicit = true;
    }
    void EnsureOpen() {
        if (ConnectionGone) {
            throw EDatabaseError("Connection is closed");
        }
        if (Lost) {
            Close();
            Lost = false;
        }
        if (!Conn) {
            Open();
        }
    }
    // Raises the error of a failed command, noting first whether it lost the session.
    [[noreturn]] void Raise(const PGresult* result) {
        EDatabaseError error = ResultError(result, Conn);
        if (error.Kind() == TDatabaseErrorKind::ConnectionLost) {
            Lost = true;
        }
        throw error;
    }
    // Runs a statement without parameters that must not fail quietly (transaction control); returns the
    // server's command tag.
    std::string Command(const char* sql);
    // The name of the statement prepared for key, preparing it first when needed.
    const std::string& StatementFor(const std::string& key, const std::string& sql, int count,
                                    const Oid* types) {
        if (const auto found = PreparedByKey.find(key); found != PreparedByKey.end()) {
            Prepared.splice(Prepared.begin(), Prepared, found->second);
            return Prepared.front().Name;
        }
        DropUnneeded();
        std::string name = "zuv_" + std::to_string(++NextStatement);
        TResult result =
            Watched([&] { return TResult(PQprepare(Conn, name.c_str(), sql.c_str(), count, types)); });
        if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            Raise(result.get());
        }
        Prepared.push_front({key, std::move(name)});
        PreparedByKey.emplace(Prepared.front().Key, Prepared.begin());
        if (Prepared.size() > StatementCacheSize) {
            Drop(std::prev(Prepared.end()));
        }
        return Prepared.front().Name;
    }
    void Forget(const std::string& key) {
        if (const auto found = PreparedByKey.find(key); found != PreparedByKey.end()) {
            Drop(found->second);
        }
    }
    void Drop(std::list<RPgStatement>::iterator it) {
        PreparedByKey.erase(it->Key);
        Unneeded.push_back(std::move(it->Name));
        Prepared.erase(it);
        DropUnneeded();
    }
    void ClearStatements() {
        PreparedByKey.clear();
        for (auto& s : Prepared) {
            Unneeded.push_back(std::move(s.Name));
        }
        Prepared.clear();
        DropUnneeded();
    }
    void DropUnneeded() {
        if (!Conn || Unneeded.empty() || PQtransactionStatus(Conn) == PQTRANS_INERROR) {
            return;
        }
        for (const std::string& name : std::exchange(Unneeded, {})) {
            // The name is one of ours; a failure leaves only a statement the session's end drops.
            Watched([&] { TResult result(PQexec(Conn, ("DEALLOCATE " + name).c_str())); });
        }
    }
    void EndExplicit(bool commit) {
        if (!Explicit) {
            return;
        }
        // The transaction is over whatever the server answers: a failed COMMIT ends it as well.
        Explicit = false;
        struct RAfter {
            TPgSession& Session;
            ~RAfter() {
                if (std::exchange(Session.MetadataChanged, false)) {
                    Session.ClearStatements();
                }
                Session.DropUnneeded();
            }
        } after{*this};
        // After a failed statement the server answers COMMIT with a rollback; that must not pass for a
        // commit.
        if (Command(commit ? "COMMIT" : "ROLLBACK") == "ROLLBACK" && commit) {
            throw EDatabaseError("The transaction was rolled back by the server after an earlier error", 0,
                                 "25P02");
        }
    }
};

class TPgWatchScope {
public:
    explicit TPgWatchScope(TPgSession& session) : FSession(session) {
        if (FSession.WatchDepth++ > 0 || !FSession.Conn) {
            return;
        }
        NotifyStatementWait();
        if (FSession.StatementLimit <= 0) {
            return;
        }
        TStatementWatchdog::Instance().Arm(FSession.Watch, FSession,
                                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(FSession.StatementLimit)));
        FArmed = true;
    }
    ~TPgWatchScope() {
        Finish();
        --FSession.WatchDepth;
    }
    RStatementWatch::TStage Finish() {
        if (FArmed) {
            FArmed = false;
            FStage = TStatementWatchdog::Instance().Disarm(FSession.Watch);
            if (FStage == RStatementWatch::ConnectionClosed) {
                FSession.Lost = true;
            }
        }
        return FStage;
    }

private:
    TPgSession& FSession;
    bool FArmed = false;
    RStatementWatch::TStage FStage = RStatementWatch::Armed;
};

template <class F> std::invoke_result_t<F&> TPgSession::Watched(F&& f) {
    TPgWatchScope scope(*this);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            f();
            if (scope.Finish() == RStatementWatch::ConnectionClosed) {
                throw TimedOut(StatementLimit);
            }
        } else {
            auto result = f();
            if (scope.Finish() == RStatementWatch::ConnectionClosed) {
                throw TimedOut(StatementLimit);
            }
            return result;
        }
    } catch (const EDatabaseError& e) {
        if (scope.Finish() != RStatementWatch::ConnectionClosed) {
            throw;
        }
        throw TimedOut(StatementLimit, &e);
    }
}

std::string TPgSession::Command(const char* sql) {
    return Watched([&] {
        TResult result(PQexec(Conn, sql));
        if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            Raise(result.get());
        }
        return std::string(PQcmdStatus(result.get()));
    });
}

void IgnoreNotice(void*, const char*) {}

void TPgSession::Open() {
    if (Conn) {
        return;
    }
    std::string host = Params.Value("Server");
    std::string port = Params.Value("Port");
    if (const auto slash = host.find('/'); slash != std::string::npos) {
        port = host.substr(slash + 1);
        host.resize(slash);
    }
    if (!port.empty()) {
        port = std::to_string(ParsePort(port));
    }
    const std::string database = Params.Value("Database");
    const std::string user = Params.Value("User_Name");
    const std::string password = Params.Value("Password");
    const std::string application = Params.Value("ApplicationName");

    std::vector<const char*> keys, values;
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) {
            keys.push_back(key);
            values.push_back(value.c_str());
        }
    };
    add("host", host);
    add("port", port);
    add("dbname", database);
    add("user", user);
    add("password", password);
    add("application_name", application);
    const std::string encoding = "UTF8";
    add("client_encoding", encoding);
    StatementLimit = TimeoutMilliseconds(Params, "StatementTimeout") / 1000.0;
    // libpq bounds the whole connect, in whole seconds (at least 2).
    const int connectLimit =
        StatementLimit > 0 ? std::max(2, static_cast<int>(std::ceil(StatementLimit))) : 0;
    const std::string connectTimeout = connectLimit > 0 ? std::to_string(connectLimit) : std::string();
    add("connect_timeout", connectTimeout);
    // Dates come back as "yyyy-mm-dd hh:nn:ss" whatever the server's default style is; the time limits of the
    // connection's statements are the session's own settings.
    std::string options = "-c DateStyle=ISO,YMD";
    if (const long lock = TimeoutMilliseconds(Params, "LockTimeout")) {
        options += " -c lock_timeout=" + std::to_string(lock);
    }
    if (const long statement = TimeoutMilliseconds(Params, "StatementTimeout")) {
        options += " -c statement_timeout=" + std::to_string(statement);
    }
    add("options", options);
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // expand_dbname = 0: "Database" is a database name, never read as a connection string.
    NotifyStatementWait();
    const auto started = std::chrono::steady_clock::now();
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn) {
        throw EDatabaseError("Out of memory connecting to PostgreSQL");
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        if (connectLimit > 0 &&
            std::chrono::steady_clock::now() - started >= std::chrono::seconds(connectLimit)) {
            throw TimedOut(connectLimit);
        }
        throw EDatabaseError(message.empty() ? "Cannot connect to PostgreSQL" : message, 0, {},
                             TDatabaseErrorKind::Unreachable);
    }
    PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
    Conn = conn;
    Explicit = false;
}

void TPgSession::Close() {
    // The server rolls back an open transaction and drops the prepared statements when the session ends.
    Explicit = false;
    MetadataChanged = false;
    Prepared.clear();
    PreparedByKey.clear();
    Unneeded.clear();
    if (Conn) {
        PQfinish(Conn);
        Conn = nullptr;
    }
}

class TPgTransaction : public IDBTransaction {
public:
    TPgTransaction(std::shared_ptr<TPgSession> session, bool owner)
        : FSession(std::move(session)), FOwner(owner), FId(owner ? FSession->ExplicitId : 0) {}
    ~TPgTransaction() override {
        if (Active()) {
            try {
                FSession->EndExplicit(false);
            } catch (...) {
            }
        }
    }
    void Commit() override { End(true); }
    void Rollback() override { End(false); }
    bool Active() const override {
        return FOwner && FSession->Conn && FSession->Explicit && FSession->ExplicitId == FId;
    }
    bool IsOwner() const override { return FOwner; }

private:
    void End(bool commit) {
        if (!FOwner) {
            return;
        }
        if (!Active()) {
            throw EDatabaseError("Transaction is not active");
        }
        FSession->EndExplicit(commit);
    }

    std::shared_ptr<TPgSession> FSession;
    bool FOwner;
    std::uint64_t FId;
};

// Parameter values in the server's text form, bytes in binary form.
struct RBoundParams {
    std::vector<std::string> Texts;
    std::vector<Oid> Types;
    std::vector<const char*> Values;
    std::vector<int> Lengths;
    std::vector<int> Formats;
};

std::string TimestampText(TDateTime value) {
    const Platform::Rtl::RDateParts p = Platform::Rtl::DecodeDateTime(value);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.Millisecond);
    return buffer;
}

// The text form of a value that is neither null nor bytes, and the type it is sent as (0: left to the server,
// as a quoted literal would be).
Oid ValueText(const TValue& v, std::string& text) {
    switch (v.Type()) {
    case TVarType::Integer:
        text = std::to_string(v.AsInteger());
        return OidInt4;
    case TVarType::Int64:
        text = std::to_string(v.AsInt64());
        return OidInt8;
    case TVarType::Decimal:
        text = v.AsDecimal().ToString();
        return OidNumeric;
    case TVarType::Double: {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v.AsDouble());
        text.assign(buffer, result.ptr);
        return OidFloat8;
    }
    case TVarType::Boolean:
        text = v.AsBoolean() ? "true" : "false";
        return OidBool;
    case TVarType::DateTime:
        text = TimestampText(v.AsDateTime());
        return OidTimestamp;
    default:
        text = std::get<std::string>(v.Data());
        // The server keeps no NUL in a text and the text protocol would end the value there.
        if (text.find('\0') != std::string::npos) {
            throw EDatabaseError("A text value holding a NUL character cannot be stored in PostgreSQL", 0,
                                 "22021", TDatabaseErrorKind::Unrepresentable);
        }
        return 0;
    }
}

RBoundParams BindValues(const std::vector<TValue>& values) {
    RBoundParams bound;
    const std::size_t n = values.size();
    bound.Texts.resize(n);
    bound.Types.assign(n, 0);
    bound.Values.assign(n, nullptr);
    bound.Lengths.assign(n, 0);
    bound.Formats.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const TValue& v = values[i];
        std::string& text = bound.Texts[i];
        if (v.IsNull()) {
            continue;
        }
        if (v.Type() == TVarType::Bytes) {
            const TBytes& bytes = std::get<TBytes>(v.Data());
            text.assign(bytes.begin(), bytes.end());
            bound.Types[i] = OidBytea;
            bound.Formats[i] = 1;
        } else {
            bound.Types[i] = ValueText(v, text);
        }
        bound.Lengths[i] = static_cast<int>(text.size());
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!values[i].IsNull()) {
            bound.Values[i] = bound.Texts[i].c_str();
        }
    }
    return bound;
}

// A value as a field of COPY's text format: \N for null, bytes as hexadecimal bytea, and the backslash, tab,
// line feed and carriage return of a text escaped.
void AppendCopyField(std::string& out, const TValue& v, std::string& text) {
    if (v.IsNull()) {
        out += "\\N";
        return;
    }
    if (v.Type() == TVarType::Bytes) {
        static constexpr char Hex[] = "0123456789abcdef";
        out += "\\\\x";
        for (const auto byte : std::get<TBytes>(v.Data())) {
            const auto b = static_cast<unsigned char>(byte);
            out += Hex[b >> 4];
            out += Hex[b & 15];
        }
        return;
    }
    // A text is escaped where it lies; the other values are written as their parameters' texts first.
    const std::string* source = &text;
    if (v.Type() == TVarType::String) {
        source = &std::get<std::string>(v.Data());
        if (source->find('\0') != std::string::npos) {
            ValueText(v, text); // refuses it as a parameter would
        }
    } else {
        ValueText(v, text);
    }
    std::size_t from = 0;
    const std::string& value = *source;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const char* escaped = c == '\\'   ? "\\\\"
                              : c == '\t' ? "\\t"
                              : c == '\n' ? "\\n"
                              : c == '\r' ? "\\r"
                                          : nullptr;
        if (escaped) {
            out.append(value, from, i - from);
            out += escaped;
            from = i + 1;
        }
    }
    out.append(value, from, std::string::npos);
}

// COPY's binary format spares the server the parsing of the text format, byte by byte, which is most of its
// work on long texts. A value goes in it only where its binary form is the column's own: a text into a text
// column, an integer into an integer column it fits, and so on; rows holding any other value (a decimal, a
// text into a number's column, a number out of its column's range, a text with a NUL) go in the text format,
// where the server converts them, or refuses them with its own message, as it does any parameter.
bool FitsBinaryCopy(const std::vector<Oid>& types, const std::vector<TValue>& values) {
    const std::size_t width = types.size();
    const auto within = [](std::int64_t value, std::int64_t limit) {
        return value >= -limit - 1 && value <= limit;
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TValue& v = values[i];
        const Oid type = types[i % width];
        bool fits = false;
        switch (v.Type()) {
        case TVarType::Null:
            fits = true;
            break;
        case TVarType::String:
            fits = (type == OidText || type == OidVarchar || type == OidBpchar) &&
                   std::get<std::string>(v.Data()).find('\0') == std::string::npos;
            break;
        case TVarType::Integer:
        case TVarType::Int64:
            fits = type == OidInt8 || (type == OidInt4 && within(v.AsInt64(), INT32_MAX)) ||
                   (type == OidInt2 && within(v.AsInt64(), INT16_MAX));
            break;
        case TVarType::Boolean:
            fits = type == OidBool;
            break;
        case TVarType::Double:
            fits = type == OidFloat8;
            break;
        case TVarType::DateTime:
            fits = type == OidTimestamp;
            break;
        case TVarType::Bytes:
            fits = type == OidBytea;
            break;
        default:
            break;
        }
        if (!fits) {
            return false;
        }
    }
    return true;
}

void AppendBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

// The days from 1 March of year 0 of the proleptic Gregorian calendar to a date.
std::int64_t CivilDays(int year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
}

// A timestamp in the binary format: microseconds from 1 January 2000, made from the same parts (to the
// millisecond) as its text would be.
std::int64_t BinaryTimestamp(TDateTime value) {
    const Platform::Rtl::RDateParts p = Platform::Rtl::DecodeDateTime(value);
    const std::int64_t days = CivilDays(p.Year, p.Month, p.Day) - CivilDays(2000, 1, 1);
    const std::int64_t seconds = ((days * 24 + p.Hour) * 60 + p.Minute) * 60 + p.Second;
    return seconds * 1000000 + std::int64_t{p.Millisecond} * 1000;
}

TFieldType FieldTypeOf(Oid type, int modifier, int& size, int& precision, int& scale) {
    size = precision = scale = 0;
    switch (type) {
    case OidBool:
        return TFieldType::Boolean;
    case OidInt2:
    case OidInt4:
        return TFieldType::Integer;
    case OidInt8:
    case OidOid:
        return TFieldType::Int64;
    case OidFloat4:
    case OidFloat8:
        return TFieldType::Double;
    case OidNumeric:
        if (modifier >= 4) {
            precision = ((modifier - 4) >> 16) & 0xffff;
            scale = (modifier - 4) & 0xffff;
            if (scale == 0 && precision <= 18) {
                return TFieldType::Int64;
            }
        }
        return TFieldType::Decimal;
    case OidChar:
    case OidName:
    case OidBpchar:
    case OidVarchar:
        size = modifier >= 4 ? modifier - 4 : (type == OidName ? 63 : 0);
        return TFieldType::String;
    case OidText:
    case OidJson:
    case OidJsonb:
        return TFieldType::Memo;
    case OidBytea:
        return TFieldType::Blob;
    case OidDate:
        return TFieldType::Date;
    case OidTime:
        return TFieldType::Time;
    case OidTimestamp:
    case OidTimestampTz:
        return TFieldType::DateTime;
    default:
        return TFieldType::String;
    }
}

int HexDigit(char c) {
    return Platform::Rtl::HexDigitValue(c);
}

TBytes DecodeBytea(std::string_view text) {
    if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
        TBytes bytes;
        bytes.reserve((text.size() - 2) / 2);
        for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
            const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
            if (high < 0 || low < 0) {
                throw EDatabaseError("Invalid bytea value from the server");
            }
            bytes.push_back(static_cast<unsigned char>(high * 16 + low));
        }
        return bytes;
    }
    std::size_t length = 0;
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(std::string(text).c_str()), &length);
    if (!raw) {
        throw EDatabaseError("Invalid bytea value from the server");
    }
    TBytes bytes(raw, raw + length);
    PQfreemem(raw);
    return bytes;
}

[[noreturn]] void InvalidDateTime(std::string_view text) {
    throw EDatabaseError("Invalid date/time value \"" + std::string(text) + "\" from the server");
}

// "hh:nn:ss[.ffffff]" at the start of text; the zone offset that may follow is the session's own and is
// dropped.
TDateTime DecodeTime(std::string_view text) {
    int hour = 0, minute = 0, second = 0, consumed = 0;
    const std::string s(text);
    if (std::sscanf(s.c_str(), "%2d:%2d:%2d%n", &hour, &minute, &second, &consumed) != 3) {
        InvalidDateTime(text);
    }
    int millisecond = 0;
    if (static_cast<std::size_t>(consumed) < s.size() && s[static_cast<std::size_t>(consumed)] == '.') {
        std::size_t i = static_cast<std::size_t>(consumed) + 1;
        int micro = 0, digits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            if (digits < 6) {
                micro = micro * 10 + (s[i] - '0');
                ++digits;
            }
            ++i;
        }
        while (digits++ < 6) {
            micro *= 10;
        }
        millisecond = (micro + 500) / 1000;
    }
    if (hour == 24 && minute == 0 && second == 0) {
        return TDateTime(1.0);
    }
    TDateTime result = Platform::Rtl::EncodeTime(hour, minute, second, 0);
    return Platform::Rtl::IncMilliSecond(result, millisecond);
}

TDateTime DecodeDate(std::string_view text, std::size_t& consumed) {
    int year = 0, month = 0, day = 0, n = 0;
    const std::string s(text);
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &n) != 3) {
        InvalidDateTime(text);
    }
    consumed = static_cast<std::size_t>(n);
    TDateTime date;
    if (!Platform::Rtl::TryEncodeDate(year, month, day, date)) {
        InvalidDateTime(text);
    }
    return date;
}

TValue DecodeValue(Oid type, TFieldType fieldType, const char* raw, int length) {
    const std::string_view text(raw, static_cast<std::size_t>(length));
    switch (fieldType) {
    case TFieldType::Boolean:
        return TValue(text == "t");
    case TFieldType::Integer:
        return TValue(static_cast<int>(std::strtol(raw, nullptr, 10)));
    case TFieldType::Int64:
        if (type == OidNumeric) {
            return TValue(TDecimal::Parse(text).ToInt64());
        }
        return TValue(static_cast<std::int64_t>(std::strtoll(raw, nullptr, 10)));
    case TFieldType::Double:
        return TValue(std::strtod(raw, nullptr));
    case TFieldType::Decimal: {
        TDecimal value;
        if (!TDecimal::TryParse(text, value)) {
            throw EDatabaseError("Numeric value \"" + std::string(text) + "\" does not fit the decimal type");
        }
        return TValue(value);
    }
    case TFieldType::Blob:
        return TValue(DecodeBytea(text));
    case TFieldType::Date: {
        std::size_t consumed = 0;
        return TValue(DecodeDate(text, consumed));
    }
    case TFieldType::Time:
        return TValue(DecodeTime(text));
    case TFieldType::DateTime: {
        std::size_t consumed = 0;
        const TDateTime date = DecodeDate(text, consumed);
        if (consumed + 1 >= text.size()) {
            return TValue(date);
        }
        const TDateTime time = DecodeTime(text.substr(consumed + 1));
        // Before 30/12/1899 the day number is negative and the time still counts forward from midnight, so
        // the fraction is taken away from it.
        double day = date.Value(), fraction = time.Value();
        if (fraction >= 1.0) {
            day += 1.0;
            fraction -= 1.0;
        }
        return TValue(TDateTime(day < 0 ? day - fraction : day + fraction));
    }
    default:
        return TValue(std::string(text));
    }
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

// The end of the quoted text, comment or dollar-quoted body starting at i, or i when none starts there.
std::size_t SkipNonCode(const std::string& s, std::size_t i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
        for (std::size_t j = i + 1; j < s.size(); ++j) {
            if (s[j] == c) {
                if (j + 1 < s.size() && s[j + 1] == c) {
                    ++j;
                    continue;
                }
                return j + 1;
            }
        }
        return s.size();
    }
    if (s.compare(i, 2, "--") == 0) {
        const std::size_t eol = s.find('\n', i);
        return eol == std::string::npos ? s.size() : eol + 1;
    }
    if (s.compare(i, 2, "/*") == 0) {
        const std::size_t close = s.find("*/", i + 2);
        return close == std::string::npos ? s.size() : close + 2;
    }
    if (c == '$' && (i == 0 || !IsWordChar(s[i - 1]))) {
        std::size_t j = i + 1;
        if (j < s.size() && (std::isalpha(static_cast<unsigned char>(s[j])) != 0 || s[j] == '_')) {
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) != 0 || s[j] == '_')) {
                ++j;
            }
        }
        if (j < s.size() && s[j] == '$') {
            const std::string tag = s.substr(i, j - i + 1);
            const std::size_t close = s.find(tag, j + 1);
            return close == std::string::npos ? s.size() : close + tag.size();
        }
    }
    return i;
}

// One placeholder per occurrence: the server deduces each placeholder's type from its place, and a name used
// in two places of different types (a varchar column and a text expression) would otherwise be refused.
void SpreadRepeatedParams(const RParsedSql& parsed, const std::vector<TValue>& values, std::string& sql,
                          std::vector<TValue>& spread) {
    sql.clear();
    std::size_t occurrence = 0;
    const std::string& s = parsed.Sql;
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t after = SkipNonCode(s, i); after != i) {
            sql.append(s, i, after - i);
            i = after;
            continue;
        }
        if (s[i] == '$' && (i == 0 || !IsWordChar(s[i - 1])) && i + 1 < s.size() &&
            std::isdigit(static_cast<unsigned char>(s[i + 1])) != 0 &&
            occurrence < parsed.Occurrences.size()) {
            std::size_t j = i + 1;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])) != 0) {
                ++j;
            }
            spread.push_back(values[static_cast<std::size_t>(parsed.Occurrences[occurrence])]);
            ++occurrence;
            sql += "$" + std::to_string(spread.size());
            i = j;
            continue;
        }
        sql += s[i++];
    }
}

class TPgQuery : public TDBQueryBase {
public:
    explicit TPgQuery(std::shared_ptr<TPgSession> session)
        : TDBQueryBase(TRecordCountMode::Visible, &session->ParsedSql), FSession(std::move(session)) {}
    ~TPgQuery() override {
        try {
            Close();
        } catch (...) {
        }
    }

protected:
    TPlaceholderStyle PlaceholderStyle() const override { return TPlaceholderStyle::Dollar; }

    bool DoOpen(const RParsedSql& sql, const std::vector<TValue>& values,
                std::vector<RFieldDef>& fields) override {
        TResult result = Run(sql, values);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            return false;
        }
        const int count = PQnfields(result.get());
        FTypes.assign(static_cast<std::size_t>(count), TFieldType::Unknown);
        FOids.assign(static_cast<std::size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            RFieldDef def;
            def.Name = PQfname(result.get(), i);
            FOids[static_cast<std::size_t>(i)] = PQftype(result.get(), i);
            def.DataType = FieldTypeOf(PQftype(result.get(), i), PQfmod(result.get(), i), def.Size,
                                       def.Precision, def.Scale);
            FTypes[static_cast<std::size_t>(i)] = def.DataType;
            // The session speaks UTF-8, so its text is wide; char(n) and "char" are of fixed length.
            def.FixedLength = PQftype(result.get(), i) == OidBpchar || PQftype(result.get(), i) == OidChar;
            def.WideText = def.DataType == TFieldType::String || def.DataType == TFieldType::Memo;
            fields.push_back(std::move(def));
        }
        FResult = std::move(result);
        FRow = 0;
        return true;
    }

    bool DoFetch(std::vector<TValue>& row) override {
        if (!FResult || FRow >= PQntuples(FResult.get())) {
            FResult.reset();
            return false;
        }
        const int count = static_cast<int>(FTypes.size());
        row.resize(FTypes.size());
        for (int i = 0; i < count; ++i) {
            if (PQgetisnull(FResult.get(), FRow, i)) {
                continue;
            }
            row[static_cast<std::size_t>(i)] =
                DecodeValue(FOids[static_cast<std::size_t>(i)], FTypes[static_cast<std::size_t>(i)],
                            PQgetvalue(FResult.get(), FRow, i), PQgetlength(FResult.get(), FRow, i));
        }
        ++FRow;
        return true;
    }

    void DoCloseCursor() override { FResult.reset(); }

    std::int64_t DoExecute(const RParsedSql& sql, const std::vector<TValue>& values) override {
        TResult result = Run(sql, values);
        const char* rows = PQcmdTuples(result.get());
        if (!rows || !*rows) {
            return -1;
        }
        return std::strtoll(rows, nullptr, 10);
    }

private:
    TResult Run(const RParsedSql& sql, const std::vector<TValue>& values) {
        FSession->EnsureOpen();
        return FSession->Watched([&] { return RunWatched(sql, values); });
    }

    TResult RunWatched(const RParsedSql& sql, const std::vector<TValue>& values) {
        const std::string* text = &sql.Sql;
        const std::vector<TValue>* sent = &values;
        std::string spreadSql;
        std::vector<TValue> spreadValues;
        if (sql.Occurrences.size() > sql.Names.size()) {
            SpreadRepeatedParams(sql, values, spreadSql, spreadValues);
            text = &spreadSql;
            sent = &spreadValues;
        }
        const RBoundParams bound = BindValues(*sent);
        const int n = static_cast<int>(sent->size());
        const std::string keyword = FirstKeyword(*text);
        if (!IsPreparedKind(keyword)) {
            if (ChangesMetadata(keyword)) {
                NoteThreadMetadataChange();
                FSession->ClearStatements();
                if (FSession->Explicit) {
                    FSession->MetadataChanged = true;
                }
            }
            TResult result(PQexecParams(FSession->Conn, text->c_str(), n, n ? bound.Types.data() : nullptr,
                                        n ? bound.Values.data() : nullptr, n ? bound.Lengths.data() : nullptr,
                                        n ? bound.Formats.data() : nullptr, 0));
            Check(result);
            return result;
        }
        std::string key = *text;
        key.push_back('\0');
        key.append(reinterpret_cast<const char*>(bound.Types.data()), bound.Types.size() * sizeof(Oid));
        auto execute = [&] {
            const std::string& name = FSession->StatementFor(key, *text, n, n ? bound.Types.data() : nullptr);
            return TResult(PQexecPrepared(FSession->Conn, name.c_str(), n, n ? bound.Values.data() : nullptr,
                                          n ? bound.Lengths.data() : nullptr,
                                          n ? bound.Formats.data() : nullptr, 0));
        };
        TResult result = execute();
        const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        // A statement whose result columns changed under it (another session altered its tables) or that is
        // gone is prepared again; outside a transaction at once, inside one (which the error has ended) next
        // time.
        if (state && (std::strcmp(state, "0A000") == 0 || std::strcmp(state, "26000") == 0)) {
            FSession->Forget(key);
            if (!FSession->Explicit) {
                result = execute();
            }
        }
        Check(result);
        return result;
    }

    void Check(const TResult& result) {
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
            FSession->Raise(result.get());
        }
    }

    std::shared_ptr<TPgSession> FSession;
    TResult FResult;
    int FRow = 0;
    std::vector<TFieldType> FTypes;
    std::vector<Oid> FOids;
};

class TPgConnection : public TSessionConnection<TPgSession, TPgTransaction> {
public:
    explicit TPgConnection(const TConnectionParams& params) : TSessionConnection(params, "PG") {}
    bool Connected() const override { return FSession->Conn != nullptr; }
    std::string DriverID() const override { return "PG"; }
    std::string SqlDialect() const override { return "PostgreSQL"; }
    bool InTransaction() const override { return FSession->Conn && FSession->Explicit; }
    std::unique_ptr<IDBQuery> CreateQuery() override { return std::make_unique<TPgQuery>(FSession); }
    std::shared_ptr<IDBConnection> Clone() const override {
        return NewPostgreSQLConnection(FSession->Params);
    }
    void EnterIdle() override {}
    std::size_t CachedStatementCount() const override { return FSession->Prepared.size(); }
    bool IdleSessionEnded() override {
        PGconn* conn = FSession->Conn;
        if (!conn || FSession->Lost) {
            return false;
        }
        if (PQstatus(conn) == CONNECTION_BAD) {
            return true;
        }
        // An idle session hears nothing from the server (it listens to no notifications) unless the server
        // ends it: the notice of its end (a restart, a killed backend) and the closed socket. Anything that
        // arrived is taken for that; at worst a sound connection is opened anew.
        pollfd waiting{PQsocket(conn), POLLIN, 0};
        return ::poll(&waiting, 1, 0) != 0;
    }
    void InsertRows(const std::string& table, const std::vector<std::string>& columns,
                    std::vector<TValue>& values) override {
        CheckRows(columns, values);
        if (values.empty()) {
            return;
        }
        const std::string command = CopyCommand(table, columns);
        FSession->EnsureOpen();
        FSession->Watched([&] {
            // Inside a transaction the columns' types are asked first: the question holds the table against
            // changes until the transaction ends, so the rows go in the binary format of the types they have.
            if (FSession->Explicit) {
                if (const auto types = ColumnTypes(table, columns); FitsBinaryCopy(types, values)) {
                    CopyInBinary(command, types, values);
                    return;
                }
            }
            CopyIn(command, columns.size(), values);
        });
    }

    std::string PasswordVerifier(const std::string& role, const std::string& password) {
        FSession->EnsureOpen();
        char* verifier = PQencryptPasswordConn(FSession->Conn, password.c_str(), role.c_str(), nullptr);
        if (!verifier) {
            RaiseResultError(nullptr, FSession->Conn);
        }
        std::string result(verifier);
        PQfreemem(verifier);
        return result;
    }

private:
    // The types of the columns, as the server has them now.
    std::vector<Oid> ColumnTypes(const std::string& table, const std::vector<std::string>& columns) {
        const std::string sql = "SELECT " + ColumnList(columns) + " FROM " + table + " LIMIT 0";
        TResult result(PQexec(FSession->Conn, sql.c_str()));
        if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            FSession->Raise(result.get());
        }
        std::vector<Oid> types(columns.size());
        for (std::size_t c = 0; c < types.size(); ++c) {
            types[c] = PQftype(result.get(), static_cast<int>(c));
        }
        return types;
    }

    // The binary form of the copy (FitsBinaryCopy holds for every value). Long texts and bytes are handed to
    // libpq as they lie, the rest gathered in pieces of about 64 KB.
    void CopyInBinary(const std::string& command, const std::vector<Oid>& types,
                      const std::vector<TValue>& values) {
        PGconn* conn = FSession->Conn;
        TResult start(PQexec(conn, (command + " (FORMAT binary)").c_str()));
        if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) {
            FSession->Raise(start.get());
        }
        constexpr std::size_t Piece = 64 * 1024, LongValue = 4 * 1024;
        std::string data;
        data.reserve(Piece + LongValue);
        bool sent = true;
        const auto put = [&](const char* bytes, std::size_t size) {
            sent = sent && PQputCopyData(conn, bytes, static_cast<int>(size)) == 1;
        };
        const auto flush = [&] {
            if (!data.empty()) {
                put(data.data(), data.size());
                data.clear();
            }
        };
        // The signature, no flags, no header extension.
        data.append("PGCOPY\n\377\r\n\0", 11);
        AppendBigEndian(data, 0, 4);
        AppendBigEndian(data, 0, 4);
        const auto bytesOf = [&](const char* bytes, std::size_t size) {
            AppendBigEndian(data, size, 4);
            if (size < LongValue) {
                data.append(bytes, size);
                return;
            }
            flush();
            put(bytes, size);
        };
        const std::size_t width = types.size();
        for (std::size_t i = 0; i < values.size() && sent; ++i) {
            if (i % width == 0) {
                AppendBigEndian(data, width, 2);
            }
            const TValue& v = values[i];
            const Oid type = types[i % width];
            switch (v.Type()) {
            case TVarType::Null:
                AppendBigEndian(data, 0xffffffffu, 4);
                break;
            case TVarType::String: {
                const auto& text = std::get<std::string>(v.Data());
                bytesOf(text.data(), text.size());
                break;
            }
            case TVarType::Bytes: {
                const auto& bytes = std::get<TBytes>(v.Data());
                bytesOf(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                break;
            }
            case TVarType::Integer:
            case TVarType::Int64: {
                const int size = type == OidInt8 ? 8 : type == OidInt4 ? 4 : 2;
                AppendBigEndian(data, static_cast<std::uint64_t>(size), 4);
                AppendBigEndian(data, static_cast<std::uint64_t>(v.AsInt64()), size);
                break;
            }
            case TVarType::Boolean:
                AppendBigEndian(data, 1, 4);
                data += v.AsBoolean() ? '\1' : '\0';
                break;
            case TVarType::Double: {
                std::uint64_t bits;
                const double d = v.AsDouble();
                std::memcpy(&bits, &d, sizeof bits);
                AppendBigEndian(data, 8, 4);
                AppendBigEndian(data, bits, 8);
                break;
            }
            case TVarType::DateTime:
                AppendBigEndian(data, 8, 4);
                AppendBigEndian(data, static_cast<std::uint64_t>(BinaryTimestamp(v.AsDateTime())), 8);
                break;
            default:
                break;
            }
            if (data.size() >= Piece) {
                flush();
            }
        }
        if (sent) {
            AppendBigEndian(data, 0xffff, 2); // the trailer
            flush();
        }
        FinishCopy(sent, nullptr);
    }

    // The rows go out in pieces of about 64 KB as they are written. A value the server could not keep ends
    // the copy with that error before anything is stored; so does any error of the server, raised once the
    // copy ended.
    void CopyIn(const std::string& command, std::size_t width, const std::vector<TValue>& values) {
        PGconn* conn = FSession->Conn;
        TResult start(PQexec(conn, command.c_str()));
        if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) {
            FSession->Raise(start.get());
        }
        constexpr std::size_t Piece = 64 * 1024;
        std::string data, text;
        data.reserve(Piece + 16 * 1024);
        bool sent = true;
        std::exception_ptr refused;
        try {
            for (std::size_t i = 0; i < values.size() && sent; ++i) {
                AppendCopyField(data, values[i], text);
                data += (i + 1) % width == 0 ? '\n' : '\t';
                if (data.size() >= Piece) {
                    sent = PQputCopyData(conn, data.data(), static_cast<int>(data.size())) == 1;
                    data.clear();
                }
            }
        } catch (const EDatabaseError&) {
            refused = std::current_exception();
        }
        if (sent && !refused && !data.empty()) {
            sent = PQputCopyData(conn, data.data(), static_cast<int>(data.size())) == 1;
        }
        FinishCopy(sent, refused);
    }

    // Ends a copy whose rows went out (sent false: the connection failed on the way), or that a value refused
    // before they all went (refused, raised here).
    void FinishCopy(bool sent, const std::exception_ptr& refused) {
        PGconn* conn = FSession->Conn;
        if (sent) {
            sent = PQputCopyEnd(conn, refused ? "a value could not be sent" : nullptr) == 1;
        }
        TResult end(sent ? PQgetResult(conn) : nullptr);
        while (sent && PQstatus(conn) != CONNECTION_BAD) {
            TResult rest(PQgetResult(conn));
            if (!rest) {
                break;
            }
        }
        if (refused) {
            std::rethrow_exception(refused);
        }
        if (!end || PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
            FSession->Raise(end.get());
        }
    }
};

} // namespace

std::shared_ptr<IDBConnection> NewPostgreSQLConnection(const TConnectionParams& params) {
    return std::make_shared<TPgConnection>(params);
}

std::string PostgresPasswordVerifier(IDBConnection& connection, const std::string& role,
                                     const std::string& password) {
    auto* pg = dynamic_cast<TPgConnection*>(&connection);
    if (!pg) {
        throw EDatabaseError("A password verifier needs a PostgreSQL connection");
    }
    return pg->PasswordVerifier(role, password);
}

void RegisterPostgreSQLDriver(TDBDriverRegistry& registry) {
    registry.RegisterDriver("PG",
                            [](const TConnectionParams& params) { return NewPostgreSQLConnection(params); });
}

} // namespace Platform::Db
