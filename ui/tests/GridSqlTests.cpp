// The statements of the server-side lists, the grid manager's lock count and handler chain, the quick-search
// filter model and the lookup statement and popup geometry, all without a grid on screen.
#include <gtest/gtest.h>
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.UI.FiltroSQL.h"
#include <map>
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Sql.h"

using namespace Zuv::Ui;
using Platform::Rtl::TValue;

namespace {

// A server view without a screen: columns, captions and footer as plain data; events as installed.
class TFakeServerView : public IServerGridView {
public:
    // The four columns cover the three field kinds the tests need. GridColumns is the only place
    // where this view states a kind, so a filter on DATA or VALOR can be told from one on NOME
    // only through it.
    TFakeServerView(std::string AKey, std::string ASql) : FKey(std::move(AKey)), FSql(std::move(ASql)) {
        FColumns = {{"ID", "Código", TGridFieldKind::Numero},
                    {"NOME", "Nome", TGridFieldKind::Texto},
                    {"DATA", "Data", TGridFieldKind::Data},
                    {"VALOR", "Valor", TGridFieldKind::Numero}};
        // Starts from the plain captions, so a test can also read the caption of a column that was
        // never renumbered, such as ID.
        for (const auto& c : FColumns)
            Captions[c.FieldName] = c.Caption;
    }
    // IGridView through the rows class.
    std::string ViewKey() const override { return FKey; }
    std::string QueryText() const override { return FSql; }
    void SetQueryText(const std::string& A) override { FSql = A; }
    void Open(const RGridSQL& A) override { Opened.push_back(A); }
    void Reopen() override {}
    void Close() override {}
    // Reports an open view although RecordCount is 0 and FieldValue is empty: the tests look at
    // statements and events, not at rows.
    bool Active() const override { return true; }
    int RecordCount() const override { return 0; }
    TValue FieldValue(const std::string&) const override { return {}; }
    bool Locate(const std::string&, const TValue&) override { return false; }
    void Reposition() override {}
    void SetAfterScroll(std::function<void()>) override {}
    std::function<void()> AfterScroll() const override { return {}; }
    void SetEnabled(bool) override {}
    bool Enabled() const override { return true; }
    void SetFocus() override {}
    bool Focused() const override { return false; }
    // Kept, unlike the group box and focus setters, because the registration options are checked
    // through it.
    void SetFilterRowVisible(bool A) override { FilterRow = A; }
    bool FilterRowVisible() const override { return FilterRow; }
    bool FocusedRowIsFilterRow() const override { return false; }
    void SetGroupByBoxVisible(bool) override {}
    bool GroupByBoxVisible() const override { return false; }
    int GroupedColumnCount() const override { return 0; }
    void UngroupAll() override {}
    void SetFocusedColumn(const std::string&) override {}
    std::string FocusedColumn() const override { return {}; }
    bool HasCustomNavigatorButton() const override { return false; }
    void PressCustomNavigatorButton() override {}

    std::vector<RGridColumnInfo> GridColumns() const override { return FColumns; }
    // Overwrites the seeded caption, so the map shows what a header would display after the latest
    // sorting.
    void SetColumnCaption(const std::string& F, const std::string& C) override { Captions[F] = C; }
    void ShowSorting(const std::vector<RSortedColumn>& S) override { Sorting = S; }
    // Keeps just how many summaries were shown; the computed values are dropped because no
    // statement runs here.
    void ShowSummaries(const std::vector<RSummaryInfo>& I, const std::vector<TValue>&) override {
        SummaryCount = I.size();
    }
    void SetFooterVisible(bool A) override { Footer = A; }
    // Hands out a copy. Whoever wants to change a handler has to write the whole set back with
    // SetEvents; editing the returned value leaves the view as it was.
    RGridEvents Events() const override { return FEvents; }
    void SetEvents(RGridEvents A) override { FEvents = std::move(A); }
    // There is no database behind this view, so the tests can compare the text and parameters of a
    // statement but not execute it.
    std::shared_ptr<Platform::Db::IDBConnection> GridConnection() const override { return nullptr; }

