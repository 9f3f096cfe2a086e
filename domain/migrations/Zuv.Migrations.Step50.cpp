// Version 50: the pet-care activity codes of CNAE 2.3.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Passes two activity rows to InsertCnaeRows, as step 45 does, and changes no structure.
class TMigration_50 : public TMigration {
public:
    void Up() override {
        // The rows share everything down to the class 96.09-2; the subclasses 9609-2/07 and
        // 9609-2/08 tell them apart. Both go in with "S", the active mark of step 41.
        InsertCnaeRows(
            *this,
            {{"S", "96", "96.0", "96.09-2", "9609-2/07", "Alojamento de animais domésticos"},
             {"S", "96", "96.0", "96.09-2", "9609-2/08", "Higiene e embelezamento de animais domésticos"}},
            "S");
    }
    void Down() override {}
};

void RegisterStep50() {
    TReflection::RegisterMigration<TMigration_50>(50);
}

} // namespace Zuv::Migrations
