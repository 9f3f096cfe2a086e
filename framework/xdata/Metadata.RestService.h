// The metadata service: the JSON schema of a mapped entity by its name.
#pragma once
#include <string>
#include "Vantrel.XData.Interfaces.h"

namespace Vantrel::XData {

class TMetadataService : public IMetadataService {
public:
    // The entity class named "T" + EntityName (any letter case): inside a request, of the serving module's
    // model only; outside one, the first registered class over a mapping of every registered class. 404
    // "Entidade não encontrada: <name>" when there is none.
    std::string jsonSchema(const std::string& EntityName) override;
};

// Declares IMetadataService (GET Metadata/jsonSchema?EntityName=...) for the models "Acesso", "Wox", "Zuv"
// and "JuxSync"; the program calls it at start, before the modules are made.
void RegisterMetadataService();

} // namespace Vantrel::XData
