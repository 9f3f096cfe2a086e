// Version 1: the property register, the valuation factors, the property-transfer tax and their code tables
// with their seed rows, the permits' due date, the ITBI revenue link, signature lines, and the new screens'
// grants.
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

// Brings the database to version 1. Up first extends TB_ALVARA and TB_PARAMETROS and moves the
// head's name and title into the signature columns, then has CreateTables build and seed the new
// tables, and last hands over the ADMIN grants. Schema changes go through Execute and are preceded
// by an existence check, so that a repeated run passes over what is already there. Tables are
// created parents first because their foreign keys need the referenced table, and seed rows are
// written only in the block that creates their table.
constexpr int Versao01 = 1;

// One factor with its items. An item has no number of its own here: its position in Itens, counted
// from 1, becomes its COD_ITEM.
struct RFator {
    const char* Codigo;
    const char* Descricao;
    std::vector<const char*> Itens;
};

const std::vector<RFator>& Fatores() {
    // The order inside each item list is data. For FT_TOP it gives PLANO 1, ACLIVE 2 and DECLIVE
    // 3, so putting a new item anywhere but at the end would renumber those after it in new
    // installations only.
    static const std::vector<RFator> fatores = {
        {"FT_OCU", "OCUPAÇÃO", {"NÃO CONSTRUÍDO", "CONSTRUÇÃO EM ANDAMENTO", "CONSTRUÍDO"}},
        {"FT_TOP", "TOPOGRAFIA", {"PLANO", "ACLIVE", "DECLIVE"}},
        {"FT_SIT",
         "SITUAÇÃO DO TERRENO",
         {"ESQUINA OU DUAS FRENTES", "UMA FRENTE", "ENCRAVADO OU VILA", "TRÊS FRENTES",
          "QUATRO OU MAIS FRENTES"}},
        {"FT_PED", "PEDOLOGIA", {"ALAGADO", "INUNDÁVEL", "ROCHOSO", "NORMAL", "ARENOSO"}},
        {"FT_UTI",
         "UTILIZAÇÃO",
         {"TERRENO SEM USO", "RESIDENCIAL", "COMERCIAL", "PRESTAÇÃO DE SERVIÇO", "INDUSTRIAL"}},
        {"FT_PAT", "PATRIMÔNIO", {"PÚBLICO", "PARTICULAR", "RELIGIOSO"}},
        {"FT_ISE_IPTU", "ISENTO IPTU", {"SIM", "NÃO"}},
        {"FT_ISE_TSU", "ISENTO TSU", {"SIM", "NÃO"}},
        {"FT_USO", "USO DO IMÓVEL", {"ALUGADO/CEDIDO", "PRÓPRIO"}},
        {"FT_LIM", "LIMITAÇÃO", {"MURO", "CERCA", "SEM"}},
        {"FE_CAR",
         "CARACTERIZAÇÃO",
         {"CASA OU APARTAMENTO", "GALPÃO OU TELHEIRO", "LOJA", "INDÚSTRIA", "OUTROS"}},
        {"FE_REV", "REVESTIMENTO EXTERNO", {"S/ REVESTIMENTO", "ÓLEO", "CAIAÇÃO", "MADEIRA", "OUTROS"}},
        {"FE_PIS", "PISO", {"TERRA BATIDA", "CIMENTO", "CERÂMICA OU MOSAICO", "OUTROS"}},
        {"FE_FOR", "FORRO", {"INEXISTENTE", "MADEIRA", "ESTUQUE", "LAJE"}},
        {"FE_COB", "COBERTURA", {"PALHA/ZINCO/CAVACO", "FIBRO OU CIMENTO", "TELHA BARRO", "LAJE"}},
        {"FE_SAN", "INSTALAÇÃO SANITÁRIA", {"INEXISTENTE", "EXTERNA", "INTERNA", "MAIS DE UMA INTERNA"}},
        {"FE_POS", "POSIÇÃO", {"ISOLADA", "GEMINADA", "SUPERPOSTA", "CONJUGADA"}},
        {"FE_TIP", "TIPO CONSTRUÇÃO", {"ALVENARIA", "TAIPA", "MADEIRA"}},
        {"FE_EST", "ESTRUTURA", {"CONCRETO", "ALVENARIA", "MADEIRA", "METÁLICA"}},
        {"FE_CON", "ESTADO DE CONSERVAÇÃO", {"BOM", "REGULAR", "MAU"}},
        {"FE_ELE", "INSTALAÇÃO ELÉTRICA", {"INEXISTENTE", "APARENTE", "EMBUTIDA"}},
        {"FE_FAC", "FACHADA", {"ALINHADA", "RECUADA"}},
    };
    return fatores;
}

