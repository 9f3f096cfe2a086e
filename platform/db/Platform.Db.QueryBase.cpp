// The driver-independent half of a query: parameter scanning, lines, parameter list and the record buffer.
#include "Platform.Db.QueryBase.h"
#include "Platform.Db.SqlNames.h"
#include <algorithm>
#include <cctype>
#include <climits>

namespace Platform::Db {

using Platform::Rtl::TValue;

namespace {

// Copies a quoted run starting at i (the opening quote) to out; a doubled quote stays inside the run.
std::size_t CopyQuoted(std::string_view sql, std::size_t i, std::string& out) {
    const char q = sql[i];
    std::size_t j = i + 1;
    while (j < sql.size()) {
        if (sql[j] == q) {
            if (j + 1 < sql.size() && sql[j + 1] == q) {
                j += 2;
                continue;
            }
            ++j;
            break;
        }
        ++j;
    }
    // An unterminated quote leaves j at the end of the text, so the rest is copied as it stands
    // and no :NAME inside it becomes a parameter.
    out.append(sql.substr(i, j - i));
    return j;
}

// Words of the statement's start, upper-cased, skipping blanks and comments.
std::vector<std::string> LeadingWords(std::string_view sql, std::size_t count) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < sql.size() && words.size() < count) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const auto end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (SqlNames::IsIdentStart(c)) {
            std::string w;
            while (i < sql.size() && SqlNames::IsIdentChar(sql[i]))
                w += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
            words.push_back(std::move(w));
        } else {
            break;
        }
    }
    return words;
}

} // namespace

bool IsProceduralStatement(std::string_view sql) {
    // Four words are enough for the longest form tested here, CREATE OR ALTER PROCEDURE. EXECUTE
    // PROCEDURE gives false, so its :names are still scanned as parameters.
    const auto w = LeadingWords(sql, 4);
    if (w.empty())
        return false;
    if (w[0] == "DO")
        return true;
    if (w[0] == "EXECUTE")
        return w.size() > 1 && w[1] == "BLOCK";
    if (w[0] != "CREATE" && w[0] != "ALTER" && w[0] != "RECREATE")
        return false;
    std::size_t k = 1;
    // Steps over OR ALTER or OR REPLACE: for CREATE OR REPLACE FUNCTION k goes from 1 to 3 and
    // w[3] decides. The bound on k + 1 keeps a text cut short after OR from being read past its
    // words.
    if (k + 1 < w.size() && w[k] == "OR" && (w[k + 1] == "ALTER" || w[k + 1] == "REPLACE"))
        k += 2;
    if (k >= w.size())
        return false;
    return w[k] == "PROCEDURE" || w[k] == "TRIGGER" || w[k] == "FUNCTION" || w[k] == "PACKAGE";
}

