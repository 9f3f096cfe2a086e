// Version 45: the security-monitoring activity codes of CNAE 2.3.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Passes two more activity rows to InsertCnaeRows, the helper that step 41 also uses; the
// structure of the table is not touched.
class TMigration_45 : public TMigration {
public:
    void Up() override {
        // Both rows share the class 80.20-0 and differ in subclass and description. The "S"
        // matches the letter step 41 stores in ATIVO for active codes.
        InsertCnaeRows(
            *this,
            {{"N", "80", "80.2", "80.20-0", "8020-0/01",
              "Atividades de monitoramento de sistemas de segurança eletrônico"},
             {"N", "80", "80.2", "80.20-0", "8020-0/02", "Outras atividades de serviços de segurança"}},
            "S");
    }
    void Down() override {}
};

void RegisterStep45() {
    TReflection::RegisterMigration<TMigration_45>(45);
}

} // namespace Zuv::Migrations
