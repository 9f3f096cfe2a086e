// Version 54: the Simples Nacional regimes of taxpayers.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Adds two integer columns for tax regimes to TB_CONTRIBUINTE through AddMissingColumns, which
// skips a column that is already there. Both are nullable, so existing taxpayers stay valid
// without a value, and Down keeps the columns.
class TMigration_54 : public TMigration {
public:
    void Up() override {
        using DT = TDefine::DataTypes;
        AddMissingColumns(*this, 54,
                          {{"TB_CONTRIBUINTE", "REGIME_APURACAO_SN", DT::dtINTEGER},
                           {"TB_CONTRIBUINTE", "REGIME_ESPECIAL_TRIBUTACAO", DT::dtINTEGER}});
    }
    void Down() override {}
};

void RegisterStep54() {
    TReflection::RegisterMigration<TMigration_54>(54);
}

} // namespace Zuv::Migrations
