// Tests of the Firebird backup and restore services with the zip archives, on the embedded engine and the
// server.
#include <gtest/gtest.h>
#include <filesystem>
#include "Platform.Db.Firebird.Services.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Db.Zip.h"
#include "Platform.Rtl.Decimal.h"

using namespace Platform::Db;
namespace fs = std::filesystem;
using Kind = Testing::TTempFirebirdDatabase::TKind;

namespace {

// Checks that a table comes back unchanged after a backup, a zip, an unzip and a restore.
// RoundTrip fills a scratch database, keeps the text image that Rows gives of it, and compares a
// second image once the restore is done. The rows are deleted between backup and restore, so equal
// images can come from nothing but the backup. The remaining tests cover how host and port form
// the service manager name, and what a restore from a missing file reports.
std::vector<std::string> Rows(const IDBConnectionPtr& connection) {
    auto query = connection->CreateQuery();
    query->SetSQLText("select ID, NOME, VALOR from CLIENTE order by ID");
    query->Open();
    std::vector<std::string> rows;
    for (; !query->Eof(); query->Next()) {
        // A row becomes one text such as "1|Avaliação 1|1234.56", so comparing two vectors
        // compares values, decimal places and order at once.
        rows.push_back(query->Fields()[0].AsString() + "|" + query->Fields()[1].AsString() + "|" +
                       query->Fields()[2].AsDecimal().ToString());
    }
    return rows;
}

void RoundTrip(Kind kind) {
    Testing::TTempFirebirdDatabase database(kind);
    std::vector<std::string> original;
    {
        // The scope lets go of the connection and its query before the services work on the same
        // database.
        auto connection = database.Connect();
        auto query = connection->CreateQuery();
        query->ExecSQL(
            "create table CLIENTE (ID integer not null primary key, NOME varchar(60), VALOR numeric(15,2))");
        query->SetSQLText("insert into CLIENTE (ID, NOME, VALOR) values (:ID, :NOME, :VALOR)");
        for (int id = 1; id <= 3; ++id) {
            query->ParamByName("ID").SetValue(id);
            query->ParamByName("NOME").SetValue(id == 2 ? std::string("ÁÉÍÓÚ ção")
                                                        : "Avaliação " + std::to_string(id));
            // The three rows hold 1234.56, 2469.12 and 3703.68, which fit numeric(15,2) without
            // rounding.
            query->ParamByName("VALOR").SetValue(Platform::Rtl::TDecimal::Parse("1234.56") * id);
            query->ExecSQL();
        }
        original = Rows(connection);
    }
    ASSERT_EQ(original.size(), 3u);

    // The backup file lies beside the database, where the server (or the embedded engine) may write.
    const fs::path folder = database.FilePath().parent_path();
    const fs::path backup = folder / "BACKUP_ZUV_2024-01-31_10-20-30.fbk";
    TFirebirdBackupService backupService;
    backupService.AssignParams(database.Params());
    int lines = 0;
    backupService.OnProgress = [&](const std::string&) { ++lines; };
    backupService.Backup(backup.string());
    EXPECT_GT(lines, 0);
    const std::string archive = ZipFile(backup.string());
    // With the plain backup gone, the restore has to read the copy that went through the archive.
    fs::remove(backup);

    {
        // This connection must be gone before the restore: Firebird does not restore over a
        // database that is still in use.
        auto connection = database.Connect();
        connection->CreateQuery()->ExecSQL("delete from CLIENTE");
    }
    const std::vector<std::string> unpacked = UnzipFile(archive, (folder / "restore").string());
    // ASSERT and not EXPECT, because unpacked[0] is read below.
    ASSERT_EQ(unpacked.size(), 1u);
    TFirebirdRestoreService restoreService;
    restoreService.AssignParams(database.Params());
    restoreService.Restore(unpacked[0]);

    EXPECT_EQ(Rows(database.Connect()), original);
}

} // namespace

TEST(Backup, ServiceManagerNames) {
    struct Case {
        std::string host;
        int port;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{{"", 0, "service_mgr"},
                                           {"localhost", 0, "localhost:service_mgr"},
                                           {"localhost", 3055, "localhost/3055:service_mgr"},
                                           {"10.0.0.1/3051", 3055, "10.0.0.1/3051:service_mgr"}}) {
        TFirebirdBackupService service;
        service.Host = c.host;
        service.Port = c.port;
        EXPECT_EQ(service.ServiceManagerName(), c.name);
    }
}

TEST(Backup, ZippedBackupRestoresIdenticalRowsOnTheEmbeddedEngine) {
    RoundTrip(Kind::Embedded);
}

TEST(Backup, ZippedBackupRestoresIdenticalRowsThroughTheServer) {
    RoundTrip(Kind::Server);
}

TEST(Backup, RestoreOfAMissingBackupFileRaisesTheServerMessage) {
    Testing::TTempFirebirdDatabase database;
    TFirebirdRestoreService service;
    service.AssignParams(database.Params());
    const fs::path missing = database.FilePath().parent_path() / "nada.fbk";
    try {
        service.Restore(missing.string());
        FAIL() << "restore of a missing file succeeded";
    } catch (const EDatabaseError& e) {
        // The message has to name the file, so that a user can tell which backup was not found.
        EXPECT_NE(std::string(e.what()).find("nada.fbk"), std::string::npos) << e.what();
    }
    // A restore that fails this early must leave the existing database file in place.
    EXPECT_TRUE(fs::exists(database.FilePath()));
}
