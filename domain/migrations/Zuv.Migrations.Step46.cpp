// Version 46: the federal cadastral situation of taxpayers, its reasons and its history.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Migration.Schema.ForeignKey.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"
#include "Zuv.Migrations.Steps37To58.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

namespace {

// Creates two code tables and fills them from the constant arrays, creates an empty history table
// that points to both and to the taxpayer, and finally turns the taxpayer's STATUS into a foreign
// key to the situation codes. The order matters, since a key can refer only to a table that
// already exists with its own key. Each table is checked separately, and the presence of the
// STATUS key tells whether the taxpayers were already converted.
struct RCode {
    // Kept as text because the leading zero is part of the code and the column is VARCHAR(2).
    const char* Codigo;
    const char* Descricao;
};

// The codes jump from 04 to 08. These five are the values that TB_CONTRIBUINTE.STATUS can hold
// once its foreign key exists, so "02", which Up writes to it, must stay in this list.
const RCode kSituacoes[] = {
    {"01", "NULA"}, {"02", "ATIVA"}, {"03", "SUSPENSA"}, {"04", "INAPTA"}, {"08", "BAIXADA"},
};

// Stored as the federal revenue publishes them, misspellings included.
const RCode kMotivos[] = {
    {"00", "SEM MOTIVO"},
    {"01", "EXTINCAO POR ENCERRAMENTO LIQUIDACAO VOLUNTARIA"},
    {"02", "INCORPORACAO"},
    {"03", "FUSAO"},
    {"04", "CISAO TOTAL"},
    {"05", "ENCERRAMENTO DA FALENCIA"},
    {"06", "ENCERRAMENTO DA LIQUIDACAO"},
    {"07", "ELEVACAO A MATRIZ"},
    {"08", "TRANSPASSE"},
    {"09", "NAO INICIO DE ATIVIDADE"},
    {"10", "EXTINCAO PELO ENCERRAMENTO DA LIQUIDACAO JUDICIAL"},
    {"11", "ANULACAO POR MULTICIPLIDADE"},
    {"12", "ANULACAO ONLINE DE OFICIO"},
    {"13", "OMISSA CONTUMAZ"},
    {"14", "OMISSA NAO LOCALIZADA"},
    {"15", "INEXISTENCIA DE FATO"},
    {"16", "ANULACAO POR VICIOS"},
    {"17", "BAIXA INICIADA EM ANALISE"},
    {"18", "INTERRUPCAO TEMPORARIA DAS ATIVIDADES"},
    {"21", "PEDIDO DE BAIXA INDEFERIDA"},
    {"24", "POR EMISSAO CERTIDAO NEGATIVA"},
    {"28", "TRANSFERENCIA FILIAL CONDICAO MATRIZ"},
    {"31", "EXTINCAO-UNIFICACAO DA FILIAL"},
    {"33", "TRANSFERENCIA DO ORGAO LOCAL A CONDICAO DE FILIAL DO ORGAO REGIONAL"},
    {"34", "ANULACAO DE INSCRICAO INDEVIDA"},
    {"35", "EMPRESA ESTRANGEIRA AGUARDANDO DOCUMENTACAO"},
    {"36", "PRATICA IRREGULAR DE OPERACAO DE COMERCIO EXTERIOR"},
    {"37", "BAIXA DE PRODUTOR RURAL"},
    {"38", "BAIXA DEFERIDA PELA RFB AGUARDANDO ANALISE DO CONVENENTE"},
    {"39", "BAIXA DEFERIDA PELA RFB E INDEFERIDA PELO CONVENENTE"},
    {"40", "BAIXA INDEFERIDA PELA RFB E AGUARDANDO ANALISE DO CONVENENTE"},
    {"41", "BAIXA INDEFERIDA PELA RFB E DEFERIDA PELO CONVENENTE"},
    {"42", "BAIXA DEFERIDA PELA RFB E SEFIN, AGUARDANDO ANALISE SEFAZ"},
    {"43", "BAIXA DEFERIDA PELA RFB, AGUARDANDO ANALISE DA SEFAZ E INDEFERIDA PELA SEFIN"},
    {"44", "BAIXA DEFERIDA PELA RFB E SEFAZ, AGUARDANDO ANALISE SEFIN"},
    {"45", "BAIXA DEFERIDA PELA RFB, AGUARDANDO ANALISE DA SEFIN E INDEFERIDA PELA SEFAZ"},
    {"46", "BAIXA DEFERIDA PELA RFB E SEFAZ E INDEFERIDA PELA SEFIN"},
    {"47", "BAIXA DEFERIDA PELA RFB E SEFIN E INDEFERIDA PELA SEFAZ"},
    {"48", "BAIXA INDEFERIDA PELA RFB, AGARDANDO ANALISE SEFAZ E DEFERIDA PELA SEFIN"},
    {"49", "BAIXA INDEFERIDA PELA RFB, AGUARDANDO ANALISE DA SEFAZ E INDEFERIDA PELA SEFIN"},
    {"50", "BAIXA INDEFERIDA PELA RFB, DEFERIDA PELA SEFAZ E AGUARDANDO ANALISE DA SEFIN"},
    {"51", "BAIXA INDEFERIDA PELA RFB E SEFAZ, AGUARDANDO ANALISE DA SEFIN"},
    {"52", "BAIXA INDEFERIDA PELA RFB, DEFERIDA PELA SEFAZ E INDEFERIDA PELA SEFIN"},
    {"53", "BAIXA INDEFERIDA PELA RFB E SEFAZ E DEFERIDA PELA SEFIN"},
    {"54", "EXTINCAO - TRATAMENTO DIFERENCIADO DADO AS ME E EPP (LEI COMPLEMENTAR NUMERO 123/2006)"},
    {"55", "DEFERIDO PELO CONVENENTE, AGUARDANDO ANALISE DA RFB"},
    {"60", "ARTIGO 30, VI, DA IN 748/2007"},
    {"61", "INDICIO INTERPOS. FRAUDULENTA"},
    {"62", "FALTA DE PLURALIDADE DE SOCIOS"},
    {"63", "OMISSAO DE DECLARACOES"},
    {"64", "LOCALIZACAO DESCONHECIDA"},
    {"66", "INAPTIDAO"},
    {"67", "REGISTRO CANCELADO"},
    {"70", "ANULACAO POR NAO CONFIRMADO ATO DE REGISTRO DO MEI NA JUNTA COMERCIAL"},
    {"71", "INAPTIDAO (LEI 11.941/2009 ART.54)"},
    {"72", "DETERMINACAO JUDICIAL"},
    {"73", "OMISSAO CONTUMAZ"},
    {"74", "INCONSISTENCIA CADASTRAL"},
    {"80", "BAIXA REGISTRADA NA JUNTA, INDEFERIDA NA RFB"},
};

constexpr auto dtVARCHAR = TDefine::DataTypes::dtVARCHAR;
constexpr auto dtINTEGER = TDefine::DataTypes::dtINTEGER;

} // namespace

