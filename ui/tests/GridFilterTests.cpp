// The one filter builder behind both grid managers, on the fixture database: each comparison picks the same
// rows in the record grid (bound values), in the server grid (bound values) and in the server grid's text
// with its checked literals; a clerk's value that carries quotes or SQL is taken as a value, never as SQL.
#include <gtest/gtest.h>
#include "Platform.Db.Query.h"
#include "UiTestSupport.h"
#include "Vantrel.UI.Grid.Basic.h"
#include "Vantrel.UI.Grid.Manager.h"

using namespace Zuv::Ui;
using Platform::Rtl::TValue;

namespace GridFilterTest {

const char* const Base = "SELECT ID, NOME FROM TB_FILTRO_UI;";

// TB_FILTRO_UI: names with quotes, SQL and a LIKE wildcard, and a row without a name; made once per
// executable.
void EnsureTable() {
    static bool made = false;
    if (made)
        return;
    UiTest::Execute("create table TB_FILTRO_UI (ID integer not null primary key, NOME varchar(60))");
    const TValue nomes[] = {"D'Ávila", "x' OR '1'='1", "a'; DELETE FROM TB_FILTRO_UI; --",
                            "Ana",     "50% off",      TValue()};
    for (int id = 1; id <= 6; ++id) {
        auto q = UiTest::Connection()->CreateQuery();
        q->SetSQLText("insert into TB_FILTRO_UI (ID, NOME) values (:ID, :NOME)");
        q->Params().ParamByName("ID").SetValue(id);
        q->Params().ParamByName("NOME").SetValue(nomes[id - 1]);
        q->ExecSQL();
    }
    made = true;
}

std::vector<int> Ids(const TQueryGridData& AGrid) {
    std::vector<int> ids;
    for (const auto& row : AGrid.Rows())
        ids.push_back(row[0].AsInteger());
    return ids;
}

// What the statement's text must not hold: the texts the clerk typed.
void ExpectNoValueInText(const RGridSQL& ASql, const std::vector<RFiltroInfo>& AFiltros) {
    for (const auto& f : AFiltros)
        for (const auto& v : f.Valor)
            if (v.Type() == Platform::Rtl::TVarType::String) {
                EXPECT_EQ(ASql.Text.find(v.AsString()), std::string::npos) << ASql.Text;
            }
}

} // namespace GridFilterTest

TEST(GridFilter, EachComparisonPicksTheSameRowsInBothGridsAndQuotesOrSqlAreValues) {
    using namespace GridFilterTest;
    using O = TOperadorCondicional;
    EnsureTable();
    struct RCase {
        const char* Name;
        std::vector<RFiltroInfo> Filtros;
        std::vector<int> Ids;
    };
    const std::vector<TValue> range{2, 4};
    const RCase cases[] = {
        {"equal, quote", {{"NOME", "D'Ávila", O::toIgual}}, {1}},
        {"equal, SQL that would always hold", {{"NOME", "x' OR '1'='1", O::toIgual}}, {2}},
        {"equal, SQL no row holds", {{"NOME", "' OR 1=1 --", O::toIgual}}, {}},
        {"equal to null", {{"NOME", TValue(), O::toIgual}}, {6}},
        {"not equal", {{"NOME", "x' OR '1'='1", O::toDiferente}}, {1, 3, 4, 5}},
        {"not equal to null", {{"NOME", TValue(), O::toDiferente}}, {1, 2, 3, 4, 5}},
        {"less", {{"ID", 3, O::toMenor}}, {1, 2}},
        {"less or equal", {{"ID", 3, O::toMenorIgual}}, {1, 2, 3}},
        {"greater", {{"ID", 4, O::toMaior}}, {5, 6}},
        {"greater or equal", {{"ID", 4, O::toMaiorIgual}}, {4, 5, 6}},
        {"like, quotes", {{"NOME", "%' OR '%", O::toContem}}, {2}},
        {"not like", {{"NOME", "%'%", O::toNaoContem}}, {4, 5}},
        // Both compare equal, as the filter control maps them.
        {"blank", {{"NOME", TValue(), O::toEmBranco}}, {6}},
        {"filled", {{"NOME", "Ana", O::toPreenchido}}, {4}},
        {"between", {{"ID", range, O::toEntre}}, {2, 3, 4}},
        {"not between", {{"ID", range, O::toNaoEntre}}, {1, 5, 6}},
        {"in list, SQL",
         {{"NOME", std::vector<TValue>{"D'Ávila", "a'; DELETE FROM TB_FILTRO_UI; --"}, O::toIn}},
         {1, 3}},
        {"not in list", {{"NOME", std::vector<TValue>{"Ana", "x' OR '1'='1"}, O::toNotIn}}, {1, 3, 5}},
        {"in empty list", {{"NOME", std::vector<TValue>{}, O::toIn}}, {}},
        {"not in empty list", {{"NOME", std::vector<TValue>{}, O::toNotIn}}, {1, 2, 3, 4, 5, 6}},
        // Joined by AND, a range stays one condition.
        {"two conditions", {{"ID", range, O::toNaoEntre}, {"NOME", "50% off", O::toDiferente}}, {1}},
    };
    auto provedor = [] { return UiTest::Connection(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGridManagerBasico basico;
        TQueryGridData grade("FFiltro.grade", Base, provedor);
        basico.RegisterView(grade, [&] { grade.Open(basico.getSQL(grade)); });
        basico.AddFilter(grade, c.Filtros);
        basico.AddOrder(grade, {{"ID", TOrderDirection::odAscending}});
        basico.CarregarDados(grade);
        EXPECT_EQ(Ids(grade), c.Ids);
        ExpectNoValueInText(grade.Statement(), c.Filtros);

        // The server grid as the filter row and the filter builder change it.
        TcxGridManager servidor;
        TQueryGridData lista("FFiltro.lista", Base, provedor);
        servidor.RegisterView(lista, [&] { lista.Open(servidor.getSQL(lista)); });
        servidor.AddOrder(lista, {{"ID", TOrderDirection::odAscending}});
        servidor.FilterChanged(lista, c.Filtros);
        EXPECT_EQ(Ids(lista), c.Ids);
        ExpectNoValueInText(lista.Statement(), c.Filtros);
        EXPECT_EQ(lista.Statement().Params.size(), grade.Statement().Params.size());

        TQueryGridData literal("FFiltro.literal", "", provedor);
        literal.Open({servidor.getSQLText(lista), {}});
        EXPECT_EQ(Ids(literal), c.Ids) << literal.Statement().Text;
    }
    auto q = UiTest::Connection()->CreateQuery();
    q->SetSQLText("select count(*) from TB_FILTRO_UI");
    q->Open();
    EXPECT_EQ(q->Fields()[0].AsInteger(), 6);
}
