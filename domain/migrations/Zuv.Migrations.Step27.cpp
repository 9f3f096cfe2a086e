// Schema version 27: longer name columns, taxpayer details deleted with their taxpayer, the income-tax table
// of April 2015, the monthly SELIC rates up to February 2015 and the trimming procedure with payers' names.
#include <cstdio>
#include "Migration.Execute.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;

namespace {

// The monthly rates in hundredths of a percent, January 2008 to February 2015.
constexpr int SelicRates[] = {
    93,  80, 84, 90, 88, 96, 107, 102, 110, 118, 102, 112, // 2008
    105, 86, 97, 84, 77, 76, 79,  69,  69,  69,  66,  73,  // 2009
    66,  59, 76, 67, 75, 79, 86,  89,  85,  81,  81,  93,  // 2010
    86,  84, 92, 84, 99, 96, 97,  107, 94,  88,  86,  91,  // 2011
    89,  75, 82, 71, 74, 64, 68,  69,  54,  61,  55,  55,  // 2012
    60,  49, 55, 61, 60, 61, 72,  71,  71,  81,  72,  79,  // 2013
    85,  79, 77, 82, 87, 82, 95,  87,  91,  95,  84,  96,  // 2014
    94,  82,                                               // 2015
};

} // namespace

// Works through independent changes in sequence. The length changes, the foreign keys and the
// procedure are applied without a check, and so rely on the tables and constraints of earlier
// steps; the income-tax row and the SELIC rates are written so that a repeated run ends with the
// same data.
void TMigration_27::Up() {
    Log(*this, 27, "Alterando tamanho do campo " + Q("NOME") + " da tabela " + Q("TB_CONTRIBUINTE"));
    Execute->ExecuteScript("alter table tb_contribuinte alter nome type varchar(150);");
    Log(*this, 27,
        "Alterando tamanho do campo " + Q("OUTRO_DOCUMENTO") + " da tabela " + Q("TB_CONTRIBUINTE"));
    Execute->ExecuteScript("alter table tb_contribuinte alter outro_documento type varchar(30);");
    Log(*this, 27, "Alterando tamanho do campo " + Q("DESCRICAO") + " da tabela " + Q("TB_ATIVIDADE"));
    Execute->ExecuteScript("alter table tb_atividade alter descricao type varchar(150);");

    Log(*this, 27, "Alterando Foreign Keys da tabela " + Q("TB_CONTRIBUINTE_REPRESENTANTE"));
    // A constraint's delete rule cannot be altered in place, so it is dropped and created again
    // under the same name. The new one differs by ON DELETE CASCADE: deleting a taxpayer now also
    // deletes its representatives instead of being refused. The drop needs the constraint that
    // step 24 created.
    Execute->ExecuteScript(
        "ALTER TABLE TB_CONTRIBUINTE_REPRESENTANTE DROP CONSTRAINT TB_CONTRIBUINTE_REPRESEN_FK01;");
    Execute->ExecuteScript(
        "ALTER TABLE TB_CONTRIBUINTE_REPRESENTANTE ADD CONSTRAINT TB_CONTRIBUINTE_REPRESEN_FK01 "
        "FOREIGN KEY (CONTRIBUINTE_ID) REFERENCES TB_CONTRIBUINTE(ID_CONTRIBUINTE) ON DELETE "
        "CASCADE USING INDEX TB_CONTRIBUINTE_REPRESEN_FK01;");
    Log(*this, 27, "Alterando Foreign Keys da tabela " + Q("TB_CONTRIBUINTE_CNAE"));
    Execute->ExecuteScript("ALTER TABLE TB_CONTRIBUINTE_CNAE DROP CONSTRAINT TB_CONTRIBUINTE_CNAE_FK01;");
    Execute->ExecuteScript(
        "ALTER TABLE TB_CONTRIBUINTE_CNAE ADD CONSTRAINT TB_CONTRIBUINTE_CNAE_FK01 FOREIGN KEY "
        "(CONTRIBUINTE_ID) REFERENCES TB_CONTRIBUINTE(ID_CONTRIBUINTE) ON DELETE CASCADE USING "
        "INDEX TB_CONTRIBUINTE_CNAE_FK01;");

    // The income-tax row is written with plain statements: the program's mapped class of TB_IR also maps a
    // column that this table only gets at a later version.
    Log(*this, 27, "Adicionando Tabela de IR 2015...");
    {
        ActAsMigrationUser();
        auto& connection = *Execute->Connection();
        const auto transaction = connection.BeginTransaction();
        const auto find = connection.CreateQuery();
        // The date identifies the row, and this lookup decides between update and insert, so a
        // second run does not add another row for April 2015.
        find->SetSQLText("SELECT FIRST 1 ID_IR FROM TB_IR WHERE DATA = DATE '2015-04-01'");
        find->Open();
        const bool exists = !find->IsEmpty();
        find->Close();
        // Both statements write the same figures, so a change to one belongs in the other too. An
        // update keeps the row's ID, while an insert draws a new one from TB_IR_PK. Each FAIXA is
        // where its rate starts, and the deductions make neighbouring brackets meet: at 2826.66,
        // 7.5% less 142.80 and 15% less 354.80 both give about 69.20.
        const auto write = connection.CreateQuery();
        if (exists)
            write->SetSQLText("UPDATE TB_IR SET FAIXA1 = 1903.99, ALIQUOTA1 = 7.5, DEDUCAO1 = 142.80, "
                              "FAIXA2 = 2826.66, ALIQUOTA2 = 15, DEDUCAO2 = 354.80, FAIXA3 = 3751.06, "
                              "ALIQUOTA3 = 22.5, DEDUCAO3 = 636.13, FAIXA4 = 4664.69, ALIQUOTA4 = 27.5, "
                              "DEDUCAO4 = 869.36, ALIQUOTA_IRPJ = 1.5 WHERE DATA = DATE '2015-04-01'");
        else
            write->SetSQLText(
                "INSERT INTO TB_IR (ID_IR, DATA, FAIXA1, ALIQUOTA1, DEDUCAO1, FAIXA2, ALIQUOTA2, "
                "DEDUCAO2, FAIXA3, ALIQUOTA3, DEDUCAO3, FAIXA4, ALIQUOTA4, DEDUCAO4, ALIQUOTA_IRPJ) "
                "VALUES (GEN_ID(TB_IR_PK, 1), DATE '2015-04-01', 1903.99, 7.5, 142.80, 2826.66, 15, "
                "354.80, 3751.06, 22.5, 636.13, 4664.69, 27.5, 869.36, 1.5)");
        write->ExecSQL();
        transaction->Commit();
    }

    if (Execute->ProcedureExists("GERAR_SELIC")) {
        Log(*this, 27, "Excluindo procedure " + Q("GERAR_SELIC"));
        Execute->ExecuteScript("drop procedure gerar_selic");
    }
    if (Execute->TableExists("TC_SELIC")) {
        Log(*this, 27, "Excluindo registros da tabela " + Q("TC_SELIC"));
        // The table is emptied first and refilled from the array, so no month appears twice; rates
        // stored for later months are removed as well.
        Execute->ExecuteScript("delete from tc_selic");
        Log(*this, 27, "Inserindo registros na tabela " + Q("TC_SELIC"));
        std::string script;
        // Counts months from January 2008, so the array must stay gapless and in order: one
        // missing entry would shift all later rates by a month.
        int month = 0;
        for (const int rate : SelicRates) {
            // A line such as the one for December 2014 takes 47 characters and the closing zero,
            // which fits with room to spare.
            char line[64];
            // The last entry has month 85 and rate 82: 2008 + 7 is 2015, 85 % 12 + 1 is 2, and the
            // value becomes 0.82. The two-digit format matters for rates like 105, which must give
            // 1.05 and not 1.5. Working with integers also keeps the decimal point independent of
            // the locale. The insert names no columns, so the order year, month, rate must match
            // the table.
            std::snprintf(line, sizeof line, "INSERT INTO TC_SELIC VALUES (%d, %d, %d.%02d);\r\n",
                          2008 + month / 12, month % 12 + 1, rate / 100, rate % 100);
            script += line;
            ++month;
        }
        Execute->ExecuteScript(script);
    }

    Log(*this, 27, "Alterando procedure " + Q("TRIM_TABELAS"));
    // Replaces the whole body from step 26, so the earlier updates are repeated here and the one
    // for tb_tomador is added. It is again only defined, not run.
    Execute->ExecuteScript(Lines(
        {"SET TERM ^ ;", "create or alter procedure TRIM_TABELAS", "as", "begin",
         "  update tb_contribuinte set nome = trim(nome);", "  update tb_tomador set nome = trim(nome);",
         "  update tb_atividade set descricao = trim(descricao);",
         "  update tb_alvara_tipo set descricao = trim(descricao);",
         "  update tb_bairro set descricao = trim(descricao);",
         "  update tb_logradouro set descricao = trim(descricao);",
         "  update tb_logradouro_tipo set descricao = trim(descricao);",
         "  update tb_natureza_itbi set descricao = trim(descricao);",
         "  update tb_receita set descricao = trim(descricao);", "  suspend;", "end^", "SET TERM ; ^"}));
}

} // namespace Zuv::Migrations