RParsedSql ParseSqlParams(std::string_view sql, TPlaceholderStyle style) {
    RParsedSql r;
    r.Sql.reserve(sql.size());
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
        if (c == '\'' || c == '"') {
            i = CopyQuoted(sql, i, r.Sql);
        } else if (c == '-' && next == '-') {
            const auto end = sql.find('\n', i);
            // Comments are copied to the sent text, not removed. The line break stays for the next
            // turn of the loop, while an unclosed comment takes the rest of the text.
            const auto stop = end == std::string_view::npos ? sql.size() : end;
            r.Sql.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == '/' && next == '*') {
            const auto end = sql.find("*/", i + 2);
            const auto stop = end == std::string_view::npos ? sql.size() : end + 2;
            r.Sql.append(sql.substr(i, stop - i));
            // A "$" after an identifier character belongs to that name and opens no body.
            // Otherwise the text up to the next "$" forms the tag, and everything to its second
            // appearance is copied untouched: in "$f$ select :x $f$" the tag is "$f$" and :x is no
            // parameter. For "$$" the inner loop stops at once and the tag is "$$".
            i = stop;
        } else if (c == '$' && style == TPlaceholderStyle::Dollar &&
                   (i == 0 || !SqlNames::IsIdentChar(sql[i - 1])) &&
                   (next == '$' || SqlNames::IsIdentStart(next))) {
            std::size_t j = i + 1;
            while (j < sql.size() && SqlNames::IsIdentChar(sql[j]) && sql[j] != '$')
                ++j;
            if (j < sql.size() && sql[j] == '$') {
                const std::string_view tag = sql.substr(i, j - i + 1);
                const auto end = sql.find(tag, j + 1);
                const auto stop = end == std::string_view::npos ? sql.size() : end + tag.size();
                r.Sql.append(sql.substr(i, stop - i));
                i = stop;
            } else {
                r.Sql.append(sql.substr(i, j - i));
                i = j;
            }
        } else if (c == ':' && next == ':') {
            r.Sql.append("::");
            i += 2;
        } else if (c == ':' && SqlNames::IsIdentStart(next)) {
            std::size_t j = i + 1;
            while (j < sql.size() && SqlNames::IsIdentChar(sql[j]))
                ++j;
            const std::string name(sql.substr(i + 1, j - i - 1));
            auto it = std::find_if(r.Names.begin(), r.Names.end(),
                                   [&](const auto& n) { return SqlNames::SameName(n, name); });
            // Taken before push_back, which invalidates the iterator. For a new name the distance
            // equals the old size, which is just the index it is about to get. Example: "a = :Id
            // or b = :ID" gives Names {Id} and Occurrences {0, 0}, sent as "a = ? or b = ?" or as
            // "a = $1 or b = $1".
            int index = static_cast<int>(it - r.Names.begin());
            if (it == r.Names.end())
                r.Names.push_back(name);
            r.Occurrences.push_back(index);
            r.Sql +=
                style == TPlaceholderStyle::Question ? std::string("?") : "$" + std::to_string(index + 1);
            i = j;
        } else if (SqlNames::IsIdentChar(c)) {
            std::size_t j = i;
            while (j < sql.size() && SqlNames::IsIdentChar(sql[j]))
                ++j;
            r.Sql.append(sql.substr(i, j - i));
            i = j;
        } else {
            r.Sql += c;
            ++i;
        }
    }
    return r;
}

// The placeholder style is not part of the key, so queries sharing a cache must all use the same
// style.
std::shared_ptr<const RParsedSql> TParsedSqlCache::Find(const std::string& text, bool paramCheck) const {
    const auto& byText = FByText[paramCheck ? 1 : 0];
    const auto it = byText.find(text);
    return it == byText.end() ? nullptr : it->second;
}

void TParsedSqlCache::Add(const std::string& text, bool paramCheck,
                          std::shared_ptr<const RParsedSql> parsed) {
    auto& byText = FByText[paramCheck ? 1 : 0];
    // The two maps fill and empty independently. Queries still using a dropped scan keep it alive
    // through their own shared_ptr.
    if (byText.size() >= Capacity)
        byText.clear();
    byText.insert_or_assign(text, std::move(parsed));
}

void TParsedSqlCache::Clear() {
    for (auto& byText : FByText)
        byText.clear();
}

TDBQueryBase::TDBQueryBase(TRecordCountMode mode, TParsedSqlCache* parsedCache)
    : FParsedCache(parsedCache), FMode(mode) {}

// The driver's part is already destroyed when this runs, so a Close() here could not reach its
// DoCloseCursor. That is why the driver's own destructor has to call it.
TDBQueryBase::~TDBQueryBase() = default;

// Only marks the scan as stale. FParams keeps its old entries until EnsureParsed, which carries
// their values over by name.
void TDBQueryBase::TextChanged() {
    Close();
    FParsedValid = false;
}

void TDBQueryBase::SetSQL(std::vector<std::string> lines) {
    TextChanged();
    FLines = std::move(lines);
}

void TDBQueryBase::SetSQLText(std::string_view text) {
    TextChanged();
    FLines.clear();
    std::size_t start = 0;
    // The "<=" lets an empty text give one empty line and keeps the empty line after a final
    // break: "a\n" becomes "a" and "", which SQLText joins back to the same text. A "\r" before
    // the break is dropped.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        FLines.push_back(std::move(line));
        start = end + 1;
    }
}

std::string TDBQueryBase::SQLText() const {
    std::string text;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        if (i)
            text += '\n';
        text += FLines[i];
    }
    return text;
}

