// Version 51: the software activity codes of CNAE 2.3.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

class TMigration_51 : public TMigration {
public:
    void Up() override {
        // Active as "S": every reader of the code table takes only "S" as active.
        InsertCnaeRows(*this,
                       {{"J", "62", "62.0", "62.01-5", "6201-5/01",
                         "Desenvolvimento de programas de computador sob encomenda"},
                        {"J", "62", "62.0", "62.01-5", "6201-5/02", "Web design"}},
                       "S");
    }
    void Down() override {}
};

void RegisterStep51() {
    TReflection::RegisterMigration<TMigration_51>(51);
}

} // namespace Zuv::Migrations
