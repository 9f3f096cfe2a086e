// The Firebird driver over the client's object interface: attachments, transactions, statements and messages.
#include "Platform.Db.Firebird.h"
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <sstream>
#include <type_traits>
#include <unordered_map>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.Client.h"
#include "Platform.Db.QueryBase.h"
#include "Platform.Db.SessionConnection.h"
#include "Platform.Db.Watchdog.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Db {

using namespace Platform::Db::FirebirdClient;
using Platform::Rtl::TBytes;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using Platform::Rtl::TVarType;

namespace {

// Ends a client object (rollback, detach, close). When the server refuses, there is nothing left to undo on
// our side: the handle is only released.
template <class TObject, class TEnd> void EndOrRelease(TObject* object, TEnd end) {
    // The status is a local one, so the error the caller is handling at the moment is not
    // overwritten. When end succeeds, the client has freed the object itself; release belongs to
    // the refused case alone, as doing both would give the handle back twice.
    TStatus st;
    try {
        end(object, st.Get());
    } catch (const Firebird::FbException&) {
        object->release();
    }
}

constexpr unsigned CsNone = 0, CsOctets = 1, CsUnicodeFss = 3, CsUtf8 = 4, CsWin1252 = 53;
constexpr unsigned char TransactionParams[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                               isc_tpb_rec_version, isc_tpb_wait};

// The transaction parameters: read committed, waiting for locks, at most "LockTimeout" seconds when set.
std::vector<unsigned char> TransactionParamsFor(const TConnectionParams& params) {
    // Starts from the fixed block, so with an empty, zero or negative "LockTimeout" the
    // transaction waits for a lock without a limit.
    std::vector<unsigned char> tpb(std::begin(TransactionParams), std::end(TransactionParams));
    const std::string text = params.Value("LockTimeout");
    if (text.empty())
        return tpb;
    double seconds = 0;
    try {
        seconds = std::stod(text);
    } catch (const std::exception&) {
        throw Platform::Rtl::EConvertError("'" + text + "' is not a valid number of seconds");
    }
    if (seconds <= 0)
        return tpb;
    // The engine counts whole seconds; a limit below one second still limits.
    const auto whole = static_cast<std::uint32_t>(std::max(1.0, std::ceil(seconds)));
    // The limit is appended as tag, length and value, the value with its low byte first: 2.3
    // seconds are rounded up to 3 and add the tag, 4, 3, 0, 0, 0. A value of 0.2 becomes 1, where
    // rounding down would give a limit of zero.
    tpb.push_back(isc_tpb_lock_timeout);
    tpb.push_back(4);
    for (int i = 0; i < 4; ++i)
        tpb.push_back(static_cast<unsigned char>((whole >> (8 * i)) & 0xFF));
    return tpb;
}

// "StatementTimeout" in seconds; 0 when not set.
double StatementLimitFor(const TConnectionParams& params) {
    const std::string text = params.Value("StatementTimeout");
    if (text.empty())
        return 0;
    try {
        // A negative number counts as 0 and so as no limit. Open calls this before it attaches, so
        // a text that is no number raises its error without any contact with the server.
        return std::max(0.0, std::stod(text));
    } catch (const std::exception&) {
        throw Platform::Rtl::EConvertError("'" + text + "' is not a valid number of seconds");
    }
}

// The stream writes a number without trailing zeros: 30 gives "30 s" and 2.5 gives "2.5 s", where
// std::to_string would give "30.000000".
std::string LimitText(double seconds) {
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}

int ParseFbPort(const std::string& text) {
    std::size_t used = 0;
    int port = 0;
    try {
        port = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Compares the characters std::stoi took with the length of the text: "3051x" has 4 of 5 taken
    // and is refused, and "abc" throws, which leaves 0 of 3. An empty text has 0 of 0 and passes
    // as port 0, which the connect string treats as no port.
    if (used != text.size() || port < 0)
        throw Platform::Rtl::EConvertError("'" + text + "' is not a valid integer value");
    return port;
}

// Knows just the sets this driver can convert from and to UTF-8 or pass through unchanged.
// CreateFirebirdDatabase calls it for the exception alone.
unsigned CharsetId(const std::string& name) {
    const std::string n = Platform::Rtl::AsciiUpperCase(name);
    if (n == "WIN1252")
        return CsWin1252;
    if (n == "UTF8")
        return CsUtf8;
    if (n == "NONE")
        return CsNone;
    throw EDatabaseError("Character set \"" + name + "\" is not supported by the Firebird driver");
}

// The largest number of bytes one character takes in a set. Describe divides a column's length in
// bytes by it to get characters; a set not listed counts as one byte per character.
unsigned BytesPerChar(unsigned charset) {
    switch (charset) {
    case CsUtf8:
        return 4;
    case CsUnicodeFss:
        return 3;
    default:
        return 1;
    }
}

class TFbQuery;

// One column of a statement's output message.
struct ROutColumn {
    // Offset is where the value starts in the output message and NullOffset where its two-byte
    // null indicator lies. Type is kept without the lowest bit, which marks a nullable column, so
    // it can be compared with the SQL_ constants directly.
    unsigned Type, SubType, Charset, Length, Offset, NullOffset;
    int Scale;
};

// The type of one parameter slot of an input message.
struct RInSlot {
    // The comparison takes in all five fields, Length too: BuildInput keeps the message of the
    // last run when the slots are equal, so a VARYING slot for a text of another length counts as
    // a different type.
    unsigned Type, Length;
    int Scale;
    unsigned Charset, SubType;
    bool operator==(const RInSlot&) const = default;
};

// A prepared statement with what is known of it once prepared, and the input message of its last run (kept
// while the next run's values have the same types, so that a statement run again builds no new message).
struct RFbStatement {
    // The keys of the session's IdleBySql are views of this string, so it must not change while
    // the statement lies in the cache.
    std::string Sql;
    // The session's attachment count at the time of the prepare. A statement whose number differs
    // from the session's belongs to an attachment that is gone and must not be run.
    std::uint64_t Generation = 0;
    Firebird::IStatement* Statement = nullptr;
    unsigned Type = 0;
    bool Cacheable = true;
    // ServerInMeta describes the parameters as the server expects them, InMeta as the last run
    // sent them. Both may be the same object, when there are no parameters; BuildInput then takes
    // a second reference, because FreeStatement releases the two separately.
    Firebird::IMessageMetadata* ServerInMeta = nullptr;
    std::vector<RInSlot> ServerSlots;
    Firebird::IMessageMetadata* OutMeta = nullptr;
    std::vector<ROutColumn> OutColumns;
    unsigned OutLength = 0;
    std::vector<RFieldDef> FieldDefs;
    Firebird::IMessageMetadata* InMeta = nullptr;
    std::vector<RInSlot> InSlots;
    std::vector<unsigned> InOffsets, InNullOffsets;
    unsigned InLength = 0;
};

// Everything a connection, its transactions and its queries share; lives as long as the longest of them.
struct TFbSession : IStatementCancel {
    TConnectionParams Params;
    Firebird::IAttachment* Attachment = nullptr;
    // The transaction begun by the connection's user. While it is null, a statement runs in an
    // automatic transaction of its own.
    Firebird::ITransaction* Explicit = nullptr;
    std::uint64_t ExplicitId = 0;
    // Goes up by one with each successful attach, so that statements of an earlier attachment can
    // be told from those of the present one.
    std::uint64_t Generation = 0;
    unsigned Charset = CsWin1252;
    // Set when the session must not be used further: EnsureOpen refuses, whereas after Lost it
    // attaches anew.
    bool ConnectionGone = false;
    // A statement or transaction failed because the attachment was lost: the next use attaches anew.
    bool Lost = false;
    std::vector<unsigned char> Tpb;
    // The open transaction ran a statement that changes metadata: the cache is emptied again when it ends.
    bool MetadataChanged = false;
    // The queries that hold a prepared statement (and so perhaps a cursor); a query that holds neither
    // touches nothing of the session.
    std::vector<TFbQuery*> Queries;
    TParsedSqlCache ParsedSql;

    // The time limit of each call to the server ("StatementTimeout", seconds; 0: none). The client of this
    // server version has none of its own and waits without end on a server that stopped: the watchdog asks
    // the server to cancel at the limit and closes the connection when even that gets no answer.
    double StatementLimit = 0;
    RStatementWatch Watch;
    int WatchDepth = 0;
    // The attachment the watch may cancel, referenced while armed so that a detach cannot free it meanwhile.
    Firebird::IAttachment* WatchedAttachment = nullptr;

    // Prepared statements no query holds, by text, the most recently used first. A prepared statement keeps
    // the tables it names in use (the server refuses to drop or recreate them), so the cache is emptied
    // before a statement that changes metadata runs, when a transaction that changed metadata ends, and when
    // the connection closes.
    static constexpr std::size_t StatementCacheSize = 64;
    // A list, because its iterators stay valid while other entries come and go and when an entry
    // is spliced to SpareIdle and back; IdleBySql stores such iterators.
    std::list<std::unique_ptr<RFbStatement>> Idle;
    std::unordered_map<std::string_view, std::list<std::unique_ptr<RFbStatement>>::iterator> IdleBySql;
    // A few emptied list and index entries, so that a statement given back and taken again (a query that
    // gives its statement back after each operation) allocates nothing.
    static constexpr std::size_t SpareEntries = 4;
    std::list<std::unique_ptr<RFbStatement>> SpareIdle;
    std::vector<decltype(IdleBySql)::node_type> SpareBySql;

    ~TFbSession() { Close(); }

    bool Win1252() const { return Charset == CsWin1252; }
    // For SQL text. Values go through ValueToServer, which refuses a character that WIN1252 lacks.
    std::string ToServer(std::string_view utf8) const {
        return Win1252() ? Platform::Rtl::Utf8ToWin1252(utf8) : std::string(utf8);
    }
    // A value for the database: a character the character set lacks is refused, never stored as "?".
    std::string ValueToServer(std::string_view utf8) const {
        if (!Win1252())
            return std::string(utf8);
        try {
            return Platform::Rtl::Utf8ToWin1252(utf8, true);
        } catch (const Platform::Rtl::EConvertError&) {
            throw EDatabaseError("A text value holds a character that the character set WIN1252 cannot store",
                                 0, "22021", TDatabaseErrorKind::Unrepresentable);
        }
    }
    // Notes a lost attachment before the error goes on to the caller, and closes our side of it: a server
    // that ended the attachment may leave its socket open, and whatever the client sends there afterwards (a
    // rollback, the release of a transaction still open, the detach) would wait for an answer that comes late
    // or never.
    void Noted(const EDatabaseError& e) {
        if (e.Kind() != TDatabaseErrorKind::ConnectionLost)
            return;
        // Attachment stays set after the abort: EnsureOpen sees Lost, lets Close release the
        // handles and then opens a new attachment. EndExplicit reads the flag too, and sends
        // nothing more for the transaction.
        Lost = true;
        if (!Attachment)
            return;
        TStatus st;
        try {
            Attachment->cancelOperation(st.Get(), fb_cancel_abort);
        } catch (...) {
            // Closed already.
        }
    }
    std::string FromServer(std::string_view bytes) const {
        return Win1252() ? Platform::Rtl::Win1252ToUtf8(bytes) : std::string(bytes);
    }

    // Called by the watchdog while the watched call is still waiting, hence the status of its own
    // and the use of WatchedAttachment, which holds a reference. The first stage makes the running
    // call fail with an error (fb_cancel_raise); with closeConnection the client drops the
    // connection (fb_cancel_abort).
    void CancelStatement(bool closeConnection) noexcept override {
        if (!WatchedAttachment)
            return;
        TStatus st;
        try {
            WatchedAttachment->cancelOperation(st.Get(), closeConnection ? fb_cancel_abort : fb_cancel_raise);
        } catch (...) {
            // Nothing to cancel: the call is returning already.
        }
    }
    // Runs one exchange with the server under the time limit; a call the watchdog ended raises a statement
    // time-out, and a connection it closed connects anew at its next use. Nested exchanges run under the
    // outermost one's watch.
    template <class F> decltype(auto) Watched(F&& f);

    void Open();
    void Close();
    // Ready for a statement: connected (connecting on first use) and the connection object still there.
    void EnsureOpen() {
        if (ConnectionGone)
            throw EDatabaseError("Connection is closed");
        if (Lost) {
            // Lost is cleared after Close, not before: Close runs under a watch of its own, which
            // sets Lost again when the server does not answer the disconnect in time, and the new
            // attachment would then start out as lost.
            Close();
            Lost = false;
        }
        if (!Attachment)
            Open();
    }
    Firebird::ITransaction* StartTransaction();
    void DetachCursorsOf(Firebird::ITransaction* tx);
    void EndExplicit(bool commit);
    void BeginExplicit() { Explicit = StartTransaction(); }

    void FreeStatement(std::unique_ptr<RFbStatement> s);
    // The idle statement prepared for sql on this attachment, taken out of the cache; null when there is
    // none.
    std::unique_ptr<RFbStatement> TakeStatement(const std::string& sql);
    // Keeps a statement a query no longer needs for the next query of the same text, or frees it.
    void ReturnStatement(std::unique_ptr<RFbStatement> s);
    void ClearStatements();
};

// The watch of one exchange: arms the session's watch unless an outer exchange holds it.
class TFbWatchScope {
public:
    explicit TFbWatchScope(TFbSession& session) : FSession(session) {
        // The depth is counted even when nothing is armed, as the destructor takes one off in
        // either case. Without an attachment there is nothing to cancel, and the scopes nested
        // inside will not arm either; callers therefore connect before they enter Watched.
        if (FSession.WatchDepth++ > 0 || !FSession.Attachment)
            return;
        NotifyStatementWait();
        if (FSession.StatementLimit <= 0)
            return;
        // The attachment is set and referenced before Arm, because CancelStatement may run from
        // the moment the watch is armed and reads this field.
        FSession.WatchedAttachment = FSession.Attachment;
        FSession.WatchedAttachment->addRef();
        TStatementWatchdog::Instance().Arm(FSession.Watch, FSession,
                                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(FSession.StatementLimit)));
        FArmed = true;
    }
    ~TFbWatchScope() {
        // Finish may have run already; FArmed is false by then, so the second call does nothing
        // but return the stage kept from the first.
        Finish();
        --FSession.WatchDepth;
    }
    // Disarms the watch; tells how far the watchdog went with it.
    RStatementWatch::TStage Finish() {
        if (!FArmed)
            return FStage;
        FArmed = false;
        // The watch is disarmed before the reference is given up, since CancelStatement uses the
        // attachment as long as the watch is armed.
        FStage = TStatementWatchdog::Instance().Disarm(FSession.Watch);
        FSession.WatchedAttachment->release();
        FSession.WatchedAttachment = nullptr;
        // The watchdog closed the connection under the call, so the next EnsureOpen has to attach
        // anew even if the call itself reported no error.
        if (FStage == RStatementWatch::ConnectionClosed)
            FSession.Lost = true;
        return FStage;
    }

private:
    TFbSession& FSession;
    bool FArmed = false;
    RStatementWatch::TStage FStage = RStatementWatch::Armed;
};

// Takes over the engine's code and SQLSTATE from the error that the cancelled call raised, if
// there was one, and gives the error the kind StatementTimeout, by which callers can tell it from
// the cancellation the server reports.
EDatabaseError FbTimedOut(double limit, const EDatabaseError* cause = nullptr) {
    return EDatabaseError("The database server did not answer within " + LimitText(limit),
                          cause ? cause->ErrorCode() : 0, cause ? cause->SqlState() : std::string(),
                          TDatabaseErrorKind::StatementTimeout);
}

template <class F> decltype(auto) TFbSession::Watched(F&& f) {
    TFbWatchScope scope(*this);
    // A call that returns after the watchdog closed the connection may have returned what the client made up
    // from a dead connection (a cursor's end): it fails as well.
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            f();
            // The stage is read before the result is returned. If the watchdog merely asked the
            // server to cancel and the call succeeded all the same, the result stands; only a
            // closed connection makes a finished call fail.
            if (scope.Finish() == RStatementWatch::ConnectionClosed)
                throw FbTimedOut(StatementLimit);
        } else {
            auto result = f();
            if (scope.Finish() == RStatementWatch::ConnectionClosed)
                throw FbTimedOut(StatementLimit);
            return result;
        }
    } catch (const EDatabaseError& e) {
        // Armed means that the watchdog did not step in, so the error is the server's own. A
        // nested scope armed nothing and reports Armed too: its error passes unchanged to the
        // outermost scope, which turns it into a time-out if its watch ran out.
        if (scope.Finish() == RStatementWatch::Armed)
            throw;
        throw FbTimedOut(StatementLimit, &e);
    }
}