void TDBQueryBase::ClearSQL() {
    TextChanged();
    FLines.clear();
}

void TDBQueryBase::AddSQL(std::string_view line) {
    TextChanged();
    FLines.emplace_back(line);
}

void TDBQueryBase::SetParamCheck(bool value) {
    // The same text scans differently under the other setting, so the old scan is discarded.
    // Setting the current value again leaves an open query open.
    if (value != FParamCheck)
        TextChanged();
    FParamCheck = value;
}

// Runs on demand, so a text built by many AddSQL calls is scanned once, when the parameters are
// asked for or the statement runs.
void TDBQueryBase::EnsureParsed() {
    if (FParsedValid)
        return;
    std::string text = SQLText();
    FParsed = FParsedCache ? FParsedCache->Find(text, FParamCheck) : nullptr;
    if (!FParsed) {
        auto parsed = FParamCheck && !IsProceduralStatement(text)
                          ? std::make_shared<const RParsedSql>(ParseSqlParams(text, PlaceholderStyle()))
                          : std::make_shared<const RParsedSql>(RParsedSql{text, {}, {}});
        if (FParsedCache)
            FParsedCache->Add(text, FParamCheck, parsed);
        FParsed = std::move(parsed);
    }
    // A value set before the text was finished stays with its parameter.
    if (FParams.Count() == 0 && FParsed->Names.empty()) {
        FParsedValid = true;
        return;
    }
    TParams rebuilt;
    for (const auto& name : FParsed->Names) {
        TParam& p = rebuilt.Add(name);
        if (const TParam* old = FParams.FindParam(name))
            p.SetValue(old->Value());
    }
    // Replaces the TParam objects, so a reference to one must not be kept across a change of text.
    // Values whose names no longer occur are lost.
    FParams = std::move(rebuilt);
    FParsedValid = true;
}

TParams& TDBQueryBase::Params() {
    EnsureParsed();
    return FParams;
}

// One value per name, in the order of FParsed->Names, and not one per placeholder. With "?"
// placeholders, Occurrences tells which value each position takes.
std::vector<TValue> TDBQueryBase::ParamValues() const {
    std::vector<TValue> values;
    values.reserve(static_cast<std::size_t>(FParams.Count()));
    for (int i = 0; i < FParams.Count(); ++i)
        values.push_back(FParams[i].Value());
    return values;
}

void TDBQueryBase::Open() {
    // An open query is not run again, so new parameter values take effect only after Close().
    if (FActive)
        return;
    EnsureParsed();
    std::vector<RFieldDef> defs;
    bool opened = false;
    try {
        opened = DoOpen(*FParsed, ParamValues(), defs);
    } catch (const EDatabaseError& e) {
        OnDatabaseError(e);
        throw;
    }
    if (!opened)
        throw EDatabaseError("The statement does not return a result set");
    // The fields must exist before the first fetch, because FetchMore sizes each row by their
    // count.
    FFields.Clear();
    for (const auto& d : defs)
        FFields.Add(std::make_unique<TField>(d.Name, d.DataType, d.Size, d.Precision, d.Scale, d.FixedLength,
                                             d.WideText));
    FRows.clear();
    FActive = true;
    FCursorOpen = true;
    FetchMore(RowsetSize);
    FCurrent = FRows.empty() ? -1 : 0;
    FEof = FRows.empty();
    BindFields();
}

void TDBQueryBase::Close() {
    if (FCursorOpen) {
        // Cleared first, so that a later Close() does not release the cursor again if the driver's
        // step throws.
        FCursorOpen = false;
        DoCloseCursor();
    }
    for (int i = 0; i < FFields.Count(); ++i)
        FFields[i].Bind(nullptr);
    FFields.Clear();
    FRows.clear();
    FCurrent = -1;
    FEof = true;
    FActive = false;
}

void TDBQueryBase::ExecSQL() {
    Close();
    EnsureParsed();
    // Reset before the run, so a failed statement reports -1 and not the count of the one before.
    FRowsAffected = -1;
    try {
        FRowsAffected = DoExecute(*FParsed, ParamValues());
    } catch (const EDatabaseError& e) {
        OnDatabaseError(e);
        throw;
    }
}

