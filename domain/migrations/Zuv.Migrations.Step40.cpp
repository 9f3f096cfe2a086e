// Version 40: the municipality's site, e-mail and telephone.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Adds three nullable text columns to TB_PARAMETROS from a small table of name, length and
// neighbour held inside Up. To add another field of this kind, one more entry in that list is
// enough.
class TMigration_40 : public TMigration {
public:
    void Up() override {
        struct RField {
            const char* Name;
            int Length;
            // Existing column that AddColumn receives as the position of the new one; it must
            // already be in TB_PARAMETROS.
            const char* After;
        };
        for (const RField& f :
             {RField{"SITE", 200, "SLOGAN_PREFEITO"}, RField{"EMAIL", 200, "SLOGAN_PREFEITO"},
              RField{"FONE", 20, "ENDERECO_COMPLEMENTO"}}) {
            // Skips this field and goes on with the rest: with EMAIL present, SITE and FONE are
            // still created.
            if (Execute->ColumnExists(f.Name, "TB_PARAMETROS"))
                continue;
            Log(*this, 40, std::string("Criando campo ") + Quoted(f.Name) + " na tabela \"TB_PARAMETROS\"");
            Execute->AddColumn(NewColumn(f.Name, TDefine::DataTypes::dtVARCHAR, f.Length, true),
                               "TB_PARAMETROS", f.After);
        }
    }
    void Down() override {}
};

void RegisterStep40() {
    TReflection::RegisterMigration<TMigration_40>(40);
}

} // namespace Zuv::Migrations