Firebird::ITransaction* TFbSession::StartTransaction() {
    TStatus st;
    try {
        return Watched([&] {
            return Guard([&] {
                return Attachment->startTransaction(st.Get(), static_cast<unsigned>(Tpb.size()), Tpb.data());
            });
        });
    } catch (const EDatabaseError& e) {
        // Callers start a transaction before they enter their own try block, so a connection found
        // lost here is noted at once.
        Noted(e);
        throw;
    }
}

class TFbQuery : public TDBQueryBase {
public:
    explicit TFbQuery(std::shared_ptr<TFbSession> session)
        : TDBQueryBase(TRecordCountMode::Visible, &session->ParsedSql), FSession(std::move(session)) {}
    // Two separate attempts, so that the statement is given back and the query leaves the
    // session's Queries even when closing fails. Were the query to stay in that list, the session
    // would later call a destroyed object. Errors are dropped, as a destructor must not throw.
    ~TFbQuery() override {
        try {
            Close();
        } catch (...) {
        }
        try {
            FSession->Watched([&] { ReleaseStatement(true); });
        } catch (...) {
        }
    }

    // Null without an open cursor, so DetachCursorsOf, which compares with a real transaction,
    // passes such a query by.
    Firebird::ITransaction* CursorTransaction() const { return CursorOpen() ? FCursorTx : nullptr; }
    void Detach() { DetachCursor(); }
    // Before the attachment goes: the records already read stay, the server objects go.
    void DropServerObjects() {
        if (CursorOpen()) {
            // When detaching fails, the cursor is closed without it and an automatic transaction
            // is rolled back, so that Close can go on with the other queries.
            try {
                DetachCursor();
            } catch (...) {
                ReleaseCursor(false);
            }
        }
        // Freed instead of given back, because the attachment that the statement belongs to is
        // about to end.
        ReleaseStatement(false);
    }

protected:
    TPlaceholderStyle PlaceholderStyle() const override { return TPlaceholderStyle::Question; }
    // Connected first, so that the watch of a statement that connects anew holds the new attachment.
    bool DoOpen(const RParsedSql& sql, const std::vector<TValue>& values,
                std::vector<RFieldDef>& fields) override {
        FSession->EnsureOpen();
        return FSession->Watched([&] { return DoOpenWatched(sql, values, fields); });
    }
    bool DoFetch(std::vector<TValue>& row) override {
        // Does not connect as DoOpen and DoExecute do: a cursor belongs to the attachment it was
        // opened on, and a new one would know nothing of it.
        return FSession->Watched([&] { return DoFetchWatched(row); });
    }
    void DoCloseCursor() override {
        FSession->Watched([&] { ReleaseCursor(true); });
    }
    void DoUnprepare() override {
        FSession->Watched([&] { ReleaseStatement(true); });
    }
    std::int64_t DoExecute(const RParsedSql& sql, const std::vector<TValue>& values) override {
        FSession->EnsureOpen();
        return FSession->Watched([&] { return DoExecuteWatched(sql, values); });
    }
    void OnDatabaseError(const EDatabaseError& e) override { FSession->Noted(e); }

private:
    bool DoOpenWatched(const RParsedSql& sql, const std::vector<TValue>& values,
                       std::vector<RFieldDef>& fields);
    bool DoFetchWatched(std::vector<TValue>& row);
    std::int64_t DoExecuteWatched(const RParsedSql& sql, const std::vector<TValue>& values);
    void Prepare(Firebird::ITransaction* tx, const std::string& sql);
    // Gives the statement back to the connection's cache (keep) or frees it.
    void ReleaseStatement(bool keep);
    void ReleaseCursor(bool commit);
    void BuildInput(Firebird::ITransaction* tx, const RParsedSql& sql, const std::vector<TValue>& values);
    void Describe(RFbStatement& s);
    void DecodeRow(Firebird::ITransaction* tx, std::vector<TValue>& row);
    TValue ReadBlob(Firebird::ITransaction* tx, const ISC_QUAD& id, const ROutColumn& c);
    ISC_QUAD WriteBlob(Firebird::ITransaction* tx, std::string_view bytes, unsigned subType,
                       unsigned charset);
    void FinishAuto(Firebird::ITransaction* tx, bool commit);