void TDBQueryBase::Unprepare() {
    Close();
    DoUnprepare();
}

void TDBQueryBase::ExecSQL(std::string_view sql) {
    Close();
    FLines.assign(1, std::string(sql));
    FParsedValid = false;
    ExecSQL();
}

// Appends up to count records and tells whether at least one arrived; INT_MAX means the whole
// rest. The current record does not move.
bool TDBQueryBase::FetchMore(int count) {
    bool added = false;
    while (FCursorOpen && count-- > 0) {
        std::vector<TValue> row;
        bool fetched = false;
        try {
            fetched = DoFetch(row);
        } catch (const EDatabaseError& e) {
            OnDatabaseError(e);
            throw;
        }
        if (!fetched) {
            // The driver has released its cursor by now, so the flag is cleared without
            // DoCloseCursor. After an error it stays set, and Close() does the release.
            FCursorOpen = false;
            break;
        }
        // A short row is filled up with default values and a long one cut, so BindFields can index
        // every field.
        row.resize(static_cast<std::size_t>(FFields.Count()));
        FRows.push_back(std::move(row));
        added = true;
    }
    BindFields();
    return added;
}

void TDBQueryBase::BindFields() {
    const bool has = FCurrent >= 0 && FCurrent < static_cast<int>(FRows.size());
    for (int i = 0; i < FFields.Count(); ++i)
        FFields[i].Bind(has ? &FRows[static_cast<std::size_t>(FCurrent)][static_cast<std::size_t>(i)]
                            : nullptr);
}

void TDBQueryBase::DetachCursor() {
    if (FCursorOpen)
        FetchMore(INT_MAX);
}

namespace {
[[noreturn]] void ClosedDataSet() {
    throw EDatabaseError("Cannot perform this operation on a closed dataset");
}
} // namespace

void TDBQueryBase::First() {
    if (!FActive)
        ClosedDataSet();
    // Moves within the buffer, which keeps all records read so far; the statement is not run
    // again.
    FCurrent = FRows.empty() ? -1 : 0;
    FEof = FRows.empty();
    BindFields();
}

void TDBQueryBase::Next() {
    if (!FActive)
        ClosedDataSet();
    if (FEof)
        return;
    // With 120 records, Open buffers 50, the step past record 50 loads 50 more and the step past
    // 100 loads the last 20. The step past 120 finds nothing and sets FEof, while FCurrent stays
    // at 119, so the fields still show the last record.
    if (FCurrent + 1 < static_cast<int>(FRows.size()) || FetchMore(RowsetSize)) {
        ++FCurrent;
    } else {
        FEof = true;
    }
    BindFields();
}

bool TDBQueryBase::Eof() const {
    // A closed query counts as being at its end, so a loop on Eof() does not start, whereas First
    // and Next throw.
    return !FActive || FEof;
}

bool TDBQueryBase::IsEmpty() const {
    return !FActive || FRows.empty();
}

int TDBQueryBase::RecNo() const {
    return FActive && FCurrent >= 0 ? FCurrent + 1 : 0;
}

int TDBQueryBase::RecordCount() {
    if (!FActive)
        return 0;
    // In Visible mode a freshly opened result of 120 records answers 50; in Total mode the rest is
    // read first and the answer is 120.
    if (FMode == TRecordCountMode::Total)
        FetchMore(INT_MAX);
    return static_cast<int>(FRows.size());
}

std::vector<std::vector<TValue>> TDBQueryBase::TakeRecords() {
    if (!FActive)
        ClosedDataSet();
    FetchMore(INT_MAX);
    // The values are about to belong to the caller, so no field may go on pointing at them. The
    // records include those already passed by Next.
    for (int i = 0; i < FFields.Count(); ++i)
        FFields[i].Bind(nullptr);
    std::vector<std::vector<TValue>> rows = std::move(FRows);
    FRows.clear();
    Close();
    return rows;
}

void TDBQueryBase::FetchAll() {
    if (!FActive)
        ClosedDataSet();
    FetchMore(INT_MAX);
}

} // namespace Platform::Db
