// The schema updater on the embedded Firebird engine and on the loopback PostgreSQL server.
#include <gtest/gtest.h>
#include "Backends.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"

using namespace Platform::Orm;
using Platform::Db::EDatabaseError;
using Platform::Rtl::TBytes;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

namespace SchemaTest {

// The table the others refer to. Its Nullable members belong to the columns declared without
// Required, so they may hold NULL.
struct TCidade {
    int FId = 0;
    std::string FNome;
    Nullable<std::string> FUf;
    Nullable<int> FCodigoIbge;
};

// Holds the city as a plain number rather than an object; the foreign key comes from the
// Association in its mapping.
struct TBairro {
    int FId = 0;
    std::string FNome;
    int FIdCidade = 0;
};

// Every column type, a composite key set by the program and a unique key of two columns.
struct TItem {
    std::string FTipo;
    int FNumero = 0;
    std::int64_t FCodigo = 0;
    Nullable<std::string> FTexto;
    Nullable<std::string> FMemo;
    TDecimal FValor;
    double FFator = 0;
    Nullable<TDateTime> FData;
    Nullable<TDateTime> FDataHora;
    Nullable<TBytes> FImagem;
    bool FAtivo = false;
};

// A second mapping of SU_ITEM with a column of its own: both add up to one table.
struct TItemResumo {
    std::string FTipo;
    int FNumero = 0;
    Nullable<std::string> FResumo;
};

// A table name near Firebird's 31-character limit, so the names of its keys must be shortened.
struct TRepresentante {
    int FId = 0;
    int FIdCidadeNatal = 0;
};

// Kept in a model of its own because its table lies in a named schema, which Firebird refuses; in
// the main model it would make every Firebird test fail.
struct TConta {
    int FId = 0;
    std::string FNome;
};

// Its mapping carries a table name that is not an identifier. A separate model keeps it out of the
// other tests' updates.
struct TInvalido {
    int FId = 0;
};

// Has no member for its owner. The join column DONO_ID is named only by the list in TDono, and the
// updater must still create it.
struct TNota {
    int FId = 0;
    std::string FTexto;
};

struct TDono {
    int FId = 0;
    TDetailList<TNota> FNotas;
};

// Declared ahead because the two types refer to each other: TParcela holds a proxy to TContrato,
// and TContrato holds a list of TParcela.
struct TContrato;
struct TParcela {
    int FId = 0;
    Proxy<TContrato> FContrato;
};

struct TContrato {
    int FId = 0;
    TDetailList<TParcela> FParcelas;
};

// The lambda runs while the program's static objects are initialised, so the classes are
// registered before a test asks for them. The "SchemaTest." prefix keeps these names apart from
// classes such as TCidade that are registered under their short names elsewhere.
const bool Registered = [] {
    TMappingRegistry::Register<TCidade>("SchemaTest.TCidade", [](TEntityMap<TCidade>& m) {
        m.Table("SU_CIDADE").Model("SchemaTest").Id({"Id"}).Sequence("SU_CIDADE_PK");
        m.Column("Id", &TCidade::FId, "ID_CIDADE", "integer").Required();
        m.Column("Nome", &TCidade::FNome, "NOME", "varchar(60)").Required();
        m.Column("Uf", &TCidade::FUf, "UF", "varchar(2)");
        m.Column("CodigoIbge", &TCidade::FCodigoIbge, "CODIGO_IBGE", "integer").Unique();
    });
    TMappingRegistry::Register<TBairro>("SchemaTest.TBairro", [](TEntityMap<TBairro>& m) {
        // The second argument is the sequence's step. The first test checks on PostgreSQL that
        // successive values are 10 apart.
        m.Table("SU_BAIRRO").Model("SchemaTest").Id({"Id"}).Sequence("SU_BAIRRO_PK", 10);
        m.Column("Id", &TBairro::FId, "ID_BAIRRO", "integer").Required();
        m.Column("Nome", &TBairro::FNome, "NOME", "varchar(60)").Required();
        m.Column("IdCidade", &TBairro::FIdCidade, "ID_CIDADE", "integer").Required();
        // IdCidade is an ordinary column; this line is what makes the updater add a foreign key
        // from ID_CIDADE to SU_CIDADE.
        m.Association("Cidade", {"ID_CIDADE"}, typeid(TCidade), {}, true);
    });
    TMappingRegistry::Register<TItem>("SchemaTest.TItem", [](TEntityMap<TItem>& m) {
        // The key values are given by the program in the order Tipo, Numero. The unique key covers
        // CODIGO and TIPO together, so one code may recur under another type.
        m.Table("SU_ITEM")
            .Model("SchemaTest")
            .Id({"Tipo", "Numero"})
            .IdSetByProgram()
            .UniqueKey({"CODIGO", "TIPO"});
        m.Column("Tipo", &TItem::FTipo, "TIPO", "varchar(10)").Required();
        m.Column("Numero", &TItem::FNumero, "NUMERO", "integer").Required();
        m.Column("Codigo", &TItem::FCodigo, "CODIGO", "bigint").Required();
        m.Column("Texto", &TItem::FTexto, "TEXTO", "text");
        m.Column("Memo", &TItem::FMemo, "MEMO", "memo").Lazy();
        m.Column("Valor", &TItem::FValor, "VALOR", "numeric(15,2)").Required();
        m.Column("Fator", &TItem::FFator, "FATOR", "double").Required();
        m.Column("Data", &TItem::FData, "DATA", "date");
        m.Column("DataHora", &TItem::FDataHora, "DATA_HORA", "timestamp");
        m.Column("Imagem", &TItem::FImagem, "IMAGEM", "blob").Lazy();
        m.Column("Ativo", &TItem::FAtivo, "ATIVO", "boolean").Required();
    });
    TMappingRegistry::Register<TItemResumo>("SchemaTest.TItemResumo", [](TEntityMap<TItemResumo>& m) {
        // The same table as TItem, with the two key columns declared alike in both mappings.
        // RESUMO is known only here, so the updater has to merge the columns of both classes.
        m.Table("SU_ITEM").Model("SchemaTest").Id({"Tipo", "Numero"}).IdSetByProgram();
        m.Column("Tipo", &TItemResumo::FTipo, "TIPO", "varchar(10)").Required();
        m.Column("Numero", &TItemResumo::FNumero, "NUMERO", "integer").Required();
        m.Column("Resumo", &TItemResumo::FResumo, "RESUMO", "varchar(100)");
    });
    TMappingRegistry::Register<TRepresentante>(
        "SchemaTest.TRepresentante", [](TEntityMap<TRepresentante>& m) {
            // The name is 30 characters long. With a limit of 31, a key name made of it plus even
            // a short suffix such as "_PK" would be too long.
            m.Table("SU_REPRESENTANTE_CONTRIBUINTES").Model("SchemaTest").Id({"Id"}).IdSetByProgram();
            m.Column("Id", &TRepresentante::FId, "ID", "integer").Required();
            m.Column("IdCidadeNatal", &TRepresentante::FIdCidadeNatal, "ID_CIDADE_NATAL", "integer")
                .Required()
                .Unique();
            m.Association("CidadeNatal", {"ID_CIDADE_NATAL"}, typeid(TCidade));
        });
    TMappingRegistry::Register<TConta>("SchemaTest.TConta", [](TEntityMap<TConta>& m) {
        // The second argument places the table in the schema su_financeiro, which the updater has
        // to create as well.
        m.Table("SU_CONTA", "su_financeiro").Model("SchemaTestSchemas").Id({"Id"}).Sequence("SU_CONTA_PK");
        m.Column("Id", &TConta::FId, "ID_CONTA", "integer").Required();
        m.Column("Nome", &TConta::FNome, "NOME", "varchar(60)").Required();
    });
    TMappingRegistry::Register<TInvalido>("SchemaTest.TInvalido", [](TEntityMap<TInvalido>& m) {
        // The name contains a complete DROP TABLE statement for SU_CIDADE, so a test can tell from
        // that table whether any of the text was executed.
        m.Table("SU_X (ID INTEGER); DROP TABLE SU_CIDADE; --")
            .Model("SchemaTestInvalid")
            .Id({"Id"})
            .IdSetByProgram();
        m.Column("Id", &TInvalido::FId, "ID", "integer").Required();
    });
    TMappingRegistry::Register<TNota>("SchemaTest.TNota", [](TEntityMap<TNota>& m) {
        m.Table("SU_NOTA").Model("SchemaTestDetail").Id({"Id"}).Sequence("SU_NOTA_PK");
        m.Column("Id", &TNota::FId, "ID", "integer").Required();
        m.Column("Texto", &TNota::FTexto, "TEXTO", "varchar(60)").Required();
    });
    TMappingRegistry::Register<TDono>("SchemaTest.TDono", [](TEntityMap<TDono>& m) {
        m.Table("SU_DONO").Model("SchemaTestDetail").Id({"Id"}).Sequence("SU_DONO_PK");
        m.Column("Id", &TDono::FId, "ID", "integer").Required();
        // A list joined by a column of the detail table: DONO_ID is given as a column name, as
        // TNota has no such member.
        m.DetailList("Notas", &TDono::FNotas).ForeignJoinColumn("DONO_ID").OrderBy("ID DESC");
    });
    TMappingRegistry::Register<TContrato>("SchemaTest.TContrato", [](TEntityMap<TContrato>& m) {
        m.Table("SU_CONTRATO").Model("SchemaTestDetail").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TContrato::FId, "ID", "integer").Required();
        // The other kind of list: MappedBy names the member Contrato of TParcela, and the join
        // column CONTRATO_ID is taken from that member's Reference.
        m.DetailList("Parcelas", &TContrato::FParcelas).MappedBy("Contrato");
    });
    TMappingRegistry::Register<TParcela>("SchemaTest.TParcela", [](TEntityMap<TParcela>& m) {
        m.Table("SU_PARCELA").Model("SchemaTestDetail").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TParcela::FId, "ID", "integer").Required();
        m.Reference("Contrato", &TParcela::FContrato, "CONTRATO_ID", "integer").Lazy();
    });
    return true;
}();

