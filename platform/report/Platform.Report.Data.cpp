// Typed row sets: declaration, rows with their calculated values, and loading from a query.
#include "Platform.Report.Data.h"

#include "Platform.Db.Query.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Report {

namespace {

// Holds report data as rows of values addressed by field name, ignoring case. Every row has one
// slot per declared field, data and calculated alike; FIndex maps the upper-cased name to its
// slot, and FDataFields lists the slots that callers supply, in declaration order. Loading from a
// query and appending by name both rearrange their values into that order and end in AppendRow,
// which places them and then runs the calculations. Fields have to be declared before the first
// row is added.
std::string Key(std::string_view AName) {
    return Platform::Rtl::UpperCase(AName);
}

// Double shares the Decimal kind and Time shares DateTime; any type not listed becomes Text.
TFieldKind KindOf(Platform::Db::TFieldType AType) {
    using Platform::Db::TFieldType;
    switch (AType) {
    case TFieldType::Integer:
    case TFieldType::Int64:
        return TFieldKind::Integer;
    case TFieldType::Decimal:
    case TFieldType::Double:
        return TFieldKind::Decimal;
    case TFieldType::Boolean:
        return TFieldKind::Boolean;
    case TFieldType::Date:
        return TFieldKind::Date;
    case TFieldType::Time:
    case TFieldType::DateTime:
        return TFieldKind::DateTime;
    case TFieldType::Blob:
    case TFieldType::Bytes:
        return TFieldKind::Blob;
    default:
        return TFieldKind::Text;
    }
}

} // namespace

const TValue& TRowRef::operator[](std::string_view AField) const {
    return FSet->Value(FRow, AField);
}

TRowSet::TRowSet(std::string AName) : FName(std::move(AName)) {}

TRowSet& TRowSet::AddField(std::string AName, TFieldKind AKind) {
    // Stored rows are sized to the field count at the time they were added, so a later field would
    // have no slot in them.
    if (!FRows.empty())
        throw EReportError("Campos de " + FName + " são declarados antes da primeira linha");
    // A single emplace both registers the name and detects a duplicate, so "Valor" and "VALOR"
    // collide. It runs before the lists grow, leaving them untouched when it throws.
    if (!FIndex.emplace(Key(AName), FFields.size()).second)
        throw EReportError("Campo '" + AName + "' declarado duas vezes em " + FName);
    // Must come before the push into FFields, because the current size is the slot the new field
    // is about to take.
    FDataFields.push_back(FFields.size());
    FFields.push_back({std::move(AName), AKind, false});
    return *this;
}

TRowSet& TRowSet::AddCalculated(std::string AName, TFieldKind AKind, TCalculatedField ACalculate) {
    if (!FRows.empty())
        throw EReportError("Campos de " + FName + " são declarados antes da primeira linha");
    if (!FIndex.emplace(Key(AName), FFields.size()).second)
        throw EReportError("Campo '" + AName + "' declarado duas vezes em " + FName);
    // The field gets a slot but no entry in FDataFields, so AppendRow neither expects nor accepts
    // a value for it.
    FCalculated.push_back({FFields.size(), std::move(ACalculate)});
    FFields.push_back({std::move(AName), AKind, true});
    return *this;
}

void TRowSet::AppendRow(std::vector<TValue> AValues) {
    if (AValues.size() != FDataFields.size())
        throw EReportError("Linha de " + FName + " com " + std::to_string(AValues.size()) + " valores para " +
                           std::to_string(FDataFields.size()) + " campos");
    std::vector<TValue> row(FFields.size());
    // With fields A, calculated T and B, FDataFields is {0, 2}: two values land in slots 0 and 2,
    // and slot 1 waits for the calculation.
    for (std::size_t i = 0; i < FDataFields.size(); ++i)
        row[FDataFields[i]] = std::move(AValues[i]);
    // The row is stored before calculating because TRowRef reads its values back through the set.
    FRows.push_back(std::move(row));
    const TRowRef ref(*this, FRows.size() - 1);
    // Runs in declaration order, so a calculation can use calculated fields declared before it,
    // while later ones still hold a default TValue.
    for (const TCalculated& calculated : FCalculated)
        FRows.back()[calculated.Index] = calculated.Calculate(ref);
}

