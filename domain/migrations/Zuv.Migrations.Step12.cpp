// Version 12: the first computed IPTU value kept beside the current one, and the invoice's print settings.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Adds four columns to two tables, each behind its own existence check, so a database that already
// has one keeps its values and a second run passes over it. A column that must not be null is
// added, filled and only then closed to null, because existing rows need a value first.
// RegisterMigration12 passes the number 12 as its own literal while Versao12 serves the log lines,
// so the two must stay equal.
constexpr int Versao12 = 12;

class TMigration_12 : public TMigration {
public:
    void Up() override {
        auto& x = *Execute;
        if (!x.ColumnExists("IPTU_VALOR_ORIGINAL", "TB_IPTU_LANCAMENTOS")) {
            Log(*this, Versao12, MsgCampo("IPTU_VALOR_ORIGINAL", "TB_IPTU_LANCAMENTOS"));
            x.AddColumn(Numeric("IPTU_VALOR_ORIGINAL", 15, 2), "TB_IPTU_LANCAMENTOS", "IPTU_VALOR");
            // Stays inside the check: on a later run it would overwrite the kept values with
            // amounts changed since. A row with IPTU_VALOR 350.00 starts with 350.00 in both
            // columns.
            x.ExecuteScript("UPDATE TB_IPTU_LANCAMENTOS SET IPTU_VALOR_ORIGINAL = IPTU_VALOR");
        }
        if (!x.ColumnExists("EXIBIR_MULTA_JUROS", "TB_PARAMETROS")) {
            Log(*this, Versao12, MsgCampo("EXIBIR_MULTA_JUROS", "TB_PARAMETROS"));
            x.AddColumn(Varchar("EXIBIR_MULTA_JUROS", 1), "TB_PARAMETROS", "MULTA_TETO");
            x.ExecuteScript("UPDATE TB_PARAMETROS SET EXIBIR_MULTA_JUROS = 'N'");
            x.SetNullableColumn("EXIBIR_MULTA_JUROS", "TB_PARAMETROS", false);
        }
        if (!x.ColumnExists("IMPRIMIR_NOTA_APOS_PAGAMENTO", "TB_PARAMETROS")) {
            Log(*this, Versao12, MsgCampo("IMPRIMIR_NOTA_APOS_PAGAMENTO", "TB_PARAMETROS"));
            x.AddColumn(Varchar("IMPRIMIR_NOTA_APOS_PAGAMENTO", 1), "TB_PARAMETROS");
            x.ExecuteScript("UPDATE TB_PARAMETROS SET IMPRIMIR_NOTA_APOS_PAGAMENTO = 'N'");
            x.SetNullableColumn("IMPRIMIR_NOTA_APOS_PAGAMENTO", "TB_PARAMETROS", false);
        }
        // Tested apart from its flag, so a database that has only one of the two columns still
        // gets the other.
        if (!x.ColumnExists("IMPRIMIR_NOTA_APOS_PAGAMENTO_TE", "TB_PARAMETROS")) {
            Log(*this, Versao12, MsgCampo("IMPRIMIR_NOTA_APOS_PAGAMENTO_TE", "TB_PARAMETROS"));
            x.AddColumn(Text("IMPRIMIR_NOTA_APOS_PAGAMENTO_TE"), "TB_PARAMETROS");
            x.ExecuteScript(
                "UPDATE TB_PARAMETROS SET IMPRIMIR_NOTA_APOS_PAGAMENTO_TE = 'NOTA SEM VALOR FISCAL'");
            x.SetNullableColumn("IMPRIMIR_NOTA_APOS_PAGAMENTO_TE", "TB_PARAMETROS", false);
        }
    }
    // Going back leaves columns and data in place, so a following Up finds them and skips the
    // fills.
    void Down() override {}
};

} // namespace

void RegisterMigration12() {
    TReflection::RegisterMigration<TMigration_12>(12);
}

} // namespace Zuv::Migrations
