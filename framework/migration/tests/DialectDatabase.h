// A fresh database of each dialect with its generator and executor, for the tests that run on both.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Migration.Configure.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Migration.PostgreSqlGenerator.h"
#include "Platform.Db.Testing.h"

namespace Vantrel::Migration::Testing {

// Gives a parameterised test a temporary database of the dialect it runs on, with connection,
// generator and executor built in that order, each upon the one before. The Firebird generator
// comes from the factory; the PostgreSQL one is made directly and given its configuration by hand,
// as the factory refuses that dialect. A derived fixture must call this SetUp before it uses the
// executor.
enum class TDialect { Firebird, PostgreSQL };

class TDialectDatabaseTest : public ::testing::TestWithParam<TDialect> {
protected:
    void SetUp() override {
        if (GetParam() == TDialect::Firebird) {
            FFirebird = std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>();
            FConnection = FFirebird->Connect();
            FGenerator = TGeneratorFactory::GetGenerator(FConfigure, FConnection);
        } else {
            FPostgres = std::make_unique<Platform::Db::Testing::TTempPostgresDatabase>();
            FConnection = FPostgres->Connect();
            FGenerator = std::make_shared<TPostgreSqlGenerator>(FConnection);
            FGenerator->SetConfigure(&FConfigure);
        }
        FExecute = std::make_unique<TExecute>(FConnection, FGenerator);
    }

    // Declared first and so destroyed last: the generator keeps a pointer to it. The databases
    // likewise stand before the connection made from them.
    TConfigure FConfigure{TDefine::Databases::dbFirebird_2_5};
    std::unique_ptr<Platform::Db::Testing::TTempFirebirdDatabase> FFirebird;
    std::unique_ptr<Platform::Db::Testing::TTempPostgresDatabase> FPostgres;
    Platform::Db::IDBConnectionPtr FConnection;
    IGeneratorPtr FGenerator;
    std::unique_ptr<TExecute> FExecute;
};

inline std::string DialectName(const ::testing::TestParamInfo<TDialect>& info) {
    return info.param == TDialect::Firebird ? "Firebird" : "PostgreSQL";
}

} // namespace Vantrel::Migration::Testing