// Pairs may come in any order. Data fields not named keep a default TValue, a repeated name keeps
// its last value, and an unknown name throws in FieldIndex.
void TRowSet::AppendNamedRow(const std::vector<std::pair<std::string, TValue>>& AValues) {
    std::vector<TValue> values(FDataFields.size());
    for (const auto& [name, value] : AValues) {
        const std::size_t index = FieldIndex(name);
        std::size_t position = 0;
        // Translates a slot into a position among the data fields, the order AppendRow expects: in
        // a set of A, calculated T and B, slot 2 becomes position 1. Finding none means the field
        // is calculated.
        while (position < FDataFields.size() && FDataFields[position] != index)
            ++position;
        if (position == FDataFields.size())
            throw EReportError("Campo '" + name + "' de " + FName + " é calculado");
        // Null skips the typed conversion below, whatever the field's kind.
        if (value.IsNull()) {
            values[position] = TValue();
            continue;
        }
        switch (FFields[index].Kind) {
        case TFieldKind::Integer:
            values[position] = TValue(value.AsInt64());
            break;
        case TFieldKind::Decimal:
            values[position] = TValue(value.AsDecimal());
            break;
        case TFieldKind::Text:
            values[position] = TValue(value.AsString());
            break;
        case TFieldKind::Date:
        case TFieldKind::DateTime:
            values[position] = TValue(value.AsDateTime());
            break;
        case TFieldKind::Blob:
            values[position] = TValue(value.AsBytes());
            break;
        case TFieldKind::Boolean:
            values[position] = TValue(value.AsBoolean());
            break;
        }
    }
    AppendRow(std::move(values));
}

// Columns are matched to fields by name, so their order in the query is free. Unlike
// AppendNamedRow, values are moved in as they arrive, without conversion to the declared kind.
void TRowSet::Load(Platform::Db::IDBQuery& AQuery) {
    auto& fields = AQuery.Fields();
    std::vector<std::size_t> target(static_cast<std::size_t>(fields.Count()));
    // Decided once, before the loop, since the first AddField makes FDataFields non-empty.
    // Calculated fields declared earlier do not prevent this automatic declaration.
    const bool declare = FDataFields.empty();
    if (!declare && FDataFields.size() != target.size())
        throw EReportError("A consulta de " + FName + " tem " + std::to_string(target.size()) +
                           " colunas para " + std::to_string(FDataFields.size()) + " campos");
    for (int i = 0; i < fields.Count(); ++i) {
        if (declare)
            AddField(fields[i].FieldName(), KindOf(fields[i].DataType()));
        const std::size_t index = FieldIndex(fields[i].FieldName());
        std::size_t position = 0;
        while (position < FDataFields.size() && FDataFields[position] != index)
            ++position;
        if (position == FDataFields.size())
            throw EReportError("Campo '" + fields[i].FieldName() + "' de " + FName + " é calculado");
        target[static_cast<std::size_t>(i)] = position;
    }
    for (auto& record : AQuery.TakeRecords()) {
        std::vector<TValue> values(target.size());
        // A record shorter than the column list leaves the remaining values at their default.
        for (std::size_t i = 0; i < target.size() && i < record.size(); ++i)
            values[target[i]] = std::move(record[i]);
        AppendRow(std::move(values));
    }
}

// Returns the slot in FFields, or -1 for an unknown name; FieldIndex is the variant that throws.
int TRowSet::FindField(std::string_view AName) const {
    const auto found = FIndex.find(Key(AName));
    return found == FIndex.end() ? -1 : static_cast<int>(found->second);
}

std::size_t TRowSet::FieldIndex(std::string_view AName) const {
    const int index = FindField(AName);
    if (index < 0)
        throw EReportError("Campo '" + std::string(AName) + "' não encontrado em " + FName);
    return static_cast<std::size_t>(index);
}

} // namespace Platform::Report
