// Version 47: a longer title for certificate models, and a title on each certificate.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

class TMigration_47 : public TMigration {
public:
    void Up() override {
        if (Execute->TableExists("TB_MODELO_CERTIDAO_NEGATIVA")) {
            Log(*this, 47, "Atualizando tabela \"TB_MODELO_CERTIDAO_NEGATIVA\"");
            Execute->ExecuteScript("ALTER TABLE TB_MODELO_CERTIDAO_NEGATIVA ALTER TITULO TYPE VARCHAR(100);");
        }
        // Guarded, so that a run repeated after a restore does not stop on a column that is already there.
        if (!Execute->ColumnExists("TITULO", "TB_CERTIDAO_NEGATIVA"))
            Execute->AddColumn(NewColumn("TITULO", TDefine::DataTypes::dtVARCHAR, 100, true),
                               "TB_CERTIDAO_NEGATIVA");
    }
    void Down() override {}
};

void RegisterStep47() {
    TReflection::RegisterMigration<TMigration_47>(47);
}

} // namespace Zuv::Migrations
