// The JSON values of the REST layer: objects keep their member order and numbers keep their text, so decimals
// pass exactly and a value written twice gives the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "Vantrel.Exceptions.h"

namespace Vantrel::XData {

// Malformed JSON text; the message names what was wrong and the byte offset.
ZUV_DECLARE_EXCEPTION(EJsonParseError, Vantrel::Core::EVantrelCoreException)

class TJsonValue {
public:
    enum class TKind { Null, Boolean, Number, String, Array, Object };
    using TMember = std::pair<std::string, TJsonValue>;

    TJsonValue() = default;
    static TJsonValue Null() { return {}; }
    static TJsonValue Boolean(bool AValue);
    // The text must be a JSON number; it is kept as given.
    static TJsonValue Number(std::string AText);
    static TJsonValue Integer(std::int64_t AValue);
    static TJsonValue String(std::string AValue);
    static TJsonValue Array();
    static TJsonValue Object();

    TKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == TKind::Null; }
    bool IsObject() const { return FKind == TKind::Object; }
    bool IsArray() const { return FKind == TKind::Array; }
    bool IsString() const { return FKind == TKind::String; }
    bool IsNumber() const { return FKind == TKind::Number; }
    bool IsBoolean() const { return FKind == TKind::Boolean; }
    // The kind as a word for messages ("object", "string", ...).
    static const char* KindName(TKind AKind);

    bool AsBoolean() const { return FBoolean; }
    // The text of a number or a string.
    const std::string& Text() const { return FText; }

    // Arrays.
    const std::vector<TJsonValue>& Items() const { return FItems; }
    TJsonValue& Add(TJsonValue AItem);

    // Objects: members in the order added; Set replaces a member of that name at its place.
    const std::vector<TMember>& Members() const { return FMembers; }
    TJsonValue& Set(std::string AName, TJsonValue AValue);
    const TJsonValue* Find(std::string_view AName) const;
    // Appends a member even when the object already holds one of that name; Find still gives the first.
    TJsonValue& AddMember(std::string AName, TJsonValue AValue);

    // Compact text, no blanks. Strings are written as UTF-8 with the escapes JSON requires; bytes that are
    // not UTF-8 become U+FFFD.
    std::string ToString() const;
    void WriteTo(std::string& AOut) const;

    // Parses one value with nothing but blanks around it. Nesting deeper than AMaxDepth is refused, so that
    // outside input cannot exhaust the stack; duplicate object members are refused.
    static TJsonValue Parse(std::string_view AText, int AMaxDepth = 64);
    // The lenient reading of answers from outside services: every member of an object is kept in the order
    // read, duplicates included (Find gives the first one), and text that is not valid JSON (or nests deeper
    // than AMaxDepth) gives no value instead of an exception.
    static std::optional<TJsonValue> ParseLenient(std::string_view AText, int AMaxDepth = 64);

    static void WriteString(std::string& AOut, std::string_view AValue);

private:
    TKind FKind = TKind::Null;
    bool FBoolean = false;
    std::string FText;
    std::vector<TJsonValue> FItems;
    std::vector<TMember> FMembers;
};

bool IsValidUtf8(std::string_view AText);

// Reads the JSON number at APos (-?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?) and moves APos past what it
// read; anything but Number says which part lacks its digits, APos standing where they were wanted.
enum class TJsonNumberScan { Number, NoDigits, NoFractionDigits, NoExponentDigits };
TJsonNumberScan ScanJsonNumber(std::string_view AText, std::size_t& APos);

// Base64 with padding, as blobs travel in JSON.
std::string Base64Encode(std::string_view ABytes);
// False for anything else than padded base64.
bool Base64Decode(std::string_view AText, std::string& ABytes);

} // namespace Vantrel::XData