// Each test runs once per backend on a temporary database of its own, so tests may create and
// break tables freely. Only one of the two database pointers is set at a time.
class SchemaUpdate : public ::testing::TestWithParam<TBackend> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Registered);
        if (Firebird()) {
            FFirebird = std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>();
            FConnection = FFirebird->Connect();
        } else {
            FPostgres = std::make_unique<Platform::Db::Testing::TTempPostgresDatabase>();
            FConnection = FPostgres->Connect();
        }
    }
    // A new empty database in place of the fixture's.
    void Fresh() {
        // The connection is released before the database it is open on. SetUp then builds the new
        // pair for the same backend.
        FConnection.reset();
        FFirebird.reset();
        FPostgres.reset();
        SetUp();
    }
    bool Firebird() const { return GetParam() == TBackend::Firebird; }
    // Returns the commands the updater issued, so an empty result means the database already
    // matches the model. Explorer and manager are new on every call: a second call has to find out
    // from the database what the first one did, not from objects left over.
    std::vector<std::string> Update(const std::string& model = "SchemaTest",
                                    bool ignoreConstraintName = false) {
        TDatabaseManager manager(FConnection,
                                 std::make_shared<TMappingExplorer>(TMappingSetup().AddModel(model)));
        manager.SetIgnoreConstraintName(ignoreConstraintName);
        return manager.UpdateDatabase();
    }
    void Exec(const std::string& sql) { FConnection->CreateQuery()->ExecSQL(sql); }
    // Only a database error counts as a refusal; other exceptions pass through and fail the test.
    // A statement that is accepted has really been executed, so its row stays for the checks that
    // follow.
    bool Fails(const std::string& sql) {
        try {
            Exec(sql);
            return false;
        } catch (const EDatabaseError&) {
            return true;
        }
    }
    // Reads the first field of the first row, so the query must return at least one row.
    std::int64_t Scalar(const std::string& sql) {
        auto q = FConnection->CreateQuery();
        q->SetSQLText(sql);
        q->Open();
        return q->Fields()[0].AsInt64();
    }

    // Members are destroyed in reverse order of declaration, so FConnection, declared last, goes
    // before the databases. Keep it below them.
    std::unique_ptr<Platform::Db::Testing::TTempFirebirdDatabase> FFirebird;
    std::unique_ptr<Platform::Db::Testing::TTempPostgresDatabase> FPostgres;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
};

