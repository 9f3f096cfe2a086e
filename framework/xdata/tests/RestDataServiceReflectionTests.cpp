// The REST data service of an entity found by its class: the contract's refusals, a contract without a class
// and a class without a parameterless constructor, and the service it makes working on the request's manager.
#include <gtest/gtest.h>

#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Persistence.OperationContext.h"
#include "Vantrel.XData.Server.Service.h"

namespace RestReflectionTest {

using namespace Vantrel::XData;

// The one entity here whose table is really created and queried. Its contract grants List and Get
// alone, so it serves both the successful reads and the refused writes.
struct TRItem {
    std::int32_t FId = 0;
    std::string FNome;
    static void DeclareMapping(Platform::Orm::TEntityMap<TRItem>& m) {
        // The model name ties the entity to the contracts and to the mapping explorer of the
        // second test. Table and column names must match the CREATE TABLE there, which is written
        // by hand.
        m.Table("TB_RITEM").Model("RestReflectionTest").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TRItem::FId, "ID", "integer").Required();
        m.Column("Nome", &TRItem::FNome, "NOME", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TRItem)

// The same shape, each under a contract of another kind (or none).
#define REST_REFLECTION_ENTITY(EntityName, TableName)                                                        \
    struct EntityName {                                                                                      \
        std::int32_t FId = 0;                                                                                \
        static void DeclareMapping(Platform::Orm::TEntityMap<EntityName>& m) {                               \
            m.Table(TableName).Model("RestReflectionTest").Id({"Id"}).IdSetByProgram();                      \
            m.Column("Id", &EntityName::FId, "ID", "integer").Required();                                    \
        }                                                                                                    \
    };                                                                                                       \
    ZUV_ORM_ENTITY(EntityName)
REST_REFLECTION_ENTITY(TRSemContrato, "TB_RSEM_CONTRATO")
REST_REFLECTION_ENTITY(TRSemClasse, "TB_RSEM_CLASSE")
REST_REFLECTION_ENTITY(TRSemConstrutor, "TB_RSEM_CONSTRUTOR")
REST_REFLECTION_ENTITY(TRSemMarca, "TB_RSEM_MARCA")
#undef REST_REFLECTION_ENTITY

class TRItemService : public TAbstractRestDataService<TRItem> {};

// A data-service contract of the items that two classes implement, bound by the program to one of them.
class IRItemDataService : public virtual Vantrel::Persistence::IDataService<TRItem> {};
class TRItemDataService : public Vantrel::Persistence::TGenericDataService<TRItem>,
                          public virtual IRItemDataService {};
// Adds nothing to the first class. Its presence gives the contract two implementers, and it is the
// one the container is bound to in the second test.
class TROtherItemDataService : public Vantrel::Persistence::TGenericDataService<TRItem>,
                               public virtual IRItemDataService {};
// The second template argument names the data-service contract to resolve. No REST contract is
// registered for this class, so the test constructs it directly.
class TRBoundItemService : public TAbstractRestDataService<TRItem, IRItemDataService> {};
class TRSemMarcaService : public TAbstractRestDataService<TRSemMarca> {};
// Made only with an argument.
class TRSemConstrutorService : public TAbstractRestDataService<TRSemConstrutor> {
public:
    // Declaring this constructor suppresses the implicit default one, which is what leaves the
    // lookup unable to make the service.
    explicit TRSemConstrutorService(int) {}
};

} // namespace RestReflectionTest

// The expected messages of the first test quote these names, so the two must change together.
ZUV_DI_CLASS(RestReflectionTest::TRSemConstrutorService, "Test.RestReflection.TRSemConstrutorService")
ZUV_DI_CLASS(RestReflectionTest::TRSemContrato, "Test.RestReflection.TRSemContrato")

ZUV_DI_INTERFACE(RestReflectionTest::IRItemDataService, "Test.RestReflection.IRItemDataService",
                 "{6A0F1E52-0000-4000-8000-00000000C005}")
ZUV_DI_CLASS(RestReflectionTest::TRItemDataService, "Test.RestReflection.TRItemDataService")
ZUV_DI_CLASS(RestReflectionTest::TROtherItemDataService, "Test.RestReflection.TROtherItemDataService")

ZUV_DI_REGISTRATION_FUNCTION(RegisterRestReflectionTestClasses) {
    registry.Add<RestReflectionTest::TRSemContrato>();
    // Both classes go under the same interface, so a search for a single implementing class would
    // be ambiguous.
    registry.Add<RestReflectionTest::TRItemDataService>().Implements<RestReflectionTest::IRItemDataService>();
    registry.Add<RestReflectionTest::TROtherItemDataService>()
        .Implements<RestReflectionTest::IRItemDataService>();
}

namespace RestReflectionTest {

// Each test calls this first and so can run alone. With both in one process the registrations are
// repeated with the same names and GUIDs.
void RegisterContracts() {
    RegisterRestReflectionTestClasses();
    using P = TEntitySetPermission;
    RestDataServiceContract<TRItemService, TRItem>(
        "Test.RestReflection.IRItemService", "{6A0F1E52-0000-4000-8000-00000000C001}", {"RestReflectionTest"},
        TEntitySetPermissions{P::List, P::Get})
        .Register();
    // All permissions are granted so that the missing constructor is the only obstacle. Without
    // Get, the case would end in 403 before a service is made.
    RestDataServiceContract<TRSemConstrutorService, TRSemConstrutor>(
        "Test.RestReflection.IRSemConstrutorService", "{6A0F1E52-0000-4000-8000-00000000C002}",
        {"RestReflectionTest"}, TEntitySetPermissions::All())
        .Register();
    // With nullopt the contract exists but carries no permission set. The expected answer is
    // therefore 403, not the 404 of an entity without a contract.
    RestDataServiceContract<TRSemMarcaService, TRSemMarca>("Test.RestReflection.IRSemMarcaService",
                                                           "{6A0F1E52-0000-4000-8000-00000000C003}",
                                                           {"RestReflectionTest"}, std::nullopt)
        .Register();
    // A contract that names no implementing class.
    TServiceContract semClasse;
    // Filled in by hand because the helper used above takes a service class as a template
    // argument, and here there must be none.
    semClasse.Name = "IRSemClasseService";
    semClasse.QualifiedName = "Test.RestReflection.IRSemClasseService";
    semClasse.Guid = "{6A0F1E52-0000-4000-8000-00000000C004}";
    semClasse.Permissions = TEntitySetPermissions::All();
    // Links the contract to the entity the lookup is asked for. Without it TRSemClasse would count
    // as an entity with no contract.
    semClasse.Entity = typeid(TRSemClasse);
    TServiceContractRegistry::Add(semClasse);
}

// Turns the outcome of a call into a pair that one EXPECT_EQ can compare. Handlers are tried in
// order, so the HTTP one stands ahead of the general one. An exception outside std::exception
// passes through to GoogleTest.
template <class F> std::pair<int, std::string> Refusal(F AFunction) {
    try {
        AFunction();
    } catch (const EXDataHttpException& e) {
        return {e.StatusCode(), e.what()};
    } catch (const std::exception& e) {
        // Status 0 marks a failure that is not an HTTP answer, as the missing constructor is
        // expected to be.
        return {0, e.what()};
    }
    // No case expects -1, so a call that raises nothing shows up as a mismatch with readable text.
    return {-1, "(nothing raised)"};
}

TEST(RestDataServiceByClass, RefusesAsTheContractSays) {
    RegisterContracts();
    using P = TEntitySetPermission;
    struct Case {
        const char* name;
        // A std::type_info cannot be copied into a vector element; std::type_index wraps it in a
        // copyable value.
        std::type_index clazz;
        P permission;
        int status;
        // Held as std::string so that make_pair builds the same pair type Refusal returns.
        std::string message;
    };
    for (const auto& c : std::vector<Case>{
             {"no contract", typeid(TRSemContrato), P::List, 404,
              "Interface da classe Test.RestReflection.TRSemContrato não encontrada"},
             {"no contract, a type of no registry", typeid(int), P::Get, 404,
              "Interface da classe int não encontrada"},
             {"permission the contract lacks", typeid(TRItem), P::Insert, 403, "Permissão negada"},
             {"delete the contract lacks", typeid(TRItem), P::Delete, 403, "Permissão negada"},
             {"contract without the mark", typeid(TRSemMarca), P::List, 403, "Permissão negada"},
             {"class without a parameterless constructor", typeid(TRSemConstrutor), P::Get, 0,
              "Construtor padrão não localizado em Test.RestReflection.TRSemConstrutorService"}}) {
        // The lookup alone must refuse: no manager or database is open here. Its "Permissão
        // negada" has no full stop, unlike the text the made service answers with in the next
        // test.
        EXPECT_EQ(Refusal([&] { TVantrelXDataReflection::GetRestDataService(c.clazz, c.permission); }),
                  std::make_pair(c.status, c.message))
            << c.name;
    }
    // Kept out of the table because Refusal reports -1 whatever a call returns, and would not show
    // that the pointer is null.
    EXPECT_EQ(TVantrelXDataReflection::GetRestDataService(typeid(TRSemClasse), P::List), nullptr);
}

TEST(RestDataServiceByClass, TheServiceItMakesWorksOnTheRequestsManager) {
    RegisterContracts();
    // Declared first and so destroyed last, after the connection and the manager that use it.
    Platform::Db::Testing::TTempFirebirdDatabase db;
    auto connection = db.Connect();
    {
        auto q = connection->CreateQuery();
        q->SetSQLText("CREATE TABLE TB_RITEM (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60))");
        q->ExecSQL();
        q->SetSQLText("INSERT INTO TB_RITEM (ID, NOME) VALUES (7, 'Sete')");
        q->ExecSQL();
    }
    Platform::Orm::TObjectManager manager(connection,
                                          Platform::Orm::TMappingExplorer::Get("RestReflectionTest"));
    // Nothing hands the manager to the service, which finds it through this scope. The scope must
    // be a named variable to stay open until the end of the test.
    Vantrel::Persistence::TRequestOperationContext::TScope scope(manager);

    const auto service =
        TVantrelXDataReflection::GetRestDataService(typeid(TRItem), TEntitySetPermission::Get);
    // Stops the test before the dereference, since a null service is a possible answer of the
    // lookup.
    ASSERT_TRUE(service);
    const auto found = service->Get(Platform::Rtl::TValue(7)).As<TRItem>();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->FNome, "Sete");
    // Only row 7 exists, so key 8 shows that a missing row raises 404 rather than giving an empty
    // result.
    EXPECT_EQ(Refusal([&] { service->Get(Platform::Rtl::TValue(8)); }),
              std::make_pair(404, std::string("Registro não localizado")));
    // The service keeps the contract's permissions, whatever permission it was asked for.
    EXPECT_EQ(Refusal([&] { service->Post(Platform::Orm::EntityRef(std::make_shared<TRItem>())); }),
              std::make_pair(403, std::string("Permissão negada.")));
    // Row 7 exists, so the refusal can only come from the permission. The row must survive, as the
    // last check reads it again.
    EXPECT_EQ(Refusal([&] { service->Delete(Platform::Rtl::TValue(7)); }),
              std::make_pair(403, std::string("Permissão negada.")));

    // A data-service contract the program bound itself is resolved as it stands, though two classes
    // implement it: the search for the one implementing class is for a contract the container lacks.
    auto& container = Platform::Di::GlobalContainer();
    // The container is global to the process, so a repeated run finds the binding already there
    // and must not add it again.
    if (!container.IsRegistered<IRItemDataService>()) {
        container.RegisterFactory<IRItemDataService>(
            [] { return std::make_shared<TROtherItemDataService>(); });
        container.Build();
    }
    // Made directly rather than by the lookup, but inside the same scope, so it reads through the
    // same manager.
    TRBoundItemService bound;
    EXPECT_EQ(bound.Get(Platform::Rtl::TValue(7))->FNome, "Sete");
}

} // namespace RestReflectionTest
