// Golden SQL of criteria for Firebird and PostgreSQL, with every value bound.
#include <gtest/gtest.h>
#include "TestModel.h"

using namespace Platform::Orm;
using namespace OrmTest;

namespace {
// These entities carry the golden SQL below. TParametro is not in this mapping, and TEmpresa
// further down belongs to a model of its own.
std::shared_ptr<const TMappingExplorer> Explorer() {
    return TMappingExplorer::Get("OrmTest");
}
// The select list a whole TDam reads, in mapping order. Whole statements are compared as literal
// text, so a column added, moved or removed in the TDam mapping has to change here too.
const char* kDamColumns =
    "A.ID_DAM, A.VALOR, A.DATA_VENCIMENTO, A.DESCONTO, A.QTD_EMISSOES, A.PIX, A.OBSERVACAO, A.HISTORICO, "
    "A.IMAGEM, A.ATIVO, A.FATOR, A.CODIGO, A.DATA_HORA, A.ID_BAIRRO";
} // namespace

TEST(Criteria, ConditionsBecomeSqlWithBoundValues) {
    const auto& L = Linq();
    struct Case {
        TCriterion condition;
        // The exact text expected after the WHERE keyword, and beside it the number of values
        // bound. A null test binds nothing, so its count is 0.
        std::string where;
        std::size_t params;
    };
    // Three groups matter here. A comparison with an empty TValue turns into IS NULL or IS NOT
    // NULL, since "= NULL" is never true in SQL. An empty In list becomes the false condition 1 =
    // 0, because "IN ()" is not valid. The Like text with a quote in it stays whole inside :P1.
    // Paths take one alias per step, A1 for Bairro and A2 for Cidade, while comparing Bairro
    // itself uses the foreign key column of A.
    for (const auto& c :
         std::vector<Case>{{L.Eq("Pix", "S"), "(A.PIX = :P1)", 1},
                           {L.Ne("Pix", "S"), "(A.PIX <> :P1)", 1},
                           {L.Gt("Valor", 10), "(A.VALOR > :P1)", 1},
                           {L.Ge("Valor", 10), "(A.VALOR >= :P1)", 1},
                           {L.Lt("Valor", 10), "(A.VALOR < :P1)", 1},
                           {L.Le("Valor", 10), "(A.VALOR <= :P1)", 1},
                           {L.Like("Observacao", "a%' OR 1=1 --"), "(A.OBSERVACAO LIKE :P1)", 1},
                           {L.IsNull("DataVencimento"), "(A.DATA_VENCIMENTO IS NULL)", 0},
                           {L.IsNotNull("DataVencimento"), "(A.DATA_VENCIMENTO IS NOT NULL)", 0},
                           {L.Eq("QtdEmissoes", TValue()), "(A.QTD_EMISSOES IS NULL)", 0},
                           {L.Ne("QtdEmissoes", TValue()), "(A.QTD_EMISSOES IS NOT NULL)", 0},
                           {L.Between("Valor", 1, 2), "(A.VALOR BETWEEN :P1 AND :P2)", 2},
                           {L.In("QtdEmissoes", {1, 2, 3}), "(A.QTD_EMISSOES IN (:P1, :P2, :P3))", 3},
                           {L.In("QtdEmissoes", {}), "(1 = 0)", 0},
                           {L.IdEq({5}), "(A.ID_DAM = :P1)", 1},
                           {L.Eq("Pix", "S") && (L.Gt("Valor", 1) || !L.IsNull("IdBairro")),
                            "((A.PIX = :P1) AND ((A.VALOR > :P2) OR (NOT (A.ID_BAIRRO IS NULL))))", 2},
                           {L.Eq("Bairro.Cidade.Nome", "Santos"), "(A2.NOME = :P1)", 1},
                           {L.Eq("Bairro", 5), "(A.ID_BAIRRO = :P1)", 1}}) {
        TCriteria<> criteria(Explorer(), typeid(TDam));
        criteria.Add(c.condition);
        auto s = criteria.BuildSql(TSqlDialect::Firebird);
        // Only the text behind " WHERE " is compared, and 7 is the length of that marker with its
        // two spaces. Joins stand before it, so this test doesn't check them.
        auto at = s.Sql.find(" WHERE ");
        ASSERT_NE(at, std::string::npos) << s.Sql;
        EXPECT_EQ(s.Sql.substr(at + 7), c.where);
        EXPECT_EQ(s.Params.size(), c.params) << c.where;
    }
}

