// The JSON wrapper and the base converter of the NFS-e web API records.
#include "OpenApiJson.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace Zuv::Nfse::Api {

using Platform::Rtl::EConvertError;

namespace {

// Reading here is tolerant by design of the values: an absent value or one of the wrong JSON type
// gives an empty text, 0 or false, while a number that cannot be represented raises EConvertError.
// TJsonWrapper holds these rules and works on single values, objects and arrays.
// TCustomJsonConverter forwards to a wrapper and adds dates and Base64 bytes, and its text methods
// chain parsing or writing with the matching value method. A changed rule in the wrapper therefore
// shows in the converter's results too.
template <class TInt> TInt IntegerFromNumber(const TJsonValue* AValue) {
    if (!AValue || !AValue->IsNumber())
        return 0;
    const std::string& text = AValue->Text();
    // A decimal point or a negative exponent gives 0, not a rounded value: "2.0" and "15e-1" both
    // yield 0. The search for "-" starts at index 2 to pass over a leading sign.
    if (text.find('.') != std::string::npos || (text.size() > 2 && text.find('-', 2) != std::string::npos))
        return 0;
    TInt value = 0;
    // The whole text must be used. "1e5" stops at the "e" and raises the error, as does
    // "2147483648" when read as 32 bits.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

} // namespace

TJsonValue TJsonWrapper::StringToJsonValue(const std::string& AValue) const {
    return TJsonValue::String(AValue);
}

// A number is returned with its JSON text unchanged, so an identifier sent as 123 instead of "123"
// still reads as "123". Booleans, null, objects and arrays give an empty text.
std::string TJsonWrapper::StringFromJsonValue(const TJsonValue* AValue) const {
    return AValue && (AValue->IsString() || AValue->IsNumber()) ? AValue->Text() : std::string();
}

TJsonValue TJsonWrapper::IntegerToJsonValue(std::int32_t AValue) const {
    return TJsonValue::Integer(AValue);
}

std::int32_t TJsonWrapper::IntegerFromJsonValue(const TJsonValue* AValue) const {
    return IntegerFromNumber<std::int32_t>(AValue);
}

TJsonValue TJsonWrapper::Int64ToJsonValue(std::int64_t AValue) const {
    return TJsonValue::Integer(AValue);
}

std::int64_t TJsonWrapper::Int64FromJsonValue(const TJsonValue* AValue) const {
    return IntegerFromNumber<std::int64_t>(AValue);
}

TJsonValue TJsonWrapper::DoubleToJsonValue(double AValue) const {
    // to_chars would write such values as "inf" or "nan", which JSON does not have.
    if (!std::isfinite(AValue))
        throw EConvertError("An infinite or undefined number cannot be written as JSON");
    char buf[64];
    // Without a precision argument, to_chars writes the shortest text that reads back as the same
    // double, so 0.1 becomes "0.1". It uses "." whatever the locale, and 64 characters are ample
    // for it.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AValue);
    return TJsonValue::Number(std::string(buf, ec == std::errc() ? end : buf));
}

double TJsonWrapper::DoubleFromJsonValue(const TJsonValue* AValue) const {
    if (!AValue || !AValue->IsNumber())
        return 0;
    const std::string& text = AValue->Text();
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports the same error for too small and too large and leaves the value alone, so
    // the text has to tell which it was.
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size()) {
        // Below the smallest double is as good as zero; beyond the largest is an error.
        const auto e = text.find_first_of("eE");
        // With an exponent its sign decides: "1e-400" gives 0 and "1e400" raises the error.
        // Without one, a leading "0." or "-0." marks the small case, and a row of 400 digits
        // counts as too large.
        const bool tiny = e != std::string::npos ? text.find('-', e) != std::string::npos
                                                 : text.rfind("0.", 0) == 0 || text.rfind("-0.", 0) == 0;
        if (tiny)
            return 0;
    }
    if (ec != std::errc() || end != text.data() + text.size())
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

TJsonValue TJsonWrapper::BooleanToJsonValue(bool AValue) const {
    return TJsonValue::Boolean(AValue);
}

// Only a real JSON boolean can give true; the string "true" and the number 1 read as false.
bool TJsonWrapper::BooleanFromJsonValue(const TJsonValue* AValue) const {
    return AValue && AValue->IsBoolean() && AValue->AsBoolean();
}

void TJsonWrapper::ObjAddProp(TJsonValue& AObject, std::string AName, TJsonValue AValue) const {
    AObject.AddMember(std::move(AName), std::move(AValue));
}

// AValue points into AObject and stays usable only while that object lives unchanged. It becomes
// null when the name is absent or AObject is no object, and the FromJsonValue readers accept that
// null.
bool TJsonWrapper::ObjContains(const TJsonValue& AObject, std::string_view AName,
                               const TJsonValue*& AValue) const {
    AValue = AObject.IsObject() ? AObject.Find(AName) : nullptr;
    return AValue != nullptr;
}

void TJsonWrapper::ArrayAdd(TJsonValue& AArray, TJsonValue AValue) const {
    AArray.Add(std::move(AValue));
}

const TJsonValue& TJsonWrapper::ArrayGet(const TJsonValue& AArray, int AIndex) const {
    // Indexes run from 0 to length - 1; the check is needed because the subscript below has none
    // of its own. The returned reference belongs to the array.
    if (AIndex < 0 || AIndex >= ArrayLength(AArray))
        throw EArgumentOutOfRangeException("Argument out of range");
    return AArray.Items()[static_cast<std::size_t>(AIndex)];
}

int TJsonWrapper::ArrayLength(const TJsonValue& AArray) const {
    return static_cast<int>(AArray.Items().size());
}

TJsonValue TJsonWrapper::CreateObject() const {
    return TJsonValue::Object();
}
TJsonValue TJsonWrapper::CreateArray() const {
    return TJsonValue::Array();
}
TJsonValue TJsonWrapper::CreateNull() const {
    return TJsonValue::Null();
}

bool TJsonWrapper::IsObject(const TJsonValue* AValue) const {
    return AValue && AValue->IsObject();
}
bool TJsonWrapper::IsArray(const TJsonValue* AValue) const {
    return AValue && AValue->IsArray();
}
// True for numbers as well, in line with StringFromJsonValue, which reads both. Code that must
// tell them apart has to ask IsNumber first.
bool TJsonWrapper::IsString(const TJsonValue* AValue) const {
    return AValue && (AValue->IsString() || AValue->IsNumber());
}
bool TJsonWrapper::IsNumber(const TJsonValue* AValue) const {
    return AValue && AValue->IsNumber();
}
bool TJsonWrapper::IsBoolean(const TJsonValue* AValue) const {
    return AValue && AValue->IsBoolean();
}
bool TJsonWrapper::IsNull(const TJsonValue* AValue) const {
    return AValue && AValue->IsNull();
}

std::string TJsonWrapper::JsonValueToJson(const TJsonValue& AValue) const {
    return AValue.ToString();
}

// The result is optional, and callers must test it before use: RetrieveAccessToken raises an error
// without a value, while FromJson falls back to the reader's default.
std::optional<TJsonValue> TJsonWrapper::JsonToJsonValue(std::string_view AText) const {
    return TJsonValue::ParseLenient(AText);
}

TJsonWrapper& DefaultJsonWrapper() {
    // Built on first use and shared by the whole program, which also lets converters keep a plain
    // pointer to it.
    static TJsonWrapper wrapper;
    return wrapper;
}

TCustomJsonConverter::TCustomJsonConverter() : FJson(&DefaultJsonWrapper()) {}
// The converter stores only the address and does not own the wrapper, so the wrapper must outlive
// it.
TCustomJsonConverter::TCustomJsonConverter(TJsonWrapper& AJson) : FJson(&AJson) {}

TJsonValue TCustomJsonConverter::StringToJsonValue(const std::string& AValue) const {
    return FJson->StringToJsonValue(AValue);
}
std::string TCustomJsonConverter::StringFromJsonValue(const TJsonValue* AValue) const {
    return FJson->StringFromJsonValue(AValue);
}
TJsonValue TCustomJsonConverter::IntegerToJsonValue(std::int32_t AValue) const {
    return FJson->IntegerToJsonValue(AValue);
}
std::int32_t TCustomJsonConverter::IntegerFromJsonValue(const TJsonValue* AValue) const {
    return FJson->IntegerFromJsonValue(AValue);
}
TJsonValue TCustomJsonConverter::Int64ToJsonValue(std::int64_t AValue) const {
    return FJson->Int64ToJsonValue(AValue);
}
std::int64_t TCustomJsonConverter::Int64FromJsonValue(const TJsonValue* AValue) const {
    return FJson->Int64FromJsonValue(AValue);
}
TJsonValue TCustomJsonConverter::DoubleToJsonValue(double AValue) const {
    return FJson->DoubleToJsonValue(AValue);
}
double TCustomJsonConverter::DoubleFromJsonValue(const TJsonValue* AValue) const {
    return FJson->DoubleFromJsonValue(AValue);
}
TJsonValue TCustomJsonConverter::BooleanToJsonValue(bool AValue) const {
    return FJson->BooleanToJsonValue(AValue);
}
bool TCustomJsonConverter::BooleanFromJsonValue(const TJsonValue* AValue) const {
    return FJson->BooleanFromJsonValue(AValue);
}

// Date-times are written in UTC and read back as local time. At UTC-3, 10:00 local stands for
// 13:00 UTC in the text.
TJsonValue TCustomJsonConverter::TDateTimeToJsonValue(TDateTime AValue) const {
    return FJson->StringToJsonValue(DateTimeToIso8601Utc(AValue));
}

TDateTime TCustomJsonConverter::TDateTimeFromJsonValue(const TJsonValue* AValue) const {
    // An absent value or one of the wrong type reaches the parser as an empty text; how that is
    // treated is decided there, not here.
    return Iso8601ToDateTime(FJson->StringFromJsonValue(AValue), TIso8601Zone::Local);
}

// Uses the date form instead of the UTC one above: midnight at UTC+2 is 22:00 of the day before in
// UTC, which would name the wrong day.
TJsonValue TCustomJsonConverter::TDateToJsonValue(TDateTime AValue) const {
    return FJson->StringToJsonValue(DateToIso8601(AValue));
}

TDateTime TCustomJsonConverter::TDateFromJsonValue(const TJsonValue* AValue) const {
    // Shares the date-time reader, so nothing here cuts off a time of day that the text may carry.
    return TDateTimeFromJsonValue(AValue);
}

TJsonValue TCustomJsonConverter::TBytesToJsonValue(const TBytes& AValue) const {
    // JSON has no type for raw bytes, so they travel as a Base64 string.
    return FJson->StringToJsonValue(EncodeBase64(AValue));
}

TBytes TCustomJsonConverter::TBytesFromJsonValue(const TJsonValue* AValue) const {
    return DecodeBase64(FJson->StringFromJsonValue(AValue));
}

// Defined ahead of the methods that call it because its return type is deduced from the body. The
// parsed tree dies on return, so a reader must return a value of its own and no pointer into the
// tree.
template <class F> auto TCustomJsonConverter::FromJson(std::string_view AJson, F AReader) const {
    const std::optional<TJsonValue> value = FJson->JsonToJsonValue(AJson);
    // Text that yields no value is passed on as null and raises no error here: IntegerFromJson
    // then gives 0 and StringFromJson an empty text.
    return AReader(value ? &*value : nullptr);
}

std::string TCustomJsonConverter::StringToJson(const std::string& AValue) const {
    // Quotes and escapes come from the JSON writer, so the result is a complete JSON value and not
    // the bare text.
    return FJson->JsonValueToJson(StringToJsonValue(AValue));
}
std::string TCustomJsonConverter::IntegerToJson(std::int32_t AValue) const {
    return FJson->JsonValueToJson(IntegerToJsonValue(AValue));
}
std::string TCustomJsonConverter::Int64ToJson(std::int64_t AValue) const {
    return FJson->JsonValueToJson(Int64ToJsonValue(AValue));
}
std::string TCustomJsonConverter::DoubleToJson(double AValue) const {
    // Infinite or undefined numbers raise EConvertError in the first step, before any text is
    // made.
    return FJson->JsonValueToJson(DoubleToJsonValue(AValue));
}
std::string TCustomJsonConverter::BooleanToJson(bool AValue) const {
    return FJson->JsonValueToJson(BooleanToJsonValue(AValue));
}
std::string TCustomJsonConverter::TDateTimeToJson(TDateTime AValue) const {
    return FJson->JsonValueToJson(TDateTimeToJsonValue(AValue));
}
std::string TCustomJsonConverter::TDateToJson(TDateTime AValue) const {
    return FJson->JsonValueToJson(TDateToJsonValue(AValue));
}
std::string TCustomJsonConverter::TBytesToJson(const TBytes& AValue) const {
    return FJson->JsonValueToJson(TBytesToJsonValue(AValue));
}

std::string TCustomJsonConverter::StringFromJson(std::string_view AJson) const {
    return FromJson(AJson, [this](const TJsonValue* v) { return StringFromJsonValue(v); });
}
std::int32_t TCustomJsonConverter::IntegerFromJson(std::string_view AJson) const {
    // Number errors are not softened: "2147483648" parses as JSON but raises EConvertError here,
    // whereas Int64FromJson accepts it.
    return FromJson(AJson, [this](const TJsonValue* v) { return IntegerFromJsonValue(v); });
}
std::int64_t TCustomJsonConverter::Int64FromJson(std::string_view AJson) const {
    return FromJson(AJson, [this](const TJsonValue* v) { return Int64FromJsonValue(v); });
}
double TCustomJsonConverter::DoubleFromJson(std::string_view AJson) const {
    return FromJson(AJson, [this](const TJsonValue* v) { return DoubleFromJsonValue(v); });
}
bool TCustomJsonConverter::BooleanFromJson(std::string_view AJson) const {
    return FromJson(AJson, [this](const TJsonValue* v) { return BooleanFromJsonValue(v); });
}
TDateTime TCustomJsonConverter::TDateTimeFromJson(std::string_view AJson) const {
    return FromJson(AJson, [this](const TJsonValue* v) { return TDateTimeFromJsonValue(v); });
}
TDateTime TCustomJsonConverter::TDateFromJson(std::string_view AJson) const {
    return FromJson(AJson, [this](const TJsonValue* v) { return TDateFromJsonValue(v); });
}
TBytes TCustomJsonConverter::TBytesFromJson(std::string_view AJson) const {
    // The JSON string is unpacked first and only its content is decoded as Base64, so AJson must
    // include the quotes.
    return FromJson(AJson, [this](const TJsonValue* v) { return TBytesFromJsonValue(v); });
}

} // namespace Zuv::Nfse::Api
