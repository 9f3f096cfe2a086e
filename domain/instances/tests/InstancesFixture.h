// The shared set-up of the instance tests: the taxation schema on embedded Firebird, the desktop's container
// registrations (a desktop controller, the calling thread's connection) and the instances bound as the shell
// binds them.
#pragma once
#include <memory>
#include <gtest/gtest.h>
#include "Platform.Db.Connection.h"
#include "Zuv.Model.Testing.h"

namespace InstancesTest {

// The connection the container hands to the calling thread; each thread sets its own.
void UseThreadConnection(std::shared_ptr<Platform::Db::IDBConnection> AConnection);

// The model's and the instances' classes registered, the container wired, every instance bound (once).
void RegisterOnce();

// A fresh taxation database per test, its explorer the mapper's default, its connection the thread's.
class TInstancesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs a statement on a connection of its own, committed at once.
    void Exec(const std::string& ASql);
    int CommittedCount(const std::string& ATable);

    std::unique_ptr<Zuv::Model::Testing::TModelDatabase> FDb;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
};

} // namespace InstancesTest
