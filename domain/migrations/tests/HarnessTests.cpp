// The harness: version 0 from the base script, the template cache, and the catalogue helpers.
#include <gtest/gtest.h>
#include <algorithm>
#include "Migration.Reflection.h"
#include "Zuv.Migrations.BaseSchema.h"
#include "Zuv.Migrations.Testing.h"

using namespace Zuv::Migrations::Testing;

// Reads an untouched version 0 copy: no step has run on it, so each expectation describes what the
// base script alone produces.
TEST(Harness, VersionZeroHasTheBaseTablesTheirOldNamesAndTheBaseRows) {
    TMigratedDatabase db(0);
    auto& c = *db.Connection();
    EXPECT_EQ(RecordedVersion(c), 0);
    EXPECT_FALSE(UpdatingFlag(c));
    for (const char* table :
         {"TB_CONTRIBUINTE", "TB_ATIVIDADE", "TB_NOTA_FISCAL", "TB_ALVARA", "TB_DAM", "TB_PARAMETROS",
          "TC_SELIC", "TB_ACESSO_USUARIOS_GRUPOS", "TB_ACESSO_PERMISSOES", "LOG_GERAL", "LOG_TABELAS",
          "TB_TOMADOR", "TB_CONVENIO", "TB_IR"})
        EXPECT_TRUE(TableExists(c, table)) << table;
    EXPECT_FALSE(TableExists(c, "TB_IMOVEL"));
    // These six constraints carry names of the form Firebird gives to unnamed ones. The count that
    // follows expects exactly six, so a constraint added to the base script without a name would
    // get such a name too and fail it.
    EXPECT_TRUE(ConstraintExists(c, "TB_ACESSO_PERMISSOES", "INTEG_21"));
    EXPECT_TRUE(ConstraintExists(c, "TC_SELIC", "INTEG_47"));
    EXPECT_TRUE(ConstraintExists(c, "TB_PARAMETROS", "INTEG_75"));
    EXPECT_TRUE(ConstraintExists(c, "TB_TOMADOR", "INTEG_131"));
    EXPECT_TRUE(ConstraintExists(c, "TB_CONTRIBUINTE", "INTEG_153"));
    EXPECT_TRUE(ConstraintExists(c, "TB_NOTA_FISCAL", "INTEG_169"));
    // No name of the engine's own form besides those.
    EXPECT_EQ(
        Count(c, "RDB$RELATION_CONSTRAINTS",
              "RDB$CONSTRAINT_NAME STARTING WITH 'INTEG_' AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
              "AND RDB$RELATION_NAME NOT STARTING WITH 'MON$' AND RDB$RELATION_NAME <> 'VERSION'"),
        6);
    EXPECT_EQ(Columns(c, "TC_SELIC"), (std::vector<std::string>{"ANO", "MES", "VALOR"}));
    EXPECT_TRUE(ColumnExists(c, "TB_CONTRIBUINTE", "INSCRICAO_CADASTRO_IMOBILIARIO"));
    EXPECT_EQ(ColumnType(c, "TB_CONTRIBUINTE", "NOME"), "VARCHAR(150)");
    EXPECT_EQ(ColumnType(c, "TB_DAM", "BASE_CALCULO_VALOR"), "NUMERIC(15,2)");
    EXPECT_EQ(ColumnType(c, "TB_ATIVIDADE", "OBSERVACAO"), "BLOB TEXT");
    // CHEFE_NOME is required here, yet version 1 no longer has the column, so this check holds for
    // version 0 only.
    EXPECT_FALSE(ColumnNullable(c, "TB_PARAMETROS", "CHEFE_NOME"));
    EXPECT_TRUE(ColumnNullable(c, "TB_PARAMETROS", "MES"));
    EXPECT_TRUE(SequenceExists(c, "TB_ATIVIDADE_PK"));
    EXPECT_FALSE(SequenceExists(c, "TB_ACESSO_PERMISSOES_PK"));

    EXPECT_EQ(Count(c, "TB_PARAMETROS"), 1);
    EXPECT_EQ(Count(c, "TI_DAM_TIPO"), 5);
    // CHAR_LENGTH counts characters, not bytes, so an accented letter counts once towards the
    // limit of 20.
    EXPECT_EQ(Scalar(c, "SELECT MAX(CHAR_LENGTH(DESCRICAO)) FROM TI_DAM_TIPO").AsInteger() <= 20, true);
    EXPECT_GE(Count(c, "TI_SEGMENTOS"), 1);
    EXPECT_GE(Count(c, "TI_VALOR"), 1);
    // The invoice numbering kinds the parameters choose from: automatic, by the emission date, typed.
    EXPECT_EQ(Scalar(c, "SELECT LIST(COD_NUMERACAO, '') FROM (SELECT COD_NUMERACAO FROM TI_NOTA_NUMERACAO "
                        "ORDER BY COD_NUMERACAO)")
                  .AsString(),
              "ADN");
    EXPECT_EQ(Count(c, "TC_CIDADE"), 1);
    // The step tests insert taxpayers and properties that refer to street 1 and district 1, so
    // they depend on these base rows.
    EXPECT_EQ(Count(c, "TB_LOGRADOURO"), 1);
    EXPECT_EQ(Count(c, "TB_BAIRRO"), 1);
    // Text passes through WIN1252 unchanged.
    EXPECT_EQ(Scalar(c, "SELECT DESCRICAO FROM TI_DAM_TIPO WHERE COD_DAM_TIPO = :C", {2}).AsString(),
              "ALVARÁ");
    // The kinds the slip writers use: 3 the IPTU assessments, 5 the free-standing slips.
    EXPECT_EQ(Scalar(c, "SELECT DESCRICAO FROM TI_DAM_TIPO WHERE COD_DAM_TIPO = :C", {3}).AsString(), "IPTU");
    EXPECT_EQ(Scalar(c, "SELECT DESCRICAO FROM TI_DAM_TIPO WHERE COD_DAM_TIPO = :C", {5}).AsString(),
              "AVULSO");
}

