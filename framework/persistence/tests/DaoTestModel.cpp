// The shared tables and the container registrations of the persistence tests.
#include "DaoTestModel.h"

#include <atomic>
#include <mutex>
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Vantrel.Core.Interfaces.h"

namespace DaoTest {

using Vantrel::Core::IApplicationController;
using Vantrel::Core::TApplicationType;

namespace {
// Supplies the tables, container registrations and switches that the persistence tests share.
// After RegisterDesktopServices the container hands out an application controller and connections,
// and SetServerApplication and UseThreadConnection change what these report without a new
// registration. The server flag counts for the whole process, the connection for one thread, so a
// thread that has set none gets null.
std::atomic<bool> ServerApplication{false};
thread_local std::shared_ptr<Platform::Db::IDBConnection> ThreadConnection;

class TTestApplicationController : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override {
        // Reads the flag on each call, so the one controller instance follows a later change.
        return ServerApplication ? TApplicationType::atXDataServer : TApplicationType::atDesktopApplication;
    }
    void Terminate() override {}
};

void Exec(Platform::Db::IDBConnection& connection, const std::string& sql) {
    auto q = connection.CreateQuery();
    q->SetSQLText(sql);
    q->ExecSQL();
}
} // namespace

void CreateTables(Platform::Db::IDBConnection& connection) {
    // Run one statement at a time. ID_ITEM and PEDIDO_ID are plain integers without foreign keys,
    // so tests may insert rows in any order.
    for (const char* sql :
         {"CREATE TABLE TB_ITEM (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), VALOR INTEGER)",
          "CREATE GENERATOR TB_ITEM_PK",
          "CREATE TABLE TB_GUID_ITEM (ID VARCHAR(38) NOT NULL PRIMARY KEY, NOME VARCHAR(60))",
          "CREATE TABLE TB_TENANT_ITEM (ID INTEGER NOT NULL PRIMARY KEY, C1 VARCHAR(10), "
          "C2 INTEGER, NOME VARCHAR(60))",
          "CREATE TABLE TB_PAIR (A VARCHAR(10) NOT NULL, B VARCHAR(10) NOT NULL, NOME VARCHAR(60), "
          "PRIMARY KEY (A, B))",
          "CREATE TABLE TB_CHILD (ID INTEGER NOT NULL PRIMARY KEY, ID_ITEM INTEGER)",
          "CREATE TABLE TB_SILENT (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60))",
          "CREATE TABLE TB_PEDIDO (ID INTEGER NOT NULL PRIMARY KEY)",
          "CREATE TABLE TB_LINHA (ID INTEGER NOT NULL PRIMARY KEY, TEXTO VARCHAR(60), "
          "PEDIDO_ID INTEGER)"})
        Exec(connection, sql);
}

int CommittedRows(const Platform::Db::Testing::TTempFirebirdDatabase& db, const std::string& table) {
    // Uses a connection of its own, so rows in another connection's open transaction are not
    // counted.
    auto connection = db.Connect();
    auto q = connection->CreateQuery();
    q->SetSQLText("SELECT COUNT(*) AS N FROM " + table);
    q->Open();
    return q->FieldByName("N").AsInteger();
}

void RegisterDesktopServices() {
    static std::once_flag once;
    // The container is global, so later calls do nothing.
    std::call_once(once, [] {
        auto& container = Platform::Di::GlobalContainer();
        container.RegisterFactory<IApplicationController>(
            [] { return std::make_shared<TTestApplicationController>(); },
            Platform::Di::TLifetime::Singleton);
        // The thread's slot is read when the factory runs, so the caller gets the connection of
        // its own thread, not that of the thread that registered.
        container.RegisterFactory<Platform::Db::IDBConnection>([] { return ThreadConnection; });
        container.Build();
    });
}

void SetServerApplication(bool server) {
    ServerApplication = server;
}

void UseThreadConnection(std::shared_ptr<Platform::Db::IDBConnection> connection) {
    // Passing null gives up this thread's share in the connection.
    ThreadConnection = std::move(connection);
}

} // namespace DaoTest
