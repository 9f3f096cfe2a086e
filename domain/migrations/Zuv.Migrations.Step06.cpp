// Version 6: the taxpayer's bank data and the parameter that shows it on invoices.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Adds three bank columns to the taxpayer and one display setting to the parameters, each group
// behind its own check of the schema. No values are written, so rows that exist keep the new
// columns unfilled.
class TMigration_06 : public TMigration {
public:
    void Up() override {
        auto& x = *Execute;
        // The first column answers for all three: if it exists, the loop is skipped as a whole.
        if (!x.ColumnExists("PAGAMENTO_BANCO", "TB_CONTRIBUINTE")) {
            const std::pair<const char*, int> columns[] = {
                {"PAGAMENTO_BANCO", 50}, {"PAGAMENTO_AGENCIA", 15}, {"PAGAMENTO_CONTA", 15}};
            for (const auto& [name, length] : columns) {
                Log(*this, 6, MsgCampo(name, "TB_CONTRIBUINTE"));
                x.AddColumn(Varchar(name, length), "TB_CONTRIBUINTE");
            }
        }
        if (!x.ColumnExists("EXIBIR_BANCO_PRESTADOR", "TB_PARAMETROS")) {
            Log(*this, 6, MsgCampo("EXIBIR_BANCO_PRESTADOR", "TB_PARAMETROS"));
            x.AddColumn(Varchar("EXIBIR_BANCO_PRESTADOR", 10), "TB_PARAMETROS");
        }
    }
    void Down() override {}
};

} // namespace

void RegisterMigration06() {
    TReflection::RegisterMigration<TMigration_06>(6);
}

} // namespace Zuv::Migrations
