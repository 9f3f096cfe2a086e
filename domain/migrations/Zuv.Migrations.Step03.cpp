// Version 3: users' groups move into the user row; the bank-return tables and the DAM's settlement columns.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Brings the schema to version 3 in guarded steps: a table or column is created or dropped after a
// look at the live schema, so a repeated run skips what is already done. Group data is settled in
// the user row before the old link table goes, and the return table is created before the record
// table that points to it. Down does nothing, so going back a version does not undo these changes.
constexpr int Versao03 = 3;

class TMigration_03 : public TMigration {
public:
    void Up() override;
    void Down() override {}
};

void TMigration_03::Up() {
    auto& x = *Execute;
    if (!x.ColumnExists("GRUPOS", "TB_ACESSO_USUARIOS")) {
        Log(*this, Versao03, MsgCampo("GRUPOS", "TB_ACESSO_USUARIOS"));
        // The column has to exist before AjustarGruposUsuarios runs, and that adjustment happens
        // just once, in the run that adds the column.
        x.AddColumn(Text("GRUPOS"), "TB_ACESSO_USUARIOS", "SENHA");
        Log(*this, Versao03, "Ajustando grupos dos usuários");
        AjustarGruposUsuarios(*this);
    }
    // Must stay below the block above, because after the drop the rows of this table can no longer
    // be read.
    if (x.TableExists("TB_ACESSO_USUARIOS_GRUPOS")) {
        Log(*this, Versao03, "Excluindo tabela \"TB_ACESSO_USUARIOS_GRUPOS\"");
        x.DropTable("TB_ACESSO_USUARIOS_GRUPOS");
    }
    // This one check also covers the three TB_DAM columns and the update below; they have no check
    // of their own.
    if (!x.TableExists("TB_RETORNO_BANCARIO")) {
        Log(*this, Versao03, MsgTabela("TB_RETORNO_BANCARIO"));
        x.CreateTable(NewTable(
            "TB_RETORNO_BANCARIO",
            {Int("ID", false), Varchar("BANCO", 3, false), Varchar("NUMERO_CONVENIO", 6, false),
             Varchar("SEQUENCIAL_ARQUIVO", 6, false), Varchar("NOME_ARQUIVO", 100, false),
             Varchar("LEIAUTE_ARQUIVO", 100, false), Int("QTD_REGISTROS", false), Varchar("STATUS", 1, false),
             Timestamp("DATA_HORA", false), Varchar("USUARIO", 20, false), Text("CONTEUDO")}));
        x.CreateSequence(NewSequence("TB_RETORNO_BANCARIO_PK"));
        x.AddPrimaryKey(NewPrimaryKey("TB_RETORNO_BANCARIO", "ID"));
        Log(*this, Versao03, "Criando campos de retorno bancário na tabela \"TB_DAM\"");
        x.AddColumn(Varchar("TIPO_BAIXA", 1), "TB_DAM");
        x.AddColumn(Int("RETORNO_ID"), "TB_DAM");
        x.AddColumn(Int("RETORNO_SEQUENCIAL_REGISTRO"), "TB_DAM");
        Log(*this, Versao03, "Atualizando informações de baixa na tabela \"TB_DAM\"");
        // DAMs with STATUS 'P' get 'M'; rows in another status are not touched by this update.
        x.ExecuteScript("UPDATE TB_DAM SET TIPO_BAIXA='M' WHERE STATUS='P'");
    }
    if (!x.TableExists("TB_RETORNO_BANCARIO_REGISTROS")) {
        Log(*this, Versao03, MsgTabela("TB_RETORNO_BANCARIO_REGISTROS"));
        x.CreateTable(NewTable(
            "TB_RETORNO_BANCARIO_REGISTROS",
            {Int("ID_RETORNO", false), Int("SEQUENCIAL_REGISTRO", false), Varchar("TIPO_REGISTRO", 1, false),
             Int("ID_DAM", false), Varchar("TIPO_DAM", 50, false), Date("DATA_VENCIMENTO", false),
             Date("DATA_PAGAMENTO", false), Numeric("VALOR_DAM", 15, 2, false),
             Numeric("VALOR_RECEBIDO", 15, 2, false), Varchar("STATUS", 1, false), Varchar("ERRO", 255),
             Timestamp("DATA_HORA", false), Varchar("USUARIO", 20, false), Text("CONTEUDO")}));
        // The sequence number is unique within one return: (7, 1) and (8, 1) can stand side by
        // side, a second (7, 1) is refused. With this key no sequence is needed.
        x.AddPrimaryKey(NewPrimaryKey("TB_RETORNO_BANCARIO_R_PK1", "TB_RETORNO_BANCARIO_REGISTROS",
                                      {"ID_RETORNO", "SEQUENCIAL_REGISTRO"}));
        x.AddForeignKey(NewForeignKey("TB_RETORNO_BANCARIO_FK1", "TB_RETORNO_BANCARIO", "ID",
                                      "TB_RETORNO_BANCARIO_REGISTROS", "ID_RETORNO"));
    }
}

} // namespace

// The class sits in an unnamed namespace, so other files reach it through this function.
void RegisterMigration03() {
    TReflection::RegisterMigration<TMigration_03>(3);
}

} // namespace Zuv::Migrations
