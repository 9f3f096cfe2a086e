// The variant value moved by name between forms, queries, mappings and logs.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Rtl {

enum class TVarType { Null, Integer, Int64, Decimal, Double, String, Boolean, DateTime, Bytes };

class TValue {
public:
    TValue() = default;
    TValue(std::nullptr_t) {}
    TValue(int v) : FData(static_cast<std::int32_t>(v)) {}
    TValue(std::int64_t v) : FData(v) {}
    TValue(long long v) : FData(static_cast<std::int64_t>(v)) {}
    TValue(TDecimal v) : FData(v) {}
    TValue(double v) : FData(v) {}
    TValue(const char* v) : FData(std::string(v)) {}
    TValue(std::string v) : FData(std::move(v)) {}
    TValue(std::string_view v) : FData(std::string(v)) {}
    TValue(bool v) : FData(v) {}
    TValue(TDateTime v) : FData(v) {}
    TValue(TBytes v) : FData(std::move(v)) {}

    TVarType Type() const { return static_cast<TVarType>(FData.index()); }
    bool IsNull() const { return FData.index() == 0; }

    // Conversions as Delphi's variants do them; EConvertError ("Could not convert variant of type (%s) into
    // type (%s)") when there is no sensible conversion. Null converts to 0, "" and false.
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    TDecimal AsDecimal() const;
    double AsDouble() const;
    std::string AsString() const; // numbers in SQL form ("12.5"), dates "dd/mm/yyyy[ hh:nn:ss]"
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    TBytes AsBytes() const;

    // Same type and value; Null equals Null.
    friend bool operator==(const TValue& a, const TValue& b);

    using TData = std::variant<std::monostate, std::int32_t, std::int64_t, TDecimal, double, std::string,
                               bool, TDateTime, TBytes>;
    const TData& Data() const { return FData; }

private:
    TData FData;
};

const char* VarTypeName(TVarType type);

// Delphi's Format with "." as the decimal separator: %s (any value, as AsString), %d and %x (integers), %f,
// %.Nf, %g and %e (numbers), %%; an optional "-" (left-justify), width and ".precision" between "%" and the
// letter. EConvertError when a directive does not fit its argument or an argument is missing.
std::string Format(std::string_view pattern, std::initializer_list<TValue> args);

} // namespace Platform::Rtl
