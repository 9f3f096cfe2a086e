// Run-time values: factories and typed reads.
#include "Platform.Rtl.Rtti.h"

namespace Platform::Rtl {

// Builds run-time typed values and reads them back. A factory starts from an empty value, records
// kind, type name and the has-type flag, and puts the payload into one alternative of the variant
// FData. The As readers look at the alternative held, not at the kind, and end in BadCast when it
// is a different one. So the alternative a factory picks decides which readers work on its value.
const char* TypeKindName(TTypeKind kind) {
    // Indexed by the enumerator's number, so the order must follow TTypeKind exactly: Record is 14
    // and finds "tkRecord". A number past the table falls back to "tkUnknown".
    static const char* const names[] = {
        "tkUnknown", "tkInteger",  "tkChar",    "tkEnumeration", "tkFloat",   "tkString",
        "tkSet",     "tkClass",    "tkMethod",  "tkWChar",       "tkLString", "tkWString",
        "tkVariant", "tkArray",    "tkRecord",  "tkInterface",   "tkInt64",   "tkDynArray",
        "tkUString", "tkClassRef", "tkPointer", "tkProcedure"};
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(names) ? names[i] : "tkUnknown";
}

namespace {
// Does not return, which is why the readers below can end in this call without a return statement.
// A value without a type has an empty name and is shown as "(empty)"; reading a string as an
// ordinal gives "Invalid class typecast: string as Int64".
[[noreturn]] void BadCast(const std::string& from, const char* to) {
    throw EInvalidCast("Invalid class typecast: " + (from.empty() ? std::string("(empty)") : from) + " as " +
                       to);
}
} // namespace

TRttiValue TRttiValue::Ordinal(TTypeKind kind, std::string typeName, std::int64_t value) {
    TRttiValue v;
    v.FKind = kind;
    v.FHasType = true;
    v.FTypeName = std::move(typeName);
    v.FData = value;
    return v;
}

TRttiValue TRttiValue::FromEnumeration(std::string typeName, std::int64_t ordinal,
                                       const std::vector<std::string>* valueNames) {
    // Stored as a plain ordinal, so AsOrdinal works on enumerations as well.
    TRttiValue v = Ordinal(TTypeKind::Enumeration, std::move(typeName), ordinal);
    // Only the pointer is kept, so copies of the value share the caller's table.
    v.FEnumNames = valueNames;
    return v;
}

TRttiValue TRttiValue::Float(std::string typeName, double value) {
    TRttiValue v;
    v.FKind = TTypeKind::Float;
    v.FHasType = true;
    v.FTypeName = std::move(typeName);
    v.FData = value;
    return v;
}

TRttiValue TRttiValue::FromDecimal(const TDecimal& value) {
    TRttiValue v;
    v.FKind = TTypeKind::Float;
    v.FHasType = true;
    v.FTypeName = TypeNames::Decimal;
    v.FData = value;
    return v;
}

TRttiValue TRttiValue::FromString(std::string value) {
    TRttiValue v;
    v.FKind = TTypeKind::UString;
    v.FHasType = true;
    v.FTypeName = TypeNames::String;
    v.FData = std::move(value);
    return v;
}

TRttiValue TRttiValue::FromBytes(std::vector<std::uint8_t> value) {
    TRttiValue v;
    v.FKind = TTypeKind::DynArray;
    v.FHasType = true;
    v.FTypeName = TypeNames::Bytes;
    v.FData = std::move(value);
    return v;
}

TRttiValue TRttiValue::FromObject(std::shared_ptr<void> instance, std::type_index type,
                                  std::string className) {
    TRttiValue v;
    v.FKind = TTypeKind::Class;
    v.FHasType = true;
    v.FTypeName = std::move(className);
    v.FData = std::move(instance);
    // The shared_ptr<void> has lost the static type, so this index is what tells a reader which
    // type to cast the pointer back to. It is not checked against className.
    v.FObjectType = type;
    return v;
}

TRttiValue TRttiValue::FromRecord(std::any value, std::string typeName) {
    TRttiValue v;
    v.FKind = TTypeKind::Record;
    v.FHasType = true;
    v.FTypeName = std::move(typeName);
    v.FData = std::move(value);
    return v;
}

bool TRttiValue::IsEmpty() const {
    if (!FHasType)
        return true;
    if (FKind == TTypeKind::Class)
        return std::get<std::shared_ptr<void>>(FData) == nullptr;
    return false;
}

bool TRttiValue::IsOrdinal() const {
    return std::holds_alternative<std::int64_t>(FData);
}

std::int64_t TRttiValue::AsOrdinal() const {
    if (const auto* p = std::get_if<std::int64_t>(&FData))
        return *p;
    BadCast(FTypeName, "Int64");
}

double TRttiValue::AsFloat() const {
    if (const auto* p = std::get_if<double>(&FData))
        return *p;
    // Decimals are accepted here too, but ordinals are not widened: AsFloat on a FromInteger value
    // raises EInvalidCast.
    if (const auto* d = std::get_if<TDecimal>(&FData))
        return d->ToDouble();
    BadCast(FTypeName, "Double");
}

TDecimal TRttiValue::AsDecimal() const {
    if (const auto* d = std::get_if<TDecimal>(&FData))
        return *d;
    BadCast(FTypeName, "TDecimal");
}

// The reference points into this value, so it must not outlive the value or a new assignment to
// it. The same holds for AsBytes, AsObject and AsRecord.
const std::string& TRttiValue::AsString() const {
    if (const auto* p = std::get_if<std::string>(&FData))
        return *p;
    BadCast(FTypeName, "string");
}

const std::vector<std::uint8_t>& TRttiValue::AsBytes() const {
    if (const auto* p = std::get_if<std::vector<std::uint8_t>>(&FData))
        return *p;
    BadCast(FTypeName, "TBytes");
}

const std::shared_ptr<void>& TRttiValue::AsObject() const {
    if (const auto* p = std::get_if<std::shared_ptr<void>>(&FData))
        return *p;
    BadCast(FTypeName, "TObject");
}

const std::any& TRttiValue::AsRecord() const {
    if (const auto* p = std::get_if<std::any>(&FData))
        return *p;
    BadCast(FTypeName, "record");
}

std::string TRttiValue::EnumName() const {
    const std::int64_t ordinal = AsOrdinal();
    // Tested before the table because FromBoolean sets none; without this a Boolean would come out
    // as "1" or "0".
    if (FTypeName == TypeNames::Boolean)
        return ordinal ? "True" : "False";
    if (!FEnumNames)
        return std::to_string(ordinal);
    // With three names, ordinals 0 to 2 are valid and 3 or -1 gives an empty text.
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= FEnumNames->size())
        return "";
    return (*FEnumNames)[static_cast<std::size_t>(ordinal)];
}

} // namespace Platform::Rtl
