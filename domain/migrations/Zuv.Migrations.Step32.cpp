// Schema version 32: generated keys for the permission table and five others, the service table tied to the
// LC 116/2003 service list, permits' CNAE rows, shorter column names, the property table keyed by ID, and
// every permission digest over ID, GRUPO and ITEM.
#include <string>
#include <utility>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Migration.Schema.ForeignKey.h"
#include "Migration.Schema.Index.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Zuv.Migrations.SeedData.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using namespace Vantrel::Migration;
using DT = TDefine::DataTypes;

namespace {

// Moves several tables to a generated ID as primary key, replaces the activity table by a service
// table and rewrites the permission digests. Data is copied before its source is dropped, and the
// digests come last because they include the new IDs. The permission table named here has two
// routes to its ID, PermissionKeyFirstForm at the start and PermissionRestructuring near the end;
// when the first has added the column, the second does nothing.
constexpr const char* Permissoes = "TB_ACESSO_PERMISSOES";

void MakeNullable(TExecute& AExecute, const std::string& AColumn, const std::string& ATable) {
    if (!AExecute.ColumnNullable(AColumn, ATable))
        AExecute.SetNullableColumn(AColumn, ATable, true);
}

// Rebuilds the key only where it is still called INTEG_21; dropping that key is also what makes a
// later run return early. TIPO and PERMISSOES stay in place on this route, and step 35 drops them.
void PermissionKeyFirstForm(TExecute& AExecute) {
    if (!AExecute.SequenceExists("TB_ACESSO_PERMISSOES_PK"))
        AExecute.CreateSequence(NewSequence("TB_ACESSO_PERMISSOES_PK"));
    if (!AExecute.PrimaryKeyExists("INTEG_21", Permissoes))
        return;
    AExecute.DropPrimaryKey("INTEG_21", Permissoes);
    if (AExecute.ColumnExists("ID", Permissoes))
        MakeNullable(AExecute, "ID", Permissoes);
    else
        AExecute.AddColumn(NewColumn("ID", DT::dtINTEGER), Permissoes);
    // GEN_ID with a step of 1 is evaluated for each row, so a sequence standing at 0 gives three
    // rows 1, 2 and 3. The column must be filled before it can refuse nulls, and must refuse nulls
    // before it can be the key.
    AExecute.ExecuteScript("UPDATE TB_ACESSO_PERMISSOES SET ID = GEN_ID(TB_ACESSO_PERMISSOES_PK, 1);");
    AExecute.SetNullableColumn("ID", Permissoes, false);
    AExecute.AddPrimaryKey(NewPrimaryKey("PKY_TB_ACESSO_PERMISSOES", Permissoes, "ID"));
}

// One test column speaks for its whole group: while TB_ALVARA still has
// HORARIO_FUNCIONAMENTO_SEMANA its three columns are renamed, and once that name is gone the group
// is skipped. Test must therefore be one of the old names in Names.
void ShortColumnNames(TMigration& AStep, TExecute& AExecute) {
    struct RRename {
        const char* Table;
        const char* Test;
        std::vector<std::pair<const char*, const char*>> Names; // old, new
    };
    const RRename groups[] = {
        {"TB_PARAMETROS",
         "IMPRIMIR_NOTA_APOS_PAGAMENTO_TE",
         {{"IMPRIMIR_NOTA_APOS_PAGAMENTO", "IMP_NOTA_APOS_PAGAMENTO"},
          {"IMPRIMIR_ITBI_APOS_PAGAMENTO", "IMP_ITBI_APOS_PAGAMENTO"},
          {"IMPRIMIR_HAB_APOS_PAGAMENTO", "IMP_HAB_APOS_PAGAMENTO"},
          {"IMPRIMIR_ALV_APOS_PAGAMENTO", "IMP_ALV_APOS_PAGAMENTO"},
          {"IMPRIMIR_NOTA_APOS_PAGAMENTO_TE", "IMP_NOTA_APOS_PAGAMENTO_TE"},
          {"IMPRIMIR_ITBI_APOS_PAGAMENTO_TE", "IMP_ITBI_APOS_PAGAMENTO_TE"},
          {"IMPRIMIR_HAB_APOS_PAGAMENTO_TE", "IMP_HAB_APOS_PAGAMENTO_TE"},
          {"IMPRIMIR_ALV_APOS_PAGAMENTO_TE", "IMP_ALV_APOS_PAGAMENTO_TE"},
          {"EXIBIR_CARIMBO_OP_NOTA_FISCAL", "EXIBIR_CARIMBO_OP_NOTA"}}},
        {"TB_CONTRIBUINTE",
         "INSCRICAO_CADASTRO_IMOBILIARIO",
         {{"INSCRICAO_CADASTRO_IMOBILIARIO", "INSCRICAO_CADASTRO_IMOB"},
          {"TLL_CINEMA_TEATRO_NUMER_LUGARES", "TLL_CINEMA_TEATRO_NUM_LUGARES"}}},
        {"TB_ALVARA",
         "HORARIO_FUNCIONAMENTO_SEMANA",
         {{"HORARIO_FUNCIONAMENTO_SEMANA", "HORARIO_FUNCIONAMENTO_SEM"},
          {"HORARIO_FUNCIONAMENTO_SABADO", "HORARIO_FUNCIONAMENTO_SAB"},
          {"HORARIO_FUNCIONAMENTO_DOMINGO", "HORARIO_FUNCIONAMENTO_DOM"}}},
    };
    for (const auto& group : groups) {
        if (!AExecute.ColumnExists(group.Test, group.Table))
            continue;
        Log(AStep, 32, "Renomeando campos na tabela " + Q(group.Table));
        // RenameColumn takes the new name first, the reverse of the pairs in Names.
        for (const auto& [oldName, newName] : group.Names)
            AExecute.RenameColumn(newName, oldName, group.Table);
    }
}

// One table's settings for GeneratedKey. OldKey is dropped, NewKey becomes the primary key over
// ID, and UniqueIndex keeps UniqueColumns free of duplicates. OldKey and NewKey may be the same
// name, as for TB_FATOR_VALORES, because the old key is gone before the new one is added.
struct RGeneratedKey {
    const char* Table;
    const char* OldKey;
    const char* Sequence;
    const char* NewKey;
    const char* UniqueIndex;
    TNameList UniqueColumns;
};

// Runs without tests of its own: the sequence and the ID column are created outright, so the
// caller must first make sure that the table has no ID column.
void GeneratedKey(TExecute& AExecute, const RGeneratedKey& AKey) {
    DropPrimaryKeyNamedOrActual(AExecute, AKey.OldKey, AKey.Table);
    AExecute.CreateSequence(NewSequence(AKey.Sequence));
    AExecute.AddColumn(NewColumn("ID", DT::dtINTEGER), AKey.Table);
    AExecute.ExecuteScript(std::string("UPDATE ") + AKey.Table + " SET ID = GEN_ID(" + AKey.Sequence +
                           ", 1);");
    AExecute.SetNullableColumn("ID", AKey.Table, false);
    AExecute.AddPrimaryKey(NewPrimaryKey(AKey.NewKey, AKey.Table, "ID"));
    // The table must not hold two rows alike in these columns, or the unique index cannot be
    // built. For TC_SELIC that means one row per ANO and MES.
    AExecute.AddIndex(NewIndex(AKey.UniqueIndex, AKey.Table, AKey.UniqueColumns, true));
}

// Replaces the two-column property reference by the single ID. Dependants are dropped, the table
// gets its new key, the references in TB_IPTU_LANCAMENTOS and TB_ITBI are translated, and then
// foreign keys and view are built anew. Nothing here tests for work already done, so GeneratedKeys
// calls it only while TB_IMOVEL has no ID.
void PropertyKey(TMigration& AStep, TExecute& AExecute) {
    // Firebird refuses to drop a key that foreign keys use or to alter columns that a view depends
    // on, so these three go first.
    AExecute.ExecuteScript("DROP VIEW VIEW_IMOVEL_ATUAL;");
    AExecute.ExecuteScript("ALTER TABLE TB_IPTU_LANCAMENTOS DROP CONSTRAINT TB_IPTU_LAN_FK2;");
    AExecute.ExecuteScript("ALTER TABLE TB_ITBI DROP CONSTRAINT TB_ITBI_FK01;");

    DropPrimaryKeyNamedOrActual(AExecute, "PKY_TB_IMOVEL", "TB_IMOVEL");
    AExecute.AddColumn(NewColumn("ID", DT::dtINTEGER), "TB_IMOVEL");
    AExecute.RenameColumn("CODIGO", "ID_IMOVEL", "TB_IMOVEL");
    AExecute.RenameColumn("SEQUENCIAL", "ID_SEQUENCIA", "TB_IMOVEL");

    // A temporary sequence numbers the IDs, because TB_IMOVEL_PK still holds the value that
    // SEQ_TB_IMOVEL_CODIGO takes over below.
    AExecute.CreateSequence(NewSequence("TB_IMOVEL_PK_ID"));
    AExecute.ExecuteScript("UPDATE TB_IMOVEL SET ID = GEN_ID(TB_IMOVEL_PK_ID, 1);");
    AExecute.SetNullableColumn("ID", "TB_IMOVEL", false);
    AExecute.AddPrimaryKey(NewPrimaryKey("PKY_TB_IMOVEL", "TB_IMOVEL", "ID"));
    AExecute.AddIndex(NewIndex("UNQ_TB_IMOVEL", "TB_IMOVEL", {"CODIGO", "SEQUENCIAL"}, true));

    AExecute.CreateSequence(NewSequence("SEQ_TB_IMOVEL_CODIGO"));
    // The order of the two copies matters. With TB_IMOVEL_PK at 500 and 620 rows numbered,
    // SEQ_TB_IMOVEL_CODIGO receives 500 and TB_IMOVEL_PK then receives 620; the other way round
    // the 500 would be lost.
    AExecute.SetSequenceValue(NewSequence("SEQ_TB_IMOVEL_CODIGO"),
                              AExecute.GetSequenceValue(NewSequence("TB_IMOVEL_PK")));
    AExecute.SetSequenceValue(NewSequence("TB_IMOVEL_PK"),
                              AExecute.GetSequenceValue(NewSequence("TB_IMOVEL_PK_ID")));
    AExecute.DropSequence(NewSequence("TB_IMOVEL_PK_ID"));

    // The new reference is built in a spare column, since the old pair is still needed to find it.
    // If CODIGO 7 with SEQUENCIAL 2 has ID 31, a row holding 7 and 2 gets 31. A pair with no match
    // gets null, and the unique index on the pair keeps the subquery to one row.
    AExecute.AddColumn(NewColumn("ID_IMOVEL2", DT::dtINTEGER), "TB_IPTU_LANCAMENTOS");
    AExecute.ExecuteScript("UPDATE TB_IPTU_LANCAMENTOS L SET L.ID_IMOVEL2 = (SELECT ID FROM TB_IMOVEL WHERE "
                           "CODIGO = L.ID_IMOVEL AND SEQUENCIAL = L.ID_SEQUENCIA);");
    AExecute.AddColumn(NewColumn("ID_IMOVEL2", DT::dtINTEGER), "TB_ITBI");
    AExecute.ExecuteScript("UPDATE TB_ITBI I SET I.ID_IMOVEL2 = (SELECT ID FROM TB_IMOVEL WHERE CODIGO = "
                           "I.ID_IMOVEL AND SEQUENCIAL = I.ID_SEQUENCIA);");
    // The old ID_IMOVEL has to be dropped before the spare column can take its name. Afterwards
    // ID_IMOVEL in these two tables holds TB_IMOVEL.ID and no longer a property code.
    for (const char* table : {"TB_IPTU_LANCAMENTOS", "TB_ITBI"}) {
        AExecute.DropColumn("ID_IMOVEL", table);
        AExecute.DropColumn("ID_SEQUENCIA", table);
        AExecute.RenameColumn("ID_IMOVEL", "ID_IMOVEL2", table);
    }

    AExecute.AddForeignKey(
        NewForeignKey("TB_IPTU_LAN_FK0", "TB_IMOVEL", "ID", "TB_IPTU_LANCAMENTOS", "ID_IMOVEL"));
    AExecute.AddForeignKey(NewForeignKey("TB_ITBI_FK0", "TB_IMOVEL", "ID", "TB_ITBI", "ID_IMOVEL"));

    // These two tables keep their values: the renamed column still holds the property code, not
    // the new ID.
    AExecute.RenameColumn("CODIGO_IMOVEL", "ID_IMOVEL", "TB_IMOVEL_HISTORICO");
    AExecute.RenameColumn("CODIGO_IMOVEL", "ID_IMOVEL", "TB_DAM");

    // The filter on comando applies after the highest sequencial has been picked. If code 7 has
    // rows 1, 2 and 3 and row 3 carries 'C', the code disappears from the view instead of falling
    // back to row 2. A null comando is left out as well, since the comparison is then not true.
    const std::string view = Lines(
        {"create or alter view view_imovel_atual", "as", "select", "i.*", "from", "tb_imovel i",
         "inner join (", "select codigo, max(sequencial) as sequencial", "from tb_imovel", "group by codigo",
         ") ia on (ia.codigo = i.codigo and ia.sequencial = i.sequencial)", "where i.comando <> 'C'"});
    Log(AStep, 32, "Alterando view " + Q("VIEW_IMOVEL_ATUAL"));
    AExecute.ExecuteScript(view);
}

void GeneratedKeys(TMigration& AStep, TExecute& AExecute) {
    const RGeneratedKey keys[] = {
        {"TB_FATOR_LOCALIZACAO_VALORES",
         "TB_FAT_LOC_VAL_PKY",
         "TB_FATOR_LOCALIZACAO_VALORES_PK",
         "PK_TB_FATOR_LOCALIZACAO_VALORES",
         "UNQ_TB_FATOR_LOCALIZACAO_VALOR",
         {"DATA", "ID_FATOR_LOCALIZACAO"}},
        {"TB_FATOR_VALORES",
         "PKY_TB_FATOR_VALORES",
         "TB_FATOR_VALORES_PK",
         "PKY_TB_FATOR_VALORES",
         "UNQ_TB_FATOR_VALORES",
         {"DATA", "ID_ITEM"}},
        {"TB_RETORNO_BANCARIO_REGISTROS",
         "TB_RETORNO_BANCARIO_R_PK1",
         "TB_RETORNO_BANCARIO_R_PK",
         "PK_TB_RETORNO_BANCARIO_REGISTRO",
         "UNQ_TB_RETORNO_BANCARIO_R",
         {"ID_RETORNO", "SEQUENCIAL_REGISTRO"}},
        {"TB_SUBTIPOS_VALORES",
         "PKY_TB_SUBTIPOS_VALORES",
         "TB_SUBTIPOS_VALORES_PK",
         "PKY_TB_SUBTIPOS_VALORES",
         "UNQ_TB_SUBTIPOS_VALORES",
         {"DATA", "FATOR", "COD_COMBINACAO"}},
        {"TC_SELIC", "INTEG_47", "TC_SELIC_PK", "PKY_TC_SELIC", "UNQ_TC_SELIC", {"ANO", "MES"}},
    };
    for (const auto& key : keys) {
        if (AExecute.ColumnExists("ID", key.Table))
            continue;
        Log(AStep, 32, "Ajustando Chave Primária na tabela " + Q(key.Table));
        GeneratedKey(AExecute, key);
    }
    // TB_IMOVEL has its own routine because other tables refer to it by the old pair of columns
    // and must be converted with it.
    if (!AExecute.ColumnExists("ID", "TB_IMOVEL")) {
        Log(AStep, 32, "Ajustando Chave Primária na tabela " + Q("TB_IMOVEL"));
        PropertyKey(AStep, AExecute);
    }
}

// A permission table whose key is not the one the first form recognises is restructured here. Its key and
// check are dropped by their actual names, and the sequence is made only when the first form has not made it.
void PermissionRestructuring(TMigration& AStep, TExecute& AExecute) {
    // ID may be present because PermissionKeyFirstForm has just added it or because an earlier run
    // got this far.
    if (AExecute.ColumnExists("ID", Permissoes))
        return;
    Log(AStep, 32, "Reestruturando tabela " + Q(Permissoes));
    DropPrimaryKeyNamedOrActual(AExecute, "INTEG_21", Permissoes);
    DropCheckNamedOrActual(AExecute, "INTEG_17", Permissoes, {"TIPO", "PERMISSOES"});
    for (const char* column : {"TIPO", "PERMISSOES"})
        if (AExecute.ColumnExists(column, Permissoes))
            AExecute.DropColumn(column, Permissoes);
    if (!AExecute.SequenceExists("TB_ACESSO_PERMISSOES_PK"))
        AExecute.CreateSequence(NewSequence("TB_ACESSO_PERMISSOES_PK"));
    AExecute.AddColumn(NewColumn("ID", DT::dtINTEGER), Permissoes, 0);
    AExecute.ExecuteScript("UPDATE TB_ACESSO_PERMISSOES SET ID = GEN_ID(TB_ACESSO_PERMISSOES_PK, 1);");
    AExecute.SetNullableColumn("ID", Permissoes, false);
    AExecute.AddPrimaryKey(NewPrimaryKey(Permissoes, "ID"));
    // Lets a group hold an item once at most. Duplicate pairs of GRUPO and ITEM already in the
    // table make this call fail.
    AExecute.AddIndex(NewIndex("TB_ACESSO_PERMISSOES_UN01", Permissoes, {"GRUPO", "ITEM"}, true));
}

// Compares whole names, so TAB_ATIV_MENU is matched by its own entry and not by TAB_ATIV. No new
// name is also listed as an old one, so a name that was already translated comes back unchanged
// when the step runs again.
std::string RenamedPermission(const std::string& AItem) {
    static const std::pair<const char*, const char*> renames[] = {
        {"TAB_ATIV", "TAB_SERV"},         {"TAB_ATIV_MENU", "TAB_SERV_MENU"},
        {"TAB_ATIV_INS", "TAB_SERV_INS"}, {"TAB_ATIV_EDI", "TAB_SERV_EDI"},
        {"TAB_ATIV_DEL", "TAB_SERV_DEL"}, {"REL_NF_EMI_A", "REL_NF_EMI_S"},
    };
    for (const auto& [oldKey, newKey] : renames)
        if (AItem == oldKey)
            return newKey;
    return AItem;
}

// Rewrites every permission row on each run, whatever the schema looked like before. The digest
// covers ID, GRUPO and ITEM, so each row must have its final ID by now.
void PermissionDigests(TMigration& AStep, TExecute& AExecute) {
    ActAsMigrationUser();
    Log(AStep, 32, "Recalculando hashs em " + Q(Permissoes));
    auto& connection = *AExecute.Connection();
    const auto transaction = connection.BeginTransaction();
    const auto rows = connection.CreateQuery();
    rows->SetSQLText("SELECT ID, GRUPO, ITEM FROM TB_ACESSO_PERMISSOES");
    rows->Open();
    // Loads the whole result before the first update, because the loop writes to the table this
    // query reads.
    rows->FetchAll();
    const auto update = connection.CreateQuery();
    update->SetSQLText("UPDATE TB_ACESSO_PERMISSOES SET ITEM = :ITEM, HASH = :HASH WHERE ID = :ID");
    for (; !rows->Eof(); rows->Next()) {
        const int id = rows->Fields()[0].AsInteger();
        const std::string grupo = rows->Fields()[1].AsString();
        const std::string item = RenamedPermission(rows->Fields()[2].AsString());
        update->ParamByName("ITEM").SetValue(item);
        // The digest is made from the translated name, the same value that goes into ITEM:
        // TAB_ATIV is both stored and digested as TAB_SERV.
        update->ParamByName("HASH").SetValue(PermissionDigest(id, grupo, item));
        update->ParamByName("ID").SetValue(id);
        update->ExecSQL();
    }
    rows->Close();
    transaction->Commit();
}

} // namespace

