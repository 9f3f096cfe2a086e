// Schema version 25: per-user settings, the generic code table, the taxpayer's status, size, regime and fee
// quantities, the general log's synchronisation columns, the latest-permit view and the DIRF permissions.
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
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

// Extends the taxpayer table and creates the code lists that its new columns refer to by number.
// The rows below fill TI_GENERICA once, when the table is created; the defaults written to
// taxpayers later use codes from the same lists, so the two must agree. Columns that must not be
// NULL are added, filled and only then made mandatory. Old taxpayer types are removed, the general
// log is widened, and a view over the permits is defined last. Apart from the view and the
// permissions, each part first checks what the database already has.
struct RGenericRow {
    const char* Tabela;
    int Codigo;
    const char* Descricao;
};

// TABELA names the list and CODIGO numbers its entries from 0, so a code means something only
// together with its list: 5 is in both. The pair must stay unique, as the table's constraint
// demands.
constexpr RGenericRow GenericRows[] = {
    {"PORTE_EMPRESA", 0, "Não Classificada"},
    {"PORTE_EMPRESA", 1, "Microempresa (ME)"},
    {"PORTE_EMPRESA", 2, "Empresa de Pequeno Porte (EPP)"},
    {"PORTE_EMPRESA", 3, "Empresa de Médio Porte (EMP)"},
    {"PORTE_EMPRESA", 4, "Empresa de Grande Porte (EGP)"},
    {"PORTE_EMPRESA", 5, "Microempreendedor Individual (MEI)"},
    {"REGIME_TRIBUTACAO", 0, "Normal"},
    {"REGIME_TRIBUTACAO", 1, "Microempresa Municipal"},
    {"REGIME_TRIBUTACAO", 2, "Estimativa"},
    {"REGIME_TRIBUTACAO", 3, "Sociedade de Profissionais"},
    {"REGIME_TRIBUTACAO", 4, "Cooperativa"},
    {"REGIME_TRIBUTACAO", 5, "Microempresário Individual (MEI)"},
    {"REGIME_TRIBUTACAO", 6, "Microempresário e Empresa de Pequeno Porte (ME EPP)"},
    {"REGIME_TRIBUTACAO", 7, "Avulso"},
};

} // namespace