TEST_P(SchemaUpdate, CreatesTheMappedStructureAndNothingTheSecondTime) {
    auto first = Update();
    EXPECT_FALSE(first.empty());
    // The second run must find everything the first one created. A type or a key name that is read
    // back differently from how it was written would show up here as a repeated command.
    EXPECT_TRUE(Update().empty());

    auto explorer = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("SchemaTest"));
    {
        // The saving manager lives only in this block. The values are later read by another
        // manager into new objects, so they are compared as stored and not as they were set.
        TObjectManager manager(FConnection, explorer);
        auto cidade = std::make_shared<TCidade>();
        cidade->FNome = "Uberaba";
        cidade->FCodigoIbge = 3170107;
        manager.Save(cidade);
        // The table is new, so its sequence starts at 1. Saving filled in the key, which the
        // district below needs for its foreign key.
        EXPECT_EQ(cidade->FId, 1);
        auto bairro = std::make_shared<TBairro>();
        bairro->FNome = "Centro";
        bairro->FIdCidade = cidade->FId;
        manager.Save(bairro);
        auto item = std::make_shared<TItem>();
        item->FTipo = "A";
        item->FNumero = 7;
        // 5,000,000,000 is above the 32-bit limit of 2,147,483,647, so it survives only if the
        // column was really created as a 64-bit integer.
        item->FCodigo = 5000000000LL;
        // 3000 characters show that a "text" column, which has no declared length, is not created
        // with a short one.
        item->FTexto = std::string(3000, 't');
        item->FMemo = std::string("memória");
        item->FValor = TDecimal::Parse("1234.56");
        item->FFator = 0.25;
        item->FData = Platform::Rtl::EncodeDate(2024, 2, 29);
        item->FDataHora = Platform::Rtl::EncodeDateTime(2024, 3, 1, 13, 45, 10, 0);
        // The bytes include 0 and 255, so treating the image as text that ends at a zero byte
        // would lose data.
        item->FImagem = TBytes{0, 1, 255};
        item->FAtivo = true;
        manager.Save(item);
    }
    TObjectManager reader(FConnection, explorer);
    // Key values go in the order declared by Id: Tipo, then Numero.
    auto item = reader.Find<TItem>(std::vector<TValue>{TValue("A"), TValue(7)});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->FCodigo, 5000000000LL);
    EXPECT_EQ(item->FTexto.Value(), std::string(3000, 't'));
    EXPECT_EQ(item->FMemo.Value(), "memória");
    EXPECT_EQ(item->FValor, TDecimal::Parse("1234.56"));
    EXPECT_EQ(item->FImagem.Value(), (TBytes{0, 1, 255}));
    EXPECT_TRUE(item->FAtivo);

    // The keys, the required columns and the foreign key are the database's own.
    struct Case {
        std::string Sql;
        bool Refused;
    };
    // In order: a repeated primary key; a repeated CODIGO_IBGE; a missing required NOME; a
    // district of city 42, which does not exist; then two items with the code already saved under
    // type 'A'. ('A', 8) is a new primary key but repeats the pair (5000000000, 'A'), so it is
    // refused. ('B', 7) differs in the type and is accepted, which shows that the unique key spans
    // both columns.
    for (const auto& c : std::vector<Case>{
             {"INSERT INTO SU_CIDADE (ID_CIDADE, NOME) VALUES (1, 'Repetida')", true},
             {"INSERT INTO SU_CIDADE (ID_CIDADE, NOME, CODIGO_IBGE) VALUES (2, 'Outra', 3170107)", true},
             {"INSERT INTO SU_CIDADE (ID_CIDADE) VALUES (3)", true},
             {"INSERT INTO SU_BAIRRO (ID_BAIRRO, NOME, ID_CIDADE) VALUES (99, 'Sem cidade', 42)", true},
             {"INSERT INTO SU_ITEM (TIPO, NUMERO, CODIGO, VALOR, FATOR, ATIVO) VALUES ('A', 8, 5000000000, "
              "1, 1, FALSE)",
              true},
             {"INSERT INTO SU_ITEM (TIPO, NUMERO, CODIGO, VALOR, FATOR, ATIVO) VALUES ('B', 7, 5000000000, "
              "1, 1, FALSE)",
              false}})
        EXPECT_EQ(Fails(c.Sql), c.Refused) << c.Sql;
    if (!Firebird()) {
        // Firebird's generator call names its own step; PostgreSQL's nextval takes the sequence's.
        Scalar("SELECT nextval('SU_BAIRRO_PK')");
        // With a step of 10 the values run 1, 11, 21: the saved district took 1, the call above
        // took 11, and this one gives 21.
        EXPECT_EQ(Scalar("SELECT nextval('SU_BAIRRO_PK')"), 21);
    }
    // City 1 exists from the save above, so the first row is valid. The second row has a new ID
    // but repeats the city, which the unique key refuses even though its name had to be shortened.
    Exec("INSERT INTO SU_REPRESENTANTE_CONTRIBUINTES (ID, ID_CIDADE_NATAL) VALUES (1, 1)");
    EXPECT_TRUE(Fails("INSERT INTO SU_REPRESENTANTE_CONTRIBUINTES (ID, ID_CIDADE_NATAL) VALUES (2, 1)"));
    // Names RESUMO together with the columns of TItem, which works only if both mappings ended up
    // in one table.
    Exec("INSERT INTO SU_ITEM (TIPO, NUMERO, RESUMO, CODIGO, VALOR, FATOR, ATIVO) "
         "VALUES ('C', 1, 'resumo', 1, 1, 1, TRUE)");
}

