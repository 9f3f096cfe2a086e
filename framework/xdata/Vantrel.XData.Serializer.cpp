// Entities to JSON and back through their mapping; the expand-level header; JSON schemas of mapped classes.
#include "Vantrel.XData.Serializer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "Platform.Orm.Exceptions.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Text.h"

namespace Vantrel::XData {

using Platform::Orm::TAssociationMap;
using Platform::Orm::TClassMap;
using Platform::Orm::TColumnMap;
using Platform::Orm::TColumnType;
using Platform::Orm::TDetailListMap;
using Platform::Orm::TMappingExplorer;

namespace {

// The width in the format is a minimum: 5 gives "05" and 12 gives "12". DateTimeToIso relies on
// this, because TryIsoToDateTime reads hours, minutes and seconds back at fixed positions.
std::string TwoDigits(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Reads exactly count digits from pos, so "7-" is no two-digit month. The length test comes first,
// which lets callers pass a position past the end of a short text. On a failure value may be
// untouched or hold the digits read so far, so it counts only after a true result.
bool ParseDigits(std::string_view s, std::size_t pos, std::size_t count, int& value) {
    if (pos + count > s.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Accepts an optional minus and at least one digit. "-7" and "007" pass; "", "-", "+7", "1.0" and
// "1e3" do not, although the last two are valid JSON numbers.
bool IsIntegerText(std::string_view s) {
    std::size_t p = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (p == s.size())
        return false;
    for (; p < s.size(); ++p)
        if (s[p] < '0' || s[p] > '9')
            return false;
    return true;
}

// The digits are checked first, the range by from_chars: "2147483648" passes IsIntegerText, but
// into a 32-bit value it reports an out-of-range error and the result is false. On failure value
// is not set, so callers must test the result before they use it.
template <class I> bool ParseInteger(std::string_view s, I& value) {
    if (!IsIntegerText(s))
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// Leaves out columns that carry an association, even when their own member name matches. A join
// column can therefore be reached from JSON only by the association's name, through
// FindJoinColumn.
const TColumnMap* FindPlainColumn(const TClassMap& map, const std::string& member) {
    for (const auto& c : map.Columns)
        if (c.MemberName == member && c.AssociationMember.empty())
            return &c;
    return nullptr;
}

// Gives the first column of the association. A reference joined by several columns is thus read
// through that one alone, in step with ReferencedMember, which looks at the first referenced
// column.
const TColumnMap* FindJoinColumn(const TClassMap& map, const std::string& association) {
    for (const auto& c : map.Columns)
        if (c.AssociationMember == association)
            return &c;
    return nullptr;
}

// The member of the target that a reference refers to: the key unless the reference names another column.
const TColumnMap* ReferencedMember(const TMappingExplorer& explorer, const TAssociationMap& a,
                                   const TClassMap*& target) {
    // The target is handed back even when no member is found, so a caller must test the returned
    // column and not the target. It is null when the explorer does not map the referenced class.
    target = explorer.FindClassMap(a.Target);
    if (!target)
        return nullptr;
    // The key may be declared by another class of the target's chain, so the levels are tried in
    // turn and the first match wins. A reference that names columns looks up the first of them by
    // column name; one that names none takes the first key member of a level that has one.
    for (const TClassMap* level : target->Chain()) {
        if (!a.ReferencedColumns.empty()) {
            if (const TColumnMap* c = level->FindColumnByName(a.ReferencedColumns.front()))
                return c;
        } else if (!level->IdMembers.empty()) {
            if (const TColumnMap* c = FindPlainColumn(*level, level->IdMembers.front()))
                return c;
        }
    }
    return nullptr;
}

// Being marked noreturn lets callers go on without a return or break after it, as the Boolean case
// of TextToValue does just before its default label.
[[noreturn]] void Bad(const std::string& message) {
    throw EXDataBadRequest(message);
}

// How an answer holds an association member: the entity it references, written whole (none: null), when the
// depth still expands and a manager can read the reference (or the reference holds its object: loading one
// without a loader would lose its join value); otherwise its key alone, by the member the reference refers to
// (a null key: null). Both writers ask this, so the tree of values and the text written straight hold the
// same.
struct RAssociationAnswer {
    bool Expanded = false;
    TObjectRef Target;
    TValue Key;
    const std::string* KeyMember = nullptr;
    TColumnType KeyType = TColumnType::Integer;
};

RAssociationAnswer AnswerOfAssociation(const TMappingExplorer& AExplorer, const TClassMap& ALevel,
                                       void* APart, const TColumnMap& AColumn, bool AExpand) {
    RAssociationAnswer answer;
    const TAssociationMap* a = ALevel.FindAssociation(AColumn.AssociationMember);
    // A reference with neither a loaded object nor a loader is not expanded. Calling Load on it
    // would lose the join value, which is then the one thing left to answer with.
    if (AExpand && a && a->State && (a->State(APart)->Loaded || a->State(APart)->Loader)) {
        auto* state = a->State(APart);
        state->Load();
        // Current(): a reference held weakly (an item's reference to its owner) is expanded as well.
        if (TObjectRef target = state->Current(); target.Assigned() || state->JoinValue.IsNull()) {
            // A null target counts as expanded only when the join value is null too. When the join
            // value is set but no object came back, control falls through and the answer still
            // carries the key, so the client sees which row was meant.
            answer.Expanded = true;
            answer.Target = std::move(target);
            return answer;
        }
    }
    answer.Key = AColumn.Get(APart);
    const TClassMap* target = nullptr;
    const TColumnMap* keyMember = a ? ReferencedMember(AExplorer, *a, target) : nullptr;
    // KeyMember is a pointer that outlives this call, so the fallback name has to be static. It
    // serves references whose target or key is not mapped in this model; the join column's own
    // type is then used for the value.
    static const std::string id = "Id";
    answer.KeyMember = keyMember ? &keyMember->MemberName : &id;
    answer.KeyType = keyMember ? keyMember->Type : AColumn.Type;
    return answer;
}

// The detail lists an answer holds at a depth: none before the depth expands, then each of the level's that
// ASkip does not leave out (a member already written), read.
template <class TSkip, class TWrite>
void ForEachAnsweredList(const TClassMap& ALevel, void* APart, bool AExpand, TSkip ASkip, TWrite AWrite) {
    if (!AExpand)
        return;
    for (const auto& l : ALevel.DetailLists) {
        // The skip test comes before Load, so a list that will not be written is not read from the
        // database either.
        if (!l.State || ASkip(l.MemberName))
            continue;
        auto* state = l.State(APart);
        state->Load();
        AWrite(l, state->Items);
    }
}

} // namespace

// A negative level becomes 0, which expands nothing. The explorer is checked once here because the
// other methods dereference it without a test.
TXDataSerializer::TXDataSerializer(std::shared_ptr<const TMappingExplorer> AExplorer, int AExpandLevel)
    : FExplorer(std::move(AExplorer)), FExpandLevel(AExpandLevel < 0 ? 0 : AExpandLevel) {
    if (!FExplorer)
        throw Vantrel::Core::EVantrelCoreException("TXDataSerializer needs a mapping explorer");
}

std::string TXDataSerializer::DateToIso(Platform::Rtl::TDateTime AValue) {
    const auto p = Platform::Rtl::DecodeDateTime(AValue);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    return buf;
}

std::string TXDataSerializer::DateTimeToIso(Platform::Rtl::TDateTime AValue) {
    const auto p = Platform::Rtl::DecodeDateTime(AValue);
    std::string text =
        DateToIso(AValue) + "T" + TwoDigits(p.Hour) + ":" + TwoDigits(p.Minute) + ":" + TwoDigits(p.Second);
    // Milliseconds appear only when they are not zero: 10:05:09 ends in "T10:05:09", and the same
    // time with 7 ms in "T10:05:09.007". No zone is written, and TryIsoToDateTime accepts none.
    if (p.Millisecond != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%03d", p.Millisecond);
        text += buf;
    }
    return text;
}

// Takes "2024-05-01", then optionally "T10:05", ":09" and a fraction, each part only after the one
// before it. A zone suffix such as "Z" fails. Without AAllowTime anything after the tenth
// character is refused, even a midnight time. AValue is written only on success.
bool TXDataSerializer::TryIsoToDateTime(std::string_view s, bool AAllowTime,
                                        Platform::Rtl::TDateTime& AValue) {
    int y, mo, d;
    if (s.size() < 10 || !ParseDigits(s, 0, 4, y) || s[4] != '-' || !ParseDigits(s, 5, 2, mo) ||
        s[7] != '-' || !ParseDigits(s, 8, 2, d))
        return false;
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (s.size() > 10) {
        // The size test for 16 characters stands before the indexing of s[13], so a text cut off
        // inside the time is refused rather than read past its end.
        if (!AAllowTime || s[10] != 'T' || s.size() < 16 || !ParseDigits(s, 11, 2, h) || s[13] != ':' ||
            !ParseDigits(s, 14, 2, mi))
            return false;
        std::size_t p = 16;
        if (p < s.size()) {
            if (s[p] != ':' || !ParseDigits(s, p + 1, 2, sec))
                return false;
            p += 3;
            if (p < s.size()) {
                if (s[p] != '.' || p + 1 == s.size())
                    return false;
                // The fraction may have any number of digits, but those after the third add
                // nothing, since scale has reached 0: ".5" gives 500 ms, and ".123987" gives 100 +
                // 20 + 3 = 123 ms, cut and not rounded. The later digits are still checked to be
                // digits.
                int scale = 100;
                for (std::size_t i = p + 1; i < s.size(); ++i) {
                    if (s[i] < '0' || s[i] > '9')
                        return false;
                    ms += (s[i] - '0') * scale;
                    scale /= 10;
                }
            }
        }
    }
    // "24:00" and a leap second of 60 are refused. The milliseconds need no test, as three digits
    // give at most 999.
    if (h > 23 || mi > 59 || sec > 59)
        return false;
    Platform::Rtl::TDateTime date;
    // Tried for its verdict on the calendar, so that "2023-02-30" returns false here. The encoded
    // day itself is not used further.
    if (!Platform::Rtl::TryEncodeDate(y, mo, d, date))
        return false;
    // Joined by the run-time library: before 30/12/1899 the time counts forward from the day's midnight while
    // the day number is negative, so adding the two would give the next day with the time mirrored.
    AValue = Platform::Rtl::EncodeDateTime(y, mo, d, h, mi, sec, ms);
    return true;
}

TJsonValue TXDataSerializer::ValueToJson(const TValue& AValue, TColumnType AType) {
    if (AValue.IsNull())
        return TJsonValue::Null();
    switch (AType) {
    case TColumnType::Integer:
    case TColumnType::Int64:
        return TJsonValue::Integer(AValue.AsInt64());
    case TColumnType::Decimal:
        // The decimal goes out as its own text, without a detour through double, so its digits are
        // not changed by binary rounding.
        return TJsonValue::Number(AValue.AsDecimal().ToString());
    case TColumnType::Double: {
        const double d = AValue.AsDouble();
        // JSON has no notation for infinity or NaN, so both are answered as null.
        if (!std::isfinite(d))
            return TJsonValue::Null();
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
        std::string text(buf, ec == std::errc() ? end : buf);
        // The shortest text that reads back to the same double can look like an integer. The
        // suffix keeps the value recognisable as a floating number: 3 becomes "3.0", while "0.1"
        // and "1e+30" stay as they are.
        if (text.find_first_of(".eE") == std::string::npos)
            text += ".0";
        return TJsonValue::Number(text);
    }
    case TColumnType::Boolean:
        return TJsonValue::Boolean(AValue.AsBoolean());
    case TColumnType::Date:
        return TJsonValue::String(DateToIso(AValue.AsDateTime()));
    case TColumnType::DateTime:
        return TJsonValue::String(DateTimeToIso(AValue.AsDateTime()));
    case TColumnType::Blob: {
        const auto bytes = AValue.AsBytes();
        return TJsonValue::String(
            Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
    case TColumnType::String:
    case TColumnType::Text:
    case TColumnType::Memo:
        return TJsonValue::String(AValue.AsString());
    }
    return TJsonValue::String(AValue.AsString());
}

// Turns a JSON value into what the column stores, or throws EXDataBadRequest naming AMember. The
// JSON kind must match the column: a number sent as a string is refused, with no conversion. Both
// FromJson and, by way of TextToValue, query parameters pass through here, so a rule added here
// binds both.
TValue TXDataSerializer::JsonToValue(const TJsonValue& AJson, const TColumnMap& AColumn,
                                     const std::string& AMember) {
    using K = TJsonValue::TKind;
    // This throws every time, through Bad. The cases below depend on it: they go on to read the
    // text as the expected kind without an else.
    auto wrong = [&](const char* expected) {
        Bad("Member \"" + AMember + "\" expects " + expected + ", not " + TJsonValue::KindName(AJson.Kind()));
    };
    // Null is settled before the type is looked at, so a null for a required column gets its own
    // message and any other column receives an empty value.
    if (AJson.IsNull()) {
        if (AColumn.Required)
            Bad("Member \"" + AMember + "\" cannot be null");
        return TValue();
    }
    switch (AColumn.Type) {
    case TColumnType::Integer: {
        std::int32_t v;
        if (AJson.Kind() != K::Number)
            wrong("an integer");
        if (!ParseInteger(AJson.Text(), v))
            Bad("Member \"" + AMember + "\" expects a 32-bit integer, not " + AJson.Text());
        return TValue(static_cast<int>(v));
    }
    case TColumnType::Int64: {
        std::int64_t v;
        if (AJson.Kind() != K::Number)
            wrong("an integer");
        if (!ParseInteger(AJson.Text(), v))
            Bad("Member \"" + AMember + "\" expects a 64-bit integer, not " + AJson.Text());
        return TValue(v);
    }
    case TColumnType::Decimal: {
        if (AJson.Kind() != K::Number)
            wrong("a number");
        Platform::Rtl::TDecimal d;
        if (!Platform::Rtl::TDecimal::TryParse(AJson.Text(), d))
            Bad("Member \"" + AMember + "\" expects a decimal number, not " + AJson.Text());
        return TValue(d);
    }
    case TColumnType::Double: {
        if (AJson.Kind() != K::Number)
            wrong("a number");
        double d = 0;
        auto [end, ec] = std::from_chars(AJson.Text().data(), AJson.Text().data() + AJson.Text().size(), d);
        // The whole text must be consumed and the value must fit: 1e400 reports out of range and
        // is refused instead of being stored as infinity.
        if (ec != std::errc() || end != AJson.Text().data() + AJson.Text().size())
            Bad("Member \"" + AMember + "\" expects a number, not " + AJson.Text());
        return TValue(d);
    }
    case TColumnType::Boolean:
        if (AJson.Kind() != K::Boolean)
            wrong("true or false");
        return TValue(AJson.AsBoolean());
    case TColumnType::Date:
    case TColumnType::DateTime: {
        if (AJson.Kind() != K::String)
            wrong("an ISO 8601 date");
        Platform::Rtl::TDateTime dt;
        // A Date column passes false for the time, so "2024-05-01T00:00" is refused there while a
        // DateTime column takes it, as well as the bare date.
        if (!TryIsoToDateTime(AJson.Text(), AColumn.Type == TColumnType::DateTime, dt))
            Bad("Member \"" + AMember + "\" expects an ISO 8601 date" +
                (AColumn.Type == TColumnType::DateTime ? " and time" : "") + ", not \"" + AJson.Text() +
                "\"");
        return TValue(dt);
    }
    case TColumnType::Blob: {
        if (AJson.Kind() != K::String)
            wrong("a base64 string");
        std::string bytes;
        if (!Base64Decode(AJson.Text(), bytes))
            Bad("Member \"" + AMember + "\" is not base64");
        return TValue(Platform::Rtl::TBytes(bytes.begin(), bytes.end()));
    }
    case TColumnType::String:
    case TColumnType::Text:
    case TColumnType::Memo: {
        if (AJson.Kind() != K::String)
            wrong("a string");
        // JSON can carry this character as an escape inside a valid string, so a correct parse
        // does not rule it out.
        if (AJson.Text().find('\0') != std::string::npos)
            Bad("Member \"" + AMember + "\" holds a NUL character");
        // String columns are limited by Length, Text and Memo by MaxLength; zero or less means no
        // limit. The comparison uses Utf8Length and not the byte size, since accented letters take
        // more than one byte in UTF-8.
        const int limit = AColumn.Type == TColumnType::String ? AColumn.Length : AColumn.MaxLength;
        if (limit > 0 && Platform::Rtl::Utf8Length(AJson.Text()) > static_cast<std::size_t>(limit))
            Bad("Member \"" + AMember + "\" holds more than " + std::to_string(limit) + " characters");
        return TValue(AJson.Text());
    }
    }
    return TValue();
}

// Query text has no JSON kind of its own, so it is wrapped in the kind the type expects and sent
// through JsonToValue, which applies the same parsing as for a body. The column made here carries
// only a type, so the length limits of a mapped column do not come into play.
TValue TXDataSerializer::TextToValue(std::string_view AText, TColumnType AType, const std::string& AName) {
    TColumnMap column;
    column.Type = AType;
    switch (AType) {
    case TColumnType::Integer:
    case TColumnType::Int64:
    case TColumnType::Decimal:
    case TColumnType::Double:
        return JsonToValue(TJsonValue::Number(std::string(AText)), column, AName);
    case TColumnType::Boolean:
        // Only the exact lower-case words count; "True" and "1" are refused.
        if (AText == "true")
            return TValue(true);
        if (AText == "false")
            return TValue(false);
        Bad("Parameter \"" + AName + "\" expects true or false");
    default:
        return JsonToValue(TJsonValue::String(std::string(AText)), column, AName);
    }
}

TJsonValue TXDataSerializer::ToJson(const TObjectRef& AEntity) const {
    if (!AEntity.Assigned())
        return TJsonValue::Null();
    return ObjectToJson(AEntity, 0, {});
}

// Describes the row itself: expand level 0 writes references as their keys and leaves detail lists
// out, while the last argument has unread lazy columns fetched instead of omitted. The
// serializer's own expand level plays no part.
TJsonValue TXDataSerializer::StoredJson(const TObjectRef& AEntity) const {
    if (!AEntity.Assigned())
        return TJsonValue::Null();
    const TXDataSerializer flat(FExplorer, 0);
    return flat.ObjectToJson(AEntity, 0, {}, true);
}

void TXDataSerializer::CheckText(const TValue& AValue, const std::string& AMember) const {
    if (!FWin1252Text || AValue.Type() != Platform::Rtl::TVarType::String)
        return;
    try {
        // The converted text is thrown away; the call is made only for the error it raises on a
        // character outside the code page. That error becomes a bad request naming the member,
        // before anything reaches the database.
        Platform::Rtl::Utf8ToWin1252(AValue.AsString(), true);
    } catch (const Platform::Rtl::EConvertError&) {
        Bad("Member \"" + AMember + "\" holds a character the database cannot store");
    }
}

// Builds the tree level by level along the mapped chain; the first level to set a plain member's
// name wins. WriteObject produces the same members straight as text, so a change to the order or
// the conditions here has to be made there too.
TJsonValue TXDataSerializer::ObjectToJson(const TObjectRef& AEntity, int ADepth,
                                          const std::string& ASkipMember, bool AReadLazy) const {
    const TClassMap& map = FExplorer->GetClassMap(AEntity.Class);
    void* instance = AEntity.Instance.get();
    // With a level of 1 the root at depth 0 expands (0 < 1), and the entities inside it at depth 1
    // do not, so their references are written as keys and their lists are left out. This also ends
    // the walk through entities that refer to each other.
    const bool expand = ADepth < FExpandLevel;
    TJsonValue obj = TJsonValue::Object();
    for (const TClassMap* level : map.Chain()) {
        void* part = map.PartOf(*level, instance);
        for (const auto& c : level->Columns) {
            if (c.MemberName.empty() || obj.Find(c.MemberName))
                continue;
            if (c.AssociationMember.empty()) {
                // An unread lazy column is left out, so a plain answer does not trigger its load.
                // Under AReadLazy the loader is called directly and its value goes only into the
                // JSON; the state is not marked as loaded here.
                if (c.LazyState && !c.LazyState(part)->Loaded) {
                    auto* state = c.LazyState(part);
                    if (!AReadLazy || !state->Loader)
                        continue;
                    obj.Set(c.MemberName, ValueToJson(state->Loader(), c.Type));
                    continue;
                }
                obj.Set(c.MemberName, ValueToJson(c.Get(part), c.Type));
                continue;
            }
            // Set for items of a detail list: the reference to the owner is dropped, since the
            // owner is the object being written around them. Otherwise each item would repeat its
            // owner down to the expand level.
            if (c.AssociationMember == ASkipMember)
                continue;
            const RAssociationAnswer answer = AnswerOfAssociation(*FExplorer, *level, part, c, expand);
            if (answer.Expanded) {
                obj.Set(c.AssociationMember, answer.Target.Assigned()
                                                 ? ObjectToJson(answer.Target, ADepth + 1, {})
                                                 : TJsonValue::Null());
                continue;
            }
            if (answer.Key.IsNull()) {
                obj.Set(c.AssociationMember, TJsonValue::Null());
                continue;
            }
            TJsonValue ref = TJsonValue::Object();
            ref.Set(*answer.KeyMember, ValueToJson(answer.Key, answer.KeyType));
            obj.Set(c.AssociationMember, std::move(ref));
        }
        // Lists come after the columns of the same level, so a name a column has already set is
        // skipped without reading the list.
        ForEachAnsweredList(
            *level, part, expand, [&](const std::string& AName) { return obj.Find(AName) != nullptr; },
            [&](const auto& AList, const auto& AItems) {
                TJsonValue items = TJsonValue::Array();
                for (const auto& item : AItems)
                    items.Add(ObjectToJson(item, ADepth + 1, AList.MappedBy));
                obj.Set(AList.MemberName, std::move(items));
            });
    }
    return obj;
}

std::string TXDataSerializer::ToText(const TObjectRef& AEntity) const {
    std::string out;
    WriteText(AEntity, out);
    return out;
}

// Appends to AOut without clearing it, which is what lets ListToText write many entities into one
// buffer.
void TXDataSerializer::WriteText(const TObjectRef& AEntity, std::string& AOut) const {
    if (!AEntity.Assigned()) {
        AOut += "null";
        return;
    }
    WriteObject(AEntity, 0, {}, AOut);
}

// The separator goes before each item but the first, so an empty vector gives {"value":[]}. An
// unassigned reference in the vector is written as null and keeps its place.
std::string TXDataSerializer::ListToText(const std::vector<TObjectRef>& AEntities) const {
    std::string out = "{\"value\":[";
    bool first = true;
    for (const auto& item : AEntities) {
        if (!first)
            out += ',';
        first = false;
        WriteText(item, out);
    }
    out += "]}";
    return out;
}

// As ValueToJson followed by TJsonValue::WriteTo, without the value in between.
void TXDataSerializer::WriteValue(const TValue& AValue, TColumnType AType, std::string& AOut) {
    if (AValue.IsNull()) {
        AOut += "null";
        return;
    }
    switch (AType) {
    case TColumnType::Integer:
    case TColumnType::Int64: {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AValue.AsInt64());
        AOut.append(buf, ec == std::errc() ? end : buf);
        return;
    }
    case TColumnType::Boolean:
        AOut += AValue.AsBoolean() ? "true" : "false";
        return;
    case TColumnType::String:
    case TColumnType::Text:
    case TColumnType::Memo:
        // std::get needs the value to hold a string at that moment. A text column whose value has
        // another type leaves the switch and is converted by ValueToJson below.
        if (AValue.Type() == Platform::Rtl::TVarType::String) {
            TJsonValue::WriteString(AOut, std::get<std::string>(AValue.Data()));
            return;
        }
        break;
    default:
        break;
    }
    // Decimals, doubles, dates and blobs take the longer way on purpose of sameness: their text
    // form is defined in ValueToJson alone, so both writers agree on it.
    ValueToJson(AValue, AType).WriteTo(AOut);
}

// The members of the entity as ObjectToJson sets them, in the same order; a member name met again (a mapped
// ancestor's member) is written once.
void TXDataSerializer::WriteObject(const TObjectRef& AEntity, int ADepth, const std::string& ASkipMember,
                                   std::string& AOut) const {
    const TClassMap& map = FExplorer->GetClassMap(AEntity.Class);
    void* instance = AEntity.Instance.get();
    const bool expand = ADepth < FExpandLevel;
    // Stands in for the lookup that ObjectToJson does in its tree. It holds pointers to names
    // inside the class maps, which must therefore stay in place while the entity is written.
    std::vector<const std::string*> written;
    const auto seen = [&written](const std::string& AName) {
        for (const std::string* w : written)
            if (w->size() == AName.size() && *w == AName)
                return true;
        return false;
    };
    const auto member = [&](const std::string& AName) {
        // The opening brace is written with the first member, so this test has to run before the
        // name is added. An entity that yields no member has written nothing by the end, and the
        // last line of the method then supplies "{}".
        AOut += written.empty() ? '{' : ',';
        written.push_back(&AName);
        TJsonValue::WriteString(AOut, AName);
        AOut += ':';
    };
    for (const TClassMap* level : map.Chain()) {
        void* part = map.PartOf(*level, instance);
        for (const auto& c : level->Columns) {
            if (c.AssociationMember.empty()) {
                if (c.MemberName.empty() || seen(c.MemberName))
                    continue;
                if (c.LazyState && !c.LazyState(part)->Loaded)
                    continue;
                member(c.MemberName);
                WriteValue(c.Get(part), c.Type, AOut);
                continue;
            }
            if (c.MemberName.empty() || seen(c.MemberName) || c.AssociationMember == ASkipMember)
                continue;
            const RAssociationAnswer answer = AnswerOfAssociation(*FExplorer, *level, part, c, expand);
            member(c.AssociationMember);
            if (answer.Expanded) {
                if (answer.Target.Assigned())
                    WriteObject(answer.Target, ADepth + 1, {}, AOut);
                else
                    AOut += "null";
                continue;
            }
            if (answer.Key.IsNull()) {
                AOut += "null";
                continue;
            }
            AOut += '{';
            TJsonValue::WriteString(AOut, *answer.KeyMember);
            AOut += ':';
            WriteValue(answer.Key, answer.KeyType, AOut);
            AOut += '}';
        }
        // The list is already loaded when this callback runs, and its name is recorded by member,
        // so another level that maps the same name skips it. Items get MappedBy as the member to
        // leave out, just as in ObjectToJson.
        ForEachAnsweredList(*level, part, expand, seen, [&](const auto& AList, const auto& AItems) {
            member(AList.MemberName);
            AOut += '[';
            bool first = true;
            for (const auto& item : AItems) {
                if (!first)
                    AOut += ',';
                first = false;
                WriteObject(item, ADepth + 1, AList.MappedBy, AOut);
            }
            AOut += ']';
        });
    }
    AOut += written.empty() ? "{}" : "}";
}

namespace {

// The reference of an item to its owner, by the member the owner's list is mapped by; null when it has none.
Platform::Orm::TProxyState* BackReference(const TClassMap& AItemMap, void* AItem,
                                          const std::string& AMember) {
    // The association may be declared by any class of the item's chain, so the state is taken from
    // the part of the object that belongs to that level.
    for (const TClassMap* level : AItemMap.Chain())
        if (const TAssociationMap* a = level->FindAssociation(AMember); a && a->State)
            return a->State(AItemMap.PartOf(*level, AItem));
    return nullptr;
}

// The owner holds the items of the lists just read, so their references back to it hold it weakly, as the
// object manager holds them: otherwise owner and items keep each other alive for ever. The references keep
// the owner's key, known once the whole owner is read.
void HoldOwnerWeakly(const TMappingExplorer& AExplorer, const TClassMap& AMap, const TObjectRef& AOwner) {
    void* owner = AOwner.Instance.get();
    TValue key;
    bool keyRead = false;
    for (const TClassMap* level : AMap.Chain())
        for (const auto& l : level->DetailLists) {
            if (!l.State || l.MappedBy.empty())
                continue;
            const auto* state = l.State(AMap.PartOf(*level, owner));
            // A list that is not loaded has no items to correct, and it is left unread.
            if (!state->Loaded)
                continue;
            for (const auto& item : state->Items) {
                const TClassMap* itemMap = AExplorer.FindClassMap(item.Class);
                auto* back = itemMap ? BackReference(*itemMap, item.Instance.get(), l.MappedBy) : nullptr;
                // Only items that point at this very object are changed. An item without a
                // reference, or with one to another owner, keeps what it has.
                if (!back || back->Current().Instance.get() != owner)
                    continue;
                // The key is read once, and only when some item needs it. An owner whose key has
                // several columns, or none, leaves the join value null.
                if (!keyRead) {
                    const auto ids = AMap.GetIdValues(owner);
                    if (ids.size() == 1)
                        key = ids.front();
                    keyRead = true;
                }
                // Items read by ObjectFromJson are already held weakly with a null key, so only
                // the key is filled in. For an owner read with Id 7 and two items, both join
                // values go from null to 7, even if "Id" came after the list in the body.
                if (back->HeldWeakly())
                    back->JoinValue = key;
                else
                    back->HoldWeakly(key);
            }
        }
}

} // namespace

// The lenient form: members that the mapping requires may be absent, though a null sent for one is
// still refused unless it is a generated key.
TObjectRef TXDataSerializer::FromJson(const TJsonValue& AJson, std::type_index AClass) const {
    return FromJson(AJson, AClass, false);
}

TObjectRef TXDataSerializer::FromJson(const TJsonValue& AJson, std::type_index AClass,
                                      bool ARequireMembers) const {
    const TClassMap* map = FExplorer->FindClassMap(AClass);
    if (!map)
        throw Vantrel::Core::EVantrelCoreException("Class is not mapped in the module's model");
    return ObjectFromJson(AJson, *map, EntitySetName(*map), 0, nullptr, {}, ARequireMembers);
}

// Creates the entity and fills it member by member from the JSON, calling itself for the items of
// detail lists. References do not recurse: only their key is read. AOwner and AOwnerMember are
// given for list items alone. An error at any depth throws, and no partly filled entity is
// returned.
TObjectRef TXDataSerializer::ObjectFromJson(const TJsonValue& AJson, const TClassMap& AMap,
                                            const std::string& AWhere, int ADepth, const TObjectRef* AOwner,
                                            const std::string& AOwnerMember, bool ARequireMembers) const {
    if (!AJson.IsObject())
        Bad("\"" + AWhere + "\" expects an object, not " + TJsonValue::KindName(AJson.Kind()));
    // Bounds the recursion that a client can cause with nested lists. The root is depth 0, so
    // depth 32 is still read and 33 is refused.
    if (ADepth > 32)
        Bad("\"" + AWhere + "\" nests too deeply");
    TObjectRef entity{AMap.Create(), AMap.Class};
    void* instance = entity.Instance.get();
    const auto chain = AMap.Chain();
    for (const auto& [name, value] : AJson.Members()) {
        // Names starting with "$" are passed over without an error, whereas any other name the
        // mapping lacks is refused below.
        if (!name.empty() && name[0] == '$')
            continue;
        bool done = false;
        // Each level is asked for a plain column, then a reference, then a list, and the first
        // match ends the search. If no level knows the name, done stays false and the member is
        // refused.
        for (const TClassMap* level : chain) {
            void* part = AMap.PartOf(*level, instance);
            if (const TColumnMap* c = FindPlainColumn(*level, name)) {
                // A generated key may come as null: the server assigns it.
                const bool generatedKey = AMap.IdKind != Platform::Orm::TIdGeneratorKind::None &&
                                          std::find(level->IdMembers.begin(), level->IdMembers.end(), name) !=
                                              level->IdMembers.end();
                if (generatedKey && value.IsNull()) {
                    done = true;
                    break;
                }
                const TValue v = JsonToValue(value, *c, name);
                CheckText(v, name);
                // The setter may refuse a value that passed the checks on type and length. Its
                // mapping error is turned into a bad request naming the member, so the client
                // learns which one to correct.
                try {
                    c->Set(part, v);
                } catch (const Platform::Orm::EMappingError& e) {
                    Bad("Member \"" + name + "\": " + e.what());
                }
                done = true;
                break;
            }
            if (const TColumnMap* join = FindJoinColumn(*level, name)) {
                if (value.IsNull()) {
                    if (join->Required)
                        Bad("Member \"" + name + "\" cannot be null");
                    join->Set(part, TValue());
                } else {
                    if (!value.IsObject())
                        Bad("Member \"" + name + "\" expects an object, not " +
                            TJsonValue::KindName(value.Kind()));
                    const TAssociationMap* a = level->FindAssociation(name);
                    const TClassMap* target = nullptr;
                    const TColumnMap* keyMember = a ? ReferencedMember(*FExplorer, *a, target) : nullptr;
                    if (!keyMember)
                        Bad("Member \"" + name + "\" refers to a class this model does not serve");
                    // Only the key of the referenced object is used: {"Id": 5, "Nome": "x"} stores
                    // 5 in the join column and ignores the rest. An object without its key is
                    // refused, since there would be nothing to store.
                    const TJsonValue* key = value.Find(keyMember->MemberName);
                    if (!key || key->IsNull())
                        Bad("Member \"" + name + "\" needs the key \"" + keyMember->MemberName + "\"");
                    join->Set(part, JsonToValue(*key, *keyMember, name + "." + keyMember->MemberName));
                }
                done = true;
                break;
            }
            if (const TDetailListMap* l = level->FindDetailList(name); l && l->State) {
                if (!value.IsArray())
                    Bad("Member \"" + name + "\" expects an array, not " +
                        TJsonValue::KindName(value.Kind()));
                const TClassMap* itemMap = FExplorer->FindClassMap(l->Target);
                if (!itemMap)
                    Bad("Member \"" + name + "\" holds a class this model does not serve");
                auto* state = l->State(part);
                // The array replaces whatever the new entity's list held. Marking it loaded below
                // is also what makes HoldOwnerWeakly visit these items once the owner is complete.
                state->Items.clear();
                for (const auto& itemJson : value.Items())
                    state->Items.push_back(ObjectFromJson(itemJson, *itemMap, name, ADepth + 1, &entity,
                                                          l->MappedBy, ARequireMembers));
                state->Loaded = true;
                done = true;
                break;
            }
        }
        if (!done)
            Bad("Unknown member \"" + name + "\" of " + AWhere);
    }
    if (ARequireMembers) {
        // A required member the body lacks would be stored as "" or 0; the server's own keys and the
        // reference an item's owner sets are not the client's to send.
        for (const TClassMap* level : chain)
            for (const auto& c : level->Columns) {
                const std::string& member = c.AssociationMember.empty() ? c.MemberName : c.AssociationMember;
                // Presence is enough here, because a null for a required member was refused in the
                // loop above, generated keys apart. An item is not asked for the member that
                // points to its owner, as that is set from AOwner further down.
                if (!c.Required || member.empty() || AJson.Find(member) || member == AOwnerMember)
                    continue;
                const bool key = std::find(level->IdMembers.begin(), level->IdMembers.end(), c.MemberName) !=
                                 level->IdMembers.end();
                // A missing key is excused when the first class of the chain generates its keys,
                // and also when the column belongs to another class of the chain. What remains is
                // a key the client itself assigns, and that one must be sent.
                if (key && (chain.front()->IdKind != Platform::Orm::TIdGeneratorKind::None ||
                            level != chain.front()))
                    continue;
                Bad("Member \"" + member + "\" of " + AWhere + " is required");
            }
    }
    if (AOwner && !AOwnerMember.empty()) {
        // Weak at once, so that an error later in the body frees what was read; the key follows below.
        if (auto* state = BackReference(AMap, instance, AOwnerMember)) {
            // Done after the members are read, so a reference to the owner sent within the item
            // gives way to the real owner. HoldOwnerWeakly later recognises the item by this
            // object and replaces the null join value.
            state->Hold(*AOwner);
            state->Loaded = true;
            state->HoldWeakly(TValue());
        }
    }
    HoldOwnerWeakly(*FExplorer, AMap, entity);
    return entity;
}

TValue TXDataSerializer::IdFromText(std::type_index AClass, std::string_view AText) const {
    const TClassMap& map = FExplorer->GetClassMap(AClass);
    const auto ids = map.IdColumns();
    // A key in several columns cannot be read from one text, so such an entity is refused, as is
    // one without a key. Otherwise the key column's type decides: "12" becomes a number for an
    // Integer key and stays text for a String key.
    if (ids.size() != 1)
        Bad("Entity " + EntitySetName(map) + " has no single key");
    return TextToValue(AText, ids.front()->Type, "Id");
}

std::string EntitySetName(const TClassMap& AMap) {
    const std::string& name = AMap.ClassName;
    // The "T" is dropped only before another capital: "TUsuario" gives "Usuario", while "Turma"
    // stays whole because its "T" belongs to the word.
    if (name.size() > 1 && name[0] == 'T' && name[1] >= 'A' && name[1] <= 'Z')
        return name.substr(1);
    return name;
}

// A header that cannot be used does not fail the request: missing, not an integer, negative or too
// large for an int all give 0, which expands nothing. Spaces around the number are removed first,
// so " 2 " gives 2.
int TRequestHeaders::XDataExpandLevel(const Platform::Http::THttpHeaders& AHeaders) {
    if (!AHeaders.Exists("XData-ExpandLevel"))
        return 0;
    int v = 0;
    std::string text = AHeaders.Get("XData-ExpandLevel");
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    if (!ParseInteger(std::string_view(text), v) || v < 0)
        return 0;
    return v;
}

int TRequestHeaders::XDataExpandLevel() {
    auto* context = Platform::Http::THttpServerContext::Current();
    // Without a current request, for example on a thread that serves none, the level is 0.
    return context ? XDataExpandLevel(context->Request().Headers()) : 0;
}

namespace {

// A nullable member lists two types, as in ["string","null"], so that a null sent for it satisfies
// the schema.
TJsonValue SchemaType(const std::string& type, bool nullable) {
    if (!nullable)
        return TJsonValue::String(type);
    TJsonValue a = TJsonValue::Array();
    a.Add(TJsonValue::String(type));
    a.Add(TJsonValue::String("null"));
    return a;
}

TJsonValue ColumnSchema(const TColumnMap& c, bool nullable) {
    TJsonValue p = TJsonValue::Object();
    switch (c.Type) {
    case TColumnType::Integer:
    case TColumnType::Int64:
        p.Set("type", SchemaType("integer", nullable));
        break;
    case TColumnType::Decimal:
    case TColumnType::Double:
        p.Set("type", SchemaType("number", nullable));
        break;
    case TColumnType::Boolean:
        p.Set("type", SchemaType("boolean", nullable));
        break;
    case TColumnType::Date:
        p.Set("type", SchemaType("string", nullable));
        p.Set("format", TJsonValue::String("date"));
        break;
    case TColumnType::DateTime:
        p.Set("type", SchemaType("string", nullable));
        p.Set("format", TJsonValue::String("date-time"));
        break;
    case TColumnType::Blob:
        p.Set("type", SchemaType("string", nullable));
        p.Set("contentEncoding", TJsonValue::String("base64"));
        break;
    default:
        p.Set("type", SchemaType("string", nullable));
        // The limit published is the one JsonToValue enforces for String columns; a length of zero
        // or less means none and is left out.
        if (c.Type == TColumnType::String && c.Length > 0)
            p.Set("maxLength", TJsonValue::Integer(c.Length));
    }
    return p;
}

} // namespace

std::string TJsonSchemaUtils::GetStrSchema(std::type_index AClass, const std::string& AModel) {
    return GetStrSchema(AClass, *TMappingExplorer::Get(AModel));
}

// Describes one class without following its relations: a reference shows only its key, and a list
// only the title of its items. Classes that refer to each other therefore cause no recursion.
std::string TJsonSchemaUtils::GetStrSchema(std::type_index AClass, const TMappingExplorer& AExplorer) {
    const TClassMap& map = AExplorer.GetClassMap(AClass);
    TJsonValue schema = TJsonValue::Object();
    schema.Set("$schema", TJsonValue::String("http://json-schema.org/draft-07/schema#"));
    schema.Set("title", TJsonValue::String(map.ClassName));
    schema.Set("type", TJsonValue::String("object"));
    TJsonValue properties = TJsonValue::Object();
    TJsonValue required = TJsonValue::Array();
    for (const TClassMap* level : map.Chain()) {
        for (const auto& c : level->Columns) {
            if (c.MemberName.empty() || properties.Find(c.MemberName))
                continue;
            if (c.AssociationMember.empty()) {
                properties.Set(c.MemberName, ColumnSchema(c, !c.Required));
            } else {
                TJsonValue ref = TJsonValue::Object();
                ref.Set("type", SchemaType("object", !c.Required));
                const TAssociationMap* a = level->FindAssociation(c.AssociationMember);
                const TClassMap* target = nullptr;
                // The call in the condition also fills target, which the title uses. When the
                // class or its key is not mapped in this model, the member stays a plain object
                // with neither title nor properties.
                if (const TColumnMap* key = a ? ReferencedMember(AExplorer, *a, target) : nullptr) {
                    ref.Set("title", TJsonValue::String(target->ClassName));
                    TJsonValue keyProps = TJsonValue::Object();
                    // The key is never nullable inside the reference, even if the reference is: a
                    // client sends null for the whole object or an object with its key, which is
                    // what ObjectFromJson accepts.
                    keyProps.Set(key->MemberName, ColumnSchema(*key, false));
                    ref.Set("properties", std::move(keyProps));
                }
                properties.Set(c.AssociationMember, std::move(ref));
            }
            if (c.Required)
                required.Add(TJsonValue::String(c.MemberName));
        }
        for (const auto& l : level->DetailLists) {
            TJsonValue list = TJsonValue::Object();
            list.Set("type", TJsonValue::String("array"));
            TJsonValue items = TJsonValue::Object();
            items.Set("type", TJsonValue::String("object"));
            if (const TClassMap* target = AExplorer.FindClassMap(l.Target))
                items.Set("title", TJsonValue::String(target->ClassName));
            list.Set("items", std::move(items));
            properties.Set(l.MemberName, std::move(list));
        }
    }
    schema.Set("properties", std::move(properties));
    if (!required.Items().empty())
        schema.Set("required", std::move(required));
    return schema.ToString();
}

} // namespace Vantrel::XData
