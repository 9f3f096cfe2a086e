// The taxation module's REST services: the revenue codes, each with its collection agreement when the request
// expands references, and the agreements.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Vantrel.XData.Server.Service.h"
#include "Zuv.Entidades.h"

namespace Suite::Zuv {

using TZuvPermissionMark = std::optional<Vantrel::XData::TEntitySetPermissions>;

class TReceitaService : public Vantrel::XData::TAbstractRestDataService<TReceita> {
public:
    // The inherited criteria; when the request's "XData-ExpandLevel" is a number above 0, the agreements the
    // codes refer to are read first in one query, so that each code's agreement travels with it without a
    // query per code.
    Platform::Orm::TCriteria<> List() override;
    // The inherited Get, its agreement read so that it travels with the code.
    std::shared_ptr<TReceita> Get(const Platform::Rtl::TValue& Id) override;
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TZuvPermissionMark APermissions);
};

// Both sets answer as sets that grant nothing while their tables are missing from the tenant's database.
class TConvenioService : public Vantrel::XData::TAbstractRestDataService<TConvenio> {
public:
    Platform::Orm::TCriteria<> List() override;
    std::shared_ptr<TConvenio> Get(const Platform::Rtl::TValue& Id) override;
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TZuvPermissionMark APermissions);
};

// Registers the module's entities. Calling it again does nothing.
void RegisterZuvClasses();

} // namespace Suite::Zuv
