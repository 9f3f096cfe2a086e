// JSON of mapped entities, driven by the mapping: member names, types, nullables, references and detail
// lists.
//
// An entity is an object with one member per mapped member, the mapped ancestors' members first, in
// declaration order. Integers and decimals are numbers (decimals with their scale), texts strings, booleans
// true/false, dates "yyyy-mm-dd", date-times "yyyy-mm-ddThh:nn:ss" (".zzz" when there are milliseconds),
// blobs base64, empty optional values null. A reference is the referenced object when the expand level
// reaches it, else an object with the referenced key alone; an empty reference is null. Detail lists are
// arrays of their items (without the back-reference to the owner) written only where the expand level reaches
// them. Large values not read yet are left out.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>
#include "Platform.Http.Context.h"
#include "Platform.Http.Exceptions.h"
#include "Platform.Orm.Mapping.h"
#include "Vantrel.XData.Json.h"

namespace Vantrel::XData {

using Platform::Orm::TObjectRef;
using Platform::Rtl::TValue;

// The service errors of the REST layer carry their status; the module writes them as JSON error objects.
using EXDataHttpException = Platform::Http::EHttpServerException;
using Platform::Http::EXDataHttpForbidden;

// Input the server cannot take (body, query string, member values): HTTP 400 with the reason.
class EXDataBadRequest : public EXDataHttpException {
public:
    explicit EXDataBadRequest(const std::string& AMessage) : EXDataHttpException(400, AMessage) {}
    const char* ClassName() const noexcept override { return "EXDataBadRequest"; }
};

class TXDataSerializer {
public:
    // AExpandLevel: how many levels of references and detail lists below the top object are written whole.
    explicit TXDataSerializer(std::shared_ptr<const Platform::Orm::TMappingExplorer> AExplorer,
                              int AExpandLevel = 0);

    const Platform::Orm::TMappingExplorer& Explorer() const { return *FExplorer; }
    int ExpandLevel() const { return FExpandLevel; }

    TJsonValue ToJson(const TObjectRef& AEntity) const;
    // The same JSON as ToJson's, written straight to text without a tree of values.
    std::string ToText(const TObjectRef& AEntity) const;
    void WriteText(const TObjectRef& AEntity, std::string& AOut) const;
    // {"value":[...]} of the entities, as a list answer is written.
    std::string ListToText(const std::vector<TObjectRef>& AEntities) const;

    // A new instance of the class (a class mapped in the explorer) from a JSON object. Members the class does
    // not have, values of the wrong type, null for a required member, texts longer than their column and
    // malformed dates raise EXDataBadRequest naming the member. Members beginning with "$" are annotations
    // and are skipped. A reference is read by its key alone.
    TObjectRef FromJson(const TJsonValue& AJson, std::type_index AClass) const;
    // As above; with ARequireMembers a member the mapping requires (a generated key and an item's reference
    // to its owner aside) must be in the object, else EXDataBadRequest names it: nothing is stored as "" or
    // 0.
    TObjectRef FromJson(const TJsonValue& AJson, std::type_index AClass, bool ARequireMembers) const;
    // The JSON of a stored entity as the base a partial change is laid over: every plain member, large values
    // read, references by their key, no detail lists.
    TJsonValue StoredJson(const TObjectRef& AEntity) const;

    // Texts go to a database whose character set is Windows-1252: a character it lacks is refused naming the
    // member instead of being stored as "?". Texts holding NUL are refused whatever the database.
    void SetWin1252Text(bool AValue) { FWin1252Text = AValue; }
    bool Win1252Text() const { return FWin1252Text; }

    // A key value of the class from the text of a query string.
    TValue IdFromText(std::type_index AClass, std::string_view AText) const;

    // One member value as JSON and back; AMember names the member in messages.
    static TJsonValue ValueToJson(const TValue& AValue, Platform::Orm::TColumnType AType);
    static TValue JsonToValue(const TJsonValue& AJson, const Platform::Orm::TColumnMap& AColumn,
                              const std::string& AMember);
    // A text (query string) as a value of the type; EXDataBadRequest when it is not one.
    static TValue TextToValue(std::string_view AText, Platform::Orm::TColumnType AType,
                              const std::string& AName);

    static std::string DateToIso(Platform::Rtl::TDateTime AValue);
    static std::string DateTimeToIso(Platform::Rtl::TDateTime AValue);
    // "yyyy-mm-dd", and with AAllowTime also "yyyy-mm-ddThh:nn[:ss[.f...]]"; nothing else.
    static bool TryIsoToDateTime(std::string_view AText, bool AAllowTime, Platform::Rtl::TDateTime& AValue);

private:
    TJsonValue ObjectToJson(const TObjectRef& AEntity, int ADepth, const std::string& ASkipMember,
                            bool AReadLazy = false) const;
    void WriteObject(const TObjectRef& AEntity, int ADepth, const std::string& ASkipMember,
                     std::string& AOut) const;
    static void WriteValue(const TValue& AValue, Platform::Orm::TColumnType AType, std::string& AOut);
    TObjectRef ObjectFromJson(const TJsonValue& AJson, const Platform::Orm::TClassMap& AMap,
                              const std::string& AWhere, int ADepth, const TObjectRef* AOwner,
                              const std::string& AOwnerMember, bool ARequireMembers = false) const;
    void CheckText(const TValue& AValue, const std::string& AMember) const;
    std::shared_ptr<const Platform::Orm::TMappingExplorer> FExplorer;
    int FExpandLevel;
    bool FWin1252Text = false;
};

// The name under which a class is served: the class name without its leading "T" ("TUsuario" -> "Usuario").
std::string EntitySetName(const Platform::Orm::TClassMap& AMap);

class TRequestHeaders {
public:
    TRequestHeaders() = delete;
    // The header "XData-ExpandLevel" of the request served on this thread as an integer; 0 without a request,
    // without the header or when it is not an integer (a negative value reads as 0).
    static int XDataExpandLevel();
    static int XDataExpandLevel(const Platform::Http::THttpHeaders& AHeaders);
};

class TJsonSchemaUtils {
public:
    TJsonSchemaUtils() = delete;
    // The JSON schema (draft 7) of a mapped class: its title is the class name, one property per member with
    // the member's JSON type, nullables admitting null, and the required members listed.
    static std::string GetStrSchema(std::type_index AClass, const std::string& AModel);
    static std::string GetStrSchema(std::type_index AClass, const Platform::Orm::TMappingExplorer& AExplorer);
};

} // namespace Vantrel::XData
