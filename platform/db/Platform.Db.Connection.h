// The database connection contract shared by every driver: driver parameters, transactions and queries.
#pragma once
#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Variant.h"

namespace Platform::Db {

class IDBQuery;

// What a database failure means for the caller, whichever server raised it.
enum class TDatabaseErrorKind {
    Other,
    ConnectionLost,  // the session is gone (network, server shut down, attachment or backend killed)
    UniqueViolation, // a primary or unique key
    ForeignKeyViolation,
    NotNullViolation,
    UpdateConflict,   // deadlock, concurrent update of the same row, serialisation failure
    LockTimeout,      // a row stayed locked by another session beyond the lock time limit
    StatementTimeout, // the statement ran beyond the statement time limit
    Unrepresentable,  // a character the connection's character set cannot hold
    ConnectionLimit,  // every connection a pool's limit allows stayed in use beyond the pool's wait
    Unreachable,      // no session could be opened: the server is down or unreachable, or refused the login
};

// Raised for every failure of the database client or server, carrying the server's own message unchanged.
class EDatabaseError : public Platform::Rtl::Exception {
public:
    explicit EDatabaseError(const std::string& message, int errorCode = 0, std::string sqlState = {},
                            TDatabaseErrorKind kind = TDatabaseErrorKind::Other,
                            std::string constraintName = {})
        : Platform::Rtl::Exception(message), FErrorCode(errorCode), FSqlState(std::move(sqlState)),
          FKind(kind), FConstraintName(std::move(constraintName)) {}
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
    // The engine's error number (Firebird: the first GDS code; PostgreSQL: 0) and the SQLSTATE when known.
    int ErrorCode() const { return FErrorCode; }
    const std::string& SqlState() const { return FSqlState; }
    TDatabaseErrorKind Kind() const { return FKind; }
    // The constraint a key violation names, as the catalogue spells it; empty when the server names none.
    const std::string& ConstraintName() const { return FConstraintName; }

private:
    int FErrorCode;
    std::string FSqlState;
    TDatabaseErrorKind FKind;
    std::string FConstraintName;
};

// Driver parameters by name, names compared without regard to case ("DriverID", "Server", "Port", "Database",
// "User_Name", "Password", "Protocol", "CharacterSet", ...). A parameter never set reads as "".
// "LockTimeout" (seconds) bounds how long a statement waits for a row another session holds locked (Firebird:
// the transactions' lock time-out; PostgreSQL: lock_timeout); "StatementTimeout" (seconds) bounds a
// statement's run (PostgreSQL: statement_timeout; Firebird, whose client has no limit of its own: every call
// to the server, the connect included, under the statement watchdog, which cancels the statement at the limit
// and closes the connection a moment later when the server does not answer at all). Empty or 0 means no
// limit.
class TConnectionParams {
public:
    TConnectionParams() = default;
    TConnectionParams(std::initializer_list<std::pair<const std::string, std::string>> values);

    std::string Value(std::string_view name) const;
    void SetValue(std::string_view name, std::string value);
    bool Contains(std::string_view name) const;
    void Remove(std::string_view name);
    // Names in the order they were first set.
    std::vector<std::string> Names() const;

private:
    std::vector<std::pair<std::string, std::string>> FValues;
};

// A handle on the connection's database transaction. Only the handle that opened the transaction (the owner)
// commits or rolls back; the handles of nested BeginTransaction calls do nothing on Commit and Rollback.
// An owner handle released while its transaction is still open rolls it back.
class IDBTransaction {
public:
    virtual ~IDBTransaction() = default;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // True for the owner until it commits or rolls back; always false for a nested handle.
    virtual bool Active() const = 0;
    virtual bool IsOwner() const = 0;
};

// One connection to one database. Each thread works on its own connection: a connection and its queries are
// not safe to share between threads.
//
// Transactions: BeginTransaction opens a real database transaction only when none is open on the connection,
// else it returns a nested handle (see IDBTransaction). Every query of the connection runs in the open
// transaction; a statement run while none is open commits at once (a result set read outside a transaction
// commits when it is read to the end or closed).
class IDBConnection {
public:
    virtual ~IDBConnection() = default;