// The property columns that refer to a factor item. CreateTables walks this list twice, once for
// the columns of TB_IMOVEL and once for their foreign keys, so the order decides both the column
// order and the key names: the 22 entries become TB_IMOVEL_FK07 to TB_IMOVEL_FK28.
const char* const FatoresImovel[] = {"FATOR_OCUPACAO",
                                     "FATOR_TOPOGRAFIA",
                                     "FATOR_SITUACAO_TERRENO",
                                     "FATOR_PEDOLOGIA",
                                     "FATOR_UTILIZACAO",
                                     "FATOR_PATRIMONIO",
                                     "FATOR_ISENTO_IPTU",
                                     "FATOR_ISENTO_TSU",
                                     "FATOR_USO_IMOVEL",
                                     "FATOR_LIMITACAO",
                                     "FATOR_CARACTERIZACAO",
                                     "FATOR_REVESTIMENTO_EXTERNO",
                                     "FATOR_PISO",
                                     "FATOR_FORRO",
                                     "FATOR_COBERTURA",
                                     "FATOR_INSTALACAO_SANITARIA",
                                     "FATOR_POSICAO",
                                     "FATOR_TIPO_CONSTRUCAO",
                                     "FATOR_ESTRUTURA",
                                     "FATOR_ESTADO_CONSERVACAO",
                                     "FATOR_INSTALACAO_ELETRICA",
                                     "FATOR_FACHADA"};

// Transmitente is written to PERMITIR_TRANSMITENTE, a column one character wide, as "S" or "N".
struct RNatureza {
    const char* Codigo;
    const char* Descricao;
    const char* Transmitente;
};

// The codes are text with a leading zero and form the primary key of TB_NATUREZA_ITBI, so they
// must stay unique and two characters at most. Only "03" and "04" carry "N".
const RNatureza Naturezas[] = {
    {"01", "Compra e Venda", "S"},
    {"02", "Cessão de direitos em compromisso de compra e venda", "S"},
    {"03", "Adjudicação", "N"},
    {"04", "Arrematação", "N"},
    {"05", "Atribuição acima da meação ou quinhão na partilha", "S"},
    {"06", "Cessão de benfeitorias e construções em terreno alheio", "S"},
    {"07", "Cessão de benfeitorias e construções em terreno compromissado à venda", "S"},
    {"08", "Cessão de direitos à sucessão", "S"},
    {"09", "Cessão de direitos ao adjudicatário", "S"},
    {"10", "Cessão de direitos ao arrematante", "S"},
    {"11", "Cessão de direitos de superfície", "S"},
    {"12", "Dação em Pagamento", "S"},
    {"13", "Enfiteuse", "S"},
    {"14", "Mandato em causa própria", "S"},
    {"15", "Permuta", "S"},
    {"16", "Remição", "S"},
    {"17", "Resolução da alienação fiduciária por inadimplência", "S"},
    {"18", "Uso", "S"},
    {"19", "Usufruto", "S"},
    {"20", "Demais atos onerosos translativos de imóveis", "S"},
    {"21", "Demais Sentenças Judiciais", "S"},
};

// The five revenue groups of six columns of the ITBI and the occupancy certificate.
void AddRevenueGroups(std::vector<TColumn>& columns) {
    for (int i = 1; i <= 5; ++i) {
        // For i = 3 the prefix is "REC3_", which gives REC3_ID, REC3_TIPO_RECEITA and so on, 30
        // columns over the five passes. The foreign key loop of TB_ITBI builds the REC1_ID to
        // REC5_ID names again by itself, so both places must change together.
        const std::string p = "REC" + std::to_string(i) + "_";
        columns.push_back(Int(p + "ID"));
        columns.push_back(Varchar(p + "TIPO_RECEITA", 10));
        columns.push_back(Varchar(p + "TIPO_VALOR", 1));
        columns.push_back(Numeric(p + "BASE_CALCULO", 10, 2));
        columns.push_back(Numeric(p + "REFERENCIA", 10, 2));
        columns.push_back(Numeric(p + "VALOR", 15, 2));
    }
}

// The seed rows' fixed texts go into the statements the step writes out in full as quoted literals.
using Platform::Db::TextLiteral;

class TMigration_01 : public TMigration {
public:
    void Up() override;
    // Going back below this version changes nothing: the new tables, columns and grants stay, and
    // CHEFE_NOME and CHEFE_CARGO are not restored.
    void Down() override {}

private:
    void CreateTables();
    void SeedFatores();
};