    std::string FKey, FSql;
    std::vector<RGridColumnInfo> FColumns;
    std::map<std::string, std::string> Captions;
    std::vector<RSortedColumn> Sorting;
    std::vector<RGridSQL> Opened;
    // Public so that a test can act as the user: calling view.FEvents.OnSortingChanged(...) runs
    // whichever handler is installed at that moment.
    RGridEvents FEvents;
    std::size_t SummaryCount = 0;
    bool Footer = false, FilterRow = false;
};

} // namespace

TEST(GridSql, DesignSqlLosesOnlyItsTrailingSemicolon) {
    // The outer blanks go too, including those after the semicolon; otherwise the last character
    // would be a blank and the semicolon would stay.
    EXPECT_EQ(SemPontoEVirgulaFinal("  SELECT ID FROM TB_X;  "), "SELECT ID FROM TB_X");
    // Semicolons inside literals are data. Here the text ends in a quote, so nothing is cut.
    EXPECT_EQ(SemPontoEVirgulaFinal("SELECT ';' AS S FROM TB_X WHERE A = 'a;b'"),
              "SELECT ';' AS S FROM TB_X WHERE A = 'a;b'");
    // Both kinds at once: the one in 'x;' stays, the one ending the statement goes.
    EXPECT_EQ(SemPontoEVirgulaFinal("SELECT 'x;' FROM TB_X;"), "SELECT 'x;' FROM TB_X");
}

TEST(GridSql, WhereRendersTypedValuesSafely) {
    // Pairs a condition and its field kind with the expected text. The kind decides the format,
    // not the look of the value: "1.234,56" becomes 1234.56 for a Numero field and stays the
    // quoted '1.234,56' for a Texto field.
    struct Case {
        RGridCondition Cond;
        std::string Where;
    };
    using O = TOperadorCondicional;
    // A null or empty value cannot be compared with = or <>, so toIgual turns into "is null" and
    // toDiferente into "is not null". Dates come in as day/month/year and leave as year-month-day,
    // and a quote in a text is doubled, also inside a list.
    const Case cases[] = {
        {{RFiltroInfo("NOME", TValue("D'AVILA"), O::toIgual), TGridFieldKind::Texto}, "NOME = 'D''AVILA'"},
        {{RFiltroInfo("NOME", TValue("x' OR 1=1 --"), O::toContem), TGridFieldKind::Texto},
         "NOME LIKE 'x'' OR 1=1 --'"},
        {{RFiltroInfo("DATA", TValue("05/03/2024"), O::toIgual), TGridFieldKind::Data},
         "DATA = '2024-03-05'"},
        {{RFiltroInfo("VALOR", TValue("1.234,56"), O::toMaior), TGridFieldKind::Numero}, "VALOR > 1234.56"},
        {{RFiltroInfo("NOME", TValue("1.234,56"), O::toIgual), TGridFieldKind::Texto}, "NOME = '1.234,56'"},
        // A number as a column's display format writes it.
        {{RFiltroInfo("TAXA", TValue("7,50 %"), O::toIgual), TGridFieldKind::Numero}, "TAXA = 7.50"},
        {{RFiltroInfo("VALOR", TValue("R$ 1.234,5000"), O::toMenor), TGridFieldKind::Numero},
         "VALOR < 1234.5000"},
        {{RFiltroInfo("NOME", TValue(), O::toIgual), TGridFieldKind::Texto}, "NOME is null"},
        {{RFiltroInfo("DATA", TValue(""), O::toDiferente), TGridFieldKind::Data}, "DATA is not null"},
        {{RFiltroInfo("ID", std::vector<TValue>{1, 2}, O::toEntre), TGridFieldKind::Numero},
         "ID BETWEEN 1 AND 2"},
        {{RFiltroInfo("NOME", std::vector<TValue>{"A", "B'"}, O::toNotIn), TGridFieldKind::Texto},
         "NOME NOT IN ('A', 'B''')"},
    };
    // A condition on its own gets no parentheses; they appear once there is something to join.
    for (const auto& c : cases)
        EXPECT_EQ(WhereSQL({c.Cond}), c.Where);
    // Two conditions are joined in parentheses.
    EXPECT_EQ(WhereSQL({cases[0].Cond, cases[3].Cond}), "(NOME = 'D''AVILA') AND (VALOR > 1234.56)");
    // Parameters: the values leave the text.
    RGridSQL sql;
    // Passing a statement object switches from literals to parameters: the text gets a name and
    // the value goes into sql.Params. The first number in the name is the condition's position,
    // counted from 1.
    EXPECT_EQ(WhereSQL({cases[1].Cond}, &sql), "NOME LIKE :GM_F1_0");
    // Must be an ASSERT: the next line indexes the list, which would be out of range if no
    // parameter had been added.
    ASSERT_EQ(sql.Params.size(), 1u);
    // The quote is single again. Doubling belongs to literals; in a parameter it would change the
    // value searched for.
    EXPECT_EQ(sql.Params[0].second.AsString(), "x' OR 1=1 --");
}

