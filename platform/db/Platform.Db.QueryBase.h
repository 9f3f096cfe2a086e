// What every driver's query shares: the :NAME parameter scanner, the lines, the parameter list and the record
// buffer behind the cursor. A driver derives from TDBQueryBase, supplies the Do* steps and calls Close() in
// its destructor.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "Platform.Db.Query.h"

namespace Platform::Db {

// Question: every occurrence becomes "?" (Firebird). Dollar: each parameter becomes "$n" by its number in the
// parameter list, so a name used twice is sent once (PostgreSQL).
enum class TPlaceholderStyle { Question, Dollar };

struct RParsedSql {
    std::string Sql;                // the text sent to the server
    std::vector<std::string> Names; // one per parameter, in order of first appearance
    std::vector<int> Occurrences;   // per placeholder in the sent text, its index in Names
};

// Replaces :NAME (a letter or "_" followed by letters, digits, "_" or "$") by placeholders. Skips string
// literals, quoted identifiers, comments, PostgreSQL dollar-quoted bodies and "::" casts. Names compare
// without regard to case; the spelling of the first occurrence is kept.
RParsedSql ParseSqlParams(std::string_view sql, TPlaceholderStyle style);
// True for statements whose body is procedure language (CREATE/ALTER/RECREATE [OR ALTER] PROCEDURE, TRIGGER,
// FUNCTION, PACKAGE, EXECUTE BLOCK, DO): their :variables are not parameters.
bool IsProceduralStatement(std::string_view sql);

// The scanned texts of one connection's queries, by text and by whether parameters were looked for: a query
// made anew for a text the connection scanned before (the mapper makes one per statement) takes that scan
// instead of reading the text again. A connection serves one thread at a time, and so does its cache.
class TParsedSqlCache {
public:
    static constexpr std::size_t Capacity = 256;
    // Null when the text was not scanned yet.
    std::shared_ptr<const RParsedSql> Find(const std::string& text, bool paramCheck) const;
    void Add(const std::string& text, bool paramCheck, std::shared_ptr<const RParsedSql> parsed);
    void Clear();

private:
    // Emptied when full: statements seldom made of changing texts fill it, and a full scan again is cheap.
    std::unordered_map<std::string, std::shared_ptr<const RParsedSql>> FByText[2];
};

struct RFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::Unknown;
    int Size = 0, Precision = 0, Scale = 0;
    bool FixedLength = false, WideText = false;
};

class TDBQueryBase : public IDBQuery {
public:
    // The cache, when given, belongs to the connection and outlives the query.
    explicit TDBQueryBase(TRecordCountMode mode = TRecordCountMode::Visible,
                          TParsedSqlCache* parsedCache = nullptr);
    ~TDBQueryBase() override;

    const std::vector<std::string>& SQL() const override { return FLines; }
    void SetSQL(std::vector<std::string> lines) override;
    void SetSQLText(std::string_view text) override;
    std::string SQLText() const override;
    void ClearSQL() override;
    void AddSQL(std::string_view line) override;
    bool ParamCheck() const override { return FParamCheck; }
    void SetParamCheck(bool value) override;
    TParams& Params() override;

    void Open() override;
    void Close() override;
    bool Active() const override { return FActive; }
    void ExecSQL() override;
    void ExecSQL(std::string_view sql) override;
    std::int64_t RowsAffected() const override { return FRowsAffected; }
    void Unprepare() override;

    TFields& Fields() override { return FFields; }
    void First() override;
    void Next() override;
    bool Eof() const override;
    bool IsEmpty() const override;
    int RecNo() const override;
    int RecordCount() override;
    void FetchAll() override;
    TRecordCountMode RecordCountMode() const override { return FMode; }
    void SetRecordCountMode(TRecordCountMode mode) override { FMode = mode; }
    std::vector<std::vector<Platform::Rtl::TValue>> TakeRecords() override;

    // Records fetched per round trip while reading forward.
    static constexpr int RowsetSize = 50;

protected:
    virtual TPlaceholderStyle PlaceholderStyle() const = 0;
    // Runs the statement with the values of sql.Names in order. Returns false when it yields no result set;
    // otherwise fills the field definitions and keeps the server cursor for DoFetch. A statement without a
    // result set must be recognised before it runs (it is then not run at all).
    virtual bool DoOpen(const RParsedSql& sql, const std::vector<Platform::Rtl::TValue>& values,
                        std::vector<RFieldDef>& fields) = 0;
    // The next record into row (one value per field); false at the end, after which the driver has released
    // its cursor.
    virtual bool DoFetch(std::vector<Platform::Rtl::TValue>& row) = 0;
    // Releases the server cursor before its end (no-op when there is none).
    virtual void DoCloseCursor() = 0;
    // Runs a statement and discards any result set; returns the rows affected or -1.
    virtual std::int64_t DoExecute(const RParsedSql& sql,
                                   const std::vector<Platform::Rtl::TValue>& values) = 0;
    // Gives the prepared statement back to the connection (the query is closed); nothing when the driver's
    // query holds none.
    virtual void DoUnprepare() {}

    // Every database error of the Do* steps passes here before it reaches the caller (a driver notes a lost
    // session).
    virtual void OnDatabaseError(const EDatabaseError&) {}

    // Reads the rest of the server cursor into the buffer and releases it (before the driver ends the
    // transaction the cursor lives in). The records stay readable.
    void DetachCursor();
    bool CursorOpen() const { return FCursorOpen; }

private:
    void TextChanged();
    void EnsureParsed();
    bool FetchMore(int count);
    void BindFields();
    std::vector<Platform::Rtl::TValue> ParamValues() const;

    std::vector<std::string> FLines;
    bool FParamCheck = true;
    bool FParsedValid = false;
    TParsedSqlCache* FParsedCache = nullptr;
    std::shared_ptr<const RParsedSql> FParsed;
    TParams FParams;
    TFields FFields;
    std::vector<std::vector<Platform::Rtl::TValue>> FRows;
    int FCurrent = -1;
    bool FEof = true;
    bool FActive = false;
    bool FCursorOpen = false;
    TRecordCountMode FMode;
    std::int64_t FRowsAffected = -1;
};

} // namespace Platform::Db
