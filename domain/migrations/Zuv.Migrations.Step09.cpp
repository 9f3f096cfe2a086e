// Version 9: the groups' administrative flag and the users' status fields, with every group and user digest
// computed again for the new row layouts.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Platform.Db.Script.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Adds one flag to the groups and three one-character status columns to the users, fills them for
// existing rows and makes them required. Digests are computed after the columns they have to take
// in are filled: the groups' inside their own check, the users' at each run. A change of order
// would leave digests computed from older row contents.
constexpr int Versao09 = 9;

class TMigration_09 : public TMigration {
public:
    void Up() override;
    void Down() override {}
};

void TMigration_09::Up() {
    auto& x = *Execute;
    if (!x.ColumnExists("ADMINISTRATIVO", "TB_ACESSO_GRUPOS")) {
        Log(*this, Versao09, MsgCampo("ADMINISTRATIVO", "TB_ACESSO_GRUPOS"));
        x.AddColumn(Varchar("ADMINISTRATIVO", 1), "TB_ACESSO_GRUPOS", "NOME");
        x.ExecuteScript("UPDATE TB_ACESSO_GRUPOS SET ADMINISTRATIVO='S' WHERE GRUPO='ADMIN'");
        // Together the two updates reach each row whose GRUPO is not null, which lets the column
        // become required on the next line.
        x.ExecuteScript("UPDATE TB_ACESSO_GRUPOS SET ADMINISTRATIVO='N' WHERE GRUPO<>'ADMIN'");
        x.SetNullableColumn("ADMINISTRATIVO", "TB_ACESSO_GRUPOS", false);
        AtualizarHashGrupos(*this, Versao09);
    }
    // Each entry holds the new column, the column it follows and its starting value;
    // PROXIMO_ACESSO follows SITUACAO, so the order of entries counts.
    const std::pair<const char*, std::pair<const char*, const char*>> columns[] = {
        {"SITUACAO", {"GRUPOS", "A"}},
        {"PROXIMO_ACESSO", {"SITUACAO", "N"}},
        {"ALTERAR_SENHA", {"PROXIMO_ACESSO", "S"}}};
    for (const auto& [column, rest] : columns) {
        if (x.ColumnExists(column, "TB_ACESSO_USUARIOS"))
            continue;
        Log(*this, Versao09, MsgCampo(column, "TB_ACESSO_USUARIOS"));
        x.AddColumn(Varchar(column, 1), "TB_ACESSO_USUARIOS", rest.first);
        // The column name comes from the fixed list above, and TextLiteral turns the value into an
        // SQL text literal.
        x.ExecuteScript(std::string("UPDATE TB_ACESSO_USUARIOS SET ") + column + "=" +
                        Platform::Db::TextLiteral(rest.second));
        x.SetNullableColumn(column, "TB_ACESSO_USUARIOS", false);
    }
    // Stands after the loop so that one pass covers all three columns, and runs even if none was
    // added.
    AtualizarHashUsuarios(*this, Versao09);
    AjustarPermissoes(*this, Versao09, std::vector<std::pair<std::string, bool>>{{"LAN_IMO_BCI", true}});
}

} // namespace

void RegisterMigration09() {
    TReflection::RegisterMigration<TMigration_09>(9);
}

} // namespace Zuv::Migrations