TEST(Criteria, ParametersCarryValuesAndColumnTypes) {
    TCriteria<> criteria(Explorer(), typeid(TDam));
    // One condition binds two values, the lower bound as P1 and the upper as P2. The type expected
    // with them is that of the mapped DATE column.
    criteria.Add(Linq().Between("DataVencimento", Platform::Rtl::EncodeDate(2024, 1, 1),
                                Platform::Rtl::EncodeDate(2024, 12, 31)));
    auto s = criteria.BuildSql(TSqlDialect::PostgreSQL);
    ASSERT_EQ(s.Params.size(), 2u);
    EXPECT_EQ(s.Params[0].Name, "P1");
    EXPECT_EQ(s.Params[1].Value, TValue(Platform::Rtl::EncodeDate(2024, 12, 31)));
    EXPECT_EQ(s.Params[0].Type, TColumnType::Date);
}

TEST(Criteria, WholeStatementsPerDialect) {
    auto make = [] {
        TCriteria<TDam> c(TCriteria<>(Explorer(), typeid(TDam)));
        // Calls to OrderBy add up in call order: VALOR descending comes first, ID_DAM only breaks
        // ties. The path through Bairro is what brings in the LEFT JOIN.
        c.Add(Linq().Eq("Bairro.Nome", "Centro")).OrderBy("Valor", false).OrderBy("IdDam").Take(10).Skip(20);
        return c;
    };
    // The part both dialects share. They differ only in paging, which Firebird writes before the
    // column list as FIRST and SKIP and PostgreSQL at the very end as LIMIT and OFFSET.
    std::string join =
        " FROM TB_DAM A LEFT JOIN TB_BAIRRO A1 ON (A1.ID_BAIRRO = A.ID_BAIRRO) WHERE (A1.NOME = :P1)"
        " ORDER BY A.VALOR DESC, A.ID_DAM ASC";
    EXPECT_EQ(make().BuildSql(TSqlDialect::Firebird).Sql,
              std::string("SELECT FIRST 10 SKIP 20 ") + kDamColumns + join);
    EXPECT_EQ(make().BuildSql(TSqlDialect::PostgreSQL).Sql,
              std::string("SELECT ") + kDamColumns + join + " LIMIT 10 OFFSET 20");
}

TEST(Criteria, Projections) {
    struct Case {
        TProjection projection;
        std::string select;
    };
    for (const auto& c : std::vector<Case>{
             {TProjections::Count(), "COUNT(*)"},
             {TProjections::Sql("COUNT(*)", TColumnType::Integer), "COUNT(*)"},
             {TProjections::Sum("Valor"), "SUM(A.VALOR)"},
             {TProjections::Max("DataVencimento").As("ULTIMA"), "MAX(A.DATA_VENCIMENTO) AS ULTIMA"},
             {TProjections::Min("Valor"), "MIN(A.VALOR)"},
             {TProjections::Prop("Pix"), "A.PIX"}}) {
        TCriteria<> criteria(Explorer(), typeid(TDam));
        // A projection takes the place of the entity's column list, and paging still applies to
        // it, hence the LIMIT 1 at the end of each expected text.
        criteria.SetProjections(c.projection).Take(1);
        EXPECT_EQ(criteria.BuildSql(TSqlDialect::PostgreSQL).Sql,
                  "SELECT " + c.select + " FROM TB_DAM A LIMIT 1");
    }
}

