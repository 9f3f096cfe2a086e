// Version 48: the glebe flag of properties and the glebe factors by tax year.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"
#include "Migration.Schema.ForeignKey.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

// Adds a mandatory flag to TB_IMOVEL and creates the table of factors by land-area range, tied to
// the tax-year parameters. The two parts are checked independently, so either can be missing when
// the step runs.
class TMigration_48 : public TMigration {
public:
    void Up() override {
        if (!Execute->ColumnExists("GLEBA", "TB_IMOVEL")) {
            Log(*this, 48, "Criando coluna \"GLEBA\" na tabela \"TB_IMOVEL\"");
            Execute->AddColumn(NewColumn("GLEBA", TDefine::DataTypes::dtVARCHAR, 1, true), "TB_IMOVEL");
            // Gives the existing properties a value, without which the not-null rule in the next
            // statement could not hold for them.
            Execute->ExecuteScript("UPDATE TB_IMOVEL SET GLEBA='N'");
            Execute->SetNullableColumn("GLEBA", "TB_IMOVEL", false);
        }
        if (!Execute->TableExists("TB_FATOR_GLEBA")) {
            constexpr auto dtNUMERIC = TDefine::DataTypes::dtNUMERIC;
            Log(*this, 48, "Criando tabela \"TB_FATOR_GLEBA\"");
            // A row pairs an area range with its factor. Areas have 2 decimals and the factor 4,
            // so 0.8575 is stored without rounding. DATA is not unique here, which lets one tax
            // year have several ranges.
            Execute->CreateTable(
                NewTable("TB_FATOR_GLEBA", {NewColumn("ID", TDefine::DataTypes::dtINTEGER, false),
                                            NewColumn("DATA", TDefine::DataTypes::dtDATE, false),
                                            NewColumn("AREA_TERRENO_MINIMO", dtNUMERIC, 15, 2, false),
                                            NewColumn("AREA_TERRENO_MAXIMO", dtNUMERIC, 15, 2, false),
                                            NewColumn("VALOR_FATOR", dtNUMERIC, 15, 4, false)}));
            Execute->CreateSequence(NewSequence("TB_FATOR_GLEBA_PK"));
            Execute->AddPrimaryKey(NewPrimaryKey("TB_FATOR_GLEBA", "ID"));
            // DATA must match a DATA_EXERCICIO in TB_PARAMETROS_IMOVEL_IPTU, so the parameters of
            // a year have to be saved before its factors.
            Execute->AddForeignKey(NewForeignKey("TB_FATOR_GLEBA_FK1", "TB_PARAMETROS_IMOVEL_IPTU",
                                                 "DATA_EXERCICIO", "TB_FATOR_GLEBA", "DATA"));
        }
    }
    void Down() override {}
};

void RegisterStep48() {
    TReflection::RegisterMigration<TMigration_48>(48);
}

} // namespace Zuv::Migrations