void TMigration_01::Up() {
    auto& x = *Execute;
    // 1. Permit due date.
    if (!x.ColumnExists("DATA_VENCIMENTO", "TB_ALVARA")) {
        Log(*this, Versao01, "Criando campo \"DATA_VENCIMENTO\" na tabela \"TB_ALVARA\"");
        // Existing permits have no due date yet, so the column is added first, then filled from
        // DATA_LANCAMENTO, and only then closed to NULL. Closing it before the update would
        // conflict with the rows already stored.
        x.AddColumn(Date("DATA_VENCIMENTO"), "TB_ALVARA", "DATA_LANCAMENTO");
        x.ExecuteScript("update tb_alvara set data_vencimento=data_lancamento;");
        x.SetNullableColumn("DATA_VENCIMENTO", "TB_ALVARA", false);
    }
    // 2. ITBI revenue link.
    if (!x.ColumnExists("ID_RECEITA_ITBI", "TB_PARAMETROS")) {
        Log(*this, Versao01, "Modificando tabela \"TB_PARAMETROS\"");
        x.AddColumn(Int("ID_RECEITA_ITBI"), "TB_PARAMETROS", "ID_RECEITA_INSS");
        // The key is added under the same check as its column, so a database that already has
        // ID_RECEITA_ITBI gets neither. TB_RECEITA is not created by this step and must exist
        // beforehand.
        x.AddForeignKey(NewForeignKey("TB_PARAMETROS_ID_RECEITA_ITBI", "TB_RECEITA", "ID_RECEITA",
                                      "TB_PARAMETROS", "ID_RECEITA_ITBI"));
    }
    // 3. Signature lines.
    const std::pair<const char*, const char*> signatures[] = {
        {"ASSINATURA_NOTA1", "SECRETARIO_CARGO"},   {"ASSINATURA_NOTA2", "ASSINATURA_NOTA1"},
        {"ASSINATURA_ALVARA1", "ASSINATURA_NOTA2"}, {"ASSINATURA_ALVARA2", "ASSINATURA_ALVARA1"},
        {"ASSINATURA_ITBI1", "ASSINATURA_ALVARA2"}, {"ASSINATURA_ITBI2", "ASSINATURA_ITBI1"}};
    // Each pair names the new column and the one it is placed after. From the second pair on, that
    // neighbour is the column of the pair before, so the list must be worked through in order:
    // ASSINATURA_NOTA2 can only follow ASSINATURA_NOTA1 once that one exists.
    for (const auto& [column, after] : signatures)
        if (!x.ColumnExists(column, "TB_PARAMETROS"))
            x.AddColumn(Varchar(column, 100), "TB_PARAMETROS", after);
    // 4. The head's name and title become the signature lines; the old columns go. Copied only while they
    // exist, so that a second run of the step does not fail on columns it removed itself.
    if (x.ColumnExists("CHEFE_NOME", "TB_PARAMETROS") && x.ColumnExists("CHEFE_CARGO", "TB_PARAMETROS"))
        x.ExecuteScript("update tb_parametros set assinatura_nota1=chefe_nome, assinatura_nota2=chefe_cargo, "
                        "assinatura_alvara1=chefe_nome, assinatura_alvara2=chefe_cargo, "
                        "assinatura_itbi1=chefe_nome, assinatura_itbi2=chefe_cargo;");
    // The drops must come after the copy, which is the last use of the old values. Each column is
    // checked by itself: if a run stopped between the two drops, the next one finds only
    // CHEFE_CARGO, skips the copy that was already made and drops what is left.
    for (const char* column : {"CHEFE_NOME", "CHEFE_CARGO"})
        if (x.ColumnExists(column, "TB_PARAMETROS"))
            x.DropColumn(column, "TB_PARAMETROS");
    // 5. Tables.
    CreateTables();
    // 10. Grants of the new screens to ADMIN.
    Log(*this, Versao01, "Ajustando permissões");
    // Menu items and classes are gathered into one list and handed over in a single call at the
    // end.
    std::vector<RPermissaoAdmin> rows;
    // These names must match the menu items' names exactly; each gets "A" alone, while the class
    // rows below get "AIED".
    for (const char* item :
         {"MenuTabelaLocalizacao", "MenuIsencoes", "MenuMotivoCancelamento", "MenuNaturezaITBI",
          "MenuTabelaCartorios", "MenuImoveis", "MenuITBI", "MenuAtualizacao"})
        rows.push_back({"M", item, "A"});
    for (const char* item :
         {"ClassesPersistentes.TCartorio", "ClassesPersistentes.TFatorLocalizacao",
          "ClassesPersistentes.TIFator", "ClassesPersistentes.TIFatorItem", "ClassesPersistentes.TImovel",
          "ClassesPersistentes.TImovelHistorico", "ClassesPersistentes.TIsencao", "ClassesPersistentes.TITBI",
          "ClassesPersistentes.TITBI_Contribuinte", "ClassesPersistentes.TMotivoCancelamento",
          "ClassesPersistentes.TNaturezaITBI"})
        rows.push_back({"T", item, "AIED"});
    // No existence check stands before this call: whenever Up runs, the same 19 rows are passed, 8
    // of kind "M" and 11 of kind "T".
    AdicionarPermissaoAdmin(*this, rows);
}

