// Version 7: the owner's type, document and name copied into the property row; the DAM's property.
#include <cctype>
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Copies owner data from the taxpayer table into the property row, then links the DAM to a
// property. The copy is driven by a small table of columns, each checked, added, filled and, where
// marked, made required before the next one starts. The values are a snapshot: a later change to
// the taxpayer does not reach them through this code.
constexpr int Versao07 = 7;

class TMigration_07 : public TMigration {
public:
    void Up() override;
    void Down() override {}
};

void TMigration_07::Up() {
    auto& x = *Execute;
    if (!x.ColumnNullable("ID_PROPRIETARIO", "TB_IMOVEL"))
        x.SetNullableColumn("ID_PROPRIETARIO", "TB_IMOVEL", true);
    struct RCopy {
        const char* Column;
        int Length;
        const char* After;
        const char* Source;
        bool Required;
    };
    // Order matters: each entry after the first names the one before it as the column to follow,
    // so that column must already exist.
    const RCopy copies[] = {{"PROPRIETARIO_TIPO", 1, "ID_PROPRIETARIO", "tipo", true},
                            {"PROPRIETARIO_CPF_CNPJ", 14, "PROPRIETARIO_TIPO", "cpf_cnpj", false},
                            {"PROPRIETARIO_NOME", 100, "PROPRIETARIO_CPF_CNPJ", "nome", true}};
    for (const auto& c : copies) {
        if (x.ColumnExists(c.Column, "TB_IMOVEL"))
            continue;
        Log(*this, Versao07, MsgCampo(c.Column, "TB_IMOVEL"));
        x.AddColumn(Varchar(c.Column, c.Length), "TB_IMOVEL", c.After);
        std::string column = c.Column;
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values.
        for (auto& ch : column)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // For PROPRIETARIO_NOME this gives "set proprietario_nome = (select nome ...)", with
        // id_proprietario taken from the property row being updated.
        x.ExecuteScript(
            "update tb_imovel set " + column + " = (select " + c.Source +
            " from tb_contribuinte where id_contribuinte=id_proprietario) where id_proprietario is not "
            "null;");
        if (c.Required)
            x.SetNullableColumn(c.Column, "TB_IMOVEL", false);
    }
    if (!x.ColumnExists("ID_IMOVEL", "TB_DAM")) {
        Log(*this, Versao07, MsgCampo("ID_IMOVEL", "TB_DAM"));
        x.AddColumn(Int("ID_IMOVEL"), "TB_DAM", "ID_CONTRIBUINTE");
        x.AddIndex(NewIndex("TB_DAM_IDX1", "TB_DAM", {"ID_IMOVEL"}, false));
    }
}

} // namespace

void RegisterMigration07() {
    TReflection::RegisterMigration<TMigration_07>(7);
}

} // namespace Zuv::Migrations