TEST(Harness, EveryDatabaseIsACopyOfItsVersionsTemplate) {
    TMigratedDatabase a(0);
    TMigratedDatabase b(0);
    EXPECT_NE(a.FilePath(), b.FilePath());
    // Exec commits at once outside a transaction. The deletion is therefore final in the first
    // file before the second is counted, and a shared file would show 0 there as well.
    Exec(*a.Connection(), "DELETE FROM TB_BAIRRO WHERE ID_BAIRRO = :ID", {1});
    EXPECT_EQ(Count(*a.Connection(), "TB_BAIRRO"), 0);
    EXPECT_EQ(Count(*b.Connection(), "TB_BAIRRO"), 1);
    EXPECT_EQ(TemplateFile(0), TemplateFile(0));
}

TEST(Harness, AVersionBeyondTheRegisteredStepsIsRefused) {
    PrepareMigrations();
    // The steps must be registered before this question, hence PrepareMigrations first.
    const int last = Vantrel::Migration::TReflection::getLastVersionAvailable();
    // The floor of 0 keeps the requested version above every valid one even when the last version
    // is negative: 58 asks for 59, and -1 asks for 1 instead of the valid 0.
    EXPECT_THROW(TMigratedDatabase(std::max(last, 0) + 1), std::invalid_argument);
    EXPECT_THROW(TMigratedDatabase(-1), std::invalid_argument);
}

TEST(Harness, HelpersCheckTheirParameterCount) {
    TMigratedDatabase db(0);
    // The text names :A but no value is passed, and the helper must refuse that with its own
    // exception.
    EXPECT_THROW(Scalar(*db.Connection(), "SELECT 1 FROM RDB$DATABASE WHERE 1 = :A"), std::invalid_argument);
    // Both at() calls check bounds, so a missing row or column fails the test with an exception
    // instead of reading past the end.
    EXPECT_EQ(Rows(*db.Connection(), "SELECT 1, 'x' FROM RDB$DATABASE").at(0).at(1).AsString(), "x");
}