// Each block asks only whether its table exists. Keys, sequence, indexes and seed rows belong
// inside that block, because an existing table is taken as complete and nothing in its block runs.
// The blocks depend on their order: a table must come after those its foreign keys name.
// TB_CONTRIBUINTE, TB_LOGRADOURO, TB_BAIRRO and TB_RECEITA are referenced but not created here, so
// they must be present already.
void TMigration_01::CreateTables() {
    auto& x = *Execute;
    auto announce = [this](const std::string& table) {
        Log(*this, Versao01, "Criando a tabela \"" + table + "\"");
    };

    // The table stays empty at this point; SeedFatores fills it in the next block, together with
    // the items that refer to it.
    if (!x.TableExists("TI_FATOR")) {
        announce("TI_FATOR");
        x.CreateTable(NewTable("TI_FATOR", {Varchar("FATOR", 20, false), Varchar("DESCRICAO", 200, false)}));
        x.AddPrimaryKey(NewPrimaryKey("TI_FATOR", "FATOR"));
    }
    if (!x.TableExists("TI_FATOR_ITENS")) {
        announce("TI_FATOR_ITENS");
        x.CreateTable(NewTable("TI_FATOR_ITENS", {Int("ID_ITEM", false), Varchar("FATOR", 20, false),
                                                  Int("COD_ITEM", false), Varchar("DESCRICAO", 200, false)}));
        x.AddPrimaryKey(NewPrimaryKey("TI_FATOR_ITENS", "ID_ITEM"));
        // An item cannot be stored before its factor, which sets the order of the inserts in
        // SeedFatores.
        x.AddForeignKey(NewForeignKey("TI_FATOR_ITENS_FK1", "TI_FATOR", "FATOR", "TI_FATOR_ITENS", "FATOR"));
        // Must exist before SeedFatores runs, since each item insert draws its ID_ITEM from this
        // sequence.
        x.CreateSequence(NewSequence("TI_FATOR_ITENS_PK"));
        // COD_ITEM starts again at 1 for each factor, so only the pair of FATOR and COD_ITEM
        // identifies an item; ID_ITEM is what TB_IMOVEL refers to.
        x.AddIndex(NewIndex("TI_FATOR_ITENS_IDX1", "TI_FATOR_ITENS", {"FATOR", "COD_ITEM"}, true));
        Log(*this, Versao01, "Inserindo dados na tabela \"TI_FATOR_ITENS\"");
        SeedFatores();
    }
    // Gets no seed rows, yet must be created before TB_IMOVEL, whose ID_FATOR_LOCALIZACAO refers
    // to it.
    if (!x.TableExists("TB_FATOR_LOCALIZACAO")) {
        announce("TB_FATOR_LOCALIZACAO");
        x.CreateTable(NewTable("TB_FATOR_LOCALIZACAO",
                               {Int("ID_FATOR_LOCALIZACAO", false), Varchar("DESCRICAO", 100, false)}));
        x.AddPrimaryKey(NewPrimaryKey("TB_FATOR_LOCALIZACAO", "ID_FATOR_LOCALIZACAO"));
        x.CreateSequence(NewSequence("TB_FATOR_LOCALIZACAO_PK"));
    }
    if (!x.TableExists("TB_ISENCAO")) {
        announce("TB_ISENCAO");
        x.CreateTable(NewTable("TB_ISENCAO", {Int("ID_ISENCAO", false), Varchar("DESCRICAO", 100, false)}));
        x.AddPrimaryKey(NewPrimaryKey("TB_ISENCAO", "ID_ISENCAO"));
        // The sequence comes before the seed script, because GEN_ID takes the next number from it
        // for every row.
        x.CreateSequence(NewSequence("TB_ISENCAO_PK"));
        Log(*this, Versao01, "Inserindo dados na tabela \"TB_ISENCAO\"");
        // One insert for each description is joined into a single script; the semicolon closes
        // each statement, so it must stay in the text. The order of the list is the order in which
        // the keys are drawn.
        std::string script;
        for (const char* d : {"SERVIDOR MUNICIPAL", "TEMPLO RELIGIOSO", "IMÓVEL PÚBLICO FEDERAL",
                              "IMÓVEL PÚBLICO ESTADUAL", "IMÓVEL PÚBLICO MUNICIPAL", "VIÚVA"})
            script += "INSERT INTO TB_ISENCAO(ID_ISENCAO, DESCRICAO) VALUES(GEN_ID(TB_ISENCAO_PK,1)," +
                      TextLiteral(d) + ");\n";
        x.ExecuteScript(script);
    }
    if (!x.TableExists("TB_MOTIVO_CANCELAMENTO")) {
        announce("TB_MOTIVO_CANCELAMENTO");
        x.CreateTable(NewTable("TB_MOTIVO_CANCELAMENTO",
                               {Int("ID_MOTIVO_CANCELAMENTO", false), Varchar("DESCRICAO", 100, false)}));
        x.AddPrimaryKey(NewPrimaryKey("TB_MOTIVO_CANCELAMENTO", "ID_MOTIVO_CANCELAMENTO"));
        // Created ahead of the inserts below, which call GEN_ID on it for both rows.
        x.CreateSequence(NewSequence("TB_MOTIVO_CANCELAMENTO_PK"));
        Log(*this, Versao01, "Inserindo dados na tabela \"TB_MOTIVO_CANCELAMENTO\"");
        std::string script;
        for (const char* d : {"DESAPROPRIAÇÃO PARA USO COMUM", "ORDEM JUDICIAL"})
            script += "INSERT INTO TB_MOTIVO_CANCELAMENTO(ID_MOTIVO_CANCELAMENTO, DESCRICAO) "
                      "VALUES(GEN_ID(TB_MOTIVO_CANCELAMENTO_PK,1)," +
                      TextLiteral(d) + ");\n";
        x.ExecuteScript(script);
    }
    if (!x.TableExists("TB_IMOVEL")) {
        announce("TB_IMOVEL");
        // The column list is put together in pieces because some names come from lists. The order
        // of the pieces is the column order of the table.
        std::vector<TColumn> c = {Int("ID_IMOVEL", false), Int("ID_SEQUENCIA", false),
                                  Varchar("COMANDO", 1, false)};
        // Gives INSCRICAO_DISTRITO, INSCRICAO_SETOR, INSCRICAO_QUADRA, INSCRICAO_LOTE and
        // INSCRICAO_UNIDADE.
        for (const char* p : {"DISTRITO", "SETOR", "QUADRA", "LOTE", "UNIDADE"})
            c.push_back(Int(std::string("INSCRICAO_") + p, false));
        c.insert(c.end(), {Int("ID_PROPRIETARIO", false), Int("ID_FATOR_LOCALIZACAO", false),
                           Int("LOGRADOURO_ID", false), Varchar("LOGRADOURO_NUMERO", 20),
                           Varchar("LOGRADOURO_COMPLEMENTO", 50), Int("LOGRADOURO_ID_BAIRRO", false),
                           Varchar("LOGRADOURO_CEP", 8), Int("CORRESPONDENCIA_ID", false),
                           Varchar("CORRESPONDENCIA_NUMERO", 20), Varchar("CORRESPONDENCIA_COMPLEMENTO", 50),
                           Int("CORRESPONDENCIA_ID_BAIRRO", false), Varchar("CORRESPONDENCIA_CEP", 8),
                           Numeric("AREA_TERRENO", 15, 2), Numeric("AREA_UNIDADE", 15, 2),
                           Numeric("AREA_TOTAL_EDIFICACAO", 15, 2), Int("QTD_PAVIMENTOS_EDIFICACAO"),
                           Numeric("TESTADA_IMOVEL", 15, 2)});
        // Each of these holds the ID_ITEM of a row in TI_FATOR_ITENS, not the COD_ITEM, as the
        // foreign keys further down show.
        for (const char* f : FatoresImovel)
            c.push_back(Int(f));
        c.insert(c.end(), {Int("ID_ISENCAO"), Varchar("SU_CALCAMENTO", 1, false),
                           Varchar("SU_CALCAMENTO_TIPO", 30), Numeric("SU_CALCAMENTO_TESTADA", 15, 2),
                           Varchar("SU_ILUMINACAO", 1, false), Numeric("SU_ILUMINACAO_TESTADA", 15, 2),
                           Varchar("SU_LIMPEZA", 1, false), Numeric("SU_LIMPEZA_TESTADA", 15, 2)});
        for (const char* s : {"SU_AGUA", "SU_COLETA_LIXO", "SU_ESGOTO", "SU_SARJETA", "SU_GALERIA_PLUVIAL",
                              "SU_TELEFONE", "SU_FOSSA", "SU_POCO"})
            c.push_back(Varchar(s, 1, false));
        c.insert(c.end(),
                 {Int("ID_MOTIVO_CANCELAMENTO"), Timestamp("DATA", false), Varchar("USUARIO", 20, false)});
        x.CreateTable(NewTable("TB_IMOVEL", c));
        x.CreateSequence(NewSequence("TB_IMOVEL_PK"));
        // The key has two parts, so one ID_IMOVEL may have several rows with different
        // ID_SEQUENCIA. Whoever refers to a single row needs both values, as TB_ITBI does.
        x.AddPrimaryKey(NewPrimaryKey("TB_IMOVEL", {"ID_IMOVEL", "ID_SEQUENCIA"}));
        // Maps a column of TB_IMOVEL to its parent table and key. The property's own address and
        // the correspondence address have separate columns but share TB_LOGRADOURO and TB_BAIRRO
        // as parents.
        const std::pair<const char*, std::pair<const char*, const char*>> fks[] = {
            {"ID_PROPRIETARIO", {"TB_CONTRIBUINTE", "ID_CONTRIBUINTE"}},
            {"ID_FATOR_LOCALIZACAO", {"TB_FATOR_LOCALIZACAO", "ID_FATOR_LOCALIZACAO"}},
            {"LOGRADOURO_ID", {"TB_LOGRADOURO", "ID_LOGRADOURO"}},
            {"LOGRADOURO_ID_BAIRRO", {"TB_BAIRRO", "ID_BAIRRO"}},
            {"CORRESPONDENCIA_ID", {"TB_LOGRADOURO", "ID_LOGRADOURO"}},
            {"CORRESPONDENCIA_ID_BAIRRO", {"TB_BAIRRO", "ID_BAIRRO"}}};
        int n = 0;
        // Each call moves the shared counter on and returns the next name, padded to two digits:
        // the seventh gives TB_IMOVEL_FK07, the tenth TB_IMOVEL_FK10. It must be called once for
        // each key, in a fixed order, for the names to be the same in every installation.
        auto fkName = [&n] {
            ++n;
            return std::string("TB_IMOVEL_FK") + (n < 10 ? "0" : "") + std::to_string(n);
        };
        // Takes numbers 01 to 06. An entry added to this list would shift the name of every key
        // that follows.
        for (const auto& [column, parent] : fks)
            x.AddForeignKey(NewForeignKey(fkName(), parent.first, parent.second, "TB_IMOVEL", column));
        // Takes numbers 07 to 28, so FATOR_OCUPACAO gets 07 and FATOR_FACHADA 28. All of them
        // point to the same parent, and the constraint accepts an item of whichever factor.
        for (const char* f : FatoresImovel)
            x.AddForeignKey(NewForeignKey(fkName(), "TI_FATOR_ITENS", "ID_ITEM", "TB_IMOVEL", f));
        // Number 29, and the cancellation reason after it number 30, which completes the keys.
        x.AddForeignKey(NewForeignKey(fkName(), "TB_ISENCAO", "ID_ISENCAO", "TB_IMOVEL", "ID_ISENCAO"));
        x.AddForeignKey(NewForeignKey(fkName(), "TB_MOTIVO_CANCELAMENTO", "ID_MOTIVO_CANCELAMENTO",
                                      "TB_IMOVEL", "ID_MOTIVO_CANCELAMENTO"));
    }
    // ID_IMOVEL has no foreign key here: alone it is not the key of TB_IMOVEL, which also needs
    // ID_SEQUENCIA. The history thus belongs to the property as a whole, and the index serves the
    // search by that number.
    if (!x.TableExists("TB_IMOVEL_HISTORICO")) {
        x.CreateTable(
            NewTable("TB_IMOVEL_HISTORICO",
                     {Int("ID_HISTORICO", false), Int("ID_IMOVEL", false),
                      Varchar("TIPO_HISTORICO", 20, false), Int("ID_DOCUMENTO"), Text("HISTORICO", false),
                      Varchar("USUARIO", 20, false), Timestamp("DATA_HORA", false)}));
        x.AddPrimaryKey(NewPrimaryKey("TB_IMOVEL_HISTORICO", "ID_HISTORICO"));
        x.CreateSequence(NewSequence("TB_IMOVEL_HISTORICO_PK"));
        x.AddIndex(NewIndex("TB_IMOVEL_HISTORICO_IDX1", "TB_IMOVEL_HISTORICO", {"ID_IMOVEL"}, false));
    }
    if (!x.TableExists("TB_NATUREZA_ITBI")) {
        announce("TB_NATUREZA_ITBI");
        x.CreateTable(
            NewTable("TB_NATUREZA_ITBI", {Varchar("CODIGO", 2, false), Varchar("DESCRICAO", 100, false),
                                          Varchar("PERMITIR_TRANSMITENTE", 1, false),
                                          Numeric("FRACAO_SOBRE_VALOR_VENAL", 15, 2, false)}));
        // No sequence accompanies this table, because its codes are fixed texts from Naturezas.
        x.AddPrimaryKey(NewPrimaryKey("TB_NATUREZA_ITBI", "CODIGO"));
        Log(*this, Versao01, "Inserindo dadods na tabela \"TB_NATUREZA_ITBI\"");
        std::string script;
        // The insert names no columns, so the values must follow the order in which the table was
        // just created. Code "03" becomes VALUES('03','Adjudicação','N',100), where 100 is the
        // FRACAO_SOBRE_VALOR_VENAL given to every row.
        for (const auto& n : Naturezas)
            script += "INSERT INTO TB_NATUREZA_ITBI VALUES(" + TextLiteral(n.Codigo) + "," +
                      TextLiteral(n.Descricao) + "," + TextLiteral(n.Transmitente) + ",100);\n";
        x.ExecuteScript(script);
    }
    if (!x.TableExists("TB_CARTORIO")) {
        announce("TB_CARTORIO");
        x.CreateTable(NewTable("TB_CARTORIO", {Int("ID_CARTORIO", false), Varchar("NOME", 100, false)}));
        x.AddPrimaryKey(NewPrimaryKey("TB_CARTORIO", "ID_CARTORIO"));
        x.CreateSequence(NewSequence("TB_CARTORIO_PK"));
    }
    // Stands after TB_IMOVEL, TB_NATUREZA_ITBI and TB_CARTORIO because its foreign keys name all
    // three.
    if (!x.TableExists("TB_ITBI")) {
        announce("TB_ITBI");
        std::vector<TColumn> c = {Int("ID_ITBI", false),
                                  Date("DATA_TRANSACAO", false),
                                  Date("DATA_VENCIMENTO", false),
                                  Int("ID_IMOVEL", false),
                                  Int("ID_SEQUENCIA", false),
                                  Int("ID_ADQUIRENTE", false),
                                  Int("ID_TRANSMITENTE"),
                                  Varchar("NATUREZA_TRANSACAO", 2, false),
                                  Text("OBSERVACAO"),
                                  Varchar("FINANCIADO", 1, false),
                                  Int("TIPO_FINANCIAMENTO"),
                                  Int("TIPO_INSTRUMENTO", false),
                                  Varchar("CARTORIO_NOTAS", 100),
                                  Varchar("CARTORIO_NOTAS_UF", 2),
                                  Varchar("CARTORIO_NOTAS_MUNICIPIO", 100),
                                  Varchar("TRANSMITIDA_TOTALIDADE", 1, false),
                                  Numeric("PORCAO_TRANSMITIDA", 15, 2),
                                  Varchar("HOUVE_CORRETAGEM", 1, false),
                                  Int("ID_CARTORIO", false),
                                  Varchar("MATRICULA_CARTORIO", 20),
                                  Numeric("VALOR_TRANSACAO", 15, 2),
                                  Numeric("VALOR_FINANCIADO", 15, 2),
                                  Numeric("BASE_CALCULO", 15, 2)};
        // Appends the 30 revenue columns at this place, between BASE_CALCULO and
        // VALOR_TOTAL_RECEITAS.
        AddRevenueGroups(c);
        c.insert(c.end(), {Numeric("VALOR_TOTAL_RECEITAS", 15, 2), Int("QTD_IMPRESSAO"), Varchar("STATUS", 1),
                           Date("CANCELAMENTO_DATA"), Varchar("CANCELAMENTO_MOTIVO", 255)});
        x.CreateTable(NewTable("TB_ITBI", c));
        x.CreateSequence(NewSequence("TB_ITBI_PK"));
        x.AddPrimaryKey(NewPrimaryKey("TB_ITBI", "ID_ITBI"));
        // Both columns are needed, in the same order on each side, to reach the one TB_IMOVEL row
        // that the transfer was made for.
        x.AddForeignKey(NewForeignKey("TB_ITBI_FK01", "TB_IMOVEL", {"ID_IMOVEL", "ID_SEQUENCIA"}, "TB_ITBI",
                                      {"ID_IMOVEL", "ID_SEQUENCIA"}));
        x.AddForeignKey(
            NewForeignKey("TB_ITBI_FK02", "TB_CONTRIBUINTE", "ID_CONTRIBUINTE", "TB_ITBI", "ID_ADQUIRENTE"));
        x.AddForeignKey(NewForeignKey("TB_ITBI_FK03", "TB_CONTRIBUINTE", "ID_CONTRIBUINTE", "TB_ITBI",
                                      "ID_TRANSMITENTE"));
        x.AddForeignKey(
            NewForeignKey("TB_ITBI_FK04", "TB_NATUREZA_ITBI", "CODIGO", "TB_ITBI", "NATUREZA_TRANSACAO"));
        x.AddForeignKey(
            NewForeignKey("TB_ITBI_FK05", "TB_CARTORIO", "ID_CARTORIO", "TB_ITBI", "ID_CARTORIO"));
        // Continues the numbering after FK05: i = 1 gives TB_ITBI_FK06 for REC1_ID and i = 4 gives
        // TB_ITBI_FK09. For i = 5 the number has two digits, so the name is written out, as the
        // "0" in front would make it FK010.
        for (int i = 1; i <= 5; ++i)
            x.AddForeignKey(
                NewForeignKey((i < 5 ? "TB_ITBI_FK0" + std::to_string(i + 5) : std::string("TB_ITBI_FK10")),
                              "TB_RECEITA", "ID_RECEITA", "TB_ITBI", "REC" + std::to_string(i) + "_ID"));
    }
    // Further people of a transfer, stored with their own CPF_CNPJ and NOME and without a key to
    // TB_CONTRIBUINTE. It comes last because it refers to TB_ITBI.
    if (!x.TableExists("TB_ITBI_CONTRIBUINTES")) {
        x.CreateTable(NewTable("TB_ITBI_CONTRIBUINTES",
                               {Int("ID", false), Int("ID_ITBI", false), Varchar("TIPO", 1, false),
                                Varchar("CPF_CNPJ", 14, false), Varchar("NOME", 200, false),
                                Numeric("VALOR_PAGO_CORRETAGEM", 15, 2)}));
        x.AddPrimaryKey(NewPrimaryKey("TB_ITBI_CONTRIBUINTES", "ID"));
        x.CreateSequence(NewSequence("TB_ITBI_CONTRIBUINTES_PK"));
        x.AddForeignKey(NewForeignKey("TB_ITBI_CONTRIBUINTES_FK01", "TB_ITBI", "ID_ITBI",
                                      "TB_ITBI_CONTRIBUINTES", "ID_ITBI"));
        x.AddIndex(NewIndex("TB_ITBI_CONTRIBUINTES_IDX1", "TB_ITBI_CONTRIBUINTES", {"ID_ITBI"}, false));
    }
}

