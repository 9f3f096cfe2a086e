// The access module's answers without secrets.
#include "Acesso.RestContract.h"

#include <set>
#include "Vantrel.XData.Serializer.h"
#include "Vantrel.XData.Server.Module.h"

namespace Suite::Acesso {

using Vantrel::XData::EXDataBadRequest;

namespace {

// The member names of every secret column of the module's model.
std::set<std::string> SecretMembers(const Platform::Orm::TMappingExplorer& AExplorer) {
    // Collects bare member names without their class, so a name that is secret in one class is
    // stripped from the JSON of every entity that has a member so called.
    std::set<std::string> names;
    for (const auto& map : AExplorer.Classes())
        for (const auto& column : map->Columns)
            if (column.Secret)
                names.insert(column.MemberName);
    return names;
}

// Rebuilds the value recursively: lists keep their length and order, objects lose the members
// named in ASecrets, and scalars or null come back unchanged. With "Senha" in the set,
// {"Id":"1","Senha":"x"} becomes {"Id":"1"}, at whatever depth it sits.
TJsonValue WithoutSecrets(const TJsonValue& AValue, const std::set<std::string>& ASecrets) {
    if (AValue.IsArray()) {
        TJsonValue list = TJsonValue::Array();
        for (const auto& item : AValue.Items())
            list.Add(WithoutSecrets(item, ASecrets));
        return list;
    }
    if (!AValue.IsObject())
        return AValue;
    TJsonValue object = TJsonValue::Object();
    for (const auto& [name, value] : AValue.Members())
        if (!ASecrets.count(name))
            object.AddMember(name, WithoutSecrets(value, ASecrets));
    return object;
}

} // namespace

std::string TextParam(RServiceCall& ACall, const char* AName, std::size_t AMaxLength) {
    const TJsonValue& value = ACall.Args.Json(AName);
    if (value.IsNull())
        return {};
    if (!value.IsString())
        throw EXDataBadRequest("Parameter \"" + std::string(AName) + "\" must be a text");
    // Counts UTF-8 characters, not bytes: a continuation byte has the form 10xxxxxx, so c & 0xC0
    // gives 0x80 and adds nothing. "ção" takes 5 bytes but counts as 3.
    std::size_t characters = 0;
    for (unsigned char c : value.Text())
        characters += (c & 0xC0) != 0x80 ? 1 : 0;
    if (characters > AMaxLength)
        throw EXDataBadRequest("Parameter \"" + std::string(AName) + "\" is longer than " +
                               std::to_string(AMaxLength) + " characters");
    return value.Text();
}

TJsonValue EntityJson(RServiceCall& ACall, const Platform::Orm::TObjectRef& AEntity) {
    return WithoutSecrets(ACall.Args.Serializer().ToJson(AEntity), SecretMembers(*ACall.Module.Explorer()));
}

TServiceResult EntityResult(RServiceCall& ACall, const Platform::Orm::TObjectRef& AEntity) {
    if (!AEntity.Assigned())
        return TServiceResult::None();
    return TServiceResult::Json(EntityJson(ACall, AEntity));
}

TServiceResult ListResult(RServiceCall& ACall, Platform::Orm::TCriteria<> ACriteria,
                          const std::vector<std::string>& AMembers) {
    const auto query = Vantrel::XData::ParseQueryString(ACall.Http.Request().UriQuery());
    Vantrel::XData::RQueryOptions::Parse(query, ACriteria.ClassMap()).ApplyTo(ACriteria);
    // Worked out once for the whole list, because SecretMembers walks every column of the model.
    const auto secrets = SecretMembers(*ACall.Module.Explorer());
    TJsonValue list = TJsonValue::Array();
    for (const auto& entity : ACriteria.ListObjects()) {
        TJsonValue json = WithoutSecrets(ACall.Args.Serializer().ToJson(entity), secrets);
        // The reduction works on JSON already stripped of secrets, so naming a secret member in
        // AMembers yields nothing. Members come out in the order of AMembers, and one the entity's
        // JSON lacks is left out, not written as null.
        if (!AMembers.empty()) {
            TJsonValue reduced = TJsonValue::Object();
            for (const auto& member : AMembers)
                if (const TJsonValue* v = json.Find(member))
                    reduced.Set(member, *v);
            json = std::move(reduced);
        }
        list.Add(std::move(json));
    }
    TJsonValue body = TJsonValue::Object();
    body.Set("value", std::move(list));
    return TServiceResult::Json(std::move(body));
}

} // namespace Suite::Acesso
