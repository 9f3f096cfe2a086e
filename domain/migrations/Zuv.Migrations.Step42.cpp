// Version 42: company size 6, "Demais".
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

// Inserts one row, code 6 of the PORTE_EMPRESA list, into the generic lookup table; the structure
// stays as it is.
class TMigration_42 : public TMigration {
public:
    void Up() override {
        // GEN_ID advances the generator by 1 and returns the new value as the row's ID. No check
        // stands in front, so the step counts on running once.
        Execute->ExecuteScript(
            "INSERT INTO TI_GENERICA(ID, TABELA, CODIGO, DESCRICAO) VALUES(GEN_ID(TI_GENERICA_PK, "
            "1), 'PORTE_EMPRESA', 6, 'Demais');");
    }
    void Down() override {}
};

void RegisterStep42() {
    TReflection::RegisterMigration<TMigration_42>(42);
}

} // namespace Zuv::Migrations
