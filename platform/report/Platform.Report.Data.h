// Typed row sets: the data a report reads, with calculated fields computed in C++ when a row is added.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Variant.h"

namespace Platform::Db {
class IDBQuery;
}

namespace Platform::Report {

using Platform::Rtl::TValue;

// Every error of the engine: an unknown object or name, a field that does not exist, a payload that cannot be
// drawn.
class EReportError : public Platform::Rtl::Exception {
public:
    using Platform::Rtl::Exception::Exception;
};

enum class TFieldKind { Integer, Decimal, Text, Date, DateTime, Blob, Boolean };

struct TFieldDef {
    std::string Name;
    TFieldKind Kind = TFieldKind::Text;
    bool Calculated = false;
};

class TRowSet;

// One row of a row set, read by field name without regard to case.
class TRowRef {
public:
    TRowRef(const TRowSet& ASet, std::size_t ARow) : FSet(&ASet), FRow(ARow) {}
    // EReportError naming the field and the row set when the field does not exist.
    const TValue& operator[](std::string_view AField) const;
    std::size_t Index() const { return FRow; }
    const TRowSet& Set() const { return *FSet; }

private:
    const TRowSet* FSet;
    std::size_t FRow;
};

// A calculated field's value for a row whose data fields (and the calculated fields declared before it) are
// set.
using TCalculatedField = std::function<TValue(const TRowRef&)>;

// A named table of typed values. Data fields are declared first (or taken from a query), calculated fields at
// any time before the first row; each row gets its calculated values once, when it is added. A value is null
// or of the kind its field declares (integers as 64-bit, decimals as TDecimal or double, dates and date-times
// as TDateTime, blobs as bytes).
class TRowSet {
public:
    explicit TRowSet(std::string AName);

    const std::string& Name() const { return FName; }
    TRowSet& AddField(std::string AName, TFieldKind AKind);
    TRowSet& AddCalculated(std::string AName, TFieldKind AKind, TCalculatedField ACalculate);

    // One value per data field, in declaration order. EReportError when the count does not match.
    void AppendRow(std::vector<TValue> AValues);
    // One row from values by field name (without regard to case): the fields not named stay null, and each
    // value is converted to its field's kind as a variant converts. EReportError for a name the row set does
    // not have or a calculated field; nothing is appended then.
    void AppendNamedRow(const std::vector<std::pair<std::string, TValue>>& AValues);
    // Removes every row; the fields stay.
    void Clear() { FRows.clear(); }
    // Declares the query's columns as data fields (when none is declared yet; otherwise they must match by
    // name) and appends every row of the open query, which is closed afterwards.
    void Load(Platform::Db::IDBQuery& AQuery);

    std::size_t RowCount() const { return FRows.size(); }
    bool IsEmpty() const { return FRows.empty(); }
    std::size_t FieldCount() const { return FFields.size(); }
    const TFieldDef& Field(std::size_t AIndex) const { return FFields[AIndex]; }
    // -1 when the row set has no such field.
    int FindField(std::string_view AName) const;
    // EReportError "Campo 'X' não encontrado em Y" when the row set has no such field.
    std::size_t FieldIndex(std::string_view AName) const;

    const TValue& Value(std::size_t ARow, std::size_t AField) const { return FRows[ARow][AField]; }
    const TValue& Value(std::size_t ARow, std::string_view AField) const {
        return FRows[ARow][FieldIndex(AField)];
    }
    TRowRef Row(std::size_t ARow) const { return TRowRef(*this, ARow); }

private:
    struct TCalculated {
        std::size_t Index;
        TCalculatedField Calculate;
    };

    std::string FName;
    std::vector<TFieldDef> FFields;
    std::vector<std::size_t> FDataFields;
    std::vector<TCalculated> FCalculated;
    std::unordered_map<std::string, std::size_t> FIndex;
    std::vector<std::vector<TValue>> FRows;
};

using TRowSetPtr = std::shared_ptr<TRowSet>;

} // namespace Platform::Report