    std::shared_ptr<TFbSession> FSession;
    // The statement this query holds. It is out of the session's cache meanwhile, so two queries
    // with the same text work with two statements.
    std::unique_ptr<RFbStatement> FPrepared;
    bool FRegistered = false; // in the session's Queries
    std::vector<unsigned char> FInBuffer;
    std::vector<unsigned char> FOutBuffer;
    Firebird::IResultSet* FCursor = nullptr;
    Firebird::ITransaction* FCursorTx = nullptr;
    // The cursor runs in an automatic transaction that this query has to end when the cursor
    // closes; false when the transaction is the session's Explicit.
    bool FCursorAuto = false;
    // A procedure's single row waits in FSingleton for the next fetch. It was read in full when
    // the procedure ran, so no cursor or transaction stands behind it.
    bool FSingletonPending = false;
    std::vector<TValue> FSingleton;
};

// Reads and checks the parameters before it contacts the server. Charset, Tpb and StatementLimit
// are set anew on each attach. Generation goes up at the very end, when the attachment exists;
// after a failure Attachment stays null and the next use tries again.
void TFbSession::Open() {
    if (Attachment)
        return;
    const RFirebirdTarget target = ResolveFirebirdTarget(Params);
    Tpb = TransactionParamsFor(Params);
    if (target.Database.empty())
        throw EDatabaseError("Firebird connection has no \"Database\"");
    const std::string charsetName =
        Params.Value("CharacterSet").empty() ? "WIN1252" : Params.Value("CharacterSet");
    Charset = CharsetId(charsetName);
    StatementLimit = StatementLimitFor(Params);
    if (target.Embedded())
        PrepareEmbeddedEngine();
    NotifyStatementWait();
    // The client bounds the wait for the server's answer to the connect itself, in whole seconds.
    const int connectLimit = StatementLimit > 0 && !target.Embedded()
                                 ? static_cast<int>(std::max(1.0, std::ceil(StatementLimit)))
                                 : 0;
    // Tells a time-out from a refusal. With a limit of 2.5 seconds connectLimit is 3: a failure
    // after 3 seconds or more is reported as a time-out, while an earlier one, such as a wrong
    // password, keeps the server's error. Without a limit the server's error is passed on in
    // either case.
    const auto started = std::chrono::steady_clock::now();
    TStatus st;
    try {
        Guard([&] {
            auto* master = Master();
            auto* dpb =
                master->getUtilInterface()->getXpbBuilder(st.Get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
            const std::string user = Params.Value("User_Name"), password = Params.Value("Password");
            if (!user.empty())
                dpb->insertString(st.Get(), isc_dpb_user_name, user.c_str());
            if (!password.empty())
                dpb->insertString(st.Get(), isc_dpb_password, password.c_str());
            // Tells the server which character set this connection reads and writes. It has to
            // match Charset, since ToServer and FromServer convert by that field.
            dpb->insertString(st.Get(), isc_dpb_lc_ctype, Platform::Rtl::AsciiUpperCase(charsetName).c_str());
            dpb->insertInt(st.Get(), isc_dpb_sql_dialect, 3);
            if (connectLimit > 0)
                dpb->insertInt(st.Get(), isc_dpb_connect_timeout, connectLimit);
            auto* provider = master->getDispatcher();
            try {
                Attachment =
                    provider->attachDatabase(st.Get(), target.ConnectString().c_str(),
                                             dpb->getBufferLength(st.Get()), dpb->getBuffer(st.Get()));
            } catch (...) {
                // The parameter block and the dispatcher are needed for the attach alone and are
                // given back by hand on both paths.
                provider->release();
                dpb->dispose();
                throw;
            }
            provider->release();
            dpb->dispose();
        });
    } catch (const EDatabaseError& e) {
        // A server that takes the connection but never answers ends the connect at the limit ("connection
        // rejected"): that is a server that did not answer, not one that refused.
        if (connectLimit > 0 &&
            std::chrono::steady_clock::now() - started >= std::chrono::seconds(connectLimit))
            throw FbTimedOut(connectLimit, &e);
        throw;
    }
    ++Generation;
}

void TFbSession::Close() {
    // A server that stopped answering must not hold the program at its disconnect either.
    TFbWatchScope scope(*this);
    // Loops over a copy, because DropServerObjects takes the query out of Queries through
    // ReleaseStatement and would upset the iteration.
    for (TFbQuery* q : std::vector<TFbQuery*>(Queries))
        q->DropServerObjects();
    // The order goes from the inside out: cursors and statements of the queries, cached
    // statements, the transaction, the attachment. FreeStatement asks the server to free a
    // statement only while Attachment is set, so this has to come before the detach.
    ClearStatements();
    MetadataChanged = false;
    if (Explicit) {
        EndOrRelease(Explicit, [](auto* tx, auto* st) { tx->rollback(st); });
        Explicit = nullptr;
    }
    if (Attachment) {
        // The watch holds a reference of its own until the scope ends, so the attachment object
        // outlives this detach even if the watchdog cancels it meanwhile.
        EndOrRelease(Attachment, [](auto* attachment, auto* st) { attachment->detach(st); });
        Attachment = nullptr;
    }
}

void TFbSession::DetachCursorsOf(Firebird::ITransaction* tx) {
    // Works on a copy as well, so that a query may leave the list while its cursor is being
    // detached.
    for (TFbQuery* q : std::vector<TFbQuery*>(Queries))
        if (q->CursorTransaction() == tx)
            q->Detach();
}

void TFbSession::EndExplicit(bool commit) {
    if (!Explicit)
        return;
    // The cursors go first, while the transaction they read in still exists; after its end the
    // server could not deliver their remaining rows.
    DetachCursorsOf(Explicit);
    if (Lost) {
        // A statement of the transaction already lost the session, and the server ended the transaction with
        // it: nothing is sent for it any more (our side of the attachment is closed). Only the handle is left
        // to release; a commit says that nothing was committed.
        Explicit->release();
        Explicit = nullptr;
        if (commit)
            throw EDatabaseError("The connection to the database was lost; the transaction was not committed",
                                 0, "08006", TDatabaseErrorKind::ConnectionLost);
        return;
    }
    // Before the commit, which is when the server checks that no statement holds a table it drops; and
    // statements prepared after a change it rolls back would describe what is no longer there.
    if (MetadataChanged) {
        // The flag is reset before the transaction ends: whatever comes of the commit, the
        // statements prepared so far are gone from the cache.
        MetadataChanged = false;
        ClearStatements();
    }
    TStatus st;
    try {
        Watched([&] {
            Guard(
                [&] {
                    if (commit)
                        Explicit->commit(st.Get());
                    else
                        Explicit->rollback(st.Get());
                },
                Win1252());
        });
    } catch (const EDatabaseError& e) {
        Noted(e);
        // A refused commit or rollback leaves Explicit set, so the caller can still roll back.
        // Lost is tested besides the kind, because a connection closed by the watchdog arrives
        // here as StatementTimeout; the handle is useless then and is released.
        if (e.Kind() != TDatabaseErrorKind::ConnectionLost && !Lost)
            throw;
        // The server ended the transaction with the attachment; only the handle is left to release.
        Explicit->release();
        Explicit = nullptr;
        throw;
    }
    // After a successful commit or rollback the client has freed the transaction object itself, so
    // the pointer is just forgotten.
    Explicit = nullptr;
}

// Takes the statement over and gives back what it holds at the client. A null pointer is allowed.
void TFbSession::FreeStatement(std::unique_ptr<RFbStatement> s) {
    if (!s)
        return;
    for (auto* meta : {s->ServerInMeta, s->InMeta, s->OutMeta})
        if (meta)
            meta->release();
    if (s->Statement) {
        // The server is asked to free the statement only on the attachment that prepared it. A
        // successful free also ends the client's object, hence the null; after a failure, or when
        // the attachment is gone, the handle is released below.
        if (Attachment && s->Generation == Generation) {
            TStatus st;
            try {
                s->Statement->free(st.Get());
                s->Statement = nullptr;
            } catch (const Firebird::FbException&) {
            }
        }
        if (s->Statement)
            s->Statement->release();
    }
}

std::unique_ptr<RFbStatement> TFbSession::TakeStatement(const std::string& sql) {
    auto found = IdleBySql.find(sql);
    if (found == IdleBySql.end())
        return nullptr;
    if (SpareBySql.capacity() < SpareEntries)
        SpareBySql.reserve(SpareEntries);
    auto it = found->second;
    // The index entry is taken out while the statement still exists, because its key is a view of
    // the statement's text. The key of a spare entry is out of date from then on; ReturnStatement
    // sets a new one before the entry is used again.
    auto node = IdleBySql.extract(found);
    if (SpareBySql.size() < SpareEntries)
        SpareBySql.push_back(std::move(node));
    // Moving the statement out leaves a null pointer in the list entry, so an entry kept in
    // SpareIdle owns nothing.
    std::unique_ptr<RFbStatement> s = std::move(*it);
    if (SpareIdle.size() < SpareEntries)
        SpareIdle.splice(SpareIdle.begin(), Idle, it);
    else
        Idle.erase(it);
    // Prepared on an earlier attachment: it is freed on our side, and the caller prepares the text
    // again.
    if (s->Generation != Generation) {
        FreeStatement(std::move(s));
        return nullptr;
    }
    return s;
}

void TFbSession::ReturnStatement(std::unique_ptr<RFbStatement> s) {
    if (!s)
        return;
    // Checked before anything is put into the cache. A statement that may change metadata comes
    // back here after its run and is freed at this point, so it holds no table in use.
    if (!s->Cacheable || !Attachment || ConnectionGone || s->Generation != Generation) {
        FreeStatement(std::move(s));
        return;
    }
    // The new entry goes to the front. As TakeStatement removes entries on use, the order of the
    // list is the order of last return, and the oldest stands at the back.
    if (SpareIdle.empty())
        Idle.push_front(nullptr);
    else
        Idle.splice(Idle.begin(), SpareIdle, SpareIdle.begin());
    const auto slot = Idle.begin();
    *slot = std::move(s);
    bool added;
    if (!SpareBySql.empty()) {
        auto node = std::move(SpareBySql.back());
        SpareBySql.pop_back();
        // The key has to view the text inside the statement now stored in the list, not the string
        // of a caller, as it must live as long as the entry.
        node.key() = (*slot)->Sql;
        node.mapped() = slot;
        auto result = IdleBySql.insert(std::move(node));
        added = result.inserted;
        if (!added)
            SpareBySql.push_back(std::move(result.node));
    } else {
        added = IdleBySql.try_emplace((*slot)->Sql, slot).second;
    }
    if (!added) {
        // Another statement of the same text is kept already.
        std::unique_ptr<RFbStatement> twin = std::move(*slot);
        // Two queries ran the same text at the same time, each with its own statement, and the
        // other one came back first. That one stays, and the index still points to it; this one is
        // freed.
        Idle.erase(slot);
        FreeStatement(std::move(twin));
        return;
    }
    // With 64 statements idle, a returned one makes 65, and the one at the back goes. A single
    // removal is enough, since this method adds one at a time.
    if (Idle.size() > StatementCacheSize) {
        std::unique_ptr<RFbStatement> oldest = std::move(Idle.back());
        Idle.pop_back();
        // Before the statement is freed, as the key in the index is a view of its Sql.
        IdleBySql.erase(oldest->Sql);
        FreeStatement(std::move(oldest));
    }
}

void TFbSession::ClearStatements() {
    // The index goes first, because its keys point into the statements freed below. Statements
    // that queries hold at the moment are not in the list and stay as they are.
    IdleBySql.clear();
    auto idle = std::move(Idle);
    Idle.clear();
    for (auto& s : idle)
        FreeStatement(std::move(s));
}

class TFbTransaction : public IDBTransaction {
public:
    // One that is not the owner joined a transaction begun elsewhere: its Commit and Rollback do
    // nothing, and its Active is false. FId remembers which transaction an owner stands for.
    TFbTransaction(std::shared_ptr<TFbSession> session, bool owner)
        : FSession(std::move(session)), FOwner(owner), FId(owner ? FSession->ExplicitId : 0) {}
    // An owner destroyed without a commit rolls back. Errors are swallowed, since a destructor
    // must not throw.
    ~TFbTransaction() override {
        if (Active()) {
            try {
                FSession->EndExplicit(false);
            } catch (...) {
            }
        }
    }
    void Commit() override { End(true); }
    void Rollback() override { End(false); }
    // The number is compared as well, so that an owner whose transaction has ended does not take a
    // later one on the same connection for its own.
    bool Active() const override { return FOwner && FSession->Explicit && FSession->ExplicitId == FId; }
    bool IsOwner() const override { return FOwner; }

private:
    void End(bool commit) {
        if (!FOwner)
            return;
        if (!Active())
            throw EDatabaseError("Transaction is not active");
        // When this fails without a loss of the connection, the transaction stays active and End
        // can be called again, for instance to roll back.
        FSession->EndExplicit(commit);
    }
    std::shared_ptr<TFbSession> FSession;
    bool FOwner;
    std::uint64_t FId;
};

class TFbConnection : public TSessionConnection<TFbSession, TFbTransaction> {
public:
    explicit TFbConnection(const TConnectionParams& params) : TSessionConnection(params, "FB") {}
    // Looks at the handle alone and asks the server nothing. It is false before the first use, as
    // the session attaches when the first statement needs it.
    bool Connected() const override { return FSession->Attachment != nullptr; }
    std::string DriverID() const override { return "FB"; }
    std::string SqlDialect() const override { return "Firebird"; }
    bool InTransaction() const override { return FSession->Explicit != nullptr; }
    std::unique_ptr<IDBQuery> CreateQuery() override { return std::make_unique<TFbQuery>(FSession); }
    // The new connection gets the parameters and nothing else: it has its own session, attachment,
    // transaction and statement cache.
    std::shared_ptr<IDBConnection> Clone() const override { return NewFirebirdConnection(FSession->Params); }
    std::size_t CachedStatementCount() const override { return FSession->Idle.size(); }
};

// Query
// ------------------------------------------------------------------------------------------------------

void TFbQuery::ReleaseStatement(bool keep) {
    // With keep the session decides whether the statement is cached or freed. The pointer is empty
    // afterwards in either case.
    if (FPrepared) {
        if (keep)
            FSession->ReturnStatement(std::move(FPrepared));
        else
            FSession->FreeStatement(std::move(FPrepared));
        FPrepared.reset();
    }
    if (FRegistered) {
        // Without a statement the query has no server objects left, so Close and DetachCursorsOf
        // need not visit it.
        std::erase(FSession->Queries, this);
        FRegistered = false;
    }
}

void TFbQuery::Prepare(Firebird::ITransaction* tx, const std::string& sql) {
    // Three sources in order: the statement this query already holds, an idle one from the cache,
    // a new one from the server. The first serves when the text and the attachment are the same;
    // otherwise it goes back to the cache before the other is fetched.
    if (!FPrepared || FPrepared->Sql != sql || FPrepared->Generation != FSession->Generation) {
        ReleaseStatement(true);
        FPrepared = FSession->TakeStatement(sql);
    }
    if (!FPrepared) {
        // The statement stays in a local variable until it is prepared and described. If a step
        // fails, the handler frees what was obtained so far, and FPrepared remains empty instead
        // of half filled.
        auto s = std::make_unique<RFbStatement>();
        s->Sql = sql;
        s->Generation = FSession->Generation;
        TStatus st;
        const std::string text = FSession->ToServer(sql);
        try {
            Guard(
                [&] {
                    s->Statement = FSession->Attachment->prepare(
                        st.Get(), tx, static_cast<unsigned>(text.size()), text.c_str(), 3,
                        Firebird::IStatement::PREPARE_PREFETCH_METADATA);
                    s->Type = s->Statement->getType(st.Get());
                    s->ServerInMeta = s->Statement->getInputMetadata(st.Get());
                    s->OutMeta = s->Statement->getOutputMetadata(st.Get());
                },
                FSession->Win1252());
            // Refused after the prepare, because the server's own statement type tells it
            // reliably. Run as SQL, such a statement would begin or end a transaction that the
            // session's Explicit knows nothing of.
            if (s->Type == isc_info_sql_stmt_start_trans || s->Type == isc_info_sql_stmt_commit ||
                s->Type == isc_info_sql_stmt_rollback)
                throw EDatabaseError(
                    "Transaction statements are not run as SQL; use the connection's BeginTransaction");
            Describe(*s);
        } catch (...) {
            FSession->FreeStatement(std::move(s));
            throw;
        }
        // A statement that changes metadata is not kept, and the statements kept so far go before it runs:
        // each holds the tables it names in use. Procedure-language blocks may change metadata as well.
        s->Cacheable = s->Type != isc_info_sql_stmt_ddl && !IsProceduralStatement(sql);
        FPrepared = std::move(s);
    }
    if (!FRegistered) {
        FSession->Queries.push_back(this);
        FRegistered = true;
    }
    // Applies to a statement held from an earlier run too, so the cache is emptied before each
    // run. The flag is needed for an explicit transaction alone, where further statements may be
    // cached between this run and the end.
    if (!FPrepared->Cacheable) {
        FSession->ClearStatements();
        if (FSession->Explicit)
            FSession->MetadataChanged = true;
    }
    // Sized for one row of this statement and zeroed. It stays empty for a statement without
    // output, for which DoExecuteWatched passes a null pointer.
    FOutBuffer.assign(FPrepared->OutLength, 0);
}

// Fills in the parts of the statement that do not change between runs: the parameter slots, the
// layout of the output message and the field definitions. It runs once per prepare, so a statement
// taken from the cache needs no new description.
void TFbQuery::Describe(RFbStatement& s) {
    TStatus st;
    Guard([&] {
        const unsigned n = s.ServerInMeta->getCount(st.Get());
        for (unsigned i = 0; i < n; ++i)
            s.ServerSlots.push_back(
                {s.ServerInMeta->getType(st.Get(), i) & ~1u, s.ServerInMeta->getLength(st.Get(), i),
                 s.ServerInMeta->getScale(st.Get(), i), s.ServerInMeta->getCharSet(st.Get(), i),
                 static_cast<unsigned>(s.ServerInMeta->getSubType(st.Get(), i))});
        const unsigned m = s.OutMeta->getCount(st.Get());
        for (unsigned i = 0; i < m; ++i) {
            // The lowest bit of the type marks a nullable column and is cleared, so that the
            // switches over the type match.
            s.OutColumns.push_back({s.OutMeta->getType(st.Get(), i) & ~1u,
                                    static_cast<unsigned>(s.OutMeta->getSubType(st.Get(), i)),
                                    s.OutMeta->getCharSet(st.Get(), i), s.OutMeta->getLength(st.Get(), i),
                                    s.OutMeta->getOffset(st.Get(), i), s.OutMeta->getNullOffset(st.Get(), i),
                                    s.OutMeta->getScale(st.Get(), i)});
        }
        s.OutLength = s.OutMeta->getMessageLength(st.Get());
    });
    for (const ROutColumn& c : s.OutColumns) {
        RFieldDef d;
        // FieldDefs grows by one in each pass, so its size is the index of the column at hand.
        const unsigned index = static_cast<unsigned>(s.FieldDefs.size());
        d.Name =
            FSession->FromServer(Guard([&] { return std::string(s.OutMeta->getAlias(st.Get(), index)); }));
        switch (c.Type) {
        case SQL_TEXT:
        case SQL_VARYING:
            d.DataType = c.Charset == CsOctets ? TFieldType::Bytes : TFieldType::String;
            // The length is in bytes and is turned into characters by the connection's set, in
            // which the server sends the text: 40 bytes are 10 characters with UTF8 and 40 with
            // WIN1252. Octets are counted as they are.
            d.Size =
                static_cast<int>(c.Length / (c.Charset == CsOctets ? 1 : BytesPerChar(FSession->Charset)));
            d.FixedLength = c.Type == SQL_TEXT;
            d.WideText = c.Charset != CsOctets && BytesPerChar(FSession->Charset) > 1;
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A negative scale marks an exact number stored as a scaled integer. A SQL_LONG with
            // scale -2 becomes a Decimal with precision 9 and scale 2; the precision is what the
            // storage type holds, not what the column was declared with.
            if (c.Scale < 0) {
                d.DataType = TFieldType::Decimal;
                d.Precision = c.Type == SQL_SHORT ? 4 : c.Type == SQL_LONG ? 9 : 18;
                d.Scale = -c.Scale;
            } else {
                d.DataType = c.Type == SQL_INT64 ? TFieldType::Int64 : TFieldType::Integer;
            }
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            d.DataType = TFieldType::Double;
            break;
        case SQL_BOOLEAN:
            d.DataType = TFieldType::Boolean;
            break;
        case SQL_TYPE_DATE:
            d.DataType = TFieldType::Date;
            break;
        case SQL_TYPE_TIME:
            d.DataType = TFieldType::Time;
            break;
        case SQL_TIMESTAMP:
            d.DataType = TFieldType::DateTime;
            break;
        case SQL_BLOB:
            // Subtype 1 is text. Another subtype is handed out as bytes.
            d.DataType = c.SubType == 1 ? TFieldType::Memo : TFieldType::Blob;
            break;
        default:
            d.DataType = TFieldType::Unknown;
            break;
        }
        s.FieldDefs.push_back(std::move(d));
    }
}

// Copies byte by byte instead of through a cast pointer, as an offset in the message need not suit
// the type's alignment. The caller answers for the range: there is no check here.
template <class T> void Put(std::vector<unsigned char>& buffer, unsigned offset, const T& value) {
    std::memcpy(buffer.data() + offset, &value, sizeof(T));
}
template <class T> T Get(const std::vector<unsigned char>& buffer, unsigned offset) {
    T value;
    std::memcpy(&value, buffer.data() + offset, sizeof(T));
    return value;
}

void TFbQuery::BuildInput(Firebird::ITransaction* tx, const RParsedSql& sql,
                          const std::vector<TValue>& values) {
    RFbStatement& prepared = *FPrepared;
    const auto count = static_cast<unsigned>(prepared.ServerSlots.size());
    // Occurrences has one entry per marker in the text and holds the index of the value for it, so
    // a parameter used twice fills two slots from one value.
    if (count != sql.Occurrences.size())
        throw EDatabaseError("The statement has " + std::to_string(count) + " parameter markers but " +
                             std::to_string(sql.Occurrences.size()) + " parameters were bound");
    TStatus st;
    FInBuffer.clear();
    if (count == 0) {
        if (!prepared.InMeta) {
            // The extra reference balances the two releases in FreeStatement, as both fields now
            // name the same object.
            prepared.ServerInMeta->addRef();
            prepared.InMeta = prepared.ServerInMeta;
        }
        return;
    }

    std::vector<RInSlot> slots(count);
    std::vector<std::string> texts(count);
    std::vector<TDecimal> decimals(count);
    // The first of two passes: it chooses the type of each slot and prepares texts and decimals,
    // whose lengths and scales have to be known before the message can be laid out. The second
    // pass writes the values.
    for (unsigned i = 0; i < count; ++i) {
        const TValue& v = values[static_cast<std::size_t>(sql.Occurrences[i])];
        RInSlot s = prepared.ServerSlots[i];
        const unsigned target = s.Type;
        // A null and a value for a blob keep the type the server described. A marker without a
        // type of its own (SQL_NULL) gets an integer slot for its null.
        if (target == SQL_BLOB || v.IsNull()) {
            if (target == SQL_NULL)
                s = {SQL_LONG, 4, 0, 0, 0};
        } else {
            switch (v.Type()) {
            case TVarType::String:
                texts[i] = s.Charset == CsOctets ? v.AsString() : FSession->ValueToServer(v.AsString());
                // The slot takes the type of the value, not of the column, and the server
                // converts. The length is at least 1, so that an empty string still has a slot of
                // a valid size; its real length, 0, is written into the message later.
                s = {SQL_VARYING, static_cast<unsigned>(std::max<std::size_t>(texts[i].size(), 1)), 0,
                     s.Charset == CsOctets ? CsOctets : FSession->Charset, 0};
                break;
            case TVarType::Bytes: {
                const TBytes b = v.AsBytes();
                texts[i].assign(b.begin(), b.end());
                s = {SQL_VARYING, static_cast<unsigned>(std::max<std::size_t>(texts[i].size(), 1)), 0,
                     CsOctets, 0};
                break;
            }
            case TVarType::Integer:
                s = {SQL_LONG, 4, 0, 0, 0};
                break;
            case TVarType::Int64:
                s = {SQL_INT64, 8, 0, 0, 0};
                break;
            case TVarType::Decimal: {
                TDecimal d = v.AsDecimal();
                // An exact numeric column keeps its own scale: digits beyond it are rounded off here, as
                // the server would round them, so that a value of many decimals that fits once rounded
                // is not sent as text the server refuses as out of range.
                const bool exact = target == SQL_SHORT || target == SQL_LONG || target == SQL_INT64;
                if (exact && s.Scale <= 0 && d.Scale() > -s.Scale)
                    d = d.Rescale(-s.Scale);
                decimals[i] = d;
                const __int128 m = d.Mantissa();
                // The mantissa has 128 bits and the slot 64. A number that does not fit is sent as
                // text, and the server does the conversion.
                if (m >= std::numeric_limits<std::int64_t>::min() &&
                    m <= std::numeric_limits<std::int64_t>::max()) {
                    s = {SQL_INT64, 8, -d.Scale(), 0, 0};
                } else {
                    texts[i] = d.ToString();
                    s = {SQL_VARYING, static_cast<unsigned>(texts[i].size()), 0, FSession->Charset, 0};
                }
                break;
            }
            case TVarType::Double:
                s = {SQL_DOUBLE, 8, 0, 0, 0};
                break;
            case TVarType::Boolean:
                // A column that is not BOOLEAN gets the value as a small integer, 1 or 0.
                s = target == SQL_BOOLEAN ? RInSlot{SQL_BOOLEAN, 1, 0, 0, 0} : RInSlot{SQL_SHORT, 2, 0, 0, 0};
                break;
            case TVarType::DateTime:
                // A date or time column gets just its part of the value; for other targets the
                // full timestamp is sent.
                if (target == SQL_TYPE_DATE)
                    s = {SQL_TYPE_DATE, 4, 0, 0, 0};
                else if (target == SQL_TYPE_TIME)
                    s = {SQL_TYPE_TIME, 4, 0, 0, 0};
                else
                    s = {SQL_TIMESTAMP, 8, 0, 0, 0};
                break;
            case TVarType::Null:
                break;
            }
        }
        slots[i] = s;
    }

    // The message of the last run serves again while the values have the same types and lengths.
    if (!prepared.InMeta || slots != prepared.InSlots) {
        if (prepared.InMeta)
            prepared.InMeta->release();
        prepared.InMeta = nullptr;
        // Cleared before the new message is built and set again after its offsets are known. If a
        // call in between fails, the empty list differs from the next run's slots, and the message
        // is built afresh.
        prepared.InSlots.clear();
        Guard([&] {
            auto* builder = prepared.ServerInMeta->getBuilder(st.Get());
            try {
                for (unsigned i = 0; i < count; ++i) {
                    // The lowest bit makes the slot nullable, so that the null indicator written
                    // below is heeded, whatever the server said of the parameter.
                    builder->setType(st.Get(), i, slots[i].Type | 1);
                    builder->setLength(st.Get(), i, slots[i].Length);
                    builder->setScale(st.Get(), i, slots[i].Scale);
                    builder->setCharSet(st.Get(), i, slots[i].Charset);
                    builder->setSubType(st.Get(), i, static_cast<int>(slots[i].SubType));
                }
                auto* meta = builder->getMetadata(st.Get());
                builder->release();
                // Set to null so that the handler does not release the builder a second time if a
                // later line fails.
                builder = nullptr;
                prepared.InMeta = meta;
            } catch (...) {
                if (builder)
                    builder->release();
                throw;
            }
            prepared.InOffsets.resize(count);
            prepared.InNullOffsets.resize(count);
            for (unsigned i = 0; i < count; ++i) {
                prepared.InOffsets[i] = prepared.InMeta->getOffset(st.Get(), i);
                prepared.InNullOffsets[i] = prepared.InMeta->getNullOffset(st.Get(), i);
            }
            prepared.InLength = prepared.InMeta->getMessageLength(st.Get());
        });
        prepared.InSlots = slots;
    }

    auto* util = Master()->getUtilInterface();
    Guard(
        [&] {
            // The second pass writes into a zeroed buffer of the message's length, at the offsets
            // the client gave for it.
            FInBuffer.assign(prepared.InLength, 0);
            for (unsigned i = 0; i < count; ++i) {
                const TValue& v = values[static_cast<std::size_t>(sql.Occurrences[i])];
                const unsigned off = prepared.InOffsets[i];
                const unsigned nullOff = prepared.InNullOffsets[i];
                const RInSlot& s = slots[i];
                if (v.IsNull()) {
                    // An indicator of -1 marks null; the value bytes stay zero. The indicator of a
                    // real value is 0.
                    Put<short>(FInBuffer, nullOff, -1);
                    continue;
                }
                Put<short>(FInBuffer, nullOff, 0);
                switch (s.Type) {
                case SQL_VARYING:
                    // A VARYING value is a two-byte length followed by the bytes: for "abc" the
                    // number 3 stands at off and the text starts at off + 2.
                    Put<unsigned short>(FInBuffer, off, static_cast<unsigned short>(texts[i].size()));
                    std::memcpy(FInBuffer.data() + off + 2, texts[i].data(), texts[i].size());
                    break;
                case SQL_LONG:
                    Put<std::int32_t>(FInBuffer, off, v.AsInteger());
                    break;
                case SQL_SHORT:
                    // The first pass chooses this slot type for a Boolean value alone; nulls have
                    // been dealt with above.
                    Put<std::int16_t>(FInBuffer, off, static_cast<std::int16_t>(v.AsBoolean() ? 1 : 0));
                    break;
                case SQL_INT64:
                    Put<std::int64_t>(FInBuffer, off,
                                      v.Type() == TVarType::Decimal
                                          ? static_cast<std::int64_t>(decimals[i].Mantissa())
                                          : v.AsInt64());
                    break;
                case SQL_DOUBLE:
                    Put<double>(FInBuffer, off, v.AsDouble());
                    break;
                case SQL_BOOLEAN:
                    Put<unsigned char>(FInBuffer, off, v.AsBoolean() ? 1 : 0);
                    break;
                case SQL_TYPE_DATE:
                case SQL_TYPE_TIME:
                case SQL_TIMESTAMP: {
                    const auto p = Platform::Rtl::DecodeDateTime(v.AsDateTime());
                    const ISC_DATE date =
                        util->encodeDate(static_cast<unsigned>(p.Year), static_cast<unsigned>(p.Month),
                                         static_cast<unsigned>(p.Day));
                    // The client counts the fraction of a second in ten-thousandths, so
                    // milliseconds are multiplied by 10: 250 ms are passed as 2500.
                    const ISC_TIME time = util->encodeTime(
                        static_cast<unsigned>(p.Hour), static_cast<unsigned>(p.Minute),
                        static_cast<unsigned>(p.Second), static_cast<unsigned>(p.Millisecond) * 10);
                    if (s.Type == SQL_TYPE_DATE)
                        Put<ISC_DATE>(FInBuffer, off, date);
                    else if (s.Type == SQL_TYPE_TIME)
                        Put<ISC_TIME>(FInBuffer, off, time);
                    else
                        Put<ISC_TIMESTAMP>(FInBuffer, off, ISC_TIMESTAMP{date, time});
                    break;
                }
                case SQL_BLOB: {
                    std::string bytes;
                    if (v.Type() == TVarType::Bytes) {
                        const TBytes b = v.AsBytes();
                        bytes.assign(b.begin(), b.end());
                    } else {
                        // Text for a text blob is converted to the connection's set and refused if
                        // it cannot be represented. For another subtype the string's bytes are
                        // stored unchanged.
                        bytes = s.SubType == 1 ? FSession->ValueToServer(v.AsString()) : v.AsString();
                    }
                    // The blob is created now, in the transaction the statement will run in, and
                    // the message carries its id alone.
                    Put<ISC_QUAD>(FInBuffer, off, WriteBlob(tx, bytes, s.SubType, s.Charset));
                    break;
                }
                default:
                    throw EDatabaseError("Parameter type " + std::to_string(s.Type) + " is not supported");
                }
            }
        },
        FSession->Win1252());
}

// Reports failures as the client's exception; the Guard around the call in BuildInput turns them
// into EDatabaseError.
ISC_QUAD TFbQuery::WriteBlob(Firebird::ITransaction* tx, std::string_view bytes, unsigned subType,
                             unsigned charset) {
    TStatus st;
    ISC_QUAD id{};
    std::vector<unsigned char> bpb;
    // A text blob is not converted by the connection's setting alone, so the block names the
    // source and target sets. It is left out when the sets are equal or one of them is NONE, which
    // says nothing of the encoding.
    if (subType == 1 && charset != FSession->Charset && charset != CsNone && FSession->Charset != CsNone) {
        bpb = {isc_bpb_version1,
               isc_bpb_source_type,
               1,
               1,
               isc_bpb_source_interp,
               1,
               static_cast<unsigned char>(FSession->Charset),
               isc_bpb_target_type,
               1,
               1,
               isc_bpb_target_interp,
               1,
               static_cast<unsigned char>(charset)};
    }
    auto* blob = FSession->Attachment->createBlob(st.Get(), tx, &id, static_cast<unsigned>(bpb.size()),
                                                  bpb.empty() ? nullptr : bpb.data());
    try {
        // A segment's length is limited, so the bytes go in pieces of at most 32768: 70000 bytes
        // make segments of 32768, 32768 and 4464. No bytes make no segment, and the result is an
        // empty blob, not a null.
        for (std::size_t pos = 0; pos < bytes.size(); pos += 32768) {
            const std::size_t n = std::min<std::size_t>(32768, bytes.size() - pos);
            blob->putSegment(st.Get(), static_cast<unsigned>(n), bytes.data() + pos);
        }
        // A successful close frees the client's object; the handler releases it when a call before
        // or the close itself failed.
        blob->close(st.Get());
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

TValue TFbQuery::ReadBlob(Firebird::ITransaction* tx, const ISC_QUAD& id, const ROutColumn& c) {
    TStatus st;
    std::vector<unsigned char> bpb;
    // The mirror image of WriteBlob: here the column's set is the source and the connection's set
    // the target.
    if (c.SubType == 1 && c.Charset != FSession->Charset && c.Charset != CsNone &&
        FSession->Charset != CsNone) {
        bpb = {isc_bpb_version1,
               isc_bpb_source_type,
               1,
               1,
               isc_bpb_source_interp,
               1,
               static_cast<unsigned char>(c.Charset),
               isc_bpb_target_type,
               1,
               1,
               isc_bpb_target_interp,
               1,
               static_cast<unsigned char>(FSession->Charset)};
    }
    ISC_QUAD blobId = id;
    auto* blob = FSession->Attachment->openBlob(st.Get(), tx, &blobId, static_cast<unsigned>(bpb.size()),
                                                bpb.empty() ? nullptr : bpb.data());
    std::string bytes;
    try {
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            // A segment longer than the chunk arrives in several calls. The result that ends the
            // loop is the one for no more data; got is the number of bytes to add.
            const int r = blob->getSegment(st.Get(), sizeof chunk, chunk, &got);
            if (r == Firebird::IStatus::RESULT_NO_DATA)
                break;
            bytes.append(chunk, got);
        }
        blob->close(st.Get());
    } catch (...) {
        blob->release();
        throw;
    }
    if (c.SubType == 1)
        return TValue(FSession->FromServer(bytes));
    return TValue(TBytes(bytes.begin(), bytes.end()));
}

// Turns the message in FOutBuffer into values. The transaction must still be open, as a blob
// column holds an id whose contents are read here. A failure leaves row partly filled.
void TFbQuery::DecodeRow(Firebird::ITransaction* tx, std::vector<TValue>& row) {
    auto* util = Master()->getUtilInterface();
    row.clear();
    const auto& columns = FPrepared->OutColumns;
    row.reserve(columns.size());
    for (const ROutColumn& c : columns) {
        if (Get<short>(FOutBuffer, c.NullOffset) != 0 || c.Type == SQL_NULL) {
            row.emplace_back();
            continue;
        }
        const unsigned off = c.Offset;
        switch (c.Type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            std::string bytes;
            if (c.Type == SQL_VARYING) {
                // The same layout as in BuildInput, the length first and the bytes two further on.
                const auto len = Get<unsigned short>(FOutBuffer, off);
                bytes.assign(reinterpret_cast<const char*>(FOutBuffer.data() + off + 2), len);
            } else {
                bytes.assign(reinterpret_cast<const char*>(FOutBuffer.data() + off), c.Length);
            }
            if (c.Charset == CsOctets) {
                row.emplace_back(TBytes(bytes.begin(), bytes.end()));
            } else {
                // Fixed-length text comes without its padding, as the data-access components trim it.
                if (c.Type == SQL_TEXT)
                    bytes.erase(bytes.find_last_not_of(' ') + 1);
                row.emplace_back(FSession->FromServer(bytes));
            }
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            const std::int64_t v = c.Type == SQL_SHORT  ? Get<std::int16_t>(FOutBuffer, off)
                                   : c.Type == SQL_LONG ? Get<std::int32_t>(FOutBuffer, off)
                                                        : Get<std::int64_t>(FOutBuffer, off);
            // An integer 12345 with scale -2 becomes the decimal 123.45.
            if (c.Scale < 0)
                row.emplace_back(TDecimal::FromUnscaled(v, -c.Scale));
            else if (c.Type == SQL_INT64)
                row.emplace_back(v);
            else
                row.emplace_back(static_cast<int>(v));
            break;
        }
        case SQL_FLOAT:
            row.emplace_back(static_cast<double>(Get<float>(FOutBuffer, off)));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            row.emplace_back(Get<double>(FOutBuffer, off));
            break;
        case SQL_BOOLEAN:
            row.emplace_back(Get<unsigned char>(FOutBuffer, off) != 0);
            break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP: {
            unsigned y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, frac = 0;
            if (c.Type != SQL_TYPE_TIME) {
                const ISC_DATE date = c.Type == SQL_TIMESTAMP
                                          ? Get<ISC_TIMESTAMP>(FOutBuffer, off).timestamp_date
                                          : Get<ISC_DATE>(FOutBuffer, off);
                util->decodeDate(date, &y, &mo, &d);
            }
            // A DATE skips this step, so the parts of the time keep their zeros and the value is
            // midnight of that day.
            if (c.Type != SQL_TYPE_DATE) {
                const ISC_TIME time = c.Type == SQL_TIMESTAMP
                                          ? Get<ISC_TIMESTAMP>(FOutBuffer, off).timestamp_time
                                          : Get<ISC_TIME>(FOutBuffer, off);
                util->decodeTime(time, &h, &mi, &s, &frac);
            }
            // The fraction counts ten-thousandths of a second: 2500 gives 250 ms. A finer digit is
            // dropped, so 1239 gives 123.
            const auto ms = static_cast<int>(frac / 10);
            if (c.Type == SQL_TYPE_TIME)
                row.emplace_back(Platform::Rtl::EncodeTime(int(h), int(mi), int(s), ms));
            else
                row.emplace_back(
                    Platform::Rtl::EncodeDateTime(int(y), int(mo), int(d), int(h), int(mi), int(s), ms));
            break;
        }
        case SQL_BLOB:
            row.push_back(ReadBlob(tx, Get<ISC_QUAD>(FOutBuffer, off), c));
            break;
        default:
            throw EDatabaseError("Column type " + std::to_string(c.Type) + " is not supported");
        }
    }
}

// Ends an automatic transaction. A refused commit throws and leaves the transaction open, so the
// caller has to roll it back afterwards; a refused rollback just releases the handle and reports
// nothing.
void TFbQuery::FinishAuto(Firebird::ITransaction* tx, bool commit) {
    if (commit) {
        TStatus st;
        Guard([&] { tx->commit(st.Get()); }, FSession->Win1252());
        return;
    }
    EndOrRelease(tx, [](auto* t, auto* st) { t->rollback(st); });
}

bool TFbQuery::DoOpenWatched(const RParsedSql& sql, const std::vector<TValue>& values,
                             std::vector<RFieldDef>& fields) {
    FSession->EnsureOpen();
    // Without an explicit transaction the statement gets one of its own, which is ended here, or
    // with the cursor when one is opened.
    const bool autoTx = FSession->Explicit == nullptr;
    Firebird::ITransaction* tx = autoTx ? FSession->StartTransaction() : FSession->Explicit;
    try {
        Prepare(tx, sql.Sql);
        const bool select = FPrepared->Type == isc_info_sql_stmt_select ||
                            FPrepared->Type == isc_info_sql_stmt_select_for_upd;
        const bool procedure =
            FPrepared->Type == isc_info_sql_stmt_exec_procedure && !FPrepared->OutColumns.empty();
        // The statement yields no rows. Nothing has been run: the automatic transaction is rolled
        // back and false is returned. The prepared statement stays in FPrepared, so DoExecute with
        // the same text need not prepare it again.
        if (!select && !procedure) {
            if (autoTx)
                FinishAuto(tx, false);
            return false;
        }
        BuildInput(tx, sql, values);
        TStatus st;
        if (select) {
            FCursor = Guard(
                [&] {
                    return FPrepared->Statement->openCursor(st.Get(), tx, FPrepared->InMeta,
                                                            FInBuffer.empty() ? nullptr : FInBuffer.data(),
                                                            FPrepared->OutMeta, 0);
                },
                FSession->Win1252());
            // From here on ReleaseCursor answers for the transaction: it has to stay open as long
            // as the cursor, which reads its rows and blobs in it.
            FCursorTx = tx;
            FCursorAuto = autoTx;
        } else {
            Guard(
                [&] {
                    FPrepared->Statement->execute(st.Get(), tx, FPrepared->InMeta,
                                                  FInBuffer.empty() ? nullptr : FInBuffer.data(),
                                                  FPrepared->OutMeta, FOutBuffer.data());
                },
                FSession->Win1252());
            // The row is decoded before the commit, because its blobs can be read only inside the
            // transaction.
            DecodeRow(tx, FSingleton);
            FSingletonPending = true;
            if (autoTx)
                FinishAuto(tx, true);
            FCursorTx = nullptr;
            FCursorAuto = false;
        }
    } catch (...) {
        // Rolls back when the prepare, the input, the run of a procedure or its commit failed.
        // With a cursor open the transaction belongs to that cursor and is left alone.
        if (autoTx && !FCursor)
            FinishAuto(tx, false);
        throw;
    }
    fields = FPrepared->FieldDefs;
    return true;
}

bool TFbQuery::DoFetchWatched(std::vector<TValue>& row) {
    // A procedure's row is handed out once. The next call finds no cursor and reports the end.
    if (FSingletonPending) {
        FSingletonPending = false;
        row = std::move(FSingleton);
        return true;
    }
    if (!FCursor)
        return false;
    if (FSession->ConnectionGone || !FSession->Attachment)
        throw EDatabaseError("Connection is closed");
    TStatus st;
    // Overwrites the previous row in FOutBuffer, which is why a row is decoded at once and in
    // full.
    const int r = Guard([&] { return FCursor->fetchNext(st.Get(), FOutBuffer.data()); }, FSession->Win1252());
    if (r == Firebird::IStatus::RESULT_NO_DATA) {
        // At the end of the data the cursor is closed without waiting for the caller, and an
        // automatic transaction is committed, so it holds nothing at the server any longer.
        ReleaseCursor(true);
        return false;
    }
    try {
        Guard([&] { DecodeRow(FCursorTx, row); }, FSession->Win1252());
    } catch (...) {
        // A row that cannot be decoded ends the cursor and rolls an automatic transaction back;
        // the query is not left standing in the middle of the data.
        ReleaseCursor(false);
        throw;
    }
    return true;
}

void TFbQuery::ReleaseCursor(bool commit) {
    FSingletonPending = false;
    if (!FCursor)
        return;
    // The cursor is closed before its transaction ends. An explicit transaction is not touched
    // here, as the session ends it.
    EndOrRelease(FCursor, [](auto* cursor, auto* st) { cursor->close(st); });
    FCursor = nullptr;
    if (FCursorAuto && FCursorTx)
        FinishAuto(FCursorTx, commit);
    FCursorTx = nullptr;
    FCursorAuto = false;
}

std::int64_t TFbQuery::DoExecuteWatched(const RParsedSql& sql, const std::vector<TValue>& values) {
    FSession->EnsureOpen();
    const bool autoTx = FSession->Explicit == nullptr;
    Firebird::ITransaction* tx = autoTx ? FSession->StartTransaction() : FSession->Explicit;
    // Stays -1 for statements without a count, such as a SELECT or a change of metadata.
    std::int64_t affected = -1;
    try {
        Prepare(tx, sql.Sql);
        BuildInput(tx, sql, values);
        TStatus st;
        Guard(
            [&] {
                const void* in = FInBuffer.empty() ? nullptr : FInBuffer.data();
                if (FPrepared->Type == isc_info_sql_stmt_select ||
                    FPrepared->Type == isc_info_sql_stmt_select_for_upd) {
                    // A query run for its effect alone: the cursor is opened and closed again
                    // without a row being fetched.
                    auto* cursor = FPrepared->Statement->openCursor(
                        st.Get(), tx, FPrepared->InMeta, const_cast<void*>(in), FPrepared->OutMeta, 0);
                    cursor->close(st.Get());
                } else {
                    FPrepared->Statement->execute(st.Get(), tx, FPrepared->InMeta, const_cast<void*>(in),
                                                  FPrepared->OutMeta,
                                                  FOutBuffer.empty() ? nullptr : FOutBuffer.data());
                    if (FPrepared->Type == isc_info_sql_stmt_insert ||
                        FPrepared->Type == isc_info_sql_stmt_update ||
                        FPrepared->Type == isc_info_sql_stmt_delete ||
                        FPrepared->Type == isc_info_sql_stmt_exec_procedure)
                        affected =
                            static_cast<std::int64_t>(FPrepared->Statement->getAffectedRecords(st.Get()));
                }
            },
            FSession->Win1252());
        if (autoTx)
            FinishAuto(tx, true);
    } catch (...) {
        // Reached after a failed commit as well; the transaction is still open then and is rolled
        // back before the error goes on.
        if (autoTx)
            FinishAuto(tx, false);
        throw;
    }
    return affected;
}

// An empty user or password is left out instead of being sent as an empty string.
void ApplyDatabaseDpb(Firebird::IXpbBuilder* dpb, Firebird::ThrowStatusWrapper* st,
                      const TConnectionParams& params) {
    const std::string user = params.Value("User_Name"), password = params.Value("Password");
    if (!user.empty())
        dpb->insertString(st, isc_dpb_user_name, user.c_str());
    if (!password.empty())
        dpb->insertString(st, isc_dpb_password, password.c_str());
}

struct TDisposeBuilder {
    void operator()(Firebird::IXpbBuilder* builder) const { builder->dispose(); }
};
struct TReleaseObject {
    template <class TObject> void operator()(TObject* object) const { object->release(); }
};

// The parameter block (with the account applied) and the dispatcher of a database's creation or removal; both
// go back to the client when the call ends, whichever way.
struct TDatabaseCall {
    TDatabaseCall(Firebird::ThrowStatusWrapper* st, const TConnectionParams& params)
        : Dpb(Master()->getUtilInterface()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0)),
          Provider(Master()->getDispatcher()) {
        // If this throws, the two members already exist and are given back, although the
        // destructor of the whole object does not run.
        ApplyDatabaseDpb(Dpb.get(), st, params);
    }
    std::unique_ptr<Firebird::IXpbBuilder, TDisposeBuilder> Dpb;
    std::unique_ptr<Firebird::IProvider, TReleaseObject> Provider;
};