    virtual void Connect() = 0;
    // Rolls back the open transaction, if any, and closes the connection; records already read by its queries
    // stay readable. A query run or BeginTransaction on a closed connection connects it first, as the
    // data-access components do for a connection opened by its first user.
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;

    // Parameters take effect at the next Connect.
    virtual TConnectionParams& Params() = 0;
    virtual const TConnectionParams& Params() const = 0;
    // "FB" or "PG", as the "DriverID" parameter names the driver.
    virtual std::string DriverID() const = 0;
    // The SQL dialect name: "Firebird" or "PostgreSQL".
    virtual std::string SqlDialect() const = 0;

    virtual std::shared_ptr<IDBTransaction> BeginTransaction() = 0;
    virtual bool InTransaction() const = 0;

    // A new query on this connection. A query that outlives its connection object raises EDatabaseError
    // ("Connection is closed") instead of running.
    virtual std::unique_ptr<IDBQuery> CreateQuery() = 0;

    // A new connection of the same driver with a copy of every parameter, not connected.
    virtual std::shared_ptr<IDBConnection> Clone() const = 0;

    // Statement reuse: the connection keeps a bounded number of prepared statements that no query holds, by
    // text, so that a new query of the same text runs without being prepared again. A statement that changes
    // metadata empties the cache before it runs, and so do the end of a transaction that ran one and closing
    // the connection. ReleaseStatements empties it at once: a prepared statement keeps the tables it names in
    // use on Firebird, so a connection that stays open while another changes those tables releases them
    // first.
    virtual void ReleaseStatements() {}
    // Run by a pool as the connection goes idle: gives up what an idle connection must not hold. On Firebird
    // those are its prepared statements, which keep their tables in use; a PostgreSQL statement holds nothing
    // and follows changes of its tables, so it stays prepared for the connection's next user.
    virtual void EnterIdle() { ReleaseStatements(); }
    // True once a statement or transaction of the connection failed because the session was lost; the next
    // use connects anew. A pool drops such a connection instead of handing it out again.
    virtual bool Lost() const { return false; }
    // Asked by a pool before it hands out an idle connection: true when the server ended the session while it
    // was idle (a restart, a killed backend), as far as the client sees without a round trip to the server.
    // The pool then closes it and hands out another.
    virtual bool IdleSessionEnded() { return false; }
    // The number of statements the cache holds.
    virtual std::size_t CachedStatementCount() const { return 0; }

    // Inserts rows into one table: ATable and AColumns as an INSERT would name them, AValues row after row in
    // the columns' order (moved from). The PostgreSQL driver sends them as one COPY, which the server stores
    // for a fraction of the work of INSERTs of the same rows (inside a transaction in COPY's binary format
    // when every value has its column's binary form); the other drivers run one INSERT a row. Either all rows
    // are inserted or, on an error, none (inside an open transaction, which the error has then ended).
    virtual void InsertRows(const std::string& ATable, const std::vector<std::string>& AColumns,
                            std::vector<Platform::Rtl::TValue>& AValues);

protected:
    // Refuses values that do not fill whole rows of the columns.
    static void CheckRows(const std::vector<std::string>& AColumns,
                          const std::vector<Platform::Rtl::TValue>& AValues);
};

// The columns as an INSERT or COPY lists them: "A, B, C".
std::string ColumnList(const std::vector<std::string>& AColumns);
// The command with which PostgreSQL's InsertRows copies rows into a table, as SQL logs show it.
std::string CopyCommand(const std::string& ATable, const std::vector<std::string>& AColumns);

using IDBConnectionPtr = std::shared_ptr<IDBConnection>;

// How many statements that may change the database's structure (CREATE, ALTER, DROP, DO, ...) the calling
// thread has sent on any connection of a driver that counts them (PostgreSQL): a thread that read a catalogue
// knows by it whether it has changed anything since.
std::uint64_t ThreadMetadataChanges();
void NoteThreadMetadataChange();

} // namespace Platform::Db