TEST(Criteria, CloneIsIndependent) {
    TCriteria<> original(Explorer(), typeid(TCidade));
    original.Add(Linq().Eq("Uf", "SP"));
    auto copy = original.Clone();
    // Changes both the select list and the conditions of the copy, so a part shared with the
    // original would show in its SQL. Conditions from separate Add calls are joined by AND, and
    // numbering runs on: the copied one keeps :P1, the new one gets :P2.
    copy.SetProjections(TProjections::Count()).Add(Linq().Like("Nome", "S%"));
    EXPECT_EQ(original.BuildSql(TSqlDialect::Firebird).Sql,
              "SELECT A.ID_CIDADE, A.NOME, A.UF FROM TC_CIDADE A WHERE (A.UF = :P1)");
    EXPECT_EQ(copy.BuildSql(TSqlDialect::Firebird).Sql,
              "SELECT COUNT(*) FROM TC_CIDADE A WHERE (A.UF = :P1) AND (A.NOME LIKE :P2)");
}

TEST(Criteria, UnknownPathsAndBadArgumentsAreRefused) {
    TCriteria<> criteria(Explorer(), typeid(TDam));
    // Each bad condition goes onto a temporary copy, so the shared criteria stays usable for the
    // checks that follow.
    EXPECT_THROW(TCriteria<>(criteria).Add(Linq().Eq("Nada", 1)).BuildSql(TSqlDialect::Firebird),
                 EMappingError);
    EXPECT_THROW(TCriteria<>(criteria).Add(Linq().Eq("Nada.Nome", 1)).BuildSql(TSqlDialect::Firebird),
                 EMappingError);
    // TDam has a single key column, so two key values cannot be matched to it.
    EXPECT_THROW(TCriteria<>(criteria).Add(Linq().IdEq({1, 2})).BuildSql(TSqlDialect::Firebird),
                 EOrmException);
    EXPECT_THROW(criteria.Add(TCriterion()), EOrmException);
    EXPECT_THROW(criteria.Take(-1), EOrmException);
    // TParametro is refused on construction already, because this explorer doesn't map it.
    // ManagerTests adds the class to its own explorer by name.
    EXPECT_THROW(TCriteria<>(Explorer(), typeid(TParametro)), EMappingError);
    // This criteria was built from an explorer alone and has no manager to run it: it can give SQL
    // text but no objects.
    EXPECT_THROW(criteria.ListObjects(), EOrmException);
    EXPECT_THROW(DialectFromName("Oracle"), EOrmException);
}

namespace {
// Mapped under a model name of its own, so that the explorer for OrmTest is not widened by it. The
// second argument of Table is the schema, which must show up in front of the table name.
struct TEmpresa {
    int FId = 0;
    static void DeclareMapping(TEntityMap<TEmpresa>& m) {
        m.Table("EMPRESA", "ADMIN").Model("OrmSchemaTest").Id({"Id"}).Sequence("EMPRESA_PK");
        m.Column("Id", &TEmpresa::FId, "ID", "integer").Required();
    }
};
ZUV_ORM_ENTITY(TEmpresa)
} // namespace

TEST(Criteria, TableInSchemaAndCountOverAnOrderedCriteria) {
    TCriteria<> criteria(TMappingExplorer::Get("OrmSchemaTest"), typeid(TEmpresa));
    // The order is set before the projection on purpose. A lone COUNT(*) must leave ORDER BY out,
    // as PostgreSQL rejects ordering an aggregate by an ungrouped column; the Prop projection
    // afterwards shows that the order was only left out and not forgotten.
    criteria.OrderBy("Id").SetProjections(TProjections::Count());
    EXPECT_EQ(criteria.BuildSql(TSqlDialect::PostgreSQL).Sql, "SELECT COUNT(*) FROM ADMIN.EMPRESA A");
    criteria.SetProjections(TProjections::Prop("Id"));
    EXPECT_EQ(criteria.BuildSql(TSqlDialect::PostgreSQL).Sql,
              "SELECT A.ID FROM ADMIN.EMPRESA A ORDER BY A.ID ASC");
}
