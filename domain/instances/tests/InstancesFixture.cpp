// The instance tests' set-up: the schema on embedded Firebird, the instances bound as the shell binds.
#include "InstancesFixture.h"

#include <mutex>
#include <set>
#include "Platform.Db.Query.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Mapping.h"
#include "Vantrel.Core.Interfaces.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Zuv.Instances.h"
#include "Zuv.Model.Registration.h"

namespace InstancesTest {

namespace {

// Wires the process once and gives each test a database of its own. The container outlives the
// tests, so its connection factory holds no connection but reads this thread-local variable
// whenever it is asked. SetUp puts the new database's connection there and TearDown takes it out.
// A thread that has set nothing resolves a null connection.
thread_local std::shared_ptr<Platform::Db::IDBConnection> GThreadConnection;

class TDesktopController : public Vantrel::Core::IApplicationController {
public:
    bool Initialize() override { return true; }
    Vantrel::Core::TApplicationType GetApplicationType() override {
        return Vantrel::Core::TApplicationType::atDesktopApplication;
    }
    void Terminate() override {}
};

// As the shell's RegisterDataServices: every creatable class with a typed DAO or data-service interface,
// under each of its interfaces, a new object per resolve.
void BindDataServices() {
    auto& container = Platform::Di::GlobalContainer();
    std::set<const Platform::Di::TClassInfo*> seen;
    // The instantiations of a generic interface share one GUID, so two searches reach the classes
    // of every entity.
    for (const char* guid : {Vantrel::Persistence::IDataServiceGuid, Vantrel::Persistence::IDAOTypedGuid})
        for (const auto* info :
             Platform::Di::ClassRegistry().Implementing(Platform::Rtl::StringToGUID(guid))) {
            // A class found through both GUIDs is handled only once.
            if (!info->CanCreate() || !seen.insert(info).second)
                continue;
            // An interface that already has a registration keeps it; the first class wins.
            for (const auto* entry : info->Interfaces())
                if (!container.IsRegistered(entry->Type))
                    container.RegisterClass(*info, entry->Type, entry->QualifiedName);
        }
    container.Build();
}

} // namespace

void UseThreadConnection(std::shared_ptr<Platform::Db::IDBConnection> AConnection) {
    GThreadConnection = std::move(AConnection);
}

void RegisterOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The class registry must be filled before BindDataServices searches it, so the binding
        // comes last.
        Zuv::Model::RegisterModelClasses();
        Zuv::Instances::RegisterInstanceClasses();
        auto& container = Platform::Di::GlobalContainer();
        container.RegisterFactory<Vantrel::Core::IApplicationController>(
            [] { return std::make_shared<TDesktopController>(); }, Platform::Di::TLifetime::Singleton);
        container.RegisterFactory<Platform::Db::IDBConnection>([] { return GThreadConnection; });
        container.Build();
        BindDataServices();
    });
}

void TInstancesTest::SetUp() {
    RegisterOnce();
    FDb = std::make_unique<Zuv::Model::Testing::TModelDatabase>();
    // The default explorer is process-wide, so it is replaced for each test before a DAO is made.
    Platform::Orm::TMappingExplorer::ReplaceDefault(FDb->Explorer());
    FConnection = FDb->Connect();
    UseThreadConnection(FConnection);
}

void TInstancesTest::TearDown() {
    // The variable and the fixture both share the connection; both let go here, before the
    // database object is destroyed with the fixture.
    UseThreadConnection(nullptr);
    FConnection.reset();
}

void TInstancesTest::Exec(const std::string& ASql) {
    auto connection = FDb->Connect();
    auto query = connection->CreateQuery();
    query->SetSQLText(ASql);
    query->ExecSQL();
}

int TInstancesTest::CommittedCount(const std::string& ATable) {
    // A second connection does not see uncommitted work of the test's own, so the count proves
    // that a commit took place.
    auto connection = FDb->Connect();
    auto query = connection->CreateQuery();
    query->SetSQLText("SELECT COUNT(*) AS N FROM " + ATable);
    query->Open();
    return query->FieldByName("N").AsInteger();
}

} // namespace InstancesTest
