// Version 53: the settings and the per-invoice state of the national NFS-e API.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Adds the columns for the national NFS-e API: environment and credentials in TB_PARAMETROS, and
// in TB_NOTA_FISCAL the identifiers, statuses, attempts and last error of each invoice. Up only
// hands a list to AddMissingColumns, which looks up every column before creating it, so a run that
// stopped halfway can be repeated. Down removes nothing.
class TMigration_53 : public TMigration {
public:
    void Up() override {
        using DT = TDefine::DataTypes;
        // All columns are created nullable, so existing rows need no value. Integer, timestamp and
        // text entries give no length.
        AddMissingColumns(*this, 53,
                          {{"TB_PARAMETROS", "NFSE_ADN_API_AMBIENTE", DT::dtINTEGER},
                           {"TB_PARAMETROS", "NFSE_ADN_API_CLIENT_ID", DT::dtVARCHAR, 80},
                           {"TB_PARAMETROS", "NFSE_ADN_API_CLIENT_SECRET", DT::dtVARCHAR, 80},
                           {"TB_NOTA_FISCAL", "NFSE_API_ID", DT::dtVARCHAR, 50},
                           {"TB_NOTA_FISCAL", "NFSE_API_EXTERNAL_ID", DT::dtVARCHAR, 50},
                           {"TB_NOTA_FISCAL", "NFSE_API_STATUS", DT::dtVARCHAR, 20},
                           {"TB_NOTA_FISCAL", "NFSE_API_ADN_STATUS", DT::dtVARCHAR, 20},
                           {"TB_NOTA_FISCAL", "NFSE_API_CHAVE_ACESSO", DT::dtVARCHAR, 60},
                           {"TB_NOTA_FISCAL", "NFSE_API_LAST_ATTEMPT_AT", DT::dtTIMESTAMP},
                           {"TB_NOTA_FISCAL", "NFSE_API_ATTEMPTS", DT::dtINTEGER},
                           {"TB_NOTA_FISCAL", "NFSE_API_LAST_ERROR", DT::dtTEXT}});
    }
    void Down() override {}
};

void RegisterStep53() {
    TReflection::RegisterMigration<TMigration_53>(53);
}

} // namespace Zuv::Migrations
