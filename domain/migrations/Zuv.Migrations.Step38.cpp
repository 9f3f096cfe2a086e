// Version 38: the fine actually applied on a payment slip.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Adds one nullable amount column to TB_DAM if it is not there yet, and is registered as step 38.
class TMigration_38 : public TMigration {
public:
    void Up() override {
        if (!Execute->ColumnExists("MULTA_APLICADA", "TB_DAM")) {
            Log(*this, 38, "Criando coluna \"MULTA_APLICADA\" na tabela \"TB_DAM\"");
            // NUMERIC(15,2) leaves 13 digits before the decimal point. No update follows, so slips
            // already in the table keep null.
            Execute->AddColumn(NewColumn("MULTA_APLICADA", TDefine::DataTypes::dtNUMERIC, 15, 2, true),
                               "TB_DAM", "MULTA");
        }
    }
    void Down() override {}
};

void RegisterStep38() {
    TReflection::RegisterMigration<TMigration_38>(38);
}

} // namespace Zuv::Migrations
