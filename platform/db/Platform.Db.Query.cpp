// Fields and parameters of a query.
#include "Platform.Db.Query.h"
#include "Platform.Db.SqlNames.h"
#include <algorithm>
#include <cctype>

namespace Platform::Db {

namespace {
// Stands in for the value of a field that has none, so that Value() can return a reference without
// binding it to a temporary.
const Platform::Rtl::TValue NullValue;

[[noreturn]] void IndexError(int index) {
    throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
}
} // namespace

const char* FieldTypeName(TFieldType type) {
    switch (type) {
    case TFieldType::Unknown:
        return "Unknown";
    case TFieldType::String:
        return "String";
    case TFieldType::Integer:
        return "Integer";
    case TFieldType::Int64:
        return "Int64";
    case TFieldType::Decimal:
        return "Decimal";
    case TFieldType::Double:
        return "Double";
    case TFieldType::Boolean:
        return "Boolean";
    case TFieldType::Date:
        return "Date";
    case TFieldType::Time:
        return "Time";
    case TFieldType::DateTime:
        return "DateTime";
    case TFieldType::Memo:
        return "Memo";
    case TFieldType::Blob:
        return "Blob";
    case TFieldType::Bytes:
        return "Bytes";
    }
    // Reached by a value that no case lists, such as an integer cast to the enum. With no default
    // in the switch, a compiler can warn about an enumerator left out.
    return "Unknown";
}

TField::TField(std::string name, TFieldType dataType, int size, int precision, int scale, bool fixedLength,
               bool wideText)
    : FName(std::move(name)), FDataType(dataType), FSize(size), FPrecision(precision), FScale(scale),
      FFixedLength(fixedLength), FWideText(wideText) {}

const Platform::Rtl::TValue& TField::Value() const {
    return FValue ? *FValue : NullValue;
}

TField& TFields::operator[](int index) const {
    // The check runs on the signed index, before the cast below would turn -1 into a huge
    // position. With three fields, 0 to 2 pass, while -1 and 3 throw.
    if (index < 0 || index >= Count())
        IndexError(index);
    return *FItems[static_cast<std::size_t>(index)];
}

// Scans in column order, so when two columns of a join share a name the first one wins and the
// second is reachable by index only. Null means no match; FieldByName turns that into an
// exception.
TField* TFields::FindField(std::string_view name) const {
    for (const auto& f : FItems)
        if (SqlNames::SameName(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField& TFields::FieldByName(std::string_view name) const {
    if (TField* f = FindField(name))
        return *f;
    throw EDatabaseError("Field '" + std::string(name) + "' not found");
}

// Takes ownership. The field lives on the heap, so the returned reference stays good when later
// additions make the list reallocate.
TField& TFields::Add(std::unique_ptr<TField> field) {
    FItems.push_back(std::move(field));
    return *FItems.back();
}

TParam& TParams::operator[](int index) const {
    if (index < 0 || index >= Count())
        IndexError(index);
    return *FItems[static_cast<std::size_t>(index)];
}

TParam* TParams::FindParam(std::string_view name) const {
    for (const auto& p : FItems)
        if (SqlNames::SameName(p->Name(), name))
            return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) const {
    if (TParam* p = FindParam(name))
        return *p;
    throw EDatabaseError("Parameter '" + std::string(name) + "' not found");
}

// Names are not checked for duplicates: a second parameter with the same name is stored, but
// FindParam keeps returning the first.
TParam& TParams::Add(std::string name) {
    FItems.push_back(std::make_unique<TParam>(std::move(name)));
    return *FItems.back();
}

// Copies the records out from the first one, wherever the cursor stood, then closes the query. An
// empty result gives an empty vector, and the query is closed all the same.
std::vector<std::vector<Platform::Rtl::TValue>> IDBQuery::TakeRecords() {
    std::vector<std::vector<Platform::Rtl::TValue>> rows;
    const int count = FieldCount();
    for (First(); !Eof(); Next()) {
        auto& row = rows.emplace_back();
        row.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            row.push_back(Fields()[i].Value());
    }
    // Closing waits until the loop is done, because the values are read through the open query's
    // fields; the copied rows don't depend on it.
    Close();
    return rows;
}

} // namespace Platform::Db
