// Version 37: the original due date of payment slips and the signature image of invoices.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Adds three columns, each behind its own existence check, so a database that already has one of
// them still gets the others. The original due date is also filled from the current one. The class
// lives in this .cpp alone, and RegisterStep37 hands it to the migration engine under number 37.
class TMigration_37 : public TMigration {
public:
    void Up() override {
        if (!Execute->ColumnExists("DATA_VENCIMENTO_ORIGINAL", "TB_DAM")) {
            Log(*this, 37, "Criando coluna \"DATA_VENCIMENTO_ORIGINAL\" na tabela \"TB_DAM\"");
            Execute->AddColumn(NewColumn("DATA_VENCIMENTO_ORIGINAL", TDefine::DataTypes::dtDATE, true),
                               "TB_DAM", "DATA_VENCIMENTO");
            // Inside the branch that has just added the column, so dates already stored by an
            // earlier run are not touched. Slips inserted later with a null here are picked up by
            // step 39, which repeats this statement.
            Execute->ExecuteScript("UPDATE TB_DAM SET DATA_VENCIMENTO_ORIGINAL = DATA_VENCIMENTO WHERE "
                                   "DATA_VENCIMENTO_ORIGINAL is null;");
        }
        if (!Execute->ColumnExists("ASSINATURA_NOTA_IMG", "TB_PARAMETROS")) {
            Log(*this, 37, "Criando coluna \"ASSINATURA_NOTA_IMG\" na tabela \"TB_PARAMETROS\"");
            Execute->AddColumn(NewColumn("ASSINATURA_NOTA_IMG", TDefine::DataTypes::dtBLOB, true),
                               "TB_PARAMETROS", "ASSINATURA_NOTA2");
        }
        if (!Execute->ColumnExists("ASSINATURA_NOTA_IMG_HASH", "TB_PARAMETROS")) {
            Log(*this, 37, "Criando campo \"ASSINATURA_NOTA_IMG_HASH\" na tabela \"TB_PARAMETROS\"");
            // Names ASSINATURA_NOTA_IMG as its neighbour, so the image column has to be handled
            // first.
            Execute->AddColumn(NewColumn("ASSINATURA_NOTA_IMG_HASH", TDefine::DataTypes::dtVARCHAR, 32, true),
                               "TB_PARAMETROS", "ASSINATURA_NOTA_IMG");
        }
    }
    void Down() override {}
};

void RegisterStep37() {
    TReflection::RegisterMigration<TMigration_37>(37);
}

} // namespace Zuv::Migrations