// Ends an attachment the call just made (detach, drop): when that succeeds the client has freed it; when the
// server refuses, the handle is released here and the refusal goes on to the caller.
template <class TEnd>
void EndAttachment(Firebird::IAttachment* attachment, Firebird::ThrowStatusWrapper* st, TEnd end) {
    std::unique_ptr<Firebird::IAttachment, TReleaseObject> held(attachment);
    // If end throws, held releases the handle on the way out. The release call after it is that of
    // the smart pointer: it gives up ownership without touching the object, which the client has
    // freed by then.
    end(attachment, st);
    (void)held.release();
}

} // namespace

RFirebirdTarget ResolveFirebirdTarget(const TConnectionParams& params) {
    RFirebirdTarget t;
    t.Database = params.Value("Database");
    std::string server = params.Value("Server");
    const std::string protocol = Platform::Rtl::AsciiUpperCase(params.Value("Protocol"));
    // LOCAL wins over "Server" and leads to the embedded engine even if a server is named.
    if (protocol == "LOCAL")
        server.clear();
    const auto slash = server.find('/');
    // A port in the server name takes precedence over "Port": "srv/3051" gives host "srv" and port
    // 3051 and does not look at the parameter.
    if (slash != std::string::npos) {
        t.Port = ParseFbPort(server.substr(slash + 1));
        server.erase(slash);
    } else if (!params.Value("Port").empty()) {
        t.Port = ParseFbPort(params.Value("Port"));
    }
    t.Host = server;
    // Without a host a port has no meaning. It is still parsed above, so an invalid "Port" raises
    // an error for a local database too.
    if (t.Host.empty())
        t.Port = 0;
    return t;
}

