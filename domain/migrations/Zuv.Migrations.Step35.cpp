// Schema version 35: the clearance-certificate models with their default text, the permission table in its
// (ID, GRUPO, ITEM) layout, users' profiles and the permissions of the model register.
#include <string>
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Migration.Schema.ForeignKey.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"
#include "Platform.Db.Script.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using namespace Vantrel::Migration;
using DT = TDefine::DataTypes;

namespace {

// Moves the clearance-certificate text out of the parameters into a table of models, then brings
// the permission table to its ID layout and grants the permissions for the new register. This
// text, with its names in braces left as they stand, is put in front of the stored legislation
// text. The result becomes the first model, and the parameters then point to it. Tests on columns,
// tables and sequences keep a repeated run from doing the schema work twice.
constexpr const char* TemplateText =
    "A {EMPRESA_NOME}, no uso de suas atribuições legais e através da Secretaria Municipal de Finanças, após "
    "realização de consulta nos arquivos fiscais desta prefeitura, foi verificado que o contribuinte "
    "{CONTRIBUINTE_NOME}, inscrito no {CONTRIBUINTE_CPF_CNPJ_SIGLA} sob o Nº {CONTRIBUINTE_CPF_CNPJ}, "
    "encontra-se "
    "em REGULARIDADE para com os tributos municipais.";

void TemplatePrefix(TMigration& AStep, TExecute& AExecute) {
    // VERSAO_RELATORIO also records that the text has been prefixed. It is created after that
    // update, so once it exists the text is not put in front a second time.
    if (!AExecute.ColumnExists("VERSAO_RELATORIO", "TB_CERTIDAO_NEGATIVA")) {
        Log(AStep, 35,
            "Alterando conteúdo da coluna " + Q("CERTIDAO_LEGISLACAO") + " da tabela " + Q("TB_PARAMETROS"));
        // The two CR LF pairs leave one blank line between the new text and the old.
        AExecute.ExecuteScript(std::string("UPDATE TB_PARAMETROS SET CERTIDAO_LEGISLACAO = ") +
                               Platform::Db::TextLiteral(TemplateText) +
                               " || ASCII_CHAR(13) || ASCII_CHAR(10) || ASCII_CHAR(13) || ASCII_CHAR(10) || "
                               "CERTIDAO_LEGISLACAO;");
        Log(AStep, 35, "Criando coluna " + Q("VERSAO_RELATORIO") + " na tabela " + Q("TB_CERTIDAO_NEGATIVA"));
        AExecute.AddColumn(NewColumn("VERSAO_RELATORIO", DT::dtINTEGER), "TB_CERTIDAO_NEGATIVA");
        AExecute.ExecuteScript("UPDATE TB_CERTIDAO_NEGATIVA SET VERSAO_RELATORIO = 1;");
        AExecute.SetNullableColumn("VERSAO_RELATORIO", "TB_CERTIDAO_NEGATIVA", false);
    }

    if (!AExecute.SequenceExists("TB_MODELO_CERTIDAO_NEGATIVA_PK")) {
        Log(AStep, 35, "Criando generator " + Q("TB_MODELO_CERTIDAO_NEGATIVA_PK"));
        AExecute.CreateSequence(NewSequence("TB_MODELO_CERTIDAO_NEGATIVA_PK"));
    }

    if (!AExecute.TableExists("TB_MODELO_CERTIDAO_NEGATIVA")) {
        Log(AStep, 35, "Criando tabela " + Q("TB_MODELO_CERTIDAO_NEGATIVA"));
        AExecute.CreateTable(
            NewTable("TB_MODELO_CERTIDAO_NEGATIVA",
                     {NewColumn("ID", DT::dtINTEGER, false), NewColumn("TITULO", DT::dtVARCHAR, 50, false),
                      NewColumn("LEGISLACAO", DT::dtTEXT, false)}));
        AExecute.AddPrimaryKey(
            NewPrimaryKey("TB_MODELO_CERTIDAO_NEGATIVA_PKY", "TB_MODELO_CERTIDAO_NEGATIVA", "ID"));
        // FIRST 1 makes a single model even if TB_PARAMETROS has several rows. The text, prefix
        // included, must be copied before its old column is dropped below.
        AExecute.ExecuteScript(
            "INSERT INTO TB_MODELO_CERTIDAO_NEGATIVA(ID, TITULO, LEGISLACAO) SELECT FIRST 1 "
            "GEN_ID(TB_MODELO_CERTIDAO_NEGATIVA_PK, 1), 'MODELO PADRÃO', CERTIDAO_LEGISLACAO FROM "
            "TB_PARAMETROS");
        AExecute.DropColumn("CERTIDAO_LEGISLACAO", "TB_PARAMETROS");
        AExecute.AddColumn(NewColumn("MODELO_CERTIDAO_NEGATIVA_ID", DT::dtINTEGER), "TB_PARAMETROS");
        AExecute.AddForeignKey(NewForeignKey("TB_PARAMETROS_MODELO_CERTIDAO", "TB_MODELO_CERTIDAO_NEGATIVA",
                                             "ID", "TB_PARAMETROS", "MODELO_CERTIDAO_NEGATIVA_ID"));
        // Step 0 reads the sequence without advancing it, which gives the ID of the model just
        // inserted: if the insert drew 1, this writes 1. The foreign key accepts nulls until then,
        // and they are forbidden only after this update.
        AExecute.ExecuteScript(
            "UPDATE TB_PARAMETROS SET MODELO_CERTIDAO_NEGATIVA_ID=GEN_ID(TB_MODELO_CERTIDAO_NEGATIVA_PK, 0)");
        AExecute.SetNullableColumn("MODELO_CERTIDAO_NEGATIVA_ID", "TB_PARAMETROS", false);
    }
}

// Where step 32 has already added ID, what may be left here is the removal of PERMISSOES and TIPO,
// which PermissionKeyFirstForm leaves in place.
void PermissionLayout(TMigration& AStep, TExecute& AExecute) {
    constexpr const char* table = "TB_ACESSO_PERMISSOES";
    for (const char* column : {"PERMISSOES", "TIPO"}) {
        if (!AExecute.ColumnExists(column, table))
            continue;
        Log(AStep, 35, std::string("Excluindo coluna ") + Q(column) + " da tabela " + Q(table));
        AExecute.DropColumn(column, table);
    }
    if (!AExecute.SequenceExists("TB_ACESSO_PERMISSOES_PK")) {
        Log(AStep, 35, "Criando generator " + Q("TB_ACESSO_PERMISSOES_PK"));
        AExecute.CreateSequence(NewSequence("TB_ACESSO_PERMISSOES_PK"));
    }
    if (!AExecute.ColumnExists("ID", table)) {
        // The old key under its usual name or whatever name the database gave it.
        const std::string key = AExecute.PrimaryKeyExists("INTEG_21", table)
                                    ? std::string("INTEG_21")
                                    : ActualPrimaryKey(AExecute, table);
        // An empty name means that no primary key was found, so there is nothing to drop.
        if (!key.empty()) {
            Log(AStep, 35, "Excluindo constraint " + Q(key) + " da tabela " + Q(table));
            AExecute.DropPrimaryKey(key, table);
        }
        Log(AStep, 35, "Criando coluna " + Q("ID") + " na tabela " + Q(table));
        AExecute.AddColumn(NewColumn("ID", DT::dtINTEGER), table);
        // Draws one number per row; they have to be there before the column can refuse nulls and
        // carry the key.
        AExecute.ExecuteScript("UPDATE TB_ACESSO_PERMISSOES SET ID=GEN_ID(TB_ACESSO_PERMISSOES_PK, 1)");
        AExecute.SetNullableColumn("ID", table, false);
        Log(AStep, 35, "Refazendo constraint de chave primária da tabela " + Q(table));
        AExecute.AddPrimaryKey(NewPrimaryKey("PKY_TB_ACESSO_PERMISSOES", table, "ID"));
    }
    // Step 32 adds the same column, so this has an effect only where it is still absent.
    if (!AExecute.ColumnExists("PERFIL", "TB_ACESSO_USUARIOS")) {
        Log(AStep, 35, "Criando coluna " + Q("PERFIL") + " da tabela " + Q("TB_ACESSO_USUARIOS"));
        AExecute.AddColumn(NewColumn("PERFIL", DT::dtTEXT), "TB_ACESSO_USUARIOS");
    }
}

} // namespace

// The layout comes before the grants, so that the permission table has its ID column by the time
// they are made.
void TMigration_35::Up() {
    TemplatePrefix(*this, *Execute);
    PermissionLayout(*this, *Execute);
    GrantByFlagWithId(*this, 35,
                      {{"TAB_MODELO_CERTIDAO", true},
                       {"TAB_MODELO_CERTIDAO_MENU", true},
                       {"TAB_MODELO_CERTIDAO_INS", true},
                       {"TAB_MODELO_CERTIDAO_EDI", true},
                       {"TAB_MODELO_CERTIDAO_DEL", true}});
}

} // namespace Zuv::Migrations
