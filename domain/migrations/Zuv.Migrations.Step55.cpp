// Version 55: a longer owner name on properties.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Widens PROPRIETARIO_NOME in TB_IMOVEL to 150 characters with a direct ALTER TABLE. A database
// without that column is left untouched and nothing is logged for it. Down does not narrow the
// column again, as longer names may be stored by then.
class TMigration_55 : public TMigration {
public:
    void Up() override {
        if (!Execute->ColumnExists("PROPRIETARIO_NOME", "TB_IMOVEL"))
            return;
        Log(*this, 55, "Alterando tamanho da coluna \"PROPRIETARIO_NOME\" na tabela \"TB_IMOVEL\" para 150");
        Execute->ExecuteScript("ALTER TABLE TB_IMOVEL ALTER PROPRIETARIO_NOME TYPE VARCHAR(150);");
    }
    void Down() override {}
};

void RegisterStep55() {
    TReflection::RegisterMigration<TMigration_55>(55);
}

} // namespace Zuv::Migrations