// The order carries dependencies: permit rows and services are both copied from TB_ATIVIDADE, so
// they come before its removal, and TI_LCP116 must exist before TB_SERVICO can refer to it.
void TMigration_32::Up() {
    TExecute& execute = *Execute;

    PermissionKeyFirstForm(execute);

    if (!execute.ColumnExists("PERFIL", "TB_ACESSO_USUARIOS"))
        execute.ExecuteScript("ALTER TABLE TB_ACESSO_USUARIOS ADD PERFIL BLOB SUB_TYPE TEXT");
    if (!execute.ColumnExists("FONE", "TB_ACESSO_USUARIOS"))
        execute.AddColumn(NewColumn("FONE", DT::dtVARCHAR, 20), "TB_ACESSO_USUARIOS");
    if (!execute.ColumnExists("EMAIL", "TB_ACESSO_USUARIOS"))
        execute.AddColumn(NewColumn("EMAIL", DT::dtVARCHAR, 100), "TB_ACESSO_USUARIOS");

    for (const char* column : {"TABELA_ASSOCIADA", "REGISTRO_ASSOCIADO_CHAVE"}) {
        if (execute.ColumnExists(column, "LOG_TABELAS"))
            MakeNullable(execute, column, "LOG_TABELAS");
        else
            execute.AddColumn(NewColumn(column, DT::dtVARCHAR, 255), "LOG_TABELAS");
    }
    execute.ExecuteScript("UPDATE LOG_TABELAS SET TABELA_ASSOCIADA = '' WHERE TABELA_ASSOCIADA IS NULL;");
    execute.ExecuteScript(
        "UPDATE LOG_TABELAS SET REGISTRO_ASSOCIADO_CHAVE = '' WHERE REGISTRO_ASSOCIADO_CHAVE IS NULL;");
    execute.ExecuteScript("UPDATE LOG_TABELAS SET TABELA = UPPER(TABELA);");

    // The activity foreign keys, under their usual names or whatever names the database gave them: the
    // activity table cannot be dropped below while either remains.
    DropForeignKeyNamedOrActual(execute, "INTEG_153", "TB_CONTRIBUINTE", "ID_ATIVIDADE", "TB_ATIVIDADE");
    DropForeignKeyNamedOrActual(execute, "INTEG_169", "TB_NOTA_FISCAL", "ID_ATIVIDADE", "TB_ATIVIDADE");

    if (!execute.TableExists("TB_ALVARA_CNAE")) {
        Log(*this, 32, "Criando tabela " + Q("TB_ALVARA_CNAE"));
        execute.CreateSequence(NewSequence("TB_ALVARA_CNAE_PK"));
        execute.CreateTable(NewTable("TB_ALVARA_CNAE", {NewColumn("ID", DT::dtINTEGER, false),
                                                        NewColumn("ALVARA_ID", DT::dtINTEGER, false),
                                                        NewColumn("CNAE", DT::dtVARCHAR, 9, false),
                                                        NewColumn("DESCRICAO", DT::dtVARCHAR, 200, false),
                                                        NewColumn("PRINCIPAL", DT::dtVARCHAR, 1, false)}));
        execute.AddPrimaryKey(NewPrimaryKey("TB_ALVARA_CNAE", "ID"));
        execute.AddForeignKey(
            NewForeignKey("TB_ALVARA_CNAE_FK01", "TB_ALVARA", "ID_ALVARA", "TB_ALVARA_CNAE", "ALVARA_ID"));
        // Gives a permit its contributor's activity as a CNAE row with PRINCIPAL 'S', storing the
        // activity key itself in CNAE. The inner joins pass over permits whose contributor has no
        // activity. It has to run while TB_CONTRIBUINTE still has ID_ATIVIDADE, which is renamed
        // further down.
        execute.ExecuteScript(
            "insert into tb_alvara_cnae(id, alvara_id, cnae, descricao, principal) select "
            "GEN_ID(TB_ALVARA_CNAE_PK, 1), alv.id_alvara, c.id_atividade, a.descricao, 'S' from "
            "  tb_alvara alv   inner join tb_contribuinte c on (c.id_contribuinte = "
            "alv.id_contribuinte)   inner join tb_atividade a on (a.id_atividade = c.id_atividade)");
    }

    if (execute.TableExists("TB_CONTRIBUINTE_CNAE") &&
        !execute.ColumnExists("PRINCIPAL", "TB_CONTRIBUINTE_CNAE")) {
        Log(*this, 32, "Criando campo " + Q("PRINCIPAL") + " na tabela " + Q("TB_CONTRIBUINTE_CNAE"));
        execute.AddColumn(NewColumn("PRINCIPAL", DT::dtVARCHAR, 1), "TB_CONTRIBUINTE_CNAE");
    }

    if (!execute.TableExists("TI_LCP116")) {
        Log(*this, 32, "Criando tabela " + Q("TI_LCP116"));
        execute.CreateTable(NewTable("TI_LCP116", {NewColumn("CODIGO", DT::dtVARCHAR, 5, false),
                                                   NewColumn("DESCRICAO", DT::dtVARCHAR, 500, false)}));
        execute.AddPrimaryKey(NewPrimaryKey("TI_LCP116", "CODIGO"));
        // 238 rows with one prepared statement in one transaction.
        LoadLcp116Seed(*execute.Connection());
    }

    if (!execute.TableExists("TB_SERVICO")) {
        Log(*this, 32, "Criando tabela " + Q("TB_SERVICO"));
        execute.CreateTable(NewTable(
            "TB_SERVICO",
            {NewColumn("ID_SERVICO", DT::dtINTEGER, false), NewColumn("CODIGO_SERVICO", DT::dtVARCHAR, 5),
             NewColumn("DESCRICAO", DT::dtVARCHAR, 150, false),
             NewColumn("ISS_ALIQUOTA", DT::dtNUMERIC, 10, 2, false),
             NewColumn("INSS_COBRANCA", DT::dtVARCHAR, 1, false),
             NewColumn("INSS_DEDUCAO", DT::dtNUMERIC, 10, 2), NewColumn("IR_DEDUCAO", DT::dtNUMERIC, 10, 2),
             NewColumn("TAXA_COBRANCA", DT::dtVARCHAR, 1, false),
             NewColumn("REDUCAO_BASE_CALCULO", DT::dtNUMERIC, 10, 2, false),
             NewColumn("OBSERVACAO", DT::dtTEXT)}));
        execute.AddPrimaryKey(NewPrimaryKey("TB_SERVICO", "ID_SERVICO"));
        execute.AddForeignKey(
            NewForeignKey("TB_SERVICO_FK01", "TI_LCP116", "CODIGO", "TB_SERVICO", "CODIGO_SERVICO"));
        // Services keep the activity's key, so activity 12 becomes service 12 and the references
        // need a new column name but no new values. CODIGO_SERVICO is not filled; it stays null,
        // which the foreign key to TI_LCP116 accepts.
        execute.ExecuteScript(
            "insert into tb_servico(id_servico, descricao, iss_aliquota, inss_cobranca, "
            "inss_deducao, ir_deducao, taxa_cobranca, reducao_base_calculo, observacao) select "
            "id_atividade, descricao, iss_aliquota, inss_cobranca, inss_deducao, ir_deducao, "
            "taxa_cobranca, reducao_base_calculo, observacao from tb_atividade ");
        // Continues the numbering of the copied keys: with TB_ATIVIDADE_PK at 85 the next service
        // gets 86. Starting afresh could hand out keys that are already taken.
        if (!execute.SequenceExists("TB_SERVICO_PK")) {
            execute.CreateSequence(NewSequence("TB_SERVICO_PK"));
            execute.SetSequenceValue(NewSequence("TB_SERVICO_PK"),
                                     execute.GetSequenceValue(NewSequence("TB_ATIVIDADE_PK")));
        }
        for (const char* table : {"TB_CONTRIBUINTE", "TB_NOTA_FISCAL"})
            if (execute.ColumnExists("ID_ATIVIDADE", table))
                execute.RenameColumn("ID_SERVICO", "ID_ATIVIDADE", table);
        execute.AddForeignKey(NewForeignKey("TB_CONTRIBUINTE_FK01", "TB_SERVICO", "ID_SERVICO",
                                            "TB_CONTRIBUINTE", "ID_SERVICO"));
        execute.AddForeignKey(
            NewForeignKey("TB_NOTA_FISCAL_FK01", "TB_SERVICO", "ID_SERVICO", "TB_NOTA_FISCAL", "ID_SERVICO"));
    }

    Log(*this, 32, "Alterando procedure " + Q("TRIM_TABELAS"));
    // The terminator becomes ^ so that the semicolons inside the body do not end the statement
    // early. The body refers to tb_servico and not to tb_atividade. Firebird will not drop a table
    // that a procedure depends on, so this comes before the removal below.
    execute.ExecuteScript(Lines(
        {"SET TERM ^ ;", "create or alter procedure TRIM_TABELAS", "as", "begin",
         "  update tb_contribuinte set nome = trim(nome);", "  update tb_tomador set nome = trim(nome);",
         "  update tb_servico set descricao = trim(descricao);",
         "  update tb_alvara_tipo set descricao = trim(descricao);",
         "  update tb_bairro set descricao = trim(descricao);",
         "  update tb_logradouro set descricao = trim(descricao);",
         "  update tb_logradouro_tipo set descricao = trim(descricao);",
         "  update tb_natureza_itbi set descricao = trim(descricao);",
         "  update tb_receita set descricao = trim(descricao);", "  suspend;", "end^", "SET TERM ; ^"}));

    if (execute.TableExists("TB_ATIVIDADE"))
        execute.DropTable("TB_ATIVIDADE");
    if (execute.SequenceExists("TB_ATIVIDADE_PK"))
        execute.DropSequence(NewSequence("TB_ATIVIDADE_PK"));

    if (!execute.ColumnExists("ALVARA_COBRAR_TAXA", "TB_PARAMETROS")) {
        Log(*this, 32, "Criando campo " + Q("ALVARA_COBRAR_TAXA") + " na tabela " + Q("TB_PARAMETROS"));
        execute.AddColumn(NewColumn("ALVARA_COBRAR_TAXA", DT::dtVARCHAR, 1), "TB_PARAMETROS");
        execute.ExecuteScript("UPDATE TB_PARAMETROS SET ALVARA_COBRAR_TAXA = 'S'");
        execute.SetNullableColumn("ALVARA_COBRAR_TAXA", "TB_PARAMETROS", false);
    }
    for (const char* column : {"ID_RECEITA_JUROS", "ID_RECEITA_MULTA"})
        if (!execute.ColumnExists(column, "TB_PARAMETROS"))
            execute.AddColumn(NewColumn(column, DT::dtINTEGER), "TB_PARAMETROS");

    MakeNullable(execute, "HISTORICO", "LOG_GERAL");

    ShortColumnNames(*this, execute);
    GeneratedKeys(*this, execute);
    PermissionRestructuring(*this, execute);
    PermissionDigests(*this, execute);
}

} // namespace Zuv::Migrations
