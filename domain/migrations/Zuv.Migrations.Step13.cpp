// Version 13: print-after-payment settings of permits, ITBI and occupancy certificates, the view of the
// current property rows, and report permissions.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Gives TB_PARAMETROS a flag and a text column for each of three document codes, then defines a
// view over tb_imovel and last adjusts the report permissions. The columns are added only where
// missing, while the view is issued as "create or alter" and so can be sent again on any run.
constexpr int Versao13 = 13;

class TMigration_13 : public TMigration {
public:
    void Up() override {
        for (const char* d : {"ALV", "ITBI", "HAB"})
            CriarCamposImpressaoAposPagamento(d);
        CriarViewImovelAtual();
        AjustarPermissoes(
            *this, Versao13,
            std::vector<std::pair<std::string, bool>>{
                {"REL_NF_EMI_P", true}, {"REL_IMO", true}, {"REL_IMO_LOGR", true}, {"REL_IMO_FAT", true}});
    }
    void Down() override {}

private:
    // D becomes part of column names and of SQL text, so it must be a plain identifier fragment.
    // "ALV" gives IMPRIMIR_ALV_APOS_PAGAMENTO and, for the text, IMPRIMIR_ALV_APOS_PAGAMENTO_TE.
    void CriarCamposImpressaoAposPagamento(const std::string& D) {
        auto& x = *Execute;
        const std::string flag = "IMPRIMIR_" + D + "_APOS_PAGAMENTO";
        if (!x.ColumnExists(flag, "TB_PARAMETROS")) {
            Log(*this, Versao13, MsgCampo(flag, "TB_PARAMETROS"));
            x.AddColumn(Varchar(flag, 1), "TB_PARAMETROS");
            // Existing rows get 'N' before null is forbidden on the next line.
            x.ExecuteScript("UPDATE TB_PARAMETROS SET " + flag + " = 'N'");
            x.SetNullableColumn(flag, "TB_PARAMETROS", false);
        }
        const std::string text = flag + "_TE";
        if (!x.ColumnExists(text, "TB_PARAMETROS")) {
            Log(*this, Versao13, MsgCampo(text, "TB_PARAMETROS"));
            x.AddColumn(Text(text), "TB_PARAMETROS");
            x.ExecuteScript("UPDATE TB_PARAMETROS SET " + text + " = 'DOCUMENTO SEM VALOR FISCAL'");
            x.SetNullableColumn(text, "TB_PARAMETROS", false);
        }
    }

    void CriarViewImovelAtual() {
        Log(*this, Versao13, "Criando view \"VIEW_IMOVEL_ATUAL\"");
        // The subquery finds the highest id_sequencia per property, and the filter on comando is
        // applied after the join. A property with sequences 1, 2 and 3 whose row 3 has 'C'
        // therefore vanishes from the view instead of falling back to row 2. A null comando also
        // drops the row, since the comparison is then unknown.
        const char* lines[] = {"create or alter view view_imovel_atual",
                               "as",
                               "select",
                               "i.*",
                               "from",
                               "tb_imovel i",
                               "inner join (",
                               "select id_imovel, max(id_sequencia) as id_sequencia",
                               "from tb_imovel",
                               "group by id_imovel",
                               ") ia on (ia.id_imovel = i.id_imovel and ia.id_sequencia = i.id_sequencia)",
                               "where i.comando <> 'C'"};
        std::string script;
        // The line ends also separate the words: without them "as" and "select" would run
        // together.
        for (const char* line : lines)
            script += std::string(line) + "\r\n";
        Execute->ExecuteScript(script);
    }
};

} // namespace

void RegisterMigration13() {
    TReflection::RegisterMigration<TMigration_13>(13);
}

} // namespace Zuv::Migrations
