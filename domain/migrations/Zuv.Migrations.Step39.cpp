// Version 39: slips written between versions 37 and 39 get their original due date.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Runs the same fill as step 37 once more, over the slips that still have no original due date,
// and changes no structure.
class TMigration_39 : public TMigration {
public:
    void Up() override {
        if (Execute->ColumnExists("DATA_VENCIMENTO_ORIGINAL", "TB_DAM")) {
            Log(*this, 39, "Inserindo dado na coluna \"DATA_VENCIMENTO_ORIGINAL\" na tabela \"TB_DAM\"");
            // The null filter protects dates already recorded: a slip whose due date was later
            // moved keeps its first one, and a second run finds nothing to do.
            Execute->ExecuteScript("UPDATE TB_DAM SET DATA_VENCIMENTO_ORIGINAL = DATA_VENCIMENTO WHERE "
                                   "DATA_VENCIMENTO_ORIGINAL is null;");
        }
    }
    void Down() override {}
};

void RegisterStep39() {
    TReflection::RegisterMigration<TMigration_39>(39);
}

} // namespace Zuv::Migrations
