// Version 11: the yearly property tax (IPTU): the parameters of each fiscal year, the rate, instalment and
// preview rules, factor values per year, composite factors, batches and assessments, the revenues of IPTU and
// its fees linked in the parameters, the cartographic location procedure, the web password and the
// permissions.
#include <string>
#include <vector>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.h"
#include "Zuv.Migrations.Support.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Script.h"
#include "Platform.Rtl.Text.h"
#include "Zuv.Migrations.Host.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using Platform::Rtl::TValue;

namespace {

// Builds the yearly property tax schema from the top down: the fiscal year's parameters first,
// then factor values, rules, batches and assessments, which refer back to them through foreign
// keys. Two kinds of data are written along the way, the components of the composite factor and
// the revenues, each through a private method of the class. Most objects are checked before they
// are created, while the revenues, the procedure and the permissions are handled again at each
// run. The numbered blocks in Up depend on earlier ones and can't be reordered freely.
constexpr int Versao11 = 11;

// One row of TI_FATOR_ITENS. The code of this step knows an item by Fator and CodItem, while the
// tables store IdItem.
struct RFatorItem {
    int IdItem;
    std::string Fator;
    int CodItem;
};

class TMigration_11 : public TMigration {
public:
    void Up() override;
    void Down() override {}

private:
    const std::vector<RFatorItem>& CarregarItens();
    int BuscarIdItem(const std::string& AFator, int ACodItem);
    void InserirSubtipo(const std::string& ASubtipo, int ACombinacao, const std::string& AFator,
                        int ACodItem);
    void InserirReceita(const std::string& ACodigo, const std::string& ADescricao);
    void CriarProcedureLocalizacaoCartografica();

