// Version 10: the occupancy certificate (habite-se): its table and DAM type, its revenue link, signature
// lines, calculation settings and texts in the parameters, and its permissions.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;

namespace {

// Sets up the certificate's storage first and its settings second: a wide table with its keys,
// then columns in the single parameters table, then permissions. Each parameter column has its own
// check, so a run that stopped halfway can go on with the columns still absent. New columns name
// an earlier one as their neighbour, which ties the blocks to their order and to version 5, where
// CERTIDAO_LEGISLACAO is created. Down is empty.
constexpr int Versao10 = 10;

class TMigration_10 : public TMigration {
public:
    void Up() override;
    void Down() override {}
};

void TMigration_10::Up() {
    auto& x = *Execute;
    if (!x.TableExists("TB_HABITE")) {
        Log(*this, Versao10, MsgTabela("TB_HABITE"));
        // The column list is built in memory in three parts and handed over once: 23 fixed
        // columns, 5 groups of 6, and 5 closing ones, 58 in all. Their order here is the order
        // given to CreateTable.
        std::vector<TColumn> c = {Int("ID_HABITE", false),
                                  Varchar("TIPO", 1, false),
                                  Date("DATA_EMISSAO", false),
                                  Date("DATA_VENCIMENTO", false),
                                  Varchar("OBRA_NOME", 200, false),
                                  Varchar("OBRA_ART", 30),
                                  Numeric("OBRA_AREA_TOTAL", 15, 2, false),
                                  Int("OBRA_QTD_UNIDADES", false),
                                  Date("OBRA_DATA_INICIAL", false),
                                  Date("OBRA_DATA_FINAL"),
                                  Varchar("NUMERO_ALVARA", 40, false),
                                  Int("ID_LOGRADOURO", false),
                                  Varchar("ENDERECO_NUMERO", 15, false),
                                  Varchar("ENDERECO_COMPLEMENTO", 100),
                                  Int("ID_BAIRRO", false),
                                  Varchar("CEP", 8, false),
                                  Int("ID_CONTRIBUINTE", false),
                                  Varchar("RESPONSAVEL_TECNICO", 200, false),
                                  Varchar("CREA_NUM", 50, false),
                                  Varchar("CREA_UF", 2, false),
                                  Text("ESPECIFICACAO", false),
                                  Text("OBSERVACAO"),
                                  Numeric("BASE_CALCULO", 15, 2)};
        // Up to five revenues are kept in the row itself, not in a child table. For i = 2 the
        // names are REC2_ID, REC2_TIPO_RECEITA, REC2_TIPO_VALOR, REC2_BASE_CALCULO,
        // REC2_REFERENCIA and REC2_VALOR. The upper limit of 5 must match the foreign key loop
        // below.
        for (int i = 1; i <= 5; ++i) {
            const std::string p = "REC" + std::to_string(i) + "_";
            c.insert(c.end(), {Int(p + "ID"), Varchar(p + "TIPO_RECEITA", 10), Varchar(p + "TIPO_VALOR", 1),
                               Numeric(p + "BASE_CALCULO", 10, 2), Numeric(p + "REFERENCIA", 10, 2),
                               Numeric(p + "VALOR", 15, 2)});
        }
        c.insert(c.end(), {Numeric("VALOR_TOTAL_RECEITAS", 15, 2), Int("QTD_IMPRESSAO"), Varchar("STATUS", 1),
                           Date("CANCELAMENTO_DATA"), Varchar("CANCELAMENTO_MOTIVO", 255)});
        x.CreateTable(NewTable("TB_HABITE", c));
        x.CreateSequence(NewSequence("TB_HABITE_PK"));
        x.AddPrimaryKey(NewPrimaryKey("TB_HABITE", "ID_HABITE"));
        // The three keys below need the taxpayer, street and district tables to exist already. FK1
        // to FK3 are used up here, and the numbering in the loop goes on from there.
        x.AddForeignKey(NewForeignKey("TB_HABITE_FK1", "TB_CONTRIBUINTE", "ID_CONTRIBUINTE", "TB_HABITE",
                                      "ID_CONTRIBUINTE"));
        x.AddForeignKey(
            NewForeignKey("TB_HABITE_FK2", "TB_LOGRADOURO", "ID_LOGRADOURO", "TB_HABITE", "ID_LOGRADOURO"));
        x.AddForeignKey(NewForeignKey("TB_HABITE_FK3", "TB_BAIRRO", "ID_BAIRRO", "TB_HABITE", "ID_BAIRRO"));
        // The offset of 3 skips the names already taken: REC1_ID gets TB_HABITE_FK4 and REC5_ID
        // gets TB_HABITE_FK8. A null id is not checked by a foreign key, so unused groups can stay
        // empty.
        for (int i = 1; i <= 5; ++i)
            x.AddForeignKey(NewForeignKey("TB_HABITE_FK" + std::to_string(i + 3), "TB_RECEITA", "ID_RECEITA",
                                          "TB_HABITE", "REC" + std::to_string(i) + "_ID"));
        // Sits inside the table check, so type 6 is inserted in the run that creates TB_HABITE and
        // not again on a later one.
        x.ExecuteScript("INSERT INTO TI_DAM_TIPO(COD_DAM_TIPO,DESCRICAO) VALUES(6,'HABITE-SE');");
    }
    if (!x.ColumnExists("ID_RECEITA_HABITE", "TB_PARAMETROS")) {
        Log(*this, Versao10, "Modificando tabela \"TB_PARAMETROS\"");
        x.AddColumn(Int("ID_RECEITA_HABITE"), "TB_PARAMETROS", "ID_RECEITA_ITBI");
        // Comes after AddColumn because the constraint needs the column; it lets the setting point
        // to existing revenues alone.
        x.AddForeignKey(NewForeignKey("TB_PARAMETROS_ID_RECEITA_HABITE", "TB_RECEITA", "ID_RECEITA",
                                      "TB_PARAMETROS", "ID_RECEITA_HABITE"));
    }
    if (!x.ColumnExists("ASSINATURA_HABITE1", "TB_PARAMETROS"))
        x.AddColumn(Varchar("ASSINATURA_HABITE1", 100), "TB_PARAMETROS", "ASSINATURA_ITBI2");
    // Placed after ASSINATURA_HABITE1, which the check above has made sure of.
    if (!x.ColumnExists("ASSINATURA_HABITE2", "TB_PARAMETROS"))
        x.AddColumn(Varchar("ASSINATURA_HABITE2", 100), "TB_PARAMETROS", "ASSINATURA_HABITE1");
    // Add, fill, then forbid nulls: existing parameter rows would still hold null if the last step
    // came before the update. The fee column below follows the same pattern.
    if (!x.ColumnExists("HABITE_TIPO_CALCULO", "TB_PARAMETROS")) {
        x.AddColumn(Varchar("HABITE_TIPO_CALCULO", 1), "TB_PARAMETROS", "CERTIDAO_LEGISLACAO");
        // The value is written just in the run that adds the column, so a setting changed later is
        // not reset.
        x.ExecuteScript("update tb_parametros set habite_tipo_calculo='A';");
        x.SetNullableColumn("HABITE_TIPO_CALCULO", "TB_PARAMETROS", false);
    }
    if (!x.ColumnExists("HABITE_COBRAR_TX_EXPEDIENTE", "TB_PARAMETROS")) {
        x.AddColumn(Varchar("HABITE_COBRAR_TX_EXPEDIENTE", 1), "TB_PARAMETROS", "HABITE_TIPO_CALCULO");
        x.ExecuteScript("update tb_parametros set HABITE_COBRAR_TX_EXPEDIENTE='S';");
        x.SetNullableColumn("HABITE_COBRAR_TX_EXPEDIENTE", "TB_PARAMETROS", false);
    }
    // The two texts stay nullable, unlike the two settings above. Their wording is a starting
    // value, written once with the column, so text edited afterwards survives another run.
    if (!x.ColumnExists("HABITE_TEXTO1", "TB_PARAMETROS")) {
        x.AddColumn(Text("HABITE_TEXTO1"), "TB_PARAMETROS", "HABITE_COBRAR_TX_EXPEDIENTE");
        x.ExecuteScript(
            "update tb_parametros set HABITE_TEXTO1='A Secretaria Municipal de Obras, usando das "
            "atribuições que lhe são conferidas pelas leis municipais e após vistoria regulamentar, "
            "expede o presente termo de HABITE-SE para a obra abaixo caracterizada.';");
    }
    if (!x.ColumnExists("HABITE_TEXTO2", "TB_PARAMETROS")) {
        // Needs HABITE_TEXTO1 as its neighbour, so this block stays below the previous one.
        x.AddColumn(Text("HABITE_TEXTO2"), "TB_PARAMETROS", "HABITE_TEXTO1");
        x.ExecuteScript(
            "update tb_parametros set HABITE_TEXTO2='O presente documento, devidamente assinado e "
            "carimbado, ressalvadas as informações inexatas, constitui termo de HABITE-SE, tal como "
            "previsto na legislação do município, sendo válida para todods os efeitos legais.';");
    }
    // Has no check around it and runs each time Up does, after the schema changes.
    AjustarPermissoes(*this, Versao10,
                      std::vector<std::pair<std::string, bool>>{{"REL_NF_EMI_T", true},
                                                                {"LAN_HABITE_MENU", true},
                                                                {"LAN_HABITE_INS", true},
                                                                {"LAN_HABITE_EDI", true},
                                                                {"LAN_HABITE_DUP", true},
                                                                {"LAN_HABITE_CAN", false},
                                                                {"LAN_HABITE_EMI", true}});
}

} // namespace

// The literal 10 is what the framework registers; Versao10 goes to the log lines and the
// permission helper, so the two have to agree.
void RegisterMigration10() {
    TReflection::RegisterMigration<TMigration_10>(10);
}

} // namespace Zuv::Migrations
