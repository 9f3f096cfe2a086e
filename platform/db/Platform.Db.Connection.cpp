// Driver parameters by name.
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.SqlNames.h"
#include <algorithm>
#include <cctype>

namespace Platform::Db {

// Goes through SetValue, so a name repeated in another case replaces the earlier value: {"Port",
// "1"}, {"PORT", "2"} leaves one entry, "Port" with "2".
TConnectionParams::TConnectionParams(
    std::initializer_list<std::pair<const std::string, std::string>> values) {
    for (const auto& [name, value] : values)
        SetValue(name, value);
}

// A parameter set to an empty text reads the same as one never set; Contains tells them apart.
std::string TConnectionParams::Value(std::string_view name) const {
    for (const auto& [n, v] : FValues)
        if (SqlNames::SameName(n, name))
            return v;
    return {};
}

void TConnectionParams::SetValue(std::string_view name, std::string value) {
    for (auto& [n, v] : FValues)
        if (SqlNames::SameName(n, name)) {
            // Replacing in place keeps the first spelling and position, on which the order of
            // Names rests.
            v = std::move(value);
            return;
        }
    FValues.emplace_back(std::string(name), std::move(value));
}

bool TConnectionParams::Contains(std::string_view name) const {
    return std::any_of(FValues.begin(), FValues.end(),
                       [&](const auto& p) { return SqlNames::SameName(p.first, name); });
}

void TConnectionParams::Remove(std::string_view name) {
    std::erase_if(FValues, [&](const auto& p) { return SqlNames::SameName(p.first, name); });
}

std::vector<std::string> TConnectionParams::Names() const {
    std::vector<std::string> names;
    for (const auto& p : FValues)
        names.push_back(p.first);
    return names;
}

// Names are joined exactly as given, without quoting, so a name that needs quotes must arrive with
// them.
std::string ColumnList(const std::vector<std::string>& AColumns) {
    std::string list;
    for (std::size_t c = 0; c < AColumns.size(); ++c)
        list += (c ? ", " : "") + AColumns[c];
    return list;
}

std::string CopyCommand(const std::string& ATable, const std::vector<std::string>& AColumns) {
    return "COPY " + ATable + " (" + ColumnList(AColumns) + ") FROM STDIN";
}

void IDBConnection::CheckRows(const std::vector<std::string>& AColumns,
                              const std::vector<Platform::Rtl::TValue>& AValues) {
    const std::size_t width = AColumns.size();
    // The zero test comes first because a remainder by zero is undefined. With 3 columns, 6 values
    // pass and 7 are refused; no values at all pass as zero rows.
    if (width == 0 || AValues.size() % width != 0)
        throw EDatabaseError("Rows of " + std::to_string(width) + " columns cannot hold " +
                             std::to_string(AValues.size()) + " values");
}

void IDBConnection::InsertRows(const std::string& ATable, const std::vector<std::string>& AColumns,
                               std::vector<Platform::Rtl::TValue>& AValues) {
    CheckRows(AColumns, AValues);
    // Returns before a transaction is opened, so an empty call doesn't touch the database.
    if (AValues.empty())
        return;
    const std::size_t width = AColumns.size();
    std::string params;
    // Three columns give ":P1, :P2, :P3"; the loop below fills them by position, from index 0.
    for (std::size_t c = 0; c < width; ++c)
        params += (c ? ", :P" : ":P") + std::to_string(c + 1);
    // An error in the loop skips Commit, and releasing an owner handle rolls the rows back. Inside
    // a caller's transaction this handle is nested, and its Commit leaves the decision to the
    // caller.
    auto transaction = BeginTransaction();
    auto query = CreateQuery();
    query->SetSQLText("INSERT INTO " + ATable + " (" + ColumnList(AColumns) + ") VALUES (" + params + ")");
    for (std::size_t row = 0; row < AValues.size(); row += width) {
        // The values are moved out, so after a failure the caller can't retry with the same
        // vector.
        for (std::size_t c = 0; c < width; ++c)
            query->Params()[static_cast<int>(c)].SetValue(std::move(AValues[row + c]));
        query->ExecSQL();
    }
    transaction->Commit();
}

namespace {
// One counter per thread, so it needs no locking; only differences between two readings on the
// same thread mean anything.
thread_local std::uint64_t GThreadMetadataChanges = 0;
}

std::uint64_t ThreadMetadataChanges() {
    return GThreadMetadataChanges;
}
void NoteThreadMetadataChange() {
    ++GThreadMetadataChanges;
}

} // namespace Platform::Db