// Fills TI_FATOR and TI_FATOR_ITENS from Fatores in one script. Both tables must exist, and so
// must the sequence TI_FATOR_ITENS_PK. Each factor's row is written ahead of its items, as the
// foreign key between the tables requires, and the values follow the tables' column order because
// the inserts name no columns.
void TMigration_01::SeedFatores() {
    std::string script;
    for (const auto& f : Fatores()) {
        script +=
            "INSERT INTO TI_FATOR VALUES(" + TextLiteral(f.Codigo) + "," + TextLiteral(f.Descricao) + ");\n";
        // Set back for each factor and raised before use, so FT_LIM gets MURO 1, CERCA 2 and SEM
        // 3, and the next factor begins at 1 again.
        int code = 0;
        for (const char* item : f.Itens)
            script += "INSERT INTO TI_FATOR_ITENS VALUES(GEN_ID(TI_FATOR_ITENS_PK,1)," +
                      TextLiteral(f.Codigo) + "," + std::to_string(++code) + "," + TextLiteral(item) + ");\n";
    }
    Execute->ExecuteScript(script);
}

} // namespace

void RegisterMigration01() {
    // The number registered here and Versao01, which the log calls pass, must stay equal.
    TReflection::RegisterMigration<TMigration_01>(1);
}

} // namespace Zuv::Migrations
