// The exercise data service on the object manager of a request: existence and lookup by year.
#include <gtest/gtest.h>

#include <optional>
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Suite.Modulos.Testing.h"
#include "Vantrel.Persistence.OperationContext.h"
#include "Wox.DataService.h"
#include "Wox.Registration.h"

namespace {

// Follows one year through the exercise data service on a temporary PostgreSQL database: absent,
// opened, then found. Classes are registered before the explorer is fetched, and the schemas exist
// before the tables are made. The services are built without arguments and work on the manager of
// the innermost request scope. A second manager then reads the year again, so the result can't
// come from objects the first one holds.
TEST(WoxExercicioDataService, AYearWithoutExerciseIsNeitherFoundNorReportedAndAnOpenedOneIs) {
    Suite::Wox::RegisterWoxClasses();
    Platform::Db::Testing::TTempPostgresDatabase database;
    auto connection = database.Connect();
    Suite::Zuv::Testing::Executar(*connection, "CREATE SCHEMA comum");
    Suite::Zuv::Testing::Executar(*connection, "CREATE SCHEMA wox");
    auto explorer = Platform::Orm::TMappingExplorer::Get("Wox");
    Platform::Orm::TDatabaseManager(connection, explorer).UpdateDatabase();
    Platform::Orm::TObjectManager manager(connection, explorer);
    Vantrel::Persistence::TRequestOperationContext::TScope scope(manager);

    Suite::Wox::TExercicioDataService service;
    EXPECT_FALSE(service.ExisteExercicio(2030));
    EXPECT_EQ(service.FindByAno(2030), nullptr);
    service.AbrirNovoExercicio(2030);
    EXPECT_TRUE(service.ExisteExercicio(2030));
    const auto exercicio = service.FindByAno(2030);
    ASSERT_NE(exercicio, nullptr);
    EXPECT_EQ(exercicio->Ano(), 2030);
    EXPECT_EQ(exercicio->Competencias().Count(), 12);
    // The neighbouring year stays absent, which shows that the lookup filters by year.
    EXPECT_EQ(service.FindByAno(2031), nullptr);

    // Read again by the next request: the stored competences come with the exercise.
    Platform::Orm::TObjectManager outro(connection, explorer);
    Vantrel::Persistence::TRequestOperationContext::TScope outroEscopo(outro);
    Suite::Wox::TExercicioDataService novo;
    const auto lido = novo.FindByAno(2030);
    ASSERT_NE(lido, nullptr);
    ASSERT_EQ(lido->Competencias().Count(), 12);
    // Index 11 is the last of the twelve, and its link back to the exercise must be loaded too.
    EXPECT_EQ(lido->Competencias()[11]->Exercicio()->Ano(), 2030);
}

} // namespace