TEST(GridSql, BadTypedValuesAndFieldNamesAreRefused) {
    using O = TOperadorCondicional;
    // Trailing letters fail the whole value; it is not cut down to 12.
    EXPECT_THROW(WhereSQL({{RFiltroInfo("VALOR", TValue("12abc"), O::toIgual), TGridFieldKind::Numero}}),
                 Platform::Rtl::EConvertError);
    // Wider than the database's exact literals; eighteen digits, leading zeros aside, still pass.
    EXPECT_THROW(
        WhereSQL({{RFiltroInfo("VALOR", TValue("1234567890123456789"), O::toIgual), TGridFieldKind::Numero}}),
        Platform::Rtl::EConvertError);
    // Decimals count towards the width: 17 digits before the comma and 2 after make 19, one more
    // than the eighteen allowed.
    EXPECT_THROW(WhereSQL({{RFiltroInfo("VALOR", TValue("12345678901234567,89"), O::toIgual),
                            TGridFieldKind::Numero}}),
                 Platform::Rtl::EConvertError);
    // Three leading zeros and eighteen digits: the zeros are dropped before the width is checked,
    // and they do not reach the statement.
    EXPECT_EQ(WhereSQL({{RFiltroInfo("VALOR", TValue("000123456789012345678"), O::toIgual),
                         TGridFieldKind::Numero}}),
              "VALOR = 123456789012345678");
    // The shape is right but February has no 31st, so the day is checked against the calendar.
    EXPECT_THROW(WhereSQL({{RFiltroInfo("DATA", TValue("31/02/2024"), O::toIgual), TGridFieldKind::Data}}),
                 Platform::Rtl::EConvertError);
    // A field name is written into the text itself and cannot travel as a parameter, so anything
    // but a plain name has to be refused. The type of the exception is left open.
    EXPECT_ANY_THROW(
        WhereSQL({{RFiltroInfo("NOME) OR (1=1", TValue("a"), O::toIgual), TGridFieldKind::Texto}}));
    EXPECT_ANY_THROW(OrderBySQL({{"NOME; DROP", false}}));
}