TEST_P(SchemaUpdate, AddsMissingColumnsToExistingTablesAndKeepsTheirRows) {
    // A required column cannot be demanded of rows that have no value for it. With rows present
    // the new NOME is therefore added without refusing nulls; in an empty table it refuses them at
    // once.
    struct Case {
        bool HasRows;
        bool RequiredColumnRefusesNull;
    };
    for (const auto& c : std::vector<Case>{{true, false}, {false, true}}) {
        SCOPED_TRACE(c.HasRows ? "with rows" : "empty");
        // The first case uses the database made by SetUp. The second needs a new one, since
        // SU_CIDADE already exists with a row in it.
        if (!c.HasRows)
            Fresh();
        // Lacks NOME and CODIGO_IBGE from the mapping and has a primary key under a name chosen by
        // the database.
        Exec("CREATE TABLE SU_CIDADE (ID_CIDADE INTEGER NOT NULL PRIMARY KEY, UF VARCHAR(2))");
        if (c.HasRows)
            Exec("INSERT INTO SU_CIDADE (ID_CIDADE, UF) VALUES (5, 'MG')");
        auto commands = Update();
        EXPECT_TRUE(Update().empty());
        int added = 0;
        // Each matching command adds 1. The text must begin with the ALTER, and commands with
        // CONSTRAINT are left out, so adding a key for CODIGO_IBGE is not taken for a column; NOME
        // and CODIGO_IBGE make 2.
        for (const auto& sql : commands)
            added += sql.rfind("ALTER TABLE SU_CIDADE ADD ", 0) == 0 &&
                     sql.find("CONSTRAINT") == std::string::npos;
        EXPECT_EQ(added, 2);
        if (c.HasRows) {
            auto q = FConnection->CreateQuery();
            q->SetSQLText("SELECT ID_CIDADE, UF, NOME FROM SU_CIDADE");
            q->Open();
            ASSERT_EQ(q->RecordCount(), 1);
            EXPECT_EQ(q->FieldByName("ID_CIDADE").AsInteger(), 5);
            EXPECT_EQ(q->FieldByName("UF").AsString(), "MG");
            // The old row keeps its values and has NULL in the new column; no default is invented
            // for it.
            EXPECT_TRUE(q->FieldByName("NOME").IsNull());
        }
        // The insert leaves out NOME. It is accepted in the table that had a row and refused in
        // the one that was empty.
        EXPECT_EQ(Fails("INSERT INTO SU_CIDADE (ID_CIDADE) VALUES (6)"), c.RequiredColumnRefusesNull);
    }
}