std::string RFirebirdTarget::ConnectString() const {
    if (Host.empty())
        return Database;
    // Host "srv", port 3051 and database "/data/a.fdb" give "srv/3051:/data/a.fdb"; with port 0
    // the result is "srv:/data/a.fdb", and the client uses its default port.
    return Host + (Port > 0 ? "/" + std::to_string(Port) : std::string()) + ":" + Database;
}

std::string RFirebirdTarget::ServiceManagerName() const {
    if (Host.empty())
        return "service_mgr";
    return Host + (Port > 0 ? "/" + std::to_string(Port) : std::string()) + ":service_mgr";
}

std::shared_ptr<IDBConnection> NewFirebirdConnection(const TConnectionParams& params) {
    // Makes the object without contact to the server; errors in the address or the login show at
    // the first use.
    return std::make_shared<TFbConnection>(params);
}

void CreateFirebirdDatabase(const TConnectionParams& params, const std::string& characterSet) {
    const RFirebirdTarget target = ResolveFirebirdTarget(params);
    if (target.Database.empty())
        throw EDatabaseError("Firebird connection has no \"Database\"");
    // Called for its check alone: an unsupported set raises its error before a database file is
    // created.
    CharsetId(characterSet);
    if (target.Embedded())
        PrepareEmbeddedEngine();
    TStatus st;
    Guard([&] {
        TDatabaseCall call(st.Get(), params);
        auto* dpb = call.Dpb.get();
        dpb->insertInt(st.Get(), isc_dpb_page_size, 8192);
        dpb->insertInt(st.Get(), isc_dpb_sql_dialect, 3);
        dpb->insertString(st.Get(), isc_dpb_set_db_charset,
                          Platform::Rtl::AsciiUpperCase(characterSet).c_str());
        // The comparison is exact, so another spelling leaves the engine's setting for forced
        // writes as it is.
        if (params.Value("ForcedWrites") == "False")
            dpb->insertInt(st.Get(), isc_dpb_force_write, 0);
        // Creating a database also attaches to it. The attachment is ended at once, so the new
        // database is free for whoever connects next.
        EndAttachment(call.Provider->createDatabase(st.Get(), target.ConnectString().c_str(),
                                                    dpb->getBufferLength(st.Get()), dpb->getBuffer(st.Get())),
                      st.Get(), [](auto* attachment, auto* status) { attachment->detach(status); });
    });
}

void DropFirebirdDatabase(const TConnectionParams& params) {
    const RFirebirdTarget target = ResolveFirebirdTarget(params);
    if (target.Embedded())
        PrepareEmbeddedEngine();
    TStatus st;
    Guard([&] {
        TDatabaseCall call(st.Get(), params);
        // A database can be dropped only through an attachment to it, so this attaches first. The
        // drop ends the attachment too; if the server refuses, because others are still connected
        // for example, the handle is released and the error goes to the caller.
        EndAttachment(call.Provider->attachDatabase(st.Get(), target.ConnectString().c_str(),
                                                    call.Dpb->getBufferLength(st.Get()),
                                                    call.Dpb->getBuffer(st.Get())),
                      st.Get(), [](auto* attachment, auto* status) { attachment->dropDatabase(status); });
    });
}

void RegisterFirebirdDriver(TDBDriverRegistry& registry) {
    registry.RegisterDriver("FB", NewFirebirdConnection);
}

} // namespace Platform::Db
