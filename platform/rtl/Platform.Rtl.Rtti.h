// A value together with its run-time type, as the platform's reflection hands member values around: the
// kind of the type, its exact name and the value. Validators and the XML mapping work on it.
#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Exceptions.h"

namespace Platform::Rtl {

// The platform's type kinds, in its order; TypeKindName gives "tkInteger", "tkRecord", ...
enum class TTypeKind : std::uint8_t {
    Unknown,
    Integer,
    Char,
    Enumeration,
    Float,
    String,
    Set,
    Class,
    Method,
    WChar,
    LString,
    WString,
    Variant,
    Array,
    Record,
    Interface,
    Int64,
    DynArray,
    UString,
    ClassRef,
    Pointer,
    Procedure
};
const char* TypeKindName(TTypeKind kind);

ZUV_DECLARE_EXCEPTION(EInvalidCast, Exception)

// Exact type names used by the factories below (two values have the same run-time type when their names
// match).
namespace TypeNames {
inline constexpr const char* Integer = "Integer";
inline constexpr const char* Int64 = "Int64";
inline constexpr const char* Boolean = "Boolean";
inline constexpr const char* Double = "Double";
inline constexpr const char* DateTime = "TDateTime";
inline constexpr const char* Date = "TDate";
inline constexpr const char* Time = "TTime";
inline constexpr const char* Decimal = "TDecimal";
inline constexpr const char* String = "string";
inline constexpr const char* Bytes = "TBytes";
} // namespace TypeNames

class TRttiValue {
public:
    // The empty value: no type.
    TRttiValue() = default;

    static TRttiValue FromInteger(std::int32_t value) {
        return Ordinal(TTypeKind::Integer, TypeNames::Integer, value);
    }
    static TRttiValue FromInt64(std::int64_t value) {
        return Ordinal(TTypeKind::Int64, TypeNames::Int64, value);
    }
    // Other ordinal types (Byte, Word, SmallInt, Cardinal, Char, ...): the kind and the exact name.
    static TRttiValue Ordinal(TTypeKind kind, std::string typeName, std::int64_t value);
    static TRttiValue FromBoolean(bool value) {
        return Ordinal(TTypeKind::Enumeration, TypeNames::Boolean, value);
    }
    // An enumeration value: its ordinal and the names of the type's values (kept by the caller for as long as
    // the value lives; usually a static table).
    static TRttiValue FromEnumeration(std::string typeName, std::int64_t ordinal,
                                      const std::vector<std::string>* valueNames);
    static TRttiValue FromDouble(double value) { return Float(TypeNames::Double, value); }
    // TDateTime, TDate, TTime: float values with their own type names.
    static TRttiValue FromDateTime(TDateTime value, const char* typeName = TypeNames::DateTime) {
        return Float(typeName, value.Value());
    }
    static TRttiValue Float(std::string typeName, double value);
    // Exact decimals travel as a float kind (the platform's fixed-point currency does) but keep every digit.
    static TRttiValue FromDecimal(const TDecimal& value);
    static TRttiValue FromString(std::string value);
    static TRttiValue FromBytes(std::vector<std::uint8_t> value);
    // An object: the instance (null gives an empty value that still knows its declared class) and its class.
    static TRttiValue FromObject(std::shared_ptr<void> instance, std::type_index type, std::string className);
    // A record (value type) held as a copy.
    static TRttiValue FromRecord(std::any value, std::string typeName);

    // No type, or an object reference holding nothing.
    bool IsEmpty() const;
    TTypeKind Kind() const { return FKind; }
    const std::string& TypeName() const { return FTypeName; }
    bool IsOrdinal() const;
    bool IsDecimal() const { return std::holds_alternative<TDecimal>(FData); }

    // EInvalidCast when the value is not of a fitting kind.
    std::int64_t AsOrdinal() const;
    double AsFloat() const; // floats and decimals
    TDecimal AsDecimal() const;
    const std::string& AsString() const;
    const std::vector<std::uint8_t>& AsBytes() const;
    const std::shared_ptr<void>& AsObject() const;
    std::type_index ObjectType() const { return FObjectType; }
    const std::any& AsRecord() const;
    // The enumeration's value name ("" past the table); the ordinal's decimal text without a table.
    std::string EnumName() const;
    const std::vector<std::string>* EnumNames() const { return FEnumNames; }

private:
    TTypeKind FKind = TTypeKind::Unknown;
    bool FHasType = false;
    std::string FTypeName;
    std::variant<std::monostate, std::int64_t, double, TDecimal, std::string, std::vector<std::uint8_t>,
                 std::shared_ptr<void>, std::any>
        FData;
    std::type_index FObjectType = typeid(void);
    const std::vector<std::string>* FEnumNames = nullptr;
};

} // namespace Platform::Rtl