TEST_P(SchemaUpdate, KeysPresentUnderOtherNamesCountWhenNamesAreIgnored) {
    // Has all the mapped columns and keys of SU_CIDADE, but the constraint names are made up here,
    // so only a comparison by columns can recognise them.
    Exec(
        "CREATE TABLE SU_CIDADE (ID_CIDADE INTEGER NOT NULL, NOME VARCHAR(60) NOT NULL, UF VARCHAR(2), "
        "CODIGO_IBGE INTEGER, CONSTRAINT CIDADE_CHAVE PRIMARY KEY (ID_CIDADE), CONSTRAINT CIDADE_IBGE UNIQUE "
        "(CODIGO_IBGE))");
    Exec("CREATE TABLE SU_BAIRRO (ID_BAIRRO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL, "
         "ID_CIDADE INTEGER NOT NULL, CONSTRAINT BAIRRO_CIDADE FOREIGN KEY (ID_CIDADE) REFERENCES SU_CIDADE "
         "(ID_CIDADE))");
    // The model's other tables are still missing, so commands are expected. What must not appear
    // is one that alters these two tables. rfind with position 0 returns 0 only when the text
    // starts with the prefix.
    for (const auto& sql : Update("SchemaTest", true)) {
        EXPECT_NE(sql.rfind("ALTER TABLE SU_CIDADE ", 0), 0u) << sql;
        EXPECT_NE(sql.rfind("ALTER TABLE SU_BAIRRO ", 0), 0u) << sql;
    }
    EXPECT_TRUE(Update("SchemaTest", true).empty());
}

