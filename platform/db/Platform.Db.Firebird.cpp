// The Firebird driver over the client's object interface: attachments, transactions, statements and messages.
#include "Platform.Db.Firebird.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.Client.h"
#include "Platform.Db.QueryBase.h"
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
template <class TObject, class TEnd>
void EndOrRelease(TObject* object, TEnd end) {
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

std::string Upper(std::string_view s) { return Platform::Rtl::AsciiUpperCase(s); }

int ParsePort(const std::string& text) {
    std::size_t used = 0;
    int port = 0;
    try {
        port = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || port < 0)
        throw Platform::Rtl::EConvertError("'" + text + "' is not a valid integer value");
    return port;
}

unsigned CharsetId(const std::string& name) {
    const std::string n = Upper(name);
    if (n == "WIN1252") return CsWin1252;
    if (n == "UTF8") return CsUtf8;
    if (n == "NONE") return CsNone;
    throw EDatabaseError("Character set \"" + name + "\" is not supported by the Firebird driver");
}

unsigned BytesPerChar(unsigned charset) {
    switch (charset) {
    case CsUtf8: return 4;
    case CsUnicodeFss: return 3;
    default: return 1;
    }
}

class TFbQuery;

// Everything a connection, its transactions and its queries share; lives as long as the longest of them.
struct TFbSession {
    TConnectionParams Params;
    Firebird::IAttachment* Attachment = nullptr;
    Firebird::ITransaction* Explicit = nullptr;
    std::uint64_t ExplicitId = 0;
    std::uint64_t Generation = 0;
    unsigned Charset = CsWin1252;
    bool ConnectionGone = false;
    std::vector<TFbQuery*> Queries;

    ~TFbSession() { Close(); }

    bool Win1252() const { return Charset == CsWin1252; }
    std::string ToServer(std::string_view utf8) const {
        return Win1252() ? Platform::Rtl::Utf8ToWin1252(utf8) : std::string(utf8);
    }
    std::string FromServer(std::string_view bytes) const {
        return Win1252() ? Platform::Rtl::Win1252ToUtf8(bytes) : std::string(bytes);
    }

    void Open();
    void Close();
    // Ready for a statement: connected (connecting on first use) and the connection object still there.
    void EnsureOpen() {
        if (ConnectionGone) throw EDatabaseError("Connection is closed");
        if (!Attachment) Open();
    }
    Firebird::ITransaction* StartTransaction() {
        TStatus st;
        return Guard([&] { return Attachment->startTransaction(st.Get(), sizeof TransactionParams, TransactionParams); });
    }
    void DetachCursorsOf(Firebird::ITransaction* tx);
    void EndExplicit(bool commit);
};

class TFbQuery : public TDBQueryBase {
public:
    explicit TFbQuery(std::shared_ptr<TFbSession> session) : FSession(std::move(session)) {
        FSession->Queries.push_back(this);
    }
    ~TFbQuery() override {
        try {
            Close();
        } catch (...) {
        }
        ReleaseStatement();
        std::erase(FSession->Queries, this);
    }

    Firebird::ITransaction* CursorTransaction() const { return CursorOpen() ? FCursorTx : nullptr; }
    void Detach() { DetachCursor(); }
    // Before the attachment goes: the records already read stay, the server objects go.
    void DropServerObjects() {
        if (CursorOpen()) {
            try {
                DetachCursor();
            } catch (...) {
                ReleaseCursor(false);
            }
        }
        ReleaseStatement();
    }

protected:
    TPlaceholderStyle PlaceholderStyle() const override { return TPlaceholderStyle::Question; }
    bool DoOpen(const RParsedSql& sql, const std::vector<TValue>& values, std::vector<RFieldDef>& fields) override;
    bool DoFetch(std::vector<TValue>& row) override;
    void DoCloseCursor() override { ReleaseCursor(true); }
    std::int64_t DoExecute(const RParsedSql& sql, const std::vector<TValue>& values) override;

private:
    struct ROutColumn {
        unsigned Type, SubType, Charset, Length, Offset, NullOffset;
        int Scale;
    };

    void Prepare(Firebird::ITransaction* tx, const std::string& sql);
    void ReleaseStatement();
    void ReleaseCursor(bool commit);
    void BuildInput(Firebird::ITransaction* tx, const RParsedSql& sql, const std::vector<TValue>& values);
    void DescribeOutput();
    void DecodeRow(Firebird::ITransaction* tx, std::vector<TValue>& row);
    TValue ReadBlob(Firebird::ITransaction* tx, const ISC_QUAD& id, const ROutColumn& c);
    ISC_QUAD WriteBlob(Firebird::ITransaction* tx, std::string_view bytes, unsigned subType, unsigned charset);
    void FinishAuto(Firebird::ITransaction* tx, bool commit);

    std::shared_ptr<TFbSession> FSession;
    Firebird::IStatement* FStatement = nullptr;
    std::string FPreparedSql;
    std::uint64_t FPreparedGeneration = 0;
    unsigned FStatementType = 0;
    Firebird::IMessageMetadata* FServerInMeta = nullptr;   // as the server describes the parameters
    Firebird::IMessageMetadata* FInMeta = nullptr;         // as this run's values are sent
    std::vector<unsigned char> FInBuffer;
    Firebird::IMessageMetadata* FOutMeta = nullptr;
    std::vector<unsigned char> FOutBuffer;
    std::vector<ROutColumn> FOutColumns;
    Firebird::IResultSet* FCursor = nullptr;
    Firebird::ITransaction* FCursorTx = nullptr;
    bool FCursorAuto = false;
    bool FSingletonPending = false;
    std::vector<TValue> FSingleton;
};

void TFbSession::Open() {
    if (Attachment) return;
    const RFirebirdTarget target = ResolveFirebirdTarget(Params);
    if (target.Database.empty()) throw EDatabaseError("Firebird connection has no \"Database\"");
    const std::string charsetName = Params.Value("CharacterSet").empty() ? "WIN1252" : Params.Value("CharacterSet");
    Charset = CharsetId(charsetName);
    if (target.Embedded()) PrepareEmbeddedEngine();
    TStatus st;
    Guard([&] {
        auto* master = Master();
        auto* dpb = master->getUtilInterface()->getXpbBuilder(st.Get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
        const std::string user = Params.Value("User_Name"), password = Params.Value("Password");
        if (!user.empty()) dpb->insertString(st.Get(), isc_dpb_user_name, user.c_str());
        if (!password.empty()) dpb->insertString(st.Get(), isc_dpb_password, password.c_str());
        dpb->insertString(st.Get(), isc_dpb_lc_ctype, Upper(charsetName).c_str());
        dpb->insertInt(st.Get(), isc_dpb_sql_dialect, 3);
        auto* provider = master->getDispatcher();
        try {
            Attachment = provider->attachDatabase(st.Get(), target.ConnectString().c_str(),
                                                  dpb->getBufferLength(st.Get()), dpb->getBuffer(st.Get()));
        } catch (...) {
            provider->release();
            dpb->dispose();
            throw;
        }
        provider->release();
        dpb->dispose();
    });
    ++Generation;
}

void TFbSession::Close() {
    for (TFbQuery* q : std::vector<TFbQuery*>(Queries)) q->DropServerObjects();
    if (Explicit) {
        EndOrRelease(Explicit, [](auto* tx, auto* st) { tx->rollback(st); });
        Explicit = nullptr;
    }
    if (Attachment) {
        EndOrRelease(Attachment, [](auto* attachment, auto* st) { attachment->detach(st); });
        Attachment = nullptr;
    }
}

void TFbSession::DetachCursorsOf(Firebird::ITransaction* tx) {
    for (TFbQuery* q : std::vector<TFbQuery*>(Queries))
        if (q->CursorTransaction() == tx) q->Detach();
}

void TFbSession::EndExplicit(bool commit) {
    if (!Explicit) return;
    DetachCursorsOf(Explicit);
    TStatus st;
    Guard(
        [&] {
            if (commit)
                Explicit->commit(st.Get());
            else
                Explicit->rollback(st.Get());
        },
        Win1252());
    Explicit = nullptr;
}

class TFbTransaction : public IDBTransaction {
public:
    TFbTransaction(std::shared_ptr<TFbSession> session, bool owner)
        : FSession(std::move(session)), FOwner(owner), FId(owner ? FSession->ExplicitId : 0) {}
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
    bool Active() const override { return FOwner && FSession->Explicit && FSession->ExplicitId == FId; }
    bool IsOwner() const override { return FOwner; }

private:
    void End(bool commit) {
        if (!FOwner) return;
        if (!Active()) throw EDatabaseError("Transaction is not active");
        FSession->EndExplicit(commit);
    }
    std::shared_ptr<TFbSession> FSession;
    bool FOwner;
    std::uint64_t FId;
};

class TFbConnection : public IDBConnection {
public:
    explicit TFbConnection(const TConnectionParams& params) : FSession(std::make_shared<TFbSession>()) {
        FSession->Params = params;
        if (FSession->Params.Value("DriverID").empty()) FSession->Params.SetValue("DriverID", "FB");
    }
    ~TFbConnection() override {
        FSession->Close();
        FSession->ConnectionGone = true;
    }
    void Connect() override { FSession->Open(); }
    void Disconnect() override { FSession->Close(); }
    bool Connected() const override { return FSession->Attachment != nullptr; }
    TConnectionParams& Params() override { return FSession->Params; }
    const TConnectionParams& Params() const override { return FSession->Params; }
    std::string DriverID() const override { return "FB"; }
    std::string SqlDialect() const override { return "Firebird"; }
    std::shared_ptr<IDBTransaction> BeginTransaction() override {
        FSession->EnsureOpen();
        if (FSession->Explicit) return std::make_shared<TFbTransaction>(FSession, false);
        FSession->Explicit = FSession->StartTransaction();
        ++FSession->ExplicitId;
        return std::make_shared<TFbTransaction>(FSession, true);
    }
    bool InTransaction() const override { return FSession->Explicit != nullptr; }
    std::unique_ptr<IDBQuery> CreateQuery() override { return std::make_unique<TFbQuery>(FSession); }
    std::shared_ptr<IDBConnection> Clone() const override { return NewFirebirdConnection(FSession->Params); }

private:
    std::shared_ptr<TFbSession> FSession;
};

// Query ------------------------------------------------------------------------------------------------------

void TFbQuery::ReleaseStatement() {
    if (FServerInMeta) FServerInMeta->release();
    if (FInMeta) FInMeta->release();
    if (FOutMeta) FOutMeta->release();
    FServerInMeta = FInMeta = FOutMeta = nullptr;
    if (FStatement) {
        if (FSession->Attachment && FPreparedGeneration == FSession->Generation) {
            TStatus st;
            try {
                FStatement->free(st.Get());
                FStatement = nullptr;
            } catch (const Firebird::FbException&) {
            }
        }
        if (FStatement) FStatement->release();
        FStatement = nullptr;
    }
    FPreparedSql.clear();
}

void TFbQuery::Prepare(Firebird::ITransaction* tx, const std::string& sql) {
    if (FStatement && FPreparedSql == sql && FPreparedGeneration == FSession->Generation) return;
    ReleaseStatement();
    TStatus st;
    const std::string text = FSession->ToServer(sql);
    Guard(
        [&] {
            FStatement = FSession->Attachment->prepare(st.Get(), tx, static_cast<unsigned>(text.size()), text.c_str(),
                                                       3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            FStatementType = FStatement->getType(st.Get());
            FServerInMeta = FStatement->getInputMetadata(st.Get());
            FOutMeta = FStatement->getOutputMetadata(st.Get());
        },
        FSession->Win1252());
    FPreparedSql = sql;
    FPreparedGeneration = FSession->Generation;
    if (FStatementType == isc_info_sql_stmt_start_trans || FStatementType == isc_info_sql_stmt_commit ||
        FStatementType == isc_info_sql_stmt_rollback) {
        ReleaseStatement();
        throw EDatabaseError("Transaction statements are not run as SQL; use the connection's BeginTransaction");
    }
    DescribeOutput();
}

void TFbQuery::DescribeOutput() {
    TStatus st;
    FOutColumns.clear();
    Guard([&] {
        const unsigned n = FOutMeta->getCount(st.Get());
        for (unsigned i = 0; i < n; ++i) {
            FOutColumns.push_back({FOutMeta->getType(st.Get(), i) & ~1u, static_cast<unsigned>(FOutMeta->getSubType(st.Get(), i)),
                                   FOutMeta->getCharSet(st.Get(), i), FOutMeta->getLength(st.Get(), i),
                                   FOutMeta->getOffset(st.Get(), i), FOutMeta->getNullOffset(st.Get(), i),
                                   FOutMeta->getScale(st.Get(), i)});
        }
        FOutBuffer.assign(FOutMeta->getMessageLength(st.Get()), 0);
    });
}

template <class T>
void Put(std::vector<unsigned char>& buffer, unsigned offset, const T& value) {
    std::memcpy(buffer.data() + offset, &value, sizeof(T));
}
template <class T>
T Get(const std::vector<unsigned char>& buffer, unsigned offset) {
    T value;
    std::memcpy(&value, buffer.data() + offset, sizeof(T));
    return value;
}

void TFbQuery::BuildInput(Firebird::ITransaction* tx, const RParsedSql& sql, const std::vector<TValue>& values) {
    TStatus st;
    auto* util = Master()->getUtilInterface();
    if (FInMeta) FInMeta->release();
    FInMeta = nullptr;
    const unsigned count = Guard([&] { return FServerInMeta->getCount(st.Get()); });
    if (count != sql.Occurrences.size())
        throw EDatabaseError("The statement has " + std::to_string(count) + " parameter markers but " +
                             std::to_string(sql.Occurrences.size()) + " parameters were bound");
    FInBuffer.clear();
    if (count == 0) {
        FServerInMeta->addRef();
        FInMeta = FServerInMeta;
        return;
    }

    struct RSlot {
        unsigned Type, Length;
        int Scale;
        unsigned Charset, SubType;
    };
    std::vector<RSlot> slots(count);
    std::vector<std::string> texts(count);
    std::vector<TDecimal> decimals(count);
    Guard([&] {
        for (unsigned i = 0; i < count; ++i) {
            const TValue& v = values[static_cast<std::size_t>(sql.Occurrences[i])];
            const unsigned target = FServerInMeta->getType(st.Get(), i) & ~1u;
            RSlot s{target, FServerInMeta->getLength(st.Get(), i), FServerInMeta->getScale(st.Get(), i),
                    FServerInMeta->getCharSet(st.Get(), i),
                    static_cast<unsigned>(FServerInMeta->getSubType(st.Get(), i))};
            if (target == SQL_BLOB || v.IsNull()) {
                if (target == SQL_NULL) s = {SQL_LONG, 4, 0, 0, 0};
            } else {
                switch (v.Type()) {
                case TVarType::String:
                    texts[i] = s.Charset == CsOctets ? v.AsString() : FSession->ToServer(v.AsString());
                    s = {SQL_VARYING, static_cast<unsigned>(std::max<std::size_t>(texts[i].size(), 1)), 0,
                         s.Charset == CsOctets ? CsOctets : FSession->Charset, 0};
                    break;
                case TVarType::Bytes: {
                    const TBytes b = v.AsBytes();
                    texts[i].assign(b.begin(), b.end());
                    s = {SQL_VARYING, static_cast<unsigned>(std::max<std::size_t>(texts[i].size(), 1)), 0, CsOctets, 0};
                    break;
                }
                case TVarType::Integer: s = {SQL_LONG, 4, 0, 0, 0}; break;
                case TVarType::Int64: s = {SQL_INT64, 8, 0, 0, 0}; break;
                case TVarType::Decimal: {
                    TDecimal d = v.AsDecimal();
                    // An exact numeric column keeps its own scale: digits beyond it are rounded off here, as
                    // the server would round them, so that a value of many decimals that fits once rounded
                    // is not sent as text the server refuses as out of range.
                    const bool exact = target == SQL_SHORT || target == SQL_LONG || target == SQL_INT64;
                    if (exact && s.Scale <= 0 && d.Scale() > -s.Scale) d = d.Rescale(-s.Scale);
                    decimals[i] = d;
                    const __int128 m = d.Mantissa();
                    if (m >= std::numeric_limits<std::int64_t>::min() && m <= std::numeric_limits<std::int64_t>::max()) {
                        s = {SQL_INT64, 8, -d.Scale(), 0, 0};
                    } else {
                        texts[i] = d.ToString();
                        s = {SQL_VARYING, static_cast<unsigned>(texts[i].size()), 0, FSession->Charset, 0};
                    }
                    break;
                }
                case TVarType::Double: s = {SQL_DOUBLE, 8, 0, 0, 0}; break;
                case TVarType::Boolean:
                    s = target == SQL_BOOLEAN ? RSlot{SQL_BOOLEAN, 1, 0, 0, 0} : RSlot{SQL_SHORT, 2, 0, 0, 0};
                    break;
                case TVarType::DateTime:
                    if (target == SQL_TYPE_DATE) s = {SQL_TYPE_DATE, 4, 0, 0, 0};
                    else if (target == SQL_TYPE_TIME) s = {SQL_TYPE_TIME, 4, 0, 0, 0};
                    else s = {SQL_TIMESTAMP, 8, 0, 0, 0};
                    break;
                case TVarType::Null: break;
                }
            }
            slots[i] = s;
        }
        auto* builder = FServerInMeta->getBuilder(st.Get());
        try {
            for (unsigned i = 0; i < count; ++i) {
                builder->setType(st.Get(), i, slots[i].Type | 1);
                builder->setLength(st.Get(), i, slots[i].Length);
                builder->setScale(st.Get(), i, slots[i].Scale);
                builder->setCharSet(st.Get(), i, slots[i].Charset);
                builder->setSubType(st.Get(), i, static_cast<int>(slots[i].SubType));
            }
            auto* meta = builder->getMetadata(st.Get());
            builder->release();
            builder = nullptr;
            FInMeta = meta;
        } catch (...) {
            if (builder) builder->release();
            throw;
        }
    });

    Guard(
        [&] {
            FInBuffer.assign(FInMeta->getMessageLength(st.Get()), 0);
            for (unsigned i = 0; i < count; ++i) {
                const TValue& v = values[static_cast<std::size_t>(sql.Occurrences[i])];
                const unsigned off = FInMeta->getOffset(st.Get(), i);
                const unsigned nullOff = FInMeta->getNullOffset(st.Get(), i);
                const RSlot& s = slots[i];
                if (v.IsNull()) {
                    Put<short>(FInBuffer, nullOff, -1);
                    continue;
                }
                Put<short>(FInBuffer, nullOff, 0);
                switch (s.Type) {
                case SQL_VARYING:
                    Put<unsigned short>(FInBuffer, off, static_cast<unsigned short>(texts[i].size()));
                    std::memcpy(FInBuffer.data() + off + 2, texts[i].data(), texts[i].size());
                    break;
                case SQL_LONG: Put<std::int32_t>(FInBuffer, off, v.AsInteger()); break;
                case SQL_SHORT: Put<std::int16_t>(FInBuffer, off, static_cast<std::int16_t>(v.AsBoolean() ? 1 : 0)); break;
                case SQL_INT64:
                    Put<std::int64_t>(FInBuffer, off, v.Type() == TVarType::Decimal
                                                           ? static_cast<std::int64_t>(decimals[i].Mantissa())
                                                           : v.AsInt64());
                    break;
                case SQL_DOUBLE: Put<double>(FInBuffer, off, v.AsDouble()); break;
                case SQL_BOOLEAN: Put<unsigned char>(FInBuffer, off, v.AsBoolean() ? 1 : 0); break;
                case SQL_TYPE_DATE:
                case SQL_TYPE_TIME:
                case SQL_TIMESTAMP: {
                    const auto p = Platform::Rtl::DecodeDateTime(v.AsDateTime());
                    const ISC_DATE date = util->encodeDate(static_cast<unsigned>(p.Year), static_cast<unsigned>(p.Month),
                                                           static_cast<unsigned>(p.Day));
                    const ISC_TIME time = util->encodeTime(static_cast<unsigned>(p.Hour), static_cast<unsigned>(p.Minute),
                                                           static_cast<unsigned>(p.Second),
                                                           static_cast<unsigned>(p.Millisecond) * 10);
                    if (s.Type == SQL_TYPE_DATE) Put<ISC_DATE>(FInBuffer, off, date);
                    else if (s.Type == SQL_TYPE_TIME) Put<ISC_TIME>(FInBuffer, off, time);
                    else Put<ISC_TIMESTAMP>(FInBuffer, off, ISC_TIMESTAMP{date, time});
                    break;
                }
                case SQL_BLOB: {
                    std::string bytes;
                    if (v.Type() == TVarType::Bytes) {
                        const TBytes b = v.AsBytes();
                        bytes.assign(b.begin(), b.end());
                    } else {
                        bytes = s.SubType == 1 ? FSession->ToServer(v.AsString()) : v.AsString();
                    }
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

ISC_QUAD TFbQuery::WriteBlob(Firebird::ITransaction* tx, std::string_view bytes, unsigned subType, unsigned charset) {
    TStatus st;
    ISC_QUAD id{};
    std::vector<unsigned char> bpb;
    if (subType == 1 && charset != FSession->Charset && charset != CsNone && FSession->Charset != CsNone) {
        bpb = {isc_bpb_version1, isc_bpb_source_type, 1, 1, isc_bpb_source_interp, 1,
               static_cast<unsigned char>(FSession->Charset), isc_bpb_target_type, 1, 1, isc_bpb_target_interp, 1,
               static_cast<unsigned char>(charset)};
    }
    auto* blob = FSession->Attachment->createBlob(st.Get(), tx, &id, static_cast<unsigned>(bpb.size()),
                                                  bpb.empty() ? nullptr : bpb.data());
    try {
        for (std::size_t pos = 0; pos < bytes.size(); pos += 32768) {
            const std::size_t n = std::min<std::size_t>(32768, bytes.size() - pos);
            blob->putSegment(st.Get(), static_cast<unsigned>(n), bytes.data() + pos);
        }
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
    if (c.SubType == 1 && c.Charset != FSession->Charset && c.Charset != CsNone && FSession->Charset != CsNone) {
        bpb = {isc_bpb_version1, isc_bpb_source_type, 1, 1, isc_bpb_source_interp, 1,
               static_cast<unsigned char>(c.Charset), isc_bpb_target_type, 1, 1, isc_bpb_target_interp, 1,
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
            const int r = blob->getSegment(st.Get(), sizeof chunk, chunk, &got);
            if (r == Firebird::IStatus::RESULT_NO_DATA) break;
            bytes.append(chunk, got);
        }
        blob->close(st.Get());
    } catch (...) {
        blob->release();
        throw;
    }
    if (c.SubType == 1) return TValue(FSession->FromServer(bytes));
    return TValue(TBytes(bytes.begin(), bytes.end()));
}

void TFbQuery::DecodeRow(Firebird::ITransaction* tx, std::vector<TValue>& row) {
    auto* util = Master()->getUtilInterface();
    row.clear();
    row.reserve(FOutColumns.size());
    for (const ROutColumn& c : FOutColumns) {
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
                const auto len = Get<unsigned short>(FOutBuffer, off);
                bytes.assign(reinterpret_cast<const char*>(FOutBuffer.data() + off + 2), len);
            } else {
                bytes.assign(reinterpret_cast<const char*>(FOutBuffer.data() + off), c.Length);
            }
            if (c.Charset == CsOctets) {
                row.emplace_back(TBytes(bytes.begin(), bytes.end()));
            } else {
                // Fixed-length text comes without its padding, as the data-access components trim it.
                if (c.Type == SQL_TEXT) bytes.erase(bytes.find_last_not_of(' ') + 1);
                row.emplace_back(FSession->FromServer(bytes));
            }
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            const std::int64_t v = c.Type == SQL_SHORT ? Get<std::int16_t>(FOutBuffer, off)
                                   : c.Type == SQL_LONG ? Get<std::int32_t>(FOutBuffer, off)
                                                        : Get<std::int64_t>(FOutBuffer, off);
            if (c.Scale < 0) row.emplace_back(TDecimal::FromUnscaled(v, -c.Scale));
            else if (c.Type == SQL_INT64) row.emplace_back(v);
            else row.emplace_back(static_cast<int>(v));
            break;
        }
        case SQL_FLOAT: row.emplace_back(static_cast<double>(Get<float>(FOutBuffer, off))); break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT: row.emplace_back(Get<double>(FOutBuffer, off)); break;
        case SQL_BOOLEAN: row.emplace_back(Get<unsigned char>(FOutBuffer, off) != 0); break;
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP: {
            unsigned y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, frac = 0;
            if (c.Type != SQL_TYPE_TIME) {
                const ISC_DATE date = c.Type == SQL_TIMESTAMP ? Get<ISC_TIMESTAMP>(FOutBuffer, off).timestamp_date
                                                              : Get<ISC_DATE>(FOutBuffer, off);
                util->decodeDate(date, &y, &mo, &d);
            }
            if (c.Type != SQL_TYPE_DATE) {
                const ISC_TIME time = c.Type == SQL_TIMESTAMP ? Get<ISC_TIMESTAMP>(FOutBuffer, off).timestamp_time
                                                              : Get<ISC_TIME>(FOutBuffer, off);
                util->decodeTime(time, &h, &mi, &s, &frac);
            }
            const auto ms = static_cast<int>(frac / 10);
            if (c.Type == SQL_TYPE_TIME) row.emplace_back(Platform::Rtl::EncodeTime(int(h), int(mi), int(s), ms));
            else row.emplace_back(Platform::Rtl::EncodeDateTime(int(y), int(mo), int(d), int(h), int(mi), int(s), ms));
            break;
        }
        case SQL_BLOB: row.push_back(ReadBlob(tx, Get<ISC_QUAD>(FOutBuffer, off), c)); break;
        default: throw EDatabaseError("Column type " + std::to_string(c.Type) + " is not supported");
        }
    }
}

void TFbQuery::FinishAuto(Firebird::ITransaction* tx, bool commit) {
    if (commit) {
        TStatus st;
        Guard([&] { tx->commit(st.Get()); }, FSession->Win1252());
        return;
    }
    EndOrRelease(tx, [](auto* t, auto* st) { t->rollback(st); });
}

bool TFbQuery::DoOpen(const RParsedSql& sql, const std::vector<TValue>& values, std::vector<RFieldDef>& fields) {
    FSession->EnsureOpen();
    const bool autoTx = FSession->Explicit == nullptr;
    Firebird::ITransaction* tx = autoTx ? FSession->StartTransaction() : FSession->Explicit;
    try {
        Prepare(tx, sql.Sql);
        const bool select = FStatementType == isc_info_sql_stmt_select ||
                            FStatementType == isc_info_sql_stmt_select_for_upd;
        const bool procedure = FStatementType == isc_info_sql_stmt_exec_procedure && !FOutColumns.empty();
        if (!select && !procedure) {
            if (autoTx) FinishAuto(tx, false);
            return false;
        }
        BuildInput(tx, sql, values);
        TStatus st;
        if (select) {
            FCursor = Guard(
                [&] {
                    return FStatement->openCursor(st.Get(), tx, FInMeta, FInBuffer.empty() ? nullptr : FInBuffer.data(),
                                                  FOutMeta, 0);
                },
                FSession->Win1252());
            FCursorTx = tx;
            FCursorAuto = autoTx;
        } else {
            Guard([&] { FStatement->execute(st.Get(), tx, FInMeta, FInBuffer.empty() ? nullptr : FInBuffer.data(),
                                            FOutMeta, FOutBuffer.data()); },
                  FSession->Win1252());
            DecodeRow(tx, FSingleton);
            FSingletonPending = true;
            if (autoTx) FinishAuto(tx, true);
            FCursorTx = nullptr;
            FCursorAuto = false;
        }
    } catch (...) {
        if (autoTx && !FCursor) FinishAuto(tx, false);
        throw;
    }
    fields.clear();
    for (const ROutColumn& c : FOutColumns) {
        TStatus st;
        RFieldDef d;
        const unsigned index = static_cast<unsigned>(fields.size());
        d.Name = FSession->FromServer(Guard([&] { return std::string(FOutMeta->getAlias(st.Get(), index)); }));
        switch (c.Type) {
        case SQL_TEXT:
        case SQL_VARYING:
            d.DataType = c.Charset == CsOctets ? TFieldType::Bytes : TFieldType::String;
            d.Size = static_cast<int>(c.Length / (c.Charset == CsOctets ? 1 : BytesPerChar(FSession->Charset)));
            d.FixedLength = c.Type == SQL_TEXT;
            d.WideText = c.Charset != CsOctets && BytesPerChar(FSession->Charset) > 1;
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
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
        case SQL_D_FLOAT: d.DataType = TFieldType::Double; break;
        case SQL_BOOLEAN: d.DataType = TFieldType::Boolean; break;
        case SQL_TYPE_DATE: d.DataType = TFieldType::Date; break;
        case SQL_TYPE_TIME: d.DataType = TFieldType::Time; break;
        case SQL_TIMESTAMP: d.DataType = TFieldType::DateTime; break;
        case SQL_BLOB: d.DataType = c.SubType == 1 ? TFieldType::Memo : TFieldType::Blob; break;
        default: d.DataType = TFieldType::Unknown; break;
        }
        fields.push_back(std::move(d));
    }
    return true;
}

bool TFbQuery::DoFetch(std::vector<TValue>& row) {
    if (FSingletonPending) {
        FSingletonPending = false;
        row = std::move(FSingleton);
        return true;
    }
    if (!FCursor) return false;
    if (FSession->ConnectionGone || !FSession->Attachment) throw EDatabaseError("Connection is closed");
    TStatus st;
    const int r = Guard([&] { return FCursor->fetchNext(st.Get(), FOutBuffer.data()); }, FSession->Win1252());
    if (r == Firebird::IStatus::RESULT_NO_DATA) {
        ReleaseCursor(true);
        return false;
    }
    try {
        Guard([&] { DecodeRow(FCursorTx, row); }, FSession->Win1252());
    } catch (...) {
        ReleaseCursor(false);
        throw;
    }
    return true;
}

void TFbQuery::ReleaseCursor(bool commit) {
    FSingletonPending = false;
    if (!FCursor) return;
    EndOrRelease(FCursor, [](auto* cursor, auto* st) { cursor->close(st); });
    FCursor = nullptr;
    if (FCursorAuto && FCursorTx) FinishAuto(FCursorTx, commit);
    FCursorTx = nullptr;
    FCursorAuto = false;
}

std::int64_t TFbQuery::DoExecute(const RParsedSql& sql, const std::vector<TValue>& values) {
    FSession->EnsureOpen();
    const bool autoTx = FSession->Explicit == nullptr;
    Firebird::ITransaction* tx = autoTx ? FSession->StartTransaction() : FSession->Explicit;
    std::int64_t affected = -1;
    try {
        Prepare(tx, sql.Sql);
        BuildInput(tx, sql, values);
        TStatus st;
        Guard(
            [&] {
                const void* in = FInBuffer.empty() ? nullptr : FInBuffer.data();
                if (FStatementType == isc_info_sql_stmt_select || FStatementType == isc_info_sql_stmt_select_for_upd) {
                    auto* cursor = FStatement->openCursor(st.Get(), tx, FInMeta, const_cast<void*>(in), FOutMeta, 0);
                    cursor->close(st.Get());
                } else {
                    FStatement->execute(st.Get(), tx, FInMeta, const_cast<void*>(in), FOutMeta,
                                        FOutBuffer.empty() ? nullptr : FOutBuffer.data());
                    if (FStatementType == isc_info_sql_stmt_insert || FStatementType == isc_info_sql_stmt_update ||
                        FStatementType == isc_info_sql_stmt_delete || FStatementType == isc_info_sql_stmt_exec_procedure)
                        affected = static_cast<std::int64_t>(FStatement->getAffectedRecords(st.Get()));
                }
            },
            FSession->Win1252());
        if (autoTx) FinishAuto(tx, true);
    } catch (...) {
        if (autoTx) FinishAuto(tx, false);
        throw;
    }
    return affected;
}

void ApplyDatabaseDpb(Firebird::IXpbBuilder* dpb, Firebird::ThrowStatusWrapper* st, const TConnectionParams& params) {
    const std::string user = params.Value("User_Name"), password = params.Value("Password");
    if (!user.empty()) dpb->insertString(st, isc_dpb_user_name, user.c_str());
    if (!password.empty()) dpb->insertString(st, isc_dpb_password, password.c_str());
}

}

RFirebirdTarget ResolveFirebirdTarget(const TConnectionParams& params) {
    RFirebirdTarget t;
    t.Database = params.Value("Database");
    std::string server = params.Value("Server");
    const std::string protocol = Upper(params.Value("Protocol"));
    if (protocol == "LOCAL") server.clear();
    const auto slash = server.find('/');
    if (slash != std::string::npos) {
        t.Port = ParsePort(server.substr(slash + 1));
        server.erase(slash);
    } else if (!params.Value("Port").empty()) {
        t.Port = ParsePort(params.Value("Port"));
    }
    t.Host = server;
    if (t.Host.empty()) t.Port = 0;
    return t;
}

std::string RFirebirdTarget::ConnectString() const {
    if (Host.empty()) return Database;
    return Host + (Port > 0 ? "/" + std::to_string(Port) : std::string()) + ":" + Database;
}

std::string RFirebirdTarget::ServiceManagerName() const {
    if (Host.empty()) return "service_mgr";
    return Host + (Port > 0 ? "/" + std::to_string(Port) : std::string()) + ":service_mgr";
}

std::shared_ptr<IDBConnection> NewFirebirdConnection(const TConnectionParams& params) {
    return std::make_shared<TFbConnection>(params);
}

void CreateFirebirdDatabase(const TConnectionParams& params, const std::string& characterSet) {
    const RFirebirdTarget target = ResolveFirebirdTarget(params);
    if (target.Database.empty()) throw EDatabaseError("Firebird connection has no \"Database\"");
    CharsetId(characterSet);
    if (target.Embedded()) PrepareEmbeddedEngine();
    TStatus st;
    Guard([&] {
        auto* master = Master();
        auto* dpb = master->getUtilInterface()->getXpbBuilder(st.Get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
        auto* provider = master->getDispatcher();
        try {
            ApplyDatabaseDpb(dpb, st.Get(), params);
            dpb->insertInt(st.Get(), isc_dpb_page_size, 8192);
            dpb->insertInt(st.Get(), isc_dpb_sql_dialect, 3);
            dpb->insertString(st.Get(), isc_dpb_set_db_charset, Upper(characterSet).c_str());
            auto* att = provider->createDatabase(st.Get(), target.ConnectString().c_str(),
                                                 dpb->getBufferLength(st.Get()), dpb->getBuffer(st.Get()));
            att->detach(st.Get());
        } catch (...) {
            provider->release();
            dpb->dispose();
            throw;
        }
        provider->release();
        dpb->dispose();
    });
}

void DropFirebirdDatabase(const TConnectionParams& params) {
    const RFirebirdTarget target = ResolveFirebirdTarget(params);
    if (target.Embedded()) PrepareEmbeddedEngine();
    TStatus st;
    Guard([&] {
        auto* master = Master();
        auto* dpb = master->getUtilInterface()->getXpbBuilder(st.Get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
        auto* provider = master->getDispatcher();
        try {
            ApplyDatabaseDpb(dpb, st.Get(), params);
            auto* att = provider->attachDatabase(st.Get(), target.ConnectString().c_str(),
                                                 dpb->getBufferLength(st.Get()), dpb->getBuffer(st.Get()));
            try {
                att->dropDatabase(st.Get());
            } catch (...) {
                att->release();
                throw;
            }
        } catch (...) {
            provider->release();
            dpb->dispose();
            throw;
        }
        provider->release();
        dpb->dispose();
    });
}

void RegisterFirebirdDriver(TDBDriverRegistry& registry) { registry.RegisterDriver("FB", NewFirebirdConnection); }

}
