// Version 16: the income-tax table of 2014.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Platform.Db.Connection.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

constexpr int Versao16 = 16;

// The row is written with bound SQL over the columns TB_IR has at this version: the program's mapping of
// TB_IR also maps a column that a later version adds, so saving through it here would fail or write a newer
// layout. An existing 2014 row is updated in place.
class TMigration_16 : public TMigration {
public:
    void Up() override {
        Log(*this, Versao16, "Adicionando Tabela de IR 2014...");
        auto transaction = Connection(*this).BeginTransaction();
        try {
            ActAsMigrationUser();
            const auto found =
                QueryBound(*this, "SELECT FIRST 1 ID_IR FROM TB_IR WHERE DATA = DATE '2014-01-01'");
            const std::string values =
                "FAIXA1 = 1787.77, ALIQUOTA1 = 7.5, DEDUCAO1 = 134.08, "
                "FAIXA2 = 2679.29, ALIQUOTA2 = 15, DEDUCAO2 = 335.03, "
                "FAIXA3 = 3572.43, ALIQUOTA3 = 22.5, DEDUCAO3 = 602.96, "
                "FAIXA4 = 4463.80, ALIQUOTA4 = 27.5, DEDUCAO4 = 826.15, ALIQUOTA_IRPJ = 1.5";
            if (found.empty())
                ExecBound(
                    *this,
                    "INSERT INTO TB_IR (ID_IR, DATA, FAIXA1, ALIQUOTA1, DEDUCAO1, FAIXA2, ALIQUOTA2, "
                    "DEDUCAO2, "
                    "FAIXA3, ALIQUOTA3, DEDUCAO3, FAIXA4, ALIQUOTA4, DEDUCAO4, ALIQUOTA_IRPJ) VALUES "
                    "(GEN_ID(TB_IR_PK, 1), DATE '2014-01-01', 1787.77, 7.5, 134.08, 2679.29, 15, 335.03, "
                    "3572.43, 22.5, 602.96, 4463.80, 27.5, 826.15, 1.5)",
                    {});
            else
                ExecBound(*this, "UPDATE TB_IR SET " + values + " WHERE ID_IR = :ID", {found[0][0]});
            transaction->Commit();
        } catch (...) {
            if (transaction->Active())
                transaction->Rollback();
            throw;
        }
    }
    void Down() override {}
};

} // namespace

void RegisterMigration16() {
    TReflection::RegisterMigration<TMigration_16>(16);
}

} // namespace Zuv::Migrations