TEST(GridSql, OrderByCaptionsFullSummaryAndValueLists) {
    // The flag means descending: true gives "A DESC", false gives the bare name.
    const std::vector<RSortedColumn> two{{"A", true}, {"B", false}};
    EXPECT_EQ(OrderBySQL(two), "A DESC, B");
    // The number is the column's place in the sorting, counted from 1. It is shown only when two
    // or more columns are sorted; an unsorted column, or the single sorted one, keeps its plain
    // caption.
    EXPECT_EQ(SortCaption("A", "Nome", two), "1 : Nome");
    EXPECT_EQ(SortCaption("B", "Data", two), "2 : Data");
    EXPECT_EQ(SortCaption("C", "Valor", two), "Valor");
    EXPECT_EQ(SortCaption("A", "Nome", {{"A", true}}), "Nome");

    // The design statement becomes a derived table, so filter and order can be added from outside
    // without parsing it, even if it has a where of its own.
    EXPECT_EQ(FullSQL("SELECT ID, NOME FROM TB_X", "NOME = 'A'", "NOME DESC"),
              "select * from (SELECT ID, NOME FROM TB_X) where NOME = 'A' order by NOME DESC");
    // A filter of blanks counts as none; otherwise a bare "where" would be left at the end.
    EXPECT_EQ(FullSQL("SELECT 1 FROM X", " ", ""), "select * from (SELECT 1 FROM X)");
    try {
        // A base of blanks is refused too. FAIL is reached only if nothing was thrown, and the
        // exact message is part of what is checked.
        FullSQL("  ", "", "");
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "FSQL está vazio em TViewManager.getSQL");
    }

    // The result is tested and dereferenced like an optional: it holds a statement only when one
    // can be built. Expressions keep the order of the summaries given, so the result columns can
    // be matched by position.
    EXPECT_EQ(*SummarySQL({{"VALOR", TSummaryKind::skSum}, {"ID", TSummaryKind::skCount}}, "F"),
              "select first 1 SUM(VALOR),COUNT(ID) from (F)");
    EXPECT_EQ(
        *SummarySQL({{"V", TSummaryKind::skMin}, {"V", TSummaryKind::skMax}, {"V", TSummaryKind::skAverage}},
                    "F"),
        "select first 1 MIN(V),MAX(V),AVG(V) from (F)");
    // One summary without a field gives no statement at all, even though the other one is valid.
    EXPECT_FALSE(SummarySQL({{"VALOR", TSummaryKind::skSum}, {"", TSummaryKind::skCount}}, "F"));
    // skNone asks for no calculation, so a list holding nothing else yields nothing to run.
    EXPECT_FALSE(SummarySQL({{"VALOR", TSummaryKind::skNone}}, "F"));

    // The flag marks a date field. The cast drops a time of day, so distinct gives one entry per
    // day, and the order by repeats the same expression.
    EXPECT_EQ(
        ValueListSQL("DATA", true, "F"),
        "select distinct cast(DATA as date) from (F) where DATA is not null order by cast(DATA as date)");
    EXPECT_EQ(ValueListSQL("NOME", false, "F"),
              "select distinct NOME from (F) where NOME is not null order by NOME");
}