TEST_P(SchemaUpdate, CreatesTheMappedSchemaOnPostgreSQLAndRefusesItOnFirebird) {
    if (Firebird()) {
        // Firebird is expected to refuse the mapping with a mapping error, not to drop the schema
        // name silently and create the table without it.
        EXPECT_THROW(Update("SchemaTestSchemas"), EMappingError);
        return;
    }
    auto commands = Update("SchemaTestSchemas");
    ASSERT_FALSE(commands.empty());
    // The schema has to come first because the table's own command already refers to it.
    EXPECT_EQ(commands[0], "CREATE SCHEMA su_financeiro");
    EXPECT_TRUE(Update("SchemaTestSchemas").empty());
    Exec("INSERT INTO su_financeiro.SU_CONTA (ID_CONTA, NOME) VALUES (1, 'Caixa')");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM pg_namespace WHERE nspname = 'su_financeiro'"), 1);
}

TEST_P(SchemaUpdate, NameThatIsNotAnIdentifierIsRefusedBeforeAnyCommand) {
    // This is the table that the invalid name would drop. If any part of the name had been
    // executed, the count below would throw instead of returning 0.
    Exec("CREATE TABLE SU_CIDADE (ID_CIDADE INTEGER NOT NULL PRIMARY KEY)");
    EXPECT_THROW(Update("SchemaTestInvalid"), EMappingError);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SU_CIDADE"), 0);
}

