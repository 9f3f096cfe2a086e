// Version 52: service takers from abroad.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Lets the taker table hold takers from abroad. Up replaces the check on TIPO, lifts the NOT NULL
// rule from four local address columns, which an address abroad may not fill, and adds one
// free-text column for such an address. Apart from the check, which is always rebuilt, it changes
// only what the schema still lacks. Down leaves everything in place.
class TMigration_52 : public TMigration {
public:
    void Up() override {
        // Natural person, legal entity or foreign.
        if (Execute->CheckExists("INTEG_131", "TB_TOMADOR"))
            Execute->DropCheck("INTEG_131", "TB_TOMADOR");
        // The name INTEG_131 is used again, so the old check has to be dropped before this one is
        // added.
        Execute->AddCheck("INTEG_131", "TB_TOMADOR", "TIPO IN ('F','J','E')");
        for (const char* column : {"ID_LOGRADOURO", "ID_BAIRRO", "ENDERECO_NUMERO", "CEP"})
            if (!Execute->ColumnNullable(column, "TB_TOMADOR"))
                Execute->SetNullableColumn(column, "TB_TOMADOR", true);
        if (!Execute->ColumnExists("ENDERECO_ESTRANGEIRO", "TB_TOMADOR")) {
            Log(*this, 52, "Criando coluna \"ENDERECO_ESTRANGEIRO\" na tabela \"TB_TOMADOR\"");
            Execute->AddColumn(NewColumn("ENDERECO_ESTRANGEIRO", TDefine::DataTypes::dtVARCHAR, 500, true),
                               "TB_TOMADOR");
        }
    }
    void Down() override {}
};

void RegisterStep52() {
    TReflection::RegisterMigration<TMigration_52>(52);
}

} // namespace Zuv::Migrations
