// The JSON wrapper over the REST layer's JSON values and the base converter of the NFS-e web API records: how
// each scalar type is written and read, and what an absent or wrongly typed value reads as.
//
// Values are Vantrel::XData::TJsonValue (member order and number text kept). "No value" is a null pointer
// (reads) or an empty optional (parsing): a read never fails on a missing, null or wrongly typed value.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include "OpenApiUtils.h"
#include "Vantrel.XData.Json.h"

namespace Zuv::Nfse::Api {

using TJsonValue = Vantrel::XData::TJsonValue;

// An index outside an array.
ZUV_DECLARE_EXCEPTION(EArgumentOutOfRangeException, Platform::Rtl::EArgumentException)

class TJsonWrapper {
public:
    virtual ~TJsonWrapper() = default;

    virtual TJsonValue StringToJsonValue(const std::string& AValue) const;
    // The text of a string or a number; empty for anything else.
    virtual std::string StringFromJsonValue(const TJsonValue* AValue) const;
    virtual TJsonValue IntegerToJsonValue(std::int32_t AValue) const;
    // 0 for a value that is not a number and for a number with "." or with "-" after its second character;
    // EConvertError for any other text that is not a 32-bit integer ("1E5", out of range).
    virtual std::int32_t IntegerFromJsonValue(const TJsonValue* AValue) const;
    virtual TJsonValue Int64ToJsonValue(std::int64_t AValue) const;
    virtual std::int64_t Int64FromJsonValue(const TJsonValue* AValue) const;
    // The shortest text that reads back as the same value, "." as decimal separator. EConvertError for an
    // infinite value or NaN, which JSON cannot carry.
    virtual TJsonValue DoubleToJsonValue(double AValue) const;
    // 0 for a value that is not a number; EConvertError for a number beyond the range of a double.
    virtual double DoubleFromJsonValue(const TJsonValue* AValue) const;
    virtual TJsonValue BooleanToJsonValue(bool AValue) const;
    // The value of JSON true or false; false for anything else.
    virtual bool BooleanFromJsonValue(const TJsonValue* AValue) const;

    // Appends a member (an earlier one of the same name stays first).
    virtual void ObjAddProp(TJsonValue& AObject, std::string AName, TJsonValue AValue) const;
    // The first member of exactly that name; false and a null value when there is none or AObject is no
    // object.
    virtual bool ObjContains(const TJsonValue& AObject, std::string_view AName,
                             const TJsonValue*& AValue) const;
    virtual void ArrayAdd(TJsonValue& AArray, TJsonValue AValue) const;
    // EArgumentOutOfRangeException for an index outside 0 to ArrayLength - 1.
    virtual const TJsonValue& ArrayGet(const TJsonValue& AArray, int AIndex) const;
    virtual int ArrayLength(const TJsonValue& AArray) const;
    virtual TJsonValue CreateObject() const;
    virtual TJsonValue CreateArray() const;
    virtual TJsonValue CreateNull() const;
    // Every test is false for no value; IsString is true for numbers too.
    virtual bool IsObject(const TJsonValue* AValue) const;
    virtual bool IsArray(const TJsonValue* AValue) const;
    virtual bool IsString(const TJsonValue* AValue) const;
    virtual bool IsNumber(const TJsonValue* AValue) const;
    virtual bool IsBoolean(const TJsonValue* AValue) const;
    virtual bool IsNull(const TJsonValue* AValue) const;
    // Compact text.
    virtual std::string JsonValueToJson(const TJsonValue& AValue) const;
    // No value, and no error, when the text is not valid JSON; duplicate members are kept.
    virtual std::optional<TJsonValue> JsonToJsonValue(std::string_view AText) const;
};

// The process-wide wrapper; it has no state and serves every thread.
TJsonWrapper& DefaultJsonWrapper();

class TCustomJsonConverter {
public:
    TCustomJsonConverter();
    explicit TCustomJsonConverter(TJsonWrapper& AJson);
    virtual ~TCustomJsonConverter() = default;

    TJsonWrapper& Json() const { return *FJson; }

    virtual TJsonValue StringToJsonValue(const std::string& AValue) const;
    virtual std::string StringFromJsonValue(const TJsonValue* AValue) const;
    virtual TJsonValue IntegerToJsonValue(std::int32_t AValue) const;
    virtual std::int32_t IntegerFromJsonValue(const TJsonValue* AValue) const;
    virtual TJsonValue Int64ToJsonValue(std::int64_t AValue) const;
    virtual std::int64_t Int64FromJsonValue(const TJsonValue* AValue) const;
    virtual TJsonValue DoubleToJsonValue(double AValue) const;
    virtual double DoubleFromJsonValue(const TJsonValue* AValue) const;
    virtual TJsonValue BooleanToJsonValue(bool AValue) const;
    virtual bool BooleanFromJsonValue(const TJsonValue* AValue) const;
    // The local date-time as UTC: "2025-03-07T13:05:09.042Z".
    virtual TJsonValue TDateTimeToJsonValue(TDateTime AValue) const;
    // ISO 8601 text (or a number's text) in local time; day 0 for empty text and for no text at all;
    // EConvertError "Value %s is not a valid datetime" for other text.
    virtual TDateTime TDateTimeFromJsonValue(const TJsonValue* AValue) const;
    // "2025-03-07": the calendar date, no time-zone conversion.
    virtual TJsonValue TDateToJsonValue(TDateTime AValue) const;
    // Read as a date-time; the time of day of a date-time text is kept.
    virtual TDateTime TDateFromJsonValue(const TJsonValue* AValue) const;
    virtual TJsonValue TBytesToJsonValue(const TBytes& AValue) const;
    virtual TBytes TBytesFromJsonValue(const TJsonValue* AValue) const;

    // The text forms: the value form written compactly, or the text parsed (no value when it is not JSON)
    // and read by the value form.
    virtual std::string StringToJson(const std::string& AValue) const;
    virtual std::string StringFromJson(std::string_view AJson) const;
    virtual std::string IntegerToJson(std::int32_t AValue) const;
    virtual std::int32_t IntegerFromJson(std::string_view AJson) const;
    virtual std::string Int64ToJson(std::int64_t AValue) const;
    virtual std::int64_t Int64FromJson(std::string_view AJson) const;
    virtual std::string DoubleToJson(double AValue) const;
    virtual double DoubleFromJson(std::string_view AJson) const;
    virtual std::string BooleanToJson(bool AValue) const;
    virtual bool BooleanFromJson(std::string_view AJson) const;
    virtual std::string TDateTimeToJson(TDateTime AValue) const;
    virtual TDateTime TDateTimeFromJson(std::string_view AJson) const;
    virtual std::string TDateToJson(TDateTime AValue) const;
    virtual TDateTime TDateFromJson(std::string_view AJson) const;
    virtual std::string TBytesToJson(const TBytes& AValue) const;
    virtual TBytes TBytesFromJson(std::string_view AJson) const;

protected:
    TJsonWrapper* FJson;

private:
    template <class F> auto FromJson(std::string_view AJson, F AReader) const;
};

} // namespace Zuv::Nfse::Api