// Up does everything in one pass, and InsertCodes serves both code tables. A run that finds the
// tables in place still goes on to the STATUS conversion at the end.
class TMigration_46 : public TMigration {
public:
    void Up() override {
        if (!Execute->TableExists("TI_SITUACAO_CADASTRAL")) {
            Log(*this, 46, "Criando tabela \"TI_SITUACAO_CADASTRAL\"");
            Execute->CreateTable(
                NewTable("TI_SITUACAO_CADASTRAL", {NewColumn("CODIGO", dtVARCHAR, 2, false),
                                                   NewColumn("DESCRICAO", dtVARCHAR, 50, false)}));
            // Added before the rows go in, so a code repeated in the array would be refused at its
            // insert. The foreign keys further down also need it, because they may refer only to a
            // unique column.
            Execute->AddPrimaryKey(NewPrimaryKey("TI_SITUACAO_CADASTRAL", "CODIGO"));
            // Tied to the creation of the table: when the table is already there its rows are left
            // alone, including descriptions edited since.
            InsertCodes("INSERT INTO TI_SITUACAO_CADASTRAL(CODIGO, DESCRICAO) VALUES (:CODIGO, :DESCRICAO)",
                        kSituacoes);
        }
        if (!Execute->TableExists("TI_MOTIVO_SITUACAO_CADASTRAL")) {
            Log(*this, 46, "Criando tabela \"TI_MOTIVO_SITUACAO_CADASTRAL\"");
            // The reasons need a wider description than the situations: the text of reason 54
            // alone has more than 80 characters, over the 50 allowed in the other table.
            Execute->CreateTable(
                NewTable("TI_MOTIVO_SITUACAO_CADASTRAL", {NewColumn("CODIGO", dtVARCHAR, 2, false),
                                                          NewColumn("DESCRICAO", dtVARCHAR, 255, false)}));
            // This call gives the constraint its own name, while the one for TI_SITUACAO_CADASTRAL
            // passes just table and column.
            Execute->AddPrimaryKey(
                NewPrimaryKey("TI_MOTIVO_SIT_CAD_PK", "TI_MOTIVO_SITUACAO_CADASTRAL", "CODIGO"));
            InsertCodes(
                "INSERT INTO TI_MOTIVO_SITUACAO_CADASTRAL (CODIGO, DESCRICAO) VALUES (:CODIGO, :DESCRICAO)",
                kMotivos);
        }
        if (!Execute->TableExists("TB_CONTRIBUINTE_SITUACAO")) {
            Log(*this, 46, "Criando tabela \"TB_CONTRIBUINTE_SITUACAO\"");
            // Every column is mandatory. An entry without a particular reason can still be stored,
            // using code "00", SEM MOTIVO, from kMotivos.
            Execute->CreateTable(
                NewTable("TB_CONTRIBUINTE_SITUACAO",
                         {NewColumn("ID", dtINTEGER, false), NewColumn("CONTRIBUINTE_ID", dtINTEGER, false),
                          NewColumn("SITUACAO_CODIGO", dtVARCHAR, 2, false),
                          NewColumn("SITUACAO_MOTIVO_CODIGO", dtVARCHAR, 2, false),
                          NewColumn("DATA", TDefine::DataTypes::dtDATE, false),
                          NewColumn("OBSERVACAO", dtVARCHAR, 500, false)}));
            // Made together with the table as the source for its ID. Nothing is drawn from it
            // here, as the history starts without rows.
            Execute->CreateSequence(NewSequence("TB_CONTRIBUINTE_SITUACAO_PK"));
            Execute->AddPrimaryKey(NewPrimaryKey("TB_CONTRIBUINTE_SITUACAO", "ID"));
            // The arguments run from the constraint name to the referenced table and column, then
            // to the table and column that hold the reference. Swapping the pairs would make
            // taxpayers depend on their history.
            Execute->AddForeignKey(NewForeignKey("TB_CONTRIBUINTE_SITUACAO_FK1", "TB_CONTRIBUINTE",
                                                 "ID_CONTRIBUINTE", "TB_CONTRIBUINTE_SITUACAO",
                                                 "CONTRIBUINTE_ID"));
            Execute->AddForeignKey(NewForeignKey("TB_CONTRIBUINTE_SITUACAO_FK2", "TI_SITUACAO_CADASTRAL",
                                                 "CODIGO", "TB_CONTRIBUINTE_SITUACAO", "SITUACAO_CODIGO"));
            // Needs TI_MOTIVO_SITUACAO_CADASTRAL, which the block above has created if it was
            // absent. From here on a history row with an unlisted reason is refused.
            Execute->AddForeignKey(NewForeignKey("TB_CONTRIBUINTE_SITUACAO_FK3",
                                                 "TI_MOTIVO_SITUACAO_CADASTRAL", "CODIGO",
                                                 "TB_CONTRIBUINTE_SITUACAO", "SITUACAO_MOTIVO_CODIGO"));
        }
        // Every taxpayer becomes "02" ATIVA, whatever its previous status, when the key is first made.
        const TForeignKey status = NewForeignKey("TB_CONTRIBUINTE_FK_STATUS", "TI_SITUACAO_CADASTRAL",
                                                 "CODIGO", "TB_CONTRIBUINTE", "STATUS");
        // Keeps a repeated run from resetting the taxpayers: one that has since become "08"
        // BAIXADA would otherwise go back to "02".
        if (Execute->Exists(status))
            return;
        // Gives STATUS the same type and length as CODIGO in the table it is about to reference.
        Execute->ExecuteScript("ALTER TABLE TB_CONTRIBUINTE ALTER STATUS TYPE VARCHAR(2);");
        // Must come before the key, because adding a foreign key checks the rows already stored.
        // One status outside 01, 02, 03, 04 and 08 would make the next statement fail.
        Execute->ExecuteScript("UPDATE TB_CONTRIBUINTE SET STATUS='02';");
        // Comes last, so its existence also shows that the type change and the update went through
        // before it.
        Execute->AddForeignKey(status);
    }
    // The earlier statuses are not saved before being overwritten, so they could not be brought
    // back from here.
    void Down() override {}

private:
    // One row a statement with its values bound, each committed as it runs, in the order of the table.
    template <std::size_t N> void InsertCodes(const std::string& ASql, const RCode (&ARows)[N]) {
        // N is deduced from the array, so adding a row needs no separate count. The bound values
        // carry no names; their order, code and then description, has to follow that of the
        // placeholders in ASql.
        for (const RCode& row : ARows)
            ExecBound(*this, ASql, {row.Codigo, row.Descricao});
    }
};

void RegisterStep46() {
    TReflection::RegisterMigration<TMigration_46>(46);
}

} // namespace Zuv::Migrations