TEST(GridManager, StatementsFollowFiltersSortingAndSummaries) {
    TcxGridManager manager;
    TFakeServerView view("FCadX.view", "SELECT ID, NOME, DATA, VALOR FROM TB_X;");
    int loads = 0;
    // The callback stands in for the screen's load; the counter shows which actions trigger it.
    manager.RegisterView(view, [&] { ++loads; });
    // The text the view brought along ended in a semicolon, which is gone here; inside the
    // parentheses it would break the statement.
    EXPECT_EQ(manager.getSQL(view).Text, "select * from (SELECT ID, NOME, DATA, VALOR FROM TB_X)");
    // SetSQL keeps the text as given, semicolon included, unlike the one read at registration. The
    // base without it is put back right after for the steps below.
    manager.SetSQL(view, "SELECT ID, NOME, DATA, VALOR FROM TB_Y;");
    EXPECT_EQ(manager.getSQL(view).Text, "select * from (SELECT ID, NOME, DATA, VALOR FROM TB_Y;)");
    manager.SetSQL(view, "SELECT ID, NOME, DATA, VALOR FROM TB_X");

    // The user's header sorting: captions numbered, then a load.
    view.FEvents.OnSortingChanged({{"NOME", true}, {"DATA", false}});
    EXPECT_EQ(manager.getSQL_OrderBy(view), "NOME DESC, DATA");
    EXPECT_EQ(view.Captions["NOME"], "1 : Nome");
    EXPECT_EQ(view.Captions["DATA"], "2 : Data");
    // A column outside the sorting is not numbered.
    EXPECT_EQ(view.Captions["ID"], "Código");
    EXPECT_EQ(loads, 1);
    // The new sorting replaces the old one instead of adding to it: DATA loses its number, and
    // NOME, now alone, loses its own.
    view.FEvents.OnSortingChanged({{"NOME", false}});
    EXPECT_EQ(view.Captions["NOME"], "Nome");
    EXPECT_EQ(view.Captions["DATA"], "Data");

    // The filter row: dates, numbers and quotes rewritten; the statement runs with parameters.
    view.FEvents.OnFilterChanged(
        {RFiltroInfo("DATA", TValue("05/03/2024"), TOperadorCondicional::toIgual),
         RFiltroInfo("VALOR", TValue("1.234,56"), TOperadorCondicional::toMaiorIgual),
         RFiltroInfo("NOME", TValue("O'HARA"), TOperadorCondicional::toContem)});
    // This form carries the values as literals, while getSQL below carries the same three
    // conditions as parameters.
    EXPECT_EQ(manager.getSQL_Where(view),
              "(DATA = '2024-03-05') AND (VALOR >= 1234.56) AND (NOME LIKE 'O''HARA')");
    // Kept because the summary and the value list further down must wrap exactly this text.
    const RGridSQL sql = manager.getSQL(view);
    EXPECT_EQ(sql.Text, "select * from (SELECT ID, NOME, DATA, VALOR FROM TB_X) where (DATA = :GM_F1_0) AND "
                        "(VALOR >= :GM_F2_0) AND (NOME LIKE :GM_F3_0) order by NOME");
    EXPECT_EQ(sql.Params.size(), 3u);
    // Two header sorts and one filter change: one load each.
    EXPECT_EQ(loads, 3);
    // A bad number never reaches the statement; the earlier filter stays.
    EXPECT_THROW(
        view.FEvents.OnFilterChanged({RFiltroInfo("VALOR", TValue("abc"), TOperadorCondicional::toIgual)}),
        Platform::Rtl::EConvertError);
    // Still the three parameters from before, so the conversion fails before the stored filter is
    // touched.
    EXPECT_EQ(manager.getSQL(view).Params.size(), 3u);

    manager.AddSummary(view, {{"VALOR", TSummaryKind::skSum}, {"ID", TSummaryKind::skCount}});
    EXPECT_TRUE(view.Footer);
    // The totals are taken over the current statement, filter included, so they match the rows
    // listed. Its parameters have to come along, hence the three checked below.
    const auto summary = manager.SummaryStatement(view);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->Text, "select first 1 SUM(VALOR),COUNT(ID) from (" + sql.Text + ")");
    EXPECT_EQ(summary->Params.size(), 3u);
    EXPECT_EQ(manager.ValueListStatement(view, "DATA").Text,
              "select distinct cast(DATA as date) from (" + sql.Text +
                  ") where DATA is not null order by cast(DATA as date)");
    manager.RemoveSummary(view, {"VALOR", TSummaryKind::skSum});
    // The footer goes away with the last summary.
    manager.RemoveSummary(view, {"ID", TSummaryKind::skCount});
    EXPECT_FALSE(view.Footer);
}

TEST(GridManager, ProgrammaticChangesDuringStartUpDoNotLoad) {
    TcxGridManager manager;
    TFakeServerView view("FCadX.view", "SELECT ID, NOME, DATA, VALOR FROM TB_X");
    int loads = 0;
    // Starts at a value no lock count has, so "the load never ran" can be told from "it ran
    // unlocked".
    int lockSeen = -1;
    manager.RegisterView(view, [&] {
        ++loads;
        // Read inside the callback: the lock must already be released when the load runs, not just
        // after it returns.
        lockSeen = manager.LockCount(view);
    });
    manager.AddOrder(view, {{"NOME", TOrderDirection::odAscending}});
    // The second condition names a field the view has no column for; adding it must not throw.
    // Both are cleared again before the where is read.
    manager.AddFilter(view, {RFiltroInfo("NOME", TValue("A"), TOperadorCondicional::toIgual),
                             RFiltroInfo("SEM_COLUNA", TValue("x"), TOperadorCondicional::toIgual)});
    manager.AddSummary(view, {{"VALOR", TSummaryKind::skSum}});
    manager.ClearFilters(view);
    manager.AddFilter(view, {RFiltroInfo("ID", TValue(7), TOperadorCondicional::toIgual)});
    EXPECT_EQ(loads, 0);
    // Each call has to give back the lock it took; a count left above 0 would show here.
    EXPECT_EQ(manager.LockCount(view), 0);
    // The order given is kept; a column sorted again keeps its place.
    manager.AddOrder(view,
                     {{"DATA", TOrderDirection::odDescending}, {"NOME", TOrderDirection::odDescending}});
    // NOME was sorted first by the earlier call, so it stays first and only its direction changes;
    // DATA is new and goes behind it.
    EXPECT_EQ(manager.getSQL_OrderBy(view), "NOME DESC, DATA DESC");
    EXPECT_EQ(view.Sorting.size(), 2u);
    EXPECT_EQ(manager.getSQL_Where(view), "ID = 7");
    // The screen's own load afterwards uses them.
    manager.CarregarDados(view);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(lockSeen, 0);
}