TEST_P(SchemaUpdate, DetailTableGetsTheJoinColumnThatOnlyTheListNames) {
    EXPECT_FALSE(Update("SchemaTestDetail").empty());
    EXPECT_TRUE(Update("SchemaTestDetail").empty());
    Exec("INSERT INTO SU_DONO (ID) VALUES (1)");
    // Works only if the updater created DONO_ID, since no member of TNota maps it.
    Exec("INSERT INTO SU_NOTA (ID, TEXTO, DONO_ID) VALUES (1, 'a', 1)");
    // Owner 99 does not exist, so the refusal shows that the column also got its foreign key to
    // SU_DONO.
    EXPECT_TRUE(Fails("INSERT INTO SU_NOTA (ID, TEXTO, DONO_ID) VALUES (2, 'b', 99)"));

    TObjectManager manager(FConnection,
                           std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("SchemaTestDetail")));
    auto dono = manager.Find<TDono>(1);
    ASSERT_TRUE(dono);
    // The second note was refused, so owner 1 has exactly the one inserted above.
    ASSERT_EQ(dono->FNotas.Count(), 1);
}

TEST_P(SchemaUpdate, TheColumnsADetailListJoinsOnLeadAnIndex) {
    Update("SchemaTestDetail");
    // Both kinds of list: by a back reference (SU_PARCELA.CONTRATO_ID) and by a detail-table column
    // (SU_NOTA.DONO_ID).
    for (const auto& [table, column] : std::vector<std::pair<std::string, std::string>>{
             {"SU_PARCELA", "CONTRATO_ID"}, {"SU_NOTA", "DONO_ID"}}) {
        // An index helps this join only if the column is its first one, which is position 0 in
        // Firebird's segments and indkey[0] in PostgreSQL. Names written without quotes are stored
        // in upper case by Firebird and in lower case by PostgreSQL, hence the lower() calls.
        const std::int64_t leading =
            Firebird()
                ? Scalar("SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = "
                         "I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = '" +
                         table + "' AND S.RDB$FIELD_NAME = '" + column + "' AND S.RDB$FIELD_POSITION = 0")
                : Scalar("SELECT COUNT(*) FROM pg_index x JOIN pg_class t ON t.oid = x.indrelid "
                         "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = x.indkey[0] "
                         "WHERE t.relname = lower('" +
                         table + "') AND a.attname = lower('" + column + "')");
        // At least one, not exactly one: several indexes may begin with the same column.
        EXPECT_GE(leading, 1) << table << "." << column;
    }
    EXPECT_TRUE(Update("SchemaTestDetail").empty());
}

// A start updates every module's schema, so the catalogue's questions must not grow with the tables: on
// PostgreSQL a run asks a few questions for all the tables at once, the same number for the four tables of
// one model as for the two of the other, whether the tables are new or already there.
TEST_P(SchemaUpdate, ThePostgreSQLCatalogueIsReadInAFewQueriesWhateverTheTables) {
    if (Firebird())
        GTEST_SKIP() << "Firebird is asked table by table";
    // Counts the statements beginning with SELECT that are announced on the explorer's events
    // during one update. The updater must be given this same explorer, or the handler would hear
    // nothing.
    const auto questions = [&](const std::string& model) {
        auto explorer = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel(model));
        int selects = 0;
        const int token = explorer->Events().SubscribeSqlExecuting(
            [&](const RSqlExecutingArgs& args) { selects += args.Sql.rfind("SELECT", 0) == 0; });
        TDatabaseManager manager(FConnection, explorer);
        manager.UpdateDatabase();
        // The handler refers to the local counter, so it is removed before the lambda returns.
        explorer->Events().UnsubscribeSqlExecuting(token);
        return selects;
    };
    struct Case {
        const char* Model;
        int MostQuestions;
    };
    // The figures are upper limits, so asking fewer questions still passes. The first call runs
    // while the model's tables are missing, the second after that call has created them, so both
    // paths are held to the same limit.
    for (const auto& c : {Case{"SchemaTest", 5}, Case{"SchemaTestDetail", 6}}) {
        SCOPED_TRACE(c.Model);
        EXPECT_LE(questions(c.Model), c.MostQuestions) << "new tables";
        EXPECT_LE(questions(c.Model), c.MostQuestions) << "tables already there";
        EXPECT_TRUE(Update(c.Model).empty());
    }
}

