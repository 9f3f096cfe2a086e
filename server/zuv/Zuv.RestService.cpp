// The taxation module's REST services.
#include "Zuv.RestService.h"

#include "Platform.Orm.Criteria.h"
#include "Vantrel.XData.Serializer.h"
#include "Zuv.RestModule.h"

namespace Suite::Zuv {

Platform::Orm::TCriteria<> TReceitaService::List() {
    // The check runs before both reads below. It follows the class's references as well, so it
    // also covers the tables of the classes a code refers to.
    TZuvModule::CheckTables(typeid(TReceita));
    auto criteria = TAbstractRestDataService::List();
    // A header that is absent or not a number counts as level 0, so such requests skip the extra
    // query.
    if (Vantrel::XData::TRequestHeaders::XDataExpandLevel() > 0) {
        // The mapper's criteria have no eager joins: the agreements are read into the request's manager,
        // where each code's reference finds its agreement.
        auto convenios = GetDataService().CreateCriteria(typeid(TConvenio));
        // The returned objects are not used; what matters is that the manager now holds them. The
        // criteria carry no filter, so every agreement is read, not just those the listed codes
        // name.
        convenios.ListObjects();
    }
    return criteria;
}

std::shared_ptr<TReceita> TReceitaService::Get(const Platform::Rtl::TValue& Id) {
    TZuvModule::CheckTables(typeid(TReceita));
    auto receita = TAbstractRestDataService::Get(Id);
    // The call is made for its effect: reading the reference here loads the agreement while the
    // request's manager is at hand. An Id that finds nothing gives null, which is passed on
    // untouched.
    if (receita)
        receita->Convenio();
    return receita;
}

void TReceitaService::RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                       TZuvPermissionMark APermissions) {
    using Vantrel::XData::RServiceCall;
    using Vantrel::XData::TServiceResult;
    // Only the "Get" operation is replaced; the others keep the behaviour of the standard
    // contract.
    Vantrel::XData::RestDataServiceContract<TReceitaService, TReceita>(std::move(AName), std::move(AGuid),
                                                                       std::move(AModels), APermissions)
        .Replace("Get",
                 [](TReceitaService& s, RServiceCall& c) {
                     const auto receita = s.Get(c.Args.Id("Id", typeid(TReceita)));
                     auto answer = c.Args.Serializer().ToJson(Platform::Orm::EntityRef(receita));
                     // The agreement Get read travels whole with the code whatever the expand level asks of
                     // references; above 0 the serializer has already written it so.
                     const auto convenio = receita->Convenio();
                     // At level 0 the serializer has written the agreement as a bare reference,
                     // and Set puts the full object in its place. The agreement is written at the
                     // same level, so its own references, such as its bank, stay bare. A code
                     // without an agreement keeps the null already written.
                     if (convenio && c.Args.Serializer().ExpandLevel() == 0)
                         answer.Set("Convenio",
                                    c.Args.Serializer().ToJson(Platform::Orm::EntityRef(convenio)));
                     return TServiceResult::Json(std::move(answer));
                 })
        .Register();
}

Platform::Orm::TCriteria<> TConvenioService::List() {
    // The check must come first here too, since the inherited List knows nothing of missing
    // tables.
    TZuvModule::CheckTables(typeid(TConvenio));
    return TAbstractRestDataService::List();
}

std::shared_ptr<TConvenio> TConvenioService::Get(const Platform::Rtl::TValue& Id) {
    TZuvModule::CheckTables(typeid(TConvenio));
    return TAbstractRestDataService::Get(Id);
}

void TConvenioService::RegisterContract(std::string AName, std::string AGuid,
                                        std::vector<std::string> AModels, TZuvPermissionMark APermissions) {
    // No operation is replaced: an agreement is answered as the standard contract writes it, its
    // references following the expand level.
    Vantrel::XData::RestDataServiceContract<TConvenioService, TConvenio>(std::move(AName), std::move(AGuid),
                                                                         std::move(AModels), APermissions)
        .Register();
}

void RegisterZuvClasses() {
    RegisterZuvEntities();
}

} // namespace Suite::Zuv
