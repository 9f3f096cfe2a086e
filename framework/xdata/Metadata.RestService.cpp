// The metadata service.
#include "Metadata.RestService.h"

#include "Platform.Orm.Mapping.h"
#include "Vantrel.XData.Reflection.h"
#include "Vantrel.XData.Server.Module.h"
#include "Vantrel.XData.Serializer.h"

namespace Vantrel::XData {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

std::string TMetadataService::jsonSchema(const std::string& EntityName) {
    const std::string wanted = Lower("T" + EntityName);
    // Inside a request only the classes of the module's own model are described: another module's entities,
    // and the classes of no served model (the tenants' settings), are not found.
    if (const auto* context = TXDataOperationContext::Current(); context && context->Module().Explorer()) {
        const auto& explorer = *context->Module().Explorer();
        for (const auto& map : explorer.Classes())
            if (Lower(map->ClassName) == wanted)
                return TJsonSchemaUtils::GetStrSchema(map->Class, explorer);
        throw EXDataHttpException(404, "Entidade não encontrada: " + EntityName);
    }
    const auto classes = Platform::Orm::TMappingRegistry::Classes();
    for (const auto& map : classes) {
        if (Lower(map->ClassName) != wanted)
            continue;
        const Platform::Orm::TMappingExplorer explorer(classes);
        return TJsonSchemaUtils::GetStrSchema(map->Class, explorer);
    }
    throw EXDataHttpException(404, "Entidade não encontrada: " + EntityName);
}

void RegisterMetadataService() {
    TServiceContractBuilder<TMetadataService>("IMetadataService", IMetadataServiceGuid,
                                              {"Acesso", "Wox", "Zuv", "JuxSync"})
        .Operation("jsonSchema", THttpMethod::Get, {"EntityName"},
                   [](TMetadataService& s, RServiceCall& c) {
                       // The schema travels as the JSON object it is.
                       return TServiceResult::Json(
                           TJsonValue::Parse(s.jsonSchema(c.Args.Text("EntityName"))));
                   })
        .Register();
}

} // namespace Vantrel::XData