    // Every factor item, read once at the first lookup.
    std::vector<RFatorItem> FItens;
};

// Returns a reference to the member list, so nothing is copied; it stays valid as long as the
// migration object does.
const std::vector<RFatorItem>& TMigration_11::CarregarItens() {
    // An empty list doubles as the mark for "not read yet", so an empty table would be queried
    // again at each lookup. The columns in the SELECT have to keep the order of the struct's
    // fields.
    if (FItens.empty())
        for (const auto& row : QueryBound(*this, "SELECT ID_ITEM, FATOR, COD_ITEM FROM TI_FATOR_ITENS"))
            FItens.push_back({row[0].AsInteger(), row[1].AsString(), row[2].AsInteger()});
    return FItens;
}

// Walks the list from the start and returns the first match. This is cheap enough here, as Up asks
// for 16 items in total.
int TMigration_11::BuscarIdItem(const std::string& AFator, int ACodItem) {
    for (const auto& item : CarregarItens())
        if (item.Fator == AFator && item.CodItem == ACodItem)
            return item.IdItem;
    // No id was found. InserirSubtipo passes the value on into ID_ITEM, where the foreign key to
    // TI_FATOR_ITENS refuses it unless such an item exists.
    return -1;
}

// Writes one component of a combination: the composite factor and combination number on one side,
// the id of the simple item on the other. The table, its sequence and the composite factor's row
// must exist before the call.
void TMigration_11::InserirSubtipo(const std::string& ASubtipo, int ACombinacao, const std::string& AFator,
                                   int ACodItem) {
    // The key is drawn from the sequence inside the INSERT itself, as nothing afterwards needs to
    // know it.
    Execute->ExecuteScript(
        "INSERT INTO TB_SUBTIPOS(ID,FATOR,COD_COMBINACAO,ID_ITEM) VALUES(GEN_ID(TB_SUBTIPOS_PK,1)," +
        Platform::Db::TextLiteral(ASubtipo) + "," + std::to_string(ACombinacao) + "," +
        std::to_string(BuscarIdItem(AFator, ACodItem)) + ");");
}

// The revenue is found by its description and updated in place, or inserted; its id goes into the first
// parameters row by the description's first four characters.
void TMigration_11::InserirReceita(const std::string& ACodigo, const std::string& ADescricao) {
    auto& connection = Connection(*this);
    ActAsMigrationUser();
    auto transaction = connection.BeginTransaction();
    try {
        // The description is the key for the search, not the code: TCL, TCC and TIP share the code
        // 11229900 and would end up in one row if the code were used.
        const auto found =
            QueryBound(*this, "SELECT FIRST 1 ID_RECEITA FROM TB_RECEITA WHERE DESCRICAO = :D", {ADescricao});
        int id;
        if (found.empty()) {
            // The id is drawn before the INSERT because the parameters update needs it too.
            // RDB$DATABASE is Firebird's one-row system table, which makes the SELECT return a
            // single value. Sequence values are not given back on a rollback, so gaps in the ids
            // are normal.
            id = QueryBound(*this, "SELECT GEN_ID(TB_RECEITA_PK, 1) FROM RDB$DATABASE")
                     .at(0)
                     .at(0)
                     .AsInteger();
            ExecBound(
                *this,
                "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO, "
                "VALOR_TETO) VALUES (:ID, :C, :D, 'V', 0, 'N', NULL)",
                {id, ACodigo, ADescricao});
        } else {
            // Keeping the id leaves rows that already refer to this revenue intact. The other
            // fields get the same fixed values as in a new row, so an amount or ceiling entered
            // before is replaced.
            id = found[0][0].AsInteger();
            ExecBound(*this,
                      "UPDATE TB_RECEITA SET CODIGO = :C, DESCRICAO = :D, VALOR_TIPO = 'V', VALOR = 0, "
                      "POSSUI_TETO = 'N', VALOR_TETO = NULL WHERE ID_RECEITA = :ID",
                      {ACodigo, ADescricao, id});
        }
        // The revenue is committed before the parameters are touched, so it remains stored even if
        // linking it fails.
        transaction->Commit();
        const auto parametros = QueryBound(*this, "SELECT FIRST 1 CNPJ FROM TB_PARAMETROS");
        // Without a parameters row there is nothing to link, and the method ends with just the
        // revenue written.
        if (!parametros.empty()) {
            // The description's first four characters, blanks around them removed ("TLP " names TLP).
            const std::string prefixo = Platform::Rtl::Trim(Platform::Rtl::Trim(ADescricao).substr(0, 4));
            // Stays empty unless the prefix is one of the five names; "TCL - TAXA..." gives TCL
            // and so ID_RECEITA_TCL. A column name can't be a bound parameter, so it is joined
            // into the SQL text, and it can come from this fixed list alone.
            std::string column;
            for (const char* p : {"IPTU", "TCL", "TCC", "TIP", "TLP"})
                if (prefixo == p)
                    column = std::string("ID_RECEITA_") + p;
            if (!column.empty()) {
                // The first transaction ended with its commit, so this update needs one of its
                // own.
                auto second = connection.BeginTransaction();
                ExecBound(*this, "UPDATE TB_PARAMETROS SET " + column + " = :ID WHERE CNPJ = :C",
                          {id, parametros[0][0]});
                second->Commit();
            }
        }
    } catch (...) {
        // A failure after the first commit also lands here; that transaction is then no longer
        // active and must not be rolled back.
        if (transaction->Active())
            transaction->Rollback();
        // Passed on to the caller, so Up stops at the failing revenue instead of going on with the
        // next.
        throw;
    }
}

// Creates the stored procedure that turns five location numbers into one text. Each is padded with
// zeros to four digits and they are joined by dots: 1, 2, 35, 120 and 0 give
// 0001.0002.0035.0120.0000. That is 5 times 4 digits plus 4 dots, exactly the 24 characters of the
// result. The cast to varchar(4) limits each number to four characters. "create or alter" lets the
// step run again over an existing procedure.
void TMigration_11::CriarProcedureLocalizacaoCartografica() {
    Log(*this, Versao11, "Criando procedure \"LOCALIZACAO_CARTOGRAFICA\"");
    const char* lines[] = {"create or alter procedure localizacao_cartografica",
                           "(",
                           "distrito integer not null,",
                           "setor integer not null,",
                           "quadra integer not null,",
                           "lote integer not null,",
                           "unidade integer not null",
                           ")",
                           "returns (localizacao varchar(24))",
                           "as",
                           "BEGIN",
                           "localizacao = lpad(cast(distrito as varchar(4)),4,'0') || '.' ||",
                           "lpad(cast(setor as varchar(4)),4,'0') || '.' ||",
                           "lpad(cast(quadra as varchar(4)),4,'0') || '.' ||",
                           "lpad(cast(lote as varchar(4)),4,'0') || '.' ||",
                           "lpad(cast(unidade as varchar(4)),4,'0');",
                           "SUSPEND;",
                           "END"};
    // The lines are joined into one script and sent in a single call, since the semicolons inside
    // the body do not end the statement as a whole.
    std::string script;
    for (const char* line : lines)
        script += std::string(line) + "\r\n";
    Execute->ExecuteScript(script);
}

void TMigration_11::Up() {
    auto& x = *Execute;
    // 1. Composite factors.
    if (!x.ColumnExists("SUBTIPO", "TI_FATOR")) {
        Log(*this, Versao11, MsgCampo("SUBTIPO", "TI_FATOR"));
        x.AddColumn(Varchar("SUBTIPO", 1), "TI_FATOR");
        // Marks the factors that exist already as not composite, which must happen before the
        // column stops accepting nulls.
        x.ExecuteScript("UPDATE TI_FATOR SET SUBTIPO='N';");
        x.SetNullableColumn("SUBTIPO", "TI_FATOR", false);
        // Comes after the update, which would otherwise turn its 'S' into 'N'. The row must also
        // exist before block 3, whose rows refer to POS_FAC through a foreign key.
        x.ExecuteScript(
            "INSERT INTO TI_FATOR(FATOR,DESCRICAO,SUBTIPO) VALUES('POS_FAC','POSIÇÃO/FACHADA','S');");
    }
    // 2. Parameters of a fiscal year.
    if (!x.TableExists("TB_PARAMETROS_IMOVEL_IPTU")) {
        Log(*this, Versao11, MsgTabela("TB_PARAMETROS_IMOVEL_IPTU"));
        // DATA_EXERCICIO becomes the primary key, so there is one row for a given date, and the
        // value, rule and batch tables below refer to that date. 14 fixed columns and the 8
        // formulas make 22.
        std::vector<TColumn> c = {Date("DATA_EXERCICIO", false),
                                  Date("DATA_VENCIMENTO_COTA_UNICA", false),
                                  Date("DATA_VENCIMENTO_1A_PARCELA"),
                                  Date("DATA_VENCIMENTO_2A_PARCELA"),
                                  Date("DATA_VENCIMENTO_3A_PARCELA"),
                                  Varchar("EXERCICIO_ENCERRADO", 1, false),
                                  Numeric("DESCONTO_COTA_UNICA", 5, 2),
                                  Numeric("VALOR_M2_TERRENO", 15, 2),
                                  Numeric("VALOR_MINIMO_IPTU", 15, 2),
                                  Numeric("VALOR_TCC", 5, 4),
                                  Numeric("VALOR_TIP", 5, 4),
                                  Numeric("VALOR_TLP", 5, 4),
                                  Varchar("TIPO_ALIQUOTA_IPTU", 1, false),
                                  Varchar("FATOR_ALIQUOTA_IPTU", 20)};
        // Adds FORMULA_VVT to FORMULA_TLP as required texts: a year can't be stored with one of
        // them null.
        for (const char* f : {"VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP"})
            c.push_back(Text(std::string("FORMULA_") + f, false));
        x.CreateTable(NewTable("TB_PARAMETROS_IMOVEL_IPTU", c));
        x.AddPrimaryKey(NewPrimaryKey("TB_PARAMETROS_IMOVEL_IPTU", "DATA_EXERCICIO"));
        // The link is nullable, so a year without a factor for the rate is accepted.
        x.AddForeignKey(NewForeignKey("TB_PARAMETROS_IPTU_FK1", "TI_FATOR", "FATOR",
                                      "TB_PARAMETROS_IMOVEL_IPTU", "FATOR_ALIQUOTA_IPTU"));
    }
    // 3. Components of composite factors, with the 16 rows of position/front.
    if (!x.TableExists("TB_SUBTIPOS")) {
        Log(*this, Versao11, MsgTabela("TB_SUBTIPOS"));
        x.CreateTable(NewTable("TB_SUBTIPOS", {Int("ID", false), Varchar("FATOR", 20, false),
                                               Int("COD_COMBINACAO", false), Int("ID_ITEM", false)}));
        // Has to be there before the loop below, because InserirSubtipo draws its ids from it.
        x.CreateSequence(NewSequence("TB_SUBTIPOS_PK"));
        x.AddPrimaryKey(NewPrimaryKey("TB_SUBTIPOS", "ID"));
        x.AddForeignKey(NewForeignKey("TB_SUBTIPOS_FK1", "TI_FATOR", "FATOR", "TB_SUBTIPOS", "FATOR"));
        x.AddForeignKey(
            NewForeignKey("TB_SUBTIPOS_FK2", "TI_FATOR_ITENS", "ID_ITEM", "TB_SUBTIPOS", "ID_ITEM"));
        // Each k gives two combinations, the odd one with FE_FAC item 1 and the even one with item
        // 2. For k = 3, combinations 5 and 6 both hold FE_POS item 3, and differ in FE_FAC. Four
        // rows in each of 4 rounds make the 16 rows and 8 combinations.
        for (int k = 1; k <= 4; ++k) {
            InserirSubtipo("POS_FAC", 2 * k - 1, "FE_POS", k);
            InserirSubtipo("POS_FAC", 2 * k - 1, "FE_FAC", 1);
            InserirSubtipo("POS_FAC", 2 * k, "FE_POS", k);
            InserirSubtipo("POS_FAC", 2 * k, "FE_FAC", 2);
        }
    }
    // 4. to 6. Values per year.
    if (!x.TableExists("TB_SUBTIPOS_VALORES")) {
        Log(*this, Versao11, MsgTabela("TB_SUBTIPOS_VALORES"));
        x.CreateTable(
            NewTable("TB_SUBTIPOS_VALORES", {Date("DATA", false), Varchar("FATOR", 20, false),
                                             Int("COD_COMBINACAO", false), Numeric("VALOR", 15, 4)}));
        // One value per date, factor and combination. COD_COMBINACAO has no foreign key, since
        // TB_SUBTIPOS repeats it for each component and so offers no unique column to point to.
        x.AddPrimaryKey(NewPrimaryKey("TB_SUBTIPOS_VALORES", {"DATA", "FATOR", "COD_COMBINACAO"}));
        x.AddForeignKey(
            NewForeignKey("TB_SUBTIPOS_VALORES_FK1", "TI_FATOR", "FATOR", "TB_SUBTIPOS_VALORES", "FATOR"));
        x.AddForeignKey(NewForeignKey("TB_SUBTIPOS_VALORES_FK2", "TB_PARAMETROS_IMOVEL_IPTU",
                                      "DATA_EXERCICIO", "TB_SUBTIPOS_VALORES", "DATA"));
    }
    if (!x.TableExists("TB_FATOR_VALORES")) {
        Log(*this, Versao11, MsgTabela("TB_FATOR_VALORES"));
        x.CreateTable(NewTable("TB_FATOR_VALORES",
                               {Int("ID_ITEM", false), Date("DATA", false), Numeric("VALOR_FATOR", 15, 4)}));
        // An item can have one value for each fiscal year, and the second foreign key below
        // demands that the year's parameters are stored first.
        x.AddPrimaryKey(NewPrimaryKey("TB_FATOR_VALORES", {"ID_ITEM", "DATA"}));
        x.AddForeignKey(NewForeignKey("TB_FATOR_VALORES_FK1", "TI_FATOR_ITENS", "ID_ITEM", "TB_FATOR_VALORES",
                                      "ID_ITEM"));
        x.AddForeignKey(NewForeignKey("TB_FATOR_VALORES_FK2", "TB_PARAMETROS_IMOVEL_IPTU", "DATA_EXERCICIO",
                                      "TB_FATOR_VALORES", "DATA"));
    }
    if (!x.TableExists("TB_FATOR_LOCALIZACAO_VALORES")) {
        Log(*this, Versao11, MsgTabela("TB_FATOR_LOCALIZACAO_VALORES"));
        x.CreateTable(
            NewTable("TB_FATOR_LOCALIZACAO_VALORES", {Int("ID_FATOR_LOCALIZACAO", false), Date("DATA", false),
                                                      Numeric("VALOR_FATOR", 15, 4)}));
        // This form of NewPrimaryKey takes the constraint's name first, then the table and its
        // columns.
        x.AddPrimaryKey(NewPrimaryKey("TB_FAT_LOC_VAL_PKY", "TB_FATOR_LOCALIZACAO_VALORES",
                                      {"ID_FATOR_LOCALIZACAO", "DATA"}));
        x.AddForeignKey(NewForeignKey("TB_FAT_LOC_VAL_FK1", "TB_FATOR_LOCALIZACAO", "ID_FATOR_LOCALIZACAO",
                                      "TB_FATOR_LOCALIZACAO_VALORES", "ID_FATOR_LOCALIZACAO"));
        x.AddForeignKey(NewForeignKey("TB_FAT_LOC_VAL_FK2", "TB_PARAMETROS_IMOVEL_IPTU", "DATA_EXERCICIO",
                                      "TB_FATOR_LOCALIZACAO_VALORES", "DATA"));
    }
    // 7. Rules of a year.
    const std::pair<const char*, std::vector<TColumn>> rules[] = {
        {"TB_IPTU_REGRA_ALIQUOTA",
         {Int("ID", false), Date("DATA", false), Int("ID_ITEM", false), Numeric("ALIQUOTA", 5, 2, false),
          Numeric("VALOR_VENAL_MINIMO", 15, 2, false), Numeric("VALOR_VENAL_MAXIMO", 15, 2, false)}},
        {"TB_IPTU_REGRA_PARCELAS",
         {Int("ID", false), Date("DATA", false), Int("QTD_PARCELAS", false),
          Numeric("VALOR_IPTU_MINIMO", 15, 2, false), Numeric("VALOR_IPTU_MAXIMO", 15, 2, false)}},
        {"TB_IPTU_REGRA_PREVIO",
         {Int("ID", false), Date("DATA", false), Numeric("VALOR_IPTU1", 15, 2, false),
          Numeric("VALOR_IPTU2", 15, 2, false)}}};
    // The three tables differ in their columns but share the rest: a sequence, a key on ID and a
    // link from DATA to the fiscal year. A table added to the list therefore needs both ID and
    // DATA. The names are derived from the table, as in TB_IPTU_REGRA_PREVIO_PK and
    // TB_IPTU_REGRA_PREVIO_FK1.
    for (const auto& [table, columns] : rules) {
        if (x.TableExists(table))
            continue;
        Log(*this, Versao11, MsgTabela(table));
        x.CreateTable(NewTable(table, columns));
        x.CreateSequence(NewSequence(std::string(table) + "_PK"));
        x.AddPrimaryKey(NewPrimaryKey(table, "ID"));
        x.AddForeignKey(NewForeignKey(std::string(table) + "_FK1", "TB_PARAMETROS_IMOVEL_IPTU",
                                      "DATA_EXERCICIO", table, "DATA"));
    }
    // 8. The index of a DAM's document.
    if (!x.IndexExists("TB_DAM_IDX2", "TB_DAM")) {
        Log(*this, Versao11, "Criando índice na tabela \"TB_DAM\" para o campo \"ID_DOCUMENTO\"");
        x.AddIndex(NewIndex("TB_DAM_IDX2", "TB_DAM", {"ID_DOCUMENTO"}, false));
    }
    // 9. Revenue links.
    const std::pair<const char*, const char*> links[] = {{"ID_RECEITA_IPTU", "ID_RECEITA_HABITE"},
                                                         {"ID_RECEITA_TCL", "ID_RECEITA_IPTU"},
                                                         {"ID_RECEITA_TCC", "ID_RECEITA_TCL"},
                                                         {"ID_RECEITA_TIP", "ID_RECEITA_TCC"},
                                                         {"ID_RECEITA_TLP", "ID_RECEITA_TIP"}};
    // The entries form a chain in which each column follows the one before it, starting from
    // ID_RECEITA_HABITE of version 10, so their order must stay. Each is checked by itself, which
    // lets a partly finished run continue.
    for (const auto& [column, after] : links) {
        if (x.ColumnExists(column, "TB_PARAMETROS"))
            continue;
        Log(*this, Versao11, MsgCampo(column, "TB_PARAMETROS"));
        x.AddColumn(Int(column), "TB_PARAMETROS", after);
        // The constraint is named after its column, for example TB_PARAMETROS_ID_RECEITA_TCL.
        x.AddForeignKey(NewForeignKey(std::string("TB_PARAMETROS_") + column, "TB_RECEITA", "ID_RECEITA",
                                      "TB_PARAMETROS", column));
    }
    // 10. The revenues.
    Log(*this, Versao11, "Inserindo receitas de IPTU, TCL, TCC, TIP e TLP");
    // These calls come after block 9 because InserirReceita fills the columns created there. The
    // descriptions work as keys: with a changed text, a database holding the old one would get a
    // second revenue, and the first four characters decide which column is linked.
    InserirReceita("11120200", "IPTU - IMPOSTO PREDIAL E TERRITORIAL URBANO");
    InserirReceita("11229000", "TLP - TAXA DE LIMPEZA PÚBLICA");
    InserirReceita("11229900", "TCL - TAXA DE COLETA DE LIXO");
    InserirReceita("11229900", "TCC - TAXA DE CONSERVAÇÃO DE CALÇALMENTO");
    InserirReceita("11229900", "TIP - TAXA DE ILUMINAÇÃO PÚBLICA");
    // 11. Batches.
    if (!x.TableExists("TB_IPTU_LOTES")) {
        Log(*this, Versao11, MsgTabela("TB_IPTU_LOTES"));
        std::vector<TColumn> c = {Int("ID_LOTE", false),
                                  Date("DATA_EXERCICIO", false),
                                  Date("DATA_LANCAMENTO", false),
                                  Date("DATA_VENCIMENTO_COTA_UNICA", false),
                                  Date("DATA_VENCIMENTO_1A_PARCELA"),
                                  Date("DATA_VENCIMENTO_2A_PARCELA"),
                                  Date("DATA_VENCIMENTO_3A_PARCELA")};
        // The same five location parts are added twice, for the start and the end of a range. The
        // district is required and the other four may be null, so a range can be given by district
        // alone.
        for (const char* faixa : {"FAIXA_INICIAL_", "FAIXA_FINAL_"}) {
            c.push_back(Int(std::string(faixa) + "DISTRITO", false));
            for (const char* p : {"SETOR", "QUADRA", "LOTE", "UNIDADE"})
                c.push_back(Int(std::string(faixa) + p));
        }
        c.insert(c.end(), {Varchar("STATUS", 1, false), Timestamp("STATUS_DATAHORA", false),
                           Varchar("STATUS_USUARIO", 20, false)});
        x.CreateTable(NewTable("TB_IPTU_LOTES", c));
        x.CreateSequence(NewSequence("TB_IPTU_LOTES_PK"));
        x.AddPrimaryKey(NewPrimaryKey("TB_IPTU_LOTES", "ID_LOTE"));
        // A batch can't be stored for a fiscal year that has no parameters.
        x.AddForeignKey(NewForeignKey("TB_IPTU_LOT_FK1", "TB_PARAMETROS_IMOVEL_IPTU", "DATA_EXERCICIO",
                                      "TB_IPTU_LOTES", "DATA_EXERCICIO"));
    }
    // 12. Assessments.
    if (!x.TableExists("TB_IPTU_LANCAMENTOS")) {
        Log(*this, Versao11, MsgTabela("TB_IPTU_LANCAMENTOS"));
        // One row is one property's assessment within a batch: 13 fixed columns, 9 for the three
        // VV values, 20 for the five charges and the total, 43 in all.
        std::vector<TColumn> c = {Int("ID_LANCAMENTO", false),
                                  Int("ID_LOTE", false),
                                  Int("ID_CONTRIBUINTE"),
                                  Int("ID_IMOVEL", false),
                                  Int("ID_SEQUENCIA", false),
                                  Varchar("STATUS", 1, false),
                                  Timestamp("STATUS_DATAHORA", false),
                                  Varchar("STATUS_USUARIO", 20, false),
                                  Varchar("STATUS_MOTIVO", 255),
                                  Int("SEQUENCIAL_PROCESSAMENTO"),
                                  Int("QTD_PARCELAS"),
                                  Varchar("ISENTO_IPTU", 1),
                                  Varchar("ISENTO_TSU", 1)};
        // The loop variable is a std::string because two plain character pointers can't be joined
        // with +. Each value is stored with the variables and formula beside it, separate from the
        // formulas in the year's parameters.
        for (const std::string v : {"VVT", "VVE", "VVI"})
            c.insert(c.end(), {Numeric(v + "_VALOR", 15, 2), Text(v + "_VARIAVEIS"), Text(v + "_FORMULA")});
        // Like the loop above, with an id in front that links the charge to its revenue; IPTU
        // gives IPTU_ID, IPTU_VALOR, IPTU_VARIAVEIS and IPTU_FORMULA.
        for (const std::string t : {"IPTU", "TCL", "TCC", "TIP", "TLP"})
            c.insert(c.end(), {Int(t + "_ID"), Numeric(t + "_VALOR", 15, 2), Text(t + "_VARIAVEIS"),
                               Text(t + "_FORMULA")});
        c.push_back(Numeric("IPTU_VALOR_TOTAL", 15, 2));
        x.CreateTable(NewTable("TB_IPTU_LANCAMENTOS", c));
        x.CreateSequence(NewSequence("TB_IPTU_LANCAMENTOS_PK"));
        x.AddPrimaryKey(NewPrimaryKey("TB_IPTU_LANCAMENTOS", "ID_LANCAMENTO"));
        x.AddForeignKey(
            NewForeignKey("TB_IPTU_LAN_FK1", "TB_IPTU_LOTES", "ID_LOTE", "TB_IPTU_LANCAMENTOS", "ID_LOTE"));
        // The property is referred to by two columns together, so both must match the same row of
        // TB_IMOVEL.
        x.AddForeignKey(NewForeignKey("TB_IPTU_LAN_FK2", "TB_IMOVEL", {"ID_IMOVEL", "ID_SEQUENCIA"},
                                      "TB_IPTU_LANCAMENTOS", {"ID_IMOVEL", "ID_SEQUENCIA"}));
        x.AddForeignKey(NewForeignKey("TB_IPTU_LAN_FK3", "TB_CONTRIBUINTE", "ID_CONTRIBUINTE",
                                      "TB_IPTU_LANCAMENTOS", "ID_CONTRIBUINTE"));
        // Numbers 1 to 3 are taken by the keys above, so the loop names IPTU's constraint FK4 and
        // TLP's FK8.
        int n = 4;
        for (const std::string t : {"IPTU", "TCL", "TCC", "TIP", "TLP"})
            x.AddForeignKey(NewForeignKey("TB_IPTU_LAN_FK" + std::to_string(n++), "TB_RECEITA", "ID_RECEITA",
                                          "TB_IPTU_LANCAMENTOS", t + "_ID"));
    }
    // 13., 14. The processing-run sequence and the web password.
    if (!x.SequenceExists("SEQ_PROCESSAMENTO_IPTU"))
        x.CreateSequence(NewSequence("SEQ_PROCESSAMENTO_IPTU"));
    if (!x.ColumnExists("SENHA_WEB", "TB_IMOVEL"))
        x.AddColumn(Varchar("SENHA_WEB", 10), "TB_IMOVEL");
    // 15., 16.
    CriarProcedureLocalizacaoCartografica();
    // The last step, reached when all the blocks above have gone through without an exception.
    AjustarPermissoes(*this, Versao11,
                      std::vector<std::pair<std::string, bool>>{{"PAR_IPTU", false},
                                                                {"PAR_IPTU_MENU", false},
                                                                {"PAR_IPTU_INS", false},
                                                                {"PAR_IPTU_EDI", false},
                                                                {"PAR_IPTU_DEL", false},
                                                                {"PAR_IPTU_IMP", false},
                                                                {"LAN_IPTU", true},
                                                                {"LAN_IPTU_MENU", true},
                                                                {"LAN_IPTU_LOTE_INS", true},
                                                                {"LAN_IPTU_LOTE_CAN", false},
                                                                {"LAN_IPTU_LANC_PROC", true},
                                                                {"LAN_IPTU_LANC_CAN_PRO", false},
                                                                {"LAN_IPTU_LANC_CAN_EMI", false},
                                                                {"LAN_IPTU_LANC_VER", true},
                                                                {"LAN_IPTU_LANC_EMI", true},
                                                                {"LAN_IPTU_IMP_PREV", true},
                                                                {"LAN_IPTU_LOTE_IMP_PROT", true},
                                                                {"LAN_IPTU_LOTE_IMP_IMOB", true},
                                                                {"LAN_IPTU_LOTE_IMP_PROP", true},
                                                                {"LAN_IPTU_LOTE_IMP_BAIX", true},
                                                                {"LAN_IPTU_LANC_IMP_CARN", false},
                                                                {"TAB_LOGR_IMP", true}});
}

} // namespace

// Versao11 is used for the log lines and the permission helper, not for the registration, so a
// change of number has to be made in both places.
void RegisterMigration11() {
    TReflection::RegisterMigration<TMigration_11>(11);
}

} // namespace Zuv::Migrations