TEST(GridManager, RegisteringALiveViewAgainRestoresItsHandlers) {
    TcxGridManager manager;
    TFakeServerView view("FCadX.view", "SELECT ID, NOME, DATA, VALOR FROM TB_X");
    int screenSorts = 0;
    // Installed before the registration, as a screen would do with its own handler; the manager
    // has to call it as well as its own.
    view.FEvents.OnSortingChanged = [&](const std::vector<RSortedColumn>&) { ++screenSorts; };
    int loads1 = 0, loads2 = 0;
    manager.RegisterView(view, [&] { ++loads1; });
    manager.RegisterView(view, [&] { ++loads2; });
    view.FEvents.OnSortingChanged({{"NOME", false}});
    EXPECT_EQ(screenSorts, 1);
    // The second registration must first take out the handlers of the first. Wrapping them instead
    // would run the old load too and count here.
    EXPECT_EQ(loads1, 0);
    EXPECT_EQ(loads2, 1);
    manager.UnRegisterView(view);
    EXPECT_FALSE(manager.IsRegistered(view));
    view.FEvents.OnSortingChanged({{"NOME", false}});
    // After unregistering, the screen's handler is back on its own: it counts, the load does not.
    EXPECT_EQ(screenSorts, 2);
    EXPECT_EQ(loads2, 1);
    manager.UnRegisterView(view); // not registered: nothing
    EXPECT_THROW(manager.getSQL(view), Platform::Rtl::EListError);
}

TEST(GridManager, PlainRegistrationHidesTheFilterRowUnlessAsked) {
    TcxGridManager manager;
    TFakeServerView view("F.view", "SELECT ID FROM T");
    // Without a callback and options the view gets a reduced set-up, with grouping disabled.
    manager.RegisterView(view);
    EXPECT_FALSE(view.FilterRow);
    EXPECT_TRUE(manager.Options(view).Has(TViewOption::voGroupDisabled));
    manager.RegisterView(view, [] {}, {TViewOption::voFilterRowVisible});
    EXPECT_TRUE(view.FilterRow);
    // Options do not carry over from the registration before: the filter row asked for there is
    // hidden again.
    manager.RegisterView(view, [] {});
    EXPECT_FALSE(view.FilterRow);
    EXPECT_TRUE(manager.DefaultOptions(view));
}

TEST(FiltroSQL, ConditionsBecomeOneSqlCondition) {
    TFiltroSQL filtro;
    filtro.AdicionarItemLike("Nome", "NOME");
    filtro.AdicionarItem("Observação", "OBS");
    filtro.AdicionarItemData("Data", "DATA");
    filtro.AdicionarItemCurrency("Valor", "VALOR");
    // The value comes without wildcards; toContem adds the % on both sides.
    filtro.AdicionarValor("Nome", TValue("ANA"), TOperadorCondicional::toContem);
    EXPECT_EQ(filtro.FiltroSQL(), "NOME LIKE '%ANA%'");
    EXPECT_EQ(filtro.FiltroCaption(), "Nome Contém ANA");
    // The same comparison again replaces the value; another comparison is another condition.
    filtro.AdicionarValor("NOME", TValue("O'NEIL"), TOperadorCondicional::toContem);
    filtro.AdicionarValor("DATA", TValue("05/03/2024"), TOperadorCondicional::toIgual);
    filtro.AdicionarValor("Valor", TValue(), TOperadorCondicional::toIgual);
    EXPECT_EQ(filtro.FiltroSQL(), "(NOME LIKE '%O''NEIL%') AND (DATA = '2024-03-05') AND (VALOR is null)");
    ASSERT_NE(filtro.FirstItemCriteria(), nullptr);
    // The display text is the value as typed, without the doubled quote and the % of the
    // statement.
    EXPECT_EQ(filtro.FirstItemCriteria()->DisplayText, "O'NEIL");
    try {
        filtro.AdicionarValor("Bairro", TValue("x"), TOperadorCondicional::toIgual);
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Item \"Bairro\" não encontrado na lista de itens do FFiltro.");
    }
    filtro.LimparCriterios();
    EXPECT_FALSE(filtro.ExisteCriterios());
    // Without criteria the result is null, so a caller has to check it before use.
    EXPECT_EQ(filtro.FirstItemCriteria(), nullptr);
}

