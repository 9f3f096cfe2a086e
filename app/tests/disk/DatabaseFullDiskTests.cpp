// A database whose disk fills up: run in a mount namespace of its own (see app/CMakeLists.txt), the database
// lives on a small memory file system and grows until the engine cannot write. The clerk, and the log of a
// run that words its errors the same way, read that the disk is full, in Portuguese, never the engine's text.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <filesystem>
#include <random>
#include <string>
#include "AppTestEnvironment.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.h"
#include "UExcecoesManager.h"

using namespace Zuv::App;
namespace fs = std::filesystem;

namespace {

class FullDatabaseDisk : public ::testing::Test {
protected:
    void TearDown() override {
        if (FMontada)
            ::umount2(FFolder.Path().c_str(), MNT_DETACH);
    }
    // The folder becomes a memory file system of ABytes.
    bool Encher(std::size_t ABytes) {
        const std::string options = "size=" + std::to_string(ABytes) + ",mode=0700";
        if (::mount("tmpfs", FFolder.Path().c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        FMontada = true;
        return true;
    }

    Platform::Db::Testing::TTempFolder FFolder{"zuv-full-db-disk"};
    Platform::Db::Testing::TTempFirebirdDatabase FModelo{
        Platform::Db::Testing::TTempFirebirdDatabase::TKind::Embedded};
    bool FMontada = false;
};

} // namespace

TEST_F(FullDatabaseDisk, TheClerkReadsThatTheDiskIsFullInPortuguese) {
    if (!Encher(3 * 1024 * 1024))
        GTEST_SKIP() << "no memory file system can be mounted here";
    auto params = FModelo.Params();
    params.SetValue("Database", (FFolder.Path() / "zuv.fdb").string());
    Platform::Db::CreateFirebirdDatabase(params);
    auto connection = Platform::Db::CreateConnection(params);
    connection->Connect();
    connection->CreateQuery()->ExecSQL(
        "CREATE TABLE DADOS (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(8000))");
    std::exception_ptr error;
    // Values that the engine's record compression cannot shrink.
    std::mt19937 random(90);
    std::string valor;
    for (int i = 0; i < 7000; ++i)
        valor += static_cast<char>('!' + random() % 90);
    for (int lote = 0; lote < 400 && !error; ++lote) {
        try {
            auto tx = connection->BeginTransaction();
            auto insert = connection->CreateQuery();
            insert->SetSQLText("INSERT INTO DADOS VALUES (:ID, :V)");
            for (int i = 0; i < 20; ++i) {
                insert->ParamByName("ID").SetValue(lote * 20 + i);
                insert->ParamByName("V").SetValue(valor + std::to_string(i));
                insert->ExecSQL();
            }
            tx->Commit();
        } catch (...) {
            error = std::current_exception();
        }
    }
    ASSERT_TRUE(error) << "the disk never filled";
    const RExceptionDecision decision = TTratamentoExcecoes::Classify(error);
    EXPECT_EQ(decision.Action, TExceptionAction::ErrorBox);
    EXPECT_EQ(decision.Message, TTratamentoExcecoes::MensagemDiscoCheio);
    EXPECT_EQ(TTratamentoExcecoes::MensagemErro(error), TTratamentoExcecoes::MensagemDiscoCheio);
    try {
        connection->Disconnect();
    } catch (const std::exception&) {
    }
}
