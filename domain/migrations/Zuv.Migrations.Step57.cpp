// Version 57: the construction-site data of invoices.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Gives TB_NOTA_FISCAL eight nullable text columns for the construction site: its registrations
// and its address. AddMissingColumns creates those not yet present, so invoices already stored
// stay valid and a repeated run changes nothing. Down keeps the columns.
class TMigration_57 : public TMigration {
public:
    void Up() override {
        constexpr auto dtVARCHAR = TDefine::DataTypes::dtVARCHAR;
        // The last number of each entry is the VARCHAR length; a column that already exists keeps
        // its own length, even if it differs from this list.
        AddMissingColumns(*this, 57,
                          {{"TB_NOTA_FISCAL", "OBRA_INSCRICAO_IMOBILIARIA", dtVARCHAR, 30},
                           {"TB_NOTA_FISCAL", "OBRA_CNO_CEI", dtVARCHAR, 30},
                           {"TB_NOTA_FISCAL", "OBRA_CIB", dtVARCHAR, 8},
                           {"TB_NOTA_FISCAL", "OBRA_CEP", dtVARCHAR, 8},
                           {"TB_NOTA_FISCAL", "OBRA_LOGRADOURO", dtVARCHAR, 255},
                           {"TB_NOTA_FISCAL", "OBRA_NUMERO", dtVARCHAR, 60},
                           {"TB_NOTA_FISCAL", "OBRA_COMPLEMENTO", dtVARCHAR, 255},
                           {"TB_NOTA_FISCAL", "OBRA_BAIRRO", dtVARCHAR, 60}});
    }
    void Down() override {}
};

void RegisterStep57() {
    TReflection::RegisterMigration<TMigration_57>(57);
}

} // namespace Zuv::Migrations