TEST(FiltroSQL, ComboMasksAcceptOnlyTheCodes) {
    TFiltroSQL filtro;
    // The codes come first, then the labels shown for them; only the codes go into the mask and
    // the condition.
    filtro.AdicionarItemCombobox("Tipo", "TIPO", {"R", "M"}, {"R - RETORNO", "M - MANUAL"});
    filtro.AdicionarItemCombobox("Documento", "DOC", {"NOTA FISCAL", "ALVARA"}, {"Nota", "Alvará"});
    filtro.AdicionarItemCombobox("Documento2", "DOC2", std::vector<std::string>{"NOTA FISCAL"},
                                 std::vector<std::string>{"Nota"});
    const auto& items = filtro.Items();
    EXPECT_EQ(items[0].Mascara, "R|M");
    // With several codes the mask joins them by | and writes a blank as \s; the single code below
    // keeps its blank.
    EXPECT_EQ(items[1].Mascara, "NOTA\\sFISCAL|ALVARA");
    EXPECT_EQ(items[2].Mascara, "NOTA FISCAL");
    EXPECT_TRUE(items[0].AceitaValor("R"));
    EXPECT_TRUE(items[0].AceitaValor("M"));
    EXPECT_FALSE(items[0].AceitaValor("X"));
    // The whole value must be one code: "RM" is refused although both letters are codes.
    EXPECT_FALSE(items[0].AceitaValor("RM"));
    EXPECT_TRUE(items[1].AceitaValor("NOTA FISCAL"));
    // A combo value filters with equality.
    const RFiltroInfo info = CondicaoDaPesquisa(filtro, items[0], TValue("R"));
    EXPECT_EQ(info.OperadorCondicional, TOperadorCondicional::toIgual);
    // The call does more than return the condition: it also adds it to the filter.
    EXPECT_EQ(filtro.FiltroSQL(), "TIPO = 'R'");
    // The mask is checked first, so a value outside the codes ends in an exception and not in a
    // condition.
    EXPECT_THROW(CondicaoDaPesquisa(filtro, items[0], TValue("X' OR 'a'='a")), Platform::Rtl::EConvertError);
}

TEST(FiltroSQL, TheSimpleSearchBecomesTheListsOnlyCondition) {
    TcxGridManager manager;
    TFakeServerView view("FListaDAM.view", "SELECT ID, NOME, DATA, VALOR FROM TB_X");
    int loads = 0;
    manager.RegisterView(view, [&] { ++loads; });
    TFiltroSQL filtro;
    filtro.AdicionarItemLike("Nome", "NOME");
    filtro.AdicionarItem("Nome exato", "NOME");
    filtro.AdicionarItemData("Data", "DATA");
    // The item decides the treatment: AdicionarItemLike turns "ana" into upper case, while the
    // second item, on the same field, keeps the case as typed. Both search with % on either side.
    AplicarPesquisa(manager, view, filtro, filtro.Items()[0], TValue("ana"));
    EXPECT_EQ(manager.getSQL_Where(view), "NOME LIKE '%ANA%'");
    EXPECT_EQ(filtro.FiltroSQL(), "NOME LIKE '%ANA%'");
    AplicarPesquisa(manager, view, filtro, filtro.Items()[1], TValue("ana"));
    EXPECT_EQ(manager.getSQL_Where(view), "NOME LIKE '%ana%'");
    // A second search replaces the first; a date reaches the statement as a date.
    AplicarPesquisa(manager, view, filtro, filtro.Items()[2], TValue("05/03/2024"));
    EXPECT_EQ(manager.getSQL_Where(view), "DATA = '2024-03-05'");
    EXPECT_EQ(loads, 3);
    EXPECT_THROW(AplicarPesquisa(manager, view, filtro, filtro.Items()[2], TValue("5 de março")),
                 Platform::Rtl::EConvertError);
    // The failed search leaves the list with its last valid condition.
    EXPECT_EQ(manager.getSQL_Where(view), "DATA = '2024-03-05'");
}