void TMigration_25::Up() {
    if (!Execute->TableExists("TI_USUARIO_CONF")) {
        Log(*this, 25, "Criando tabela " + Q("TI_USUARIO_CONF"));
        Execute->CreateTable(NewTable("TI_USUARIO_CONF", {NewColumn("USUARIO", DT::dtVARCHAR, 20, false),
                                                          NewColumn("CONTEUDO_JSON", DT::dtTEXT, false)}));
        Execute->AddPrimaryKey(NewPrimaryKey("TI_USUARIO_CONF", "USUARIO"));
    }

    // The rows are inserted only together with the table. A later run therefore does not violate
    // the unique constraint, but a row added to the array does not reach a database that already
    // has the table.
    if (!Execute->TableExists("TI_GENERICA")) {
        Log(*this, 25, "Criando tabela " + Q("TI_GENERICA"));
        Execute->CreateTable(NewTable("TI_GENERICA", {NewColumn("ID", DT::dtINTEGER, false),
                                                      NewColumn("TABELA", DT::dtVARCHAR, 50, false),
                                                      NewColumn("CODIGO", DT::dtINTEGER, false),
                                                      NewColumn("DESCRICAO", DT::dtVARCHAR, 200, false)}));
        Execute->ExecuteScript(
            "ALTER TABLE TI_GENERICA ADD CONSTRAINT TI_GENERICA_UNQ01 UNIQUE(TABELA, CODIGO);");
        Execute->AddPrimaryKey(NewPrimaryKey("TI_GENERICA", "ID"));
        // The sequence must exist before the inserts below, which draw their IDs from it with
        // GEN_ID. If it is already there, numbering continues from its current value.
        if (!Execute->SequenceExists("TI_GENERICA_PK"))
            Execute->CreateSequence(NewSequence("TI_GENERICA_PK"));
        for (const auto& row : GenericRows)
            Execute->ExecuteScript(std::string("INSERT INTO TI_GENERICA(ID, TABELA, CODIGO, DESCRICAO) "
                                               "VALUES(GEN_ID(TI_GENERICA_PK, 1), ") +
                                   Platform::Db::TextLiteral(row.Tabela) + ", " + std::to_string(row.Codigo) +
                                   ", " + Platform::Db::TextLiteral(row.Descricao) + ");");
    }

    // One new taxpayer column with the work that follows it: After is handed to AddColumn as the
    // column's position, FollowUp is an optional statement that fills existing rows, and NotNull
    // asks for the column to become mandatory at the end.
    struct RTaxpayerColumn {
        TColumn Column;
        const char* After;
        const char* FollowUp;
        bool NotNull;
    };
    // A column with NotNull set needs a FollowUp that fills every row. STATUS and
    // REGIME_TRIBUTACAO do so, the latter with 7, "Avulso" in the list above. PORTE_EMPRESA gets
    // 0, "Não Classificada", only where TIPO is 'J'; other taxpayers keep NULL, so it has to stay
    // optional.
    const RTaxpayerColumn taxpayerColumns[] = {
        {NewColumn("STATUS", DT::dtVARCHAR, 1), "ID_CONTRIBUINTE", "UPDATE TB_CONTRIBUINTE SET STATUS = 'A';",
         true},
        {NewColumn("PORTE_EMPRESA", DT::dtINTEGER), "CPF_CNPJ",
         "UPDATE TB_CONTRIBUINTE SET PORTE_EMPRESA = 0 WHERE TIPO = 'J';", false},
        {NewColumn("REGIME_TRIBUTACAO", DT::dtINTEGER), "CPF_CNPJ",
         "UPDATE TB_CONTRIBUINTE SET REGIME_TRIBUTACAO = 7;", true},
        {NewColumn("DATA_ABERTURA", DT::dtDATE), "CPF_CNPJ", nullptr, false},
    };
    for (const auto& c : taxpayerColumns) {
        const std::string& name = c.Column.ColumnName();
        // An existing column skips its FollowUp too, so a repeated run does not overwrite values
        // entered since then.
        if (Execute->ColumnExists(name, "TB_CONTRIBUINTE"))
            continue;
        Log(*this, 25, "Criando campo " + Q(name) + " na tabela " + Q("TB_CONTRIBUINTE"));
        Execute->AddColumn(c.Column, "TB_CONTRIBUINTE", c.After);
        if (c.FollowUp)
            Execute->ExecuteScript(c.FollowUp);
        // Comes after the fill, because rows that still held NULL would conflict with the
        // constraint.
        if (c.NotNull)
            Execute->SetNullableColumn(name, "TB_CONTRIBUINTE", false);
    }

    // The column in TB_CONTRIBUINTE is removed before the type table in the next block, so the
    // referring side goes first.
    if (Execute->ColumnExists("ID_TIPO_CONTRIBUINTE", "TB_CONTRIBUINTE")) {
        Log(*this, 25, "Excluindo campo " + Q("ID_TIPO_CONTRIBUINTE") + " da tabela " + Q("TB_CONTRIBUINTE"));
        Execute->DropColumn("ID_TIPO_CONTRIBUINTE", "TB_CONTRIBUINTE");
    }

    if (Execute->TableExists("TB_CONTRIBUINTE_TIPO")) {
        Log(*this, 25, "Excluindo tabela " + Q("TB_CONTRIBUINTE_TIPO"));
        Execute->DropTable("TB_CONTRIBUINTE_TIPO");
        // Looked at only when the table was still there; a sequence left without its table is not
        // touched.
        if (Execute->SequenceExists("TB_CONTRIBUINTE_TIPO_PK")) {
            Log(*this, 25, "Excluindo sequência " + Q("TB_CONTRIBUINTE_TIPO_PK"));
            Execute->DropSequence(NewSequence("TB_CONTRIBUINTE_TIPO_PK"));
        }
    }

    // Only the commercial area has decimals, two of them; the other quantities are whole numbers.
    // The columns stay NULL for existing taxpayers. TLL_CINEMA_TEATRO_NUMER_LUGARES is exactly 31
    // characters long, Firebird's traditional limit, which the full word NUMERO would exceed.
    const TColumn feeColumns[] = {
        NewColumn("TLL_AREA_COMERCIAL", DT::dtNUMERIC, 15, 2),
        NewColumn("TLL_NUMERO_EMPREGADOS", DT::dtNUMERIC, 15),
        NewColumn("TLL_HOTEIS_NUMERO_QUARTOS", DT::dtNUMERIC, 15),
        NewColumn("TLL_HOSPITAIS_NUMERO_LEITOS", DT::dtNUMERIC, 15),
        NewColumn("TLL_BARBEIRO_NUMERO_CADEIRAS", DT::dtNUMERIC, 15),
        NewColumn("TLL_CINEMA_TEATRO_NUMER_LUGARES", DT::dtNUMERIC, 15),
        NewColumn("TLL_ENSINO_NUMERO_SALAS", DT::dtNUMERIC, 15),
        NewColumn("TLL_JOGOS_NUMERO_MESAS", DT::dtNUMERIC, 15),
        NewColumn("TLL_JOGOS_NUMERO_PISTAS", DT::dtNUMERIC, 15),
        NewColumn("TLL_JOGOS_NUMERO_APARELHOS", DT::dtNUMERIC, 15),
    };
    for (const auto& column : feeColumns) {
        if (Execute->ColumnExists(column.ColumnName(), "TB_CONTRIBUINTE"))
            continue;
        Log(*this, 25, "Criando campo " + Q(column.ColumnName()) + " na tabela " + Q("TB_CONTRIBUINTE"));
        Execute->AddColumn(column, "TB_CONTRIBUINTE");
    }

    const TColumn logColumns[] = {
        NewColumn("SYNC_ATIVADO", DT::dtVARCHAR, 1),        NewColumn("SYNC_REALIZADO", DT::dtVARCHAR, 1),
        NewColumn("SYNC_DATA_HORA", DT::dtTIMESTAMP),       NewColumn("SYNC_QTD_TENTATIVAS", DT::dtINTEGER),
        NewColumn("SYNC_HISTORICO_TENTATIVAS", DT::dtTEXT), NewColumn("ERRO", DT::dtVARCHAR, 1),
    };
    for (const auto& column : logColumns) {
        if (Execute->ColumnExists(column.ColumnName(), "LOG_GERAL"))
            continue;
        Log(*this, 25, "Criando campo " + Q(column.ColumnName()) + " na tabela " + Q("LOG_GERAL"));
        Execute->AddColumn(column, "LOG_GERAL");
    }

    Log(*this, 25, "Criando view " + Q("VIEW_ULTIMO_ALVARA"));
    // The inner query finds each taxpayer's latest date, and the join keeps the permits of that
    // date. Grouping by type then leaves one row per type with the highest ID: permits 10 and 12
    // of one type and 13 of another, all on the last date, give the rows 12 and 13. A taxpayer
    // whose permits all lack a date gets no row, since NULL never equals NULL in the join. Step 26
    // drops this view again.
    Execute->ExecuteScript(Lines(
        {"CREATE OR ALTER VIEW VIEW_ULTIMO_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, "
         "DATA_LANCAMENTO, ID_TIPO_ALVARA, TIPO_ALVARA)",
         "AS",
         "SELECT MAX(A.ID_ALVARA), A.ID_CONTRIBUINTE, A.DATA_LANCAMENTO, A.ID_TIPO_ALVARA, "
         "T.DESCRICAO",
         "FROM TB_ALVARA A", "INNER JOIN (SELECT ID_CONTRIBUINTE, MAX(DATA_LANCAMENTO) AS DATA_LANCAMENTO",
         "            FROM TB_ALVARA GROUP BY ID_CONTRIBUINTE) U",
         "   ON (U.ID_CONTRIBUINTE = A.ID_CONTRIBUINTE AND U.DATA_LANCAMENTO = "
         "A.DATA_LANCAMENTO)",
         "INNER JOIN TB_ALVARA_TIPO T ON (T.ID_TIPO_ALVARA = A.ID_TIPO_ALVARA)",
         "GROUP BY A.ID_CONTRIBUINTE, A.DATA_LANCAMENTO, A.ID_TIPO_ALVARA, T.DESCRICAO;"}));

    GrantByFlag(*this, 25, {{"LAN_DIRF", false}, {"LAN_DIRF_MENU", false}, {"LAN_DIRF_EXP", false}});
}

} // namespace Zuv::Migrations
