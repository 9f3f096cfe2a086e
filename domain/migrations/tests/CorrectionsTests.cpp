// The corrections of steps already run: a database that had passed a corrected step is brought to what the
// corrected step makes, once; a database already right, below the step or without a version is left alone.
#include <gtest/gtest.h>
#include <string>
#include "Migration.Configure.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Zuv.Migrations.Corrections.h"
#include "Zuv.Migrations.Steps17To36.h"
#include "Zuv.Migrations.Testing.h"

using namespace Zuv::Migrations::Testing;

namespace {

// The corrections run on the database's connection, as the shell runs them on its own at the login.
int Apply(TMigratedDatabase& ADatabase) {
    PrepareMigrations();
    Vantrel::Migration::TConfigure configure(Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
    Vantrel::Migration::TExecute execute(
        Vantrel::Migration::TGeneratorFactory::GetGenerator(configure, ADatabase.Connection()));
    return Zuv::Migrations::ApplyCorrections(execute);
}

// The batch refresh as version 26 made it before its correction: every NULL value of an exempt assessment
// counted as 0.
std::string BatchRefreshBeforeTheCorrection() {
    std::string text = Zuv::Migrations::Steps17To36::IptuLoteProcessaProcedure();
    const std::string corrected = "sum(l.iptu_valor + l.tcl_valor + l.tcc_valor + l.tip_valor + l.tlp_valor)";
    const auto at = text.find(corrected);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, corrected.size(),
                 "sum(coalesce(l.iptu_valor, 0) + coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) + "
                 "coalesce(l.tip_valor, 0) + coalesce(l.tlp_valor, 0))");
    return text;
}

// A batch of the database with one exempt assessment whose land-cleaning fee was never computed.
void BatchWithAnIncompleteExemption(Platform::Db::IDBConnection& c) {
    Exec(c, "ALTER TABLE TB_IPTU_LOTES DROP CONSTRAINT TB_IPTU_LOT_FK1");
    Exec(c,
         "INSERT INTO TB_IPTU_LOTES (ID_LOTE, DATA_EXERCICIO, DATA_LANCAMENTO, DATA_VENCIMENTO_COTA_UNICA, "
         "FAIXA_INICIAL_DISTRITO, FAIXA_FINAL_DISTRITO, STATUS, STATUS_DATAHORA, STATUS_USUARIO) VALUES (1, "
         "DATE '2024-01-01', DATE '2024-01-02', DATE '2024-03-10', 1, 1, 'A', CURRENT_TIMESTAMP, 'ADMIN')");
    Exec(c,
         "INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, ID_LOTE, STATUS, STATUS_DATAHORA, STATUS_USUARIO, "
         "IPTU_VALOR_TOTAL, IPTU_VALOR, TCL_VALOR, TCC_VALOR, TIP_VALOR) VALUES (1, 1, 'Z', "
         "CURRENT_TIMESTAMP, 'ADMIN', 0, 30, 5, 0, 0)");
}

std::string ExemptTotal(Platform::Db::IDBConnection& c) {
    return Scalar(c, "SELECT VALOR_ISENTO FROM TB_IPTU_LOTES WHERE ID_LOTE = 1").AsString();
}

} // namespace

TEST(Corrections, ADatabasePastVersion26GetsTheCorrectedBatchRefreshOnceWithItsBatchesRefreshed) {
    TMigratedDatabase db(58);
    auto& c = *db.Connection();
    PrepareMigrations();
    {
        Vantrel::Migration::TConfigure configure(Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
        Vantrel::Migration::TExecute execute(
            Vantrel::Migration::TGeneratorFactory::GetGenerator(configure, db.Connection()));
        execute.ExecuteScript(BatchRefreshBeforeTheCorrection());
    }
    BatchWithAnIncompleteExemption(c);
    Exec(c, "EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(1)");
    ASSERT_EQ(ExemptTotal(c), "35.00");

    EXPECT_EQ(Apply(db), 1);
    EXPECT_EQ(ExemptTotal(c), "0.00");
    EXPECT_EQ(Scalar(c, "SELECT QTD_ISENTO FROM TB_IPTU_LOTES WHERE ID_LOTE = 1").AsInteger(), 1);
    // Right now: a second run changes nothing.
    EXPECT_EQ(Apply(db), 0);
    EXPECT_EQ(RecordedVersion(c), 58);
}

TEST(Corrections, ADatabaseMigratedWithTheCorrectedStepsNeedsNone) {
    TMigratedDatabase db(58);
    EXPECT_EQ(Apply(db), 0);
}

TEST(Corrections, ADatabaseBelowTheStepOrWithoutAVersionGetsNothing) {
    TMigratedDatabase below(25);
    EXPECT_EQ(Apply(below), 0);
    EXPECT_FALSE(ProcedureExists(*below.Connection(), "IPTU_LOTE_PROCESSA"));

    TMigratedDatabase unversioned(0);
    Exec(*unversioned.Connection(), "DROP TABLE VERSION");
    EXPECT_EQ(Apply(unversioned), 0);
}