TEST(LookupSql, StatementWithAndWithoutConditionAndCompositeKeys) {
    // The key is compared through a parameter named after its field, and an empty condition leaves
    // no stray AND.
    EXPECT_EQ(LookupSQL("ID", "select * from (SELECT ID, NOME FROM TB_RUA)", "", "ID"),
              "SELECT FIRST 1 ID FROM (select * from (SELECT ID, NOME FROM TB_RUA)) WHERE (ID = :ID)");
    // The condition is trimmed and put in its own parentheses, so an OR inside it could not loosen
    // the key comparison.
    EXPECT_EQ(LookupSQL("ID", "B", "  ATIVO = 'S'  ", "CODIGO"),
              "SELECT FIRST 1 ID FROM (B) WHERE (ATIVO = 'S') AND (CODIGO = :CODIGO)");
    // The bar separates the fields of a composite key and becomes a comma in the select list.
    EXPECT_EQ(LookupSQL("ANO|NUMERO", "B", "", "NUMERO"),
              "SELECT FIRST 1 ANO, NUMERO FROM (B) WHERE (NUMERO = :NUMERO)");
    EXPECT_ANY_THROW(LookupSQL("ID", "B", "", "ID = 1 OR 1"));
}

TEST(LookupSql, PopupGeometry) {
    struct Case {
        int Cols, EditX, EditY;
        RPopupGeometry Want;
    };
    // Screen 1280x800, editor 150x21, frame 30 above the client height.
    const Case cases[] = {
        // Fits down and to the right.
        {400, 100, 100, {100, 123, 455, 200, true}},
        // Wide grid: 700 wide at most.
        {900, 100, 100, {100, 123, 700, 200, true}},
        // Too far right: right edges aligned.
        {400, 1000, 100, {1000 + 150 - 455 - 4, 123, 455, 200, false}},
        // Too low: above the editor.
        {400, 100, 700, {100, 700 - 206, 455, 200, false}},
        // Not room above either: the popup fills the room below, shortened.
        {400, 100, 150, {100, 123 + 50, 455, 200, true}},
    };
    // The wanted numbers follow from the editor: 100 + 21 + 2 gives the top at 123, and the width
    // is the columns' 400 plus 55, capped at 700. Above the editor the top is 700 - 206 = 494,
    // since 723 + 200 would pass the screen's 800. The grip is at the bottom right only when the
    // popup opens both downwards and to the right.
    for (const auto& c : cases) {
        const auto g = PosicionarPopup(c.Cols, 30, c.EditX, c.EditY, 150, 21, 1280, 800);
        EXPECT_EQ(g.X, c.Want.X) << c.EditX << "," << c.EditY;
        EXPECT_EQ(g.Y, c.Want.Y) << c.EditX << "," << c.EditY;
        EXPECT_EQ(g.ClientWidth, c.Want.ClientWidth);
        EXPECT_EQ(g.ClientHeight, c.Want.ClientHeight);
        EXPECT_EQ(g.SizeGripBottomRight, c.Want.SizeGripBottomRight);
    }
    // A small screen: neither below nor above fits, and the left edge would fall off.
    const auto g = PosicionarPopup(400, 30, 150, 120, 150, 21, 300, 240);
    // Aligning the right edges would give 150 + 150 - 455 - 4 = -159, so the left edge stops at 0
    // and the width shrinks to 296.
    EXPECT_EQ(g.X, 0);
    EXPECT_EQ(g.ClientWidth, 150 + 150 - 4);
    // Above the editor, 120 - 206 is negative as well: the top stops at 0 and the height is what
    // remains over the editor, 114.
    EXPECT_EQ(g.Y, 0);
    EXPECT_EQ(g.ClientHeight, 120 - 6);
    EXPECT_FALSE(g.SizeGripBottomRight);
}
