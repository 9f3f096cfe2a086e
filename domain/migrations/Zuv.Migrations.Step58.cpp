// Version 58: longer IPTU formula columns. The program expects this version.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Widens the eight formula columns of TB_IPTU_LANCAMENTOS to 5000 characters, one ALTER TABLE per
// column. Each column is looked up first and logged just before its change. Down does not shorten
// them, since longer formulas may be stored by then.
class TMigration_58 : public TMigration {
public:
    void Up() override {
        for (const char* column : {"VVT_FORMULA", "VVE_FORMULA", "VVI_FORMULA", "IPTU_FORMULA", "TCL_FORMULA",
                                   "TCC_FORMULA", "TIP_FORMULA", "TLP_FORMULA"}) {
            // A missing column is skipped, not created, and the loop goes on with the others.
            if (!Execute->ColumnExists(column, "TB_IPTU_LANCAMENTOS"))
                continue;
            Log(*this, 58,
                "Alterando tamanho da coluna " + Quoted(column) +
                    " na tabela \"TB_IPTU_LANCAMENTOS\" para 5000");
            Execute->ExecuteScript("ALTER TABLE TB_IPTU_LANCAMENTOS ALTER " + std::string(column) +
                                   " TYPE VARCHAR(5000);");
        }
    }
    void Down() override {}
};

void RegisterStep58() {
    TReflection::RegisterMigration<TMigration_58>(58);
}

} // namespace Zuv::Migrations
