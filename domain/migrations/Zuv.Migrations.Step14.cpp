// Version 14: bank-return records without a known DAM, a batch description, and bounded text columns for the
// IPTU formulas and variables.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Loosens one column to accept null, adds a description to the batches and rebuilds sixteen text
// columns of TB_IPTU_LANCAMENTOS as varchar(500). The first two steps check whether they are still
// needed; the rebuild checks only that the column exists, not its type, so a further run converts
// it again.
constexpr int Versao14 = 14;

class TMigration_14 : public TMigration {
public:
    void Up() override {
        auto& x = *Execute;
        if (!x.ColumnNullable("ID_DAM", "TB_RETORNO_BANCARIO_REGISTROS")) {
            Log(*this, Versao14,
                "Alterando a coluna \"ID_DAM\" da tabela \"TB_RETORNO_BANCARIO_REGISTROS\" para permitir "
                "valores nulos");
            x.SetNullableColumn("ID_DAM", "TB_RETORNO_BANCARIO_REGISTROS", true);
        }
        if (!x.ColumnExists("DESCRICAO", "TB_IPTU_LOTES")) {
            Log(*this, Versao14, MsgColuna("DESCRICAO", "TB_IPTU_LOTES"));
            x.AddColumn(Varchar("DESCRICAO", 100), "TB_IPTU_LOTES", "ID_LOTE");
        }
        // Eight prefixes with two suffixes each, such as VVT_FORMULA and VVT_VARIAVEIS.
        for (const char* v : {"VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP"}) {
            AlterarTipoColuna(std::string(v) + "_FORMULA");
            AlterarTipoColuna(std::string(v) + "_VARIAVEIS");
        }
    }
    void Down() override {}

private:
    void AlterarTipoColuna(const std::string& C) {
        auto& x = *Execute;
        const std::string table = "TB_IPTU_LANCAMENTOS";
        if (!x.ColumnExists(C, table))
            return;
        Log(*this, Versao14, "Alterando o tipo da coluna \"" + C + "\" da tabela \"" + table + "\"");
        // The type changes by way of a second column, C + "2", which takes over the values. Text
        // longer than 500 characters does not fit it.
        x.AddColumn(Varchar(C + "2", 500), table);
        x.ExecuteScript("update tb_iptu_lancamentos set " + C + "2 = " + C + ";");
        // Must follow the copy, as this column holds the only values until then, and precede the
        // rename, as a table cannot have two columns of one name.
        x.DropColumn(C, table);
        x.RenameColumn(C, C + "2", table);
    }
};

} // namespace

void RegisterMigration14() {
    TReflection::RegisterMigration<TMigration_14>(14);
}

} // namespace Zuv::Migrations