// A tenant's modules update one database one after the other: inside a scope the catalogue is read by the
// first run and taken by those after it, until the thread changes a structure (the updater itself or anyone
// else on the thread), after which the next run reads it anew and finds what the change did.
TEST_P(SchemaUpdate, RunsInsideAScopeShareOneReadingOfTheCatalogueUntilAStructureChanges) {
    if (Firebird())
        GTEST_SKIP() << "Firebird is asked table by table";
    struct RRun {
        std::vector<std::string> Commands;
        int Selects = 0;
    };
    // Does what Update does with names ignored, and also reports how many SELECTs it took.
    // Explorer and manager are new each time, so a run that asks nothing can only be using what
    // the scope keeps.
    const auto run = [&](const std::string& model) {
        auto explorer = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel(model));
        RRun result;
        const int token = explorer->Events().SubscribeSqlExecuting(
            [&](const RSqlExecutingArgs& args) { result.Selects += args.Sql.rfind("SELECT", 0) == 0; });
        TDatabaseManager manager(FConnection, explorer);
        manager.SetIgnoreConstraintName(true);
        result.Commands = manager.UpdateDatabase();
        explorer->Events().UnsubscribeSqlExecuting(token);
        return result;
    };
    {
        // The scope lasts until the closing brace of this block; the last checks of the test must
        // stay outside it.
        TSchemaCatalogueScope scope;
        // New tables: the second run reads again and finds them.
        EXPECT_FALSE(run("SchemaTest").Commands.empty());
        EXPECT_TRUE(run("SchemaTest").Commands.empty());
        EXPECT_FALSE(run("SchemaTestDetail").Commands.empty());
        // The run before created tables, which made the kept reading stale. This one must ask
        // again (more than 0 SELECTs) and then find nothing to do.
        const auto first = run("SchemaTestDetail");
        EXPECT_TRUE(first.Commands.empty());
        EXPECT_GT(first.Selects, 0);
        // Nothing changed since: no question at all, and nothing to do.
        for (const char* model : {"SchemaTest", "SchemaTestDetail", "SchemaTest"}) {
            const auto again = run(model);
            EXPECT_TRUE(again.Commands.empty()) << model;
            EXPECT_EQ(again.Selects, 0) << model;
        }
        // A column dropped on the thread: the next run reads the catalogue and adds it back, the one after
        // finds it.
        Exec("ALTER TABLE SU_CIDADE DROP COLUMN NOME");
        const auto repaired = run("SchemaTest");
        // Exactly one command: nothing else of the model is missing. It is an ASSERT because the
        // next line reads the first element.
        ASSERT_EQ(repaired.Commands.size(), 1u);
        EXPECT_EQ(repaired.Commands[0].rfind("ALTER TABLE SU_CIDADE ADD NOME", 0), 0u)
            << repaired.Commands[0];
        EXPECT_TRUE(run("SchemaTest").Commands.empty());
        // The repair was itself a structure change, so the reading is taken anew, and the other
        // model must still be found complete.
        EXPECT_TRUE(run("SchemaTestDetail").Commands.empty());
    }
    // Without the scope every run asks again.
    EXPECT_GT(run("SchemaTest").Selects, 0);
    // Nothing changed since the line above, yet this run asks again: outside a scope no reading is
    // carried over from one run to the next.
    EXPECT_GT(run("SchemaTest").Selects, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaUpdate, ::testing::Values(TBackend::Firebird, TBackend::PostgreSQL),
                         [](const auto& info) {
                             // Gives each instance a readable suffix in place of an index.
                             // GoogleTest requires such names to be unique and free of spaces and
                             // punctuation.
                             return info.param == TBackend::Firebird ? "Firebird" : "PostgreSQL";
                         });

} // namespace SchemaTest
