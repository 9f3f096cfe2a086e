// The IPTU parameters window's rules, driven without a display on a database of the current schema: the empty
// table, the save chain, the installment due dates, the rule tables with their overlap checks and permission,
// the single rate, the formulas tab and the new-exercise proposals.
#include <functional>
#include <set>
#include <stdexcept>
#include <gtest/gtest.h>
#include "Platform.Rtl.Exceptions.h"
#include "UFParametrosImovelIPTU.Presenter.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.h"

using namespace Zuv::Ui::Iptu;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TValue;
using Zuv::Iptu::Testing::TIptuAmbiente;
using CP = TCampoParametro;
namespace Sql = Zuv::Iptu::Sql;

namespace {

// Joins the test environment with a presenter whose window callbacks are recorders: Focos keeps
// each focus request as tab and field, Fechamentos counts the closings, and Respostas feeds the
// band dialog. Amb is declared before P, so the environment is built first and outlives the
// presenter that works on it. A test prepares its rows through Amb, calls P.Abrir() to load them,
// acts on P, and then compares the messages, the focus requests and the rows stored.
class Parametros : public ::testing::Test {
protected:
    TIptuAmbiente Amb;
    TParametrosImovelIPTUPresenter P;
    std::vector<std::pair<std::string, TCampoParametro>> Focos;
    int Fechamentos = 0;
    std::vector<RFaixa> Respostas;

    // Only P gets these callbacks. A test that makes a second presenter must copy what it needs to
    // it, as several do with DialogoFaixa.
    void SetUp() override {
        P.Focar = [this](const std::string& aba, TCampoParametro campo) { Focos.emplace_back(aba, campo); };
        P.Fechar = [this] { ++Fechamentos; };
        // Answers the band dialog from the front of Respostas, one band for each call. With the
        // queue empty it hands back the band it was given, which for an edit is the same as
        // confirming the dialog unchanged.
        P.DialogoFaixa = [this](TTipoFaixa, const std::optional<RFaixa>& atual) -> std::optional<RFaixa> {
            if (Respostas.empty())
                return atual;
            auto r = Respostas.front();
            Respostas.erase(Respostas.begin());
            return r;
        };
    }
    // Gives an empty string when no box was shown, so that a missing message fails as a plain text
    // comparison instead of reading the back of an empty list.
    std::string UltimaMensagem() {
        auto caixas = Amb.Dialogos().Shown();
        return caixas.empty() ? std::string() : caixas.back().Message;
    }
    int Inteiro(const std::string& sql) { return Sql::Inteiro(*Amb.Conexao(), sql); }
    // A database null reads as "<null>", so a test can tell a column stored as null from one
    // stored as empty text.
    std::string Texto(const std::string& sql) {
        auto v = Sql::Valor(*Amb.Conexao(), sql);
        return v.IsNull() ? "<null>" : v.AsString();
    }
    // The bounds are written with a decimal point, as TDecimal::Parse takes them here, while the
    // window's fields hold the clerk's comma. The third value is the rate, factor or installment
    // count, according to the kind of band.
    static RFaixa F(const char* minimo, const char* maximo, const char* terceiro = "1") {
        return {TDecimal::Parse(minimo), TDecimal::Parse(maximo), TDecimal::Parse(terceiro)};
    }
};

// No exercise is created, so Abrir finds no row: the list holds its one placeholder text and
// nothing counts as selected, though the list itself is not empty.
TEST_F(Parametros, AnEmptyTableShowsNoRecordDisablesSevenTabsAndRefusesSaveAndPrint) {
    P.Abrir();
    EXPECT_EQ(P.Exercicios(), std::vector<std::string>{"<Nenhum registro>"});
    EXPECT_FALSE(P.ExercicioSelecionado());
    // Counts the tabs that are off. The number alone would not tell which ones stayed on, so the
    // two enabled tabs are then asked for by name.
    int desabilitadas = 0;
    for (const auto& aba : AbasParametros())
        desabilitadas += P.AbaHabilitada(aba) ? 0 : 1;
    EXPECT_EQ(desabilitadas, 7);
    EXPECT_TRUE(P.AbaHabilitada("Fator Gleba"));
    EXPECT_TRUE(P.AbaHabilitada("Relatório Prévio"));
    EXPECT_FALSE(P.Salvar());
    EXPECT_EQ(UltimaMensagem(), "Escolha um exercício!");
    bool imprimiu = false;
    // The print callback only raises a flag, so a print that went on after its message would be
    // noticed.
    P.ImprimirParametros = [&](TDateTime) { imprimiu = true; };
    P.Imprimir();
    EXPECT_EQ(UltimaMensagem(), "Não existe exercício!");
    EXPECT_FALSE(imprimiu);
    EXPECT_TRUE(P.Variaveis().empty());
    EXPECT_TRUE(P.PodeFechar());
}

// Each case spoils a valid form in one respect and expects one message, one focus request and no
// write. The same form is then saved with dates at the limits the chain accepts.
TEST_F(Parametros, TheSaveChainStopsAtTheFirstFailingCheckInOrderAndWritesNothing) {
    Amb.CriarExercicio2024();
    P.Abrir();
    ASSERT_EQ(P.TextoSelecionado(), "01.01.2024");
    EXPECT_EQ(P.Campos[CP::VencimentoCotaUnica], "10/03/2024");
    EXPECT_EQ(P.Campos[CP::Vencimento3aParcela], "10/06/2024");
    // Values with more decimals than the display keep them, so a save writes them back unchanged.
    EXPECT_EQ(P.Campos[CampoItemFator("FT_UTI", 1)], "0,0625");
    EXPECT_EQ(P.Campos[CP::AliquotaTlp], "0,75");
    // The loaded fields are the common starting point: each case copies them back first, so that
    // what one case spoils does not reach the next.
    const auto valido = P.Campos;
    // SemFator marks the one case that is not a changed field but a choice of rate kind with its
    // factor left empty. Aba and Foco are the tab and field the refusal has to point at.
    struct Caso {
        std::map<TCampoParametro, std::string> Mudancas;
        bool SemFator;
        std::string Mensagem, Aba;
        TCampoParametro Foco;
    };
    // The dates sit on the edges of the rules. The single quota on 01/01/2024 equals the exercise
    // date and is refused, while the first installment must fall on 09/03, a day before the single
    // quota's 10/03, since the same day is accepted there.
    const std::vector<Caso> casos{
        {{{CP::VencimentoCotaUnica, ""}},
         false,
         "Informe a data de vencimento da COTA ÚNICA!",
         "Informações Gerais",
         CP::VencimentoCotaUnica},
        {{{CP::VencimentoCotaUnica, "01/01/2024"}},
         false,
         "A data de vencimento da COTA ÚNICA deve ser maior que a DATA EXERCÍCIO!",
         "Informações Gerais",
         CP::VencimentoCotaUnica},
        {{{CP::Vencimento1aParcela, ""}},
         false,
         "Informe a data de vencimento da 1a parcela!",
         "Parcelamento",
         CP::Vencimento1aParcela},
        {{{CP::Vencimento2aParcela, ""}},
         false,
         "Informe a data de vencimento da 2a parcela!",
         "Parcelamento",
         CP::Vencimento2aParcela},
        {{{CP::Vencimento3aParcela, ""}},
         false,
         "Informe a data de vencimento da 3a parcela!",
         "Parcelamento",
         CP::Vencimento3aParcela},
        {{{CP::Vencimento1aParcela, "09/03/2024"}},
         false,
         "A data de vencimento da 1a parcela deve ser maior ou igual que o da COTA ÚNICA!",
         "Parcelamento",
         CP::Vencimento1aParcela},
        {{{CP::Vencimento2aParcela, "10/04/2024"}},
         false,
         "A data de vencimento da 2a parcela deve ser maior que o da 1a parcela!",
         "Parcelamento",
         CP::Vencimento2aParcela},
        {{{CP::Vencimento3aParcela, "10/05/2024"}},
         false,
         "A data de vencimento da 3a parcela deve ser maior que o da 2a parcela!",
         "Parcelamento",
         CP::Vencimento3aParcela},
        {{},
         true,
         "Informe qual o fator será usado na definição da alíquota do IPTU!",
         "Alíquotas IPTU",
         CP::FatorAliquota},
    };
    for (const auto& c : casos) {
        P.Campos = valido;
        // A valid change made in every case. The stored discount is still 10.00 after the loop
        // only if no refused save wrote part of the form before reaching its failing check.
        P.Campos[CP::DescontoCotaUnica] = "33,00";
        for (const auto& [nome, texto] : c.Mudancas)
            P.Campos[nome] = texto;
        // Kind "F" with an empty factor makes the last check fail. The other cases choose "V",
        // which needs no factor, so that their own message is the one shown.
        if (c.SemFator) {
            P.EscolherTipoAliquota("F");
            P.EscolherFator("");
        } else {
            P.EscolherTipoAliquota("V");
        }
        // Cleared after the choices above, so that just the focus request made by Salvar is
        // counted.
        Focos.clear();
        EXPECT_FALSE(P.Salvar()) << c.Mensagem;
        EXPECT_EQ(UltimaMensagem(), c.Mensagem);
        ASSERT_EQ(Focos.size(), 1u) << c.Mensagem;
        EXPECT_EQ(Focos[0].first, c.Aba);
        EXPECT_EQ(Focos[0].second, c.Foco) << NomeDoCampo(Focos[0].second);
    }
    // The discount loaded at the start is still there after nine refusals, although each of them
    // carried 33,00 in the form.
    EXPECT_EQ(Texto("SELECT DESCONTO_COTA_UNICA FROM TB_PARAMETROS_IMOVEL_IPTU"), "10.00");
    EXPECT_EQ(Fechamentos, 0);

    // One day after the exercise is accepted; installment 1 on the single quota's day too.
    P.Campos = valido;
    // The last case left kind "F" without a factor in the presenter. Restoring the fields does not
    // undo that choice, and the save below would be refused for it.
    P.EscolherTipoAliquota("V");
    P.Campos[CP::VencimentoCotaUnica] = "02/01/2024";
    P.Campos[CP::Vencimento1aParcela] = "02/01/2024";
    P.Campos[CP::DescontoCotaUnica] = "12,50";
    // Three decimals typed come back from the table as 1.2340: the digits are kept and filled up
    // to four decimals.
    P.Campos[CampoItemFator("FE_CAR", 2)] = "1,234";
    EXPECT_TRUE(P.Salvar());
    EXPECT_EQ(UltimaMensagem(), "Configurações salvas!");
    EXPECT_EQ(Fechamentos, 1);
    EXPECT_EQ(Texto("SELECT DATA_VENCIMENTO_COTA_UNICA || ' ' || DATA_VENCIMENTO_1A_PARCELA || ' ' || "
                    "DESCONTO_COTA_UNICA FROM TB_PARAMETROS_IMOVEL_IPTU"),
              "2024-01-02 2024-01-02 12.50");
    EXPECT_EQ(
        Texto("SELECT V.VALOR_FATOR FROM TB_FATOR_VALORES V JOIN TI_FATOR_ITENS I ON I.ID_ITEM = V.ID_ITEM "
              "WHERE I.FATOR = 'FE_CAR' AND I.COD_ITEM = 2"),
        "1.2340");
    // This item was not touched. It was loaded as "0,0625" and must be written back so; a field
    // cut to two decimals on display would have stored 0.06 here.
    EXPECT_EQ(
        Texto("SELECT V.VALOR_FATOR FROM TB_FATOR_VALORES V JOIN TI_FATOR_ITENS I ON I.ID_ITEM = V.ID_ITEM "
              "WHERE I.FATOR = 'FT_UTI' AND I.COD_ITEM = 1 AND V.DATA = '2024-01-01'"),
        "0.0625");
    EXPECT_TRUE(P.PodeFechar());
}

TEST_F(Parametros, TwoInstallmentsAtMostDisableBlankAndStoreTheThirdDueDateAsNull) {
    Amb.CriarExercicio2024();
    // The rule for three installments goes before Abrir, so the presenter loads with two as the
    // highest count.
    Sql::Executar(*Amb.Conexao(), "DELETE FROM TB_IPTU_REGRA_PARCELAS WHERE QTD_PARCELAS = 3");
    P.Abrir();
    EXPECT_TRUE(P.Habilitado(CP::Vencimento2aParcela));
    EXPECT_FALSE(P.Habilitado(CP::Vencimento3aParcela));
    EXPECT_EQ(P.Campos[CP::Vencimento3aParcela], "");
    // The blank third date, refused in the save chain's test, passes here because its field is
    // disabled.
    ASSERT_TRUE(P.Salvar());
    EXPECT_EQ(Texto("SELECT DATA_VENCIMENTO_3A_PARCELA FROM TB_PARAMETROS_IMOVEL_IPTU"), "<null>");

    // A rule that raises the count to 3 enables the third editor at once.
    TParametrosImovelIPTUPresenter outra;
    outra.DialogoFaixa = P.DialogoFaixa;
    outra.Abrir();
    // The count 3.7 is stored as 3, as the last check shows: the decimals are dropped. Rounding
    // would give 4, above the three installments the band dialog allows.
    Respostas = {F("300.01", "9999999", "3.7")};
    EXPECT_GT(outra.NovaFaixa(TTipoFaixa::Parcela), 0);
    EXPECT_TRUE(outra.Habilitado(CP::Vencimento3aParcela));
    EXPECT_EQ(Inteiro("SELECT MAX(QTD_PARCELAS) FROM TB_IPTU_REGRA_PARCELAS"), 3);
}

TEST_F(Parametros, OverlappingBandsAreRefusedWithTheirWarningsBoundsIncluded) {
    Amb.CriarExercicio2024();
    // The fixture's own rate and preview bands are removed, so that for each kind the two bands
    // added below are the only ones to conflict with and to count.
    Sql::Executar(*Amb.Conexao(), "DELETE FROM TB_IPTU_REGRA_ALIQUOTA");
    Sql::Executar(*Amb.Conexao(), "DELETE FROM TB_IPTU_REGRA_PREVIO");
    P.Abrir();
    P.EscolherTipoAliquota("V");
    struct Caso {
        TTipoFaixa Tipo;
        std::string Aviso;
    };
    for (const auto& c : std::vector<Caso>{
             {TTipoFaixa::Aliquota,
              "Existe um conflito de faixa dos valores venais mínimo e máximo. Não foi possível salvar!"},
             {TTipoFaixa::Previo,
              "Existe um conflito de faixa dos valores mínimo e máximo do IPTU. Não foi possível salvar!"},
             {TTipoFaixa::Gleba,
              "Existe um conflito de faixa das áreas mínima e máxima. Não foi possível salvar!"}}) {
        // The first two bands lie side by side without sharing a value. The third shares 10.00
        // with the first and runs through the second from 10.01 to 15.00. NovaFaixa returns the
        // new row's id, or 0 when the band is refused.
        Respostas = {F("0.01", "10.00"), F("10.01", "20.00"), F("10.00", "15.00")};
        const int primeira = P.NovaFaixa(c.Tipo);
        EXPECT_GT(primeira, 0);
        EXPECT_GT(P.NovaFaixa(c.Tipo), 0);
        const auto antes = Amb.Dialogos().Shown().size();
        EXPECT_EQ(P.NovaFaixa(c.Tipo), 0);
        ASSERT_EQ(Amb.Dialogos().Shown().size(), antes + 1);
        EXPECT_EQ(UltimaMensagem(), c.Aviso);
        // The refused band left no row. The three answers are used up by now, so the edit that
        // follows gets its own band back from the dialog callback.
        EXPECT_EQ(P.Faixas(c.Tipo).size(), 2u);
        // Editing a band without changing its bounds is accepted: its own row does not conflict.
        EXPECT_EQ(P.EditarFaixa(c.Tipo, primeira), primeira);
    }
    // The answer is queued before the call because the deletion asks first. The last message is
    // then the notice of success and not the question.
    Amb.Dialogos().PushAnswer(true);
    EXPECT_TRUE(P.ExcluirFaixa(TTipoFaixa::Previo, P.Faixas(TTipoFaixa::Previo)[0].Inteiro("ID")));
    EXPECT_EQ(UltimaMensagem(), "Faixa excluída com sucesso!");
    EXPECT_EQ(P.Faixas(TTipoFaixa::Previo).size(), 1u);
}

TEST_F(Parametros, RuleEditsNeedTheEditKeyAndAnOpenExercise) {
    Amb.CriarExercicio2024();
    P.Abrir();
    // The key is taken away after the window has loaded. The band 500 to 600 would be valid on the
    // empty table, so the refusal comes from the permission alone.
    Amb.NegarPermissao("PAR_IPTU_EDI");
    Respostas = {F("500", "600")};
    EXPECT_THROW(P.NovaFaixa(TTipoFaixa::Gleba), Vantrel::Core::EBusinessException);
    EXPECT_THROW(P.Salvar(), Vantrel::Core::EBusinessException);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_FATOR_GLEBA"), 0);
    EXPECT_EQ(Fechamentos, 0);

    // The key is checked before the closed flag, on every rule table.
    TParametrosImovelIPTUPresenter encerrado;
    encerrado.DialogoFaixa = P.DialogoFaixa;
    // Opening succeeds with the key already denied: reading the parameters does not ask for it,
    // only changing them does.
    encerrado.Abrir();
    try {
        encerrado.SalvarSubtipo("POS_FAC", 1, "2,00");
        FAIL() << "a subtype was changed without the key";
    } catch (const Vantrel::Core::EBusinessException& e) {
        EXPECT_NE(std::string(e.what()).find("Permissão negada"), std::string::npos);
    }
}

// The subtype and location-factor value editors start alike: without an exercise the clerk is told to choose
// one, and a text that is no number is refused by name; neither writes a row.
TEST_F(Parametros, TheValueEditorsNeedAnExerciseAndANumberBeforeTheyWrite) {
    // Pairs a value table with the presenter call that writes to it, so that both editors go
    // through the same checks.
    struct RCaso {
        const char* Tabela;
        std::function<void(TParametrosImovelIPTUPresenter&, const std::string&)> Salvar;
    };
    const std::vector<RCaso> casos{
        {"TB_SUBTIPOS_VALORES", [](auto& p, const std::string& v) { p.SalvarSubtipo("POS_FAC", 1, v); }},
        {"TB_FATOR_LOCALIZACAO_VALORES",
         [](auto& p, const std::string& v) { p.SalvarFatorLocalizacao(1, v); }}};
    P.Abrir();
    for (const auto& c : casos) {
        const int antes = Inteiro(std::string("SELECT COUNT(*) FROM ") + c.Tabela);
        const auto mostradas = Amb.Dialogos().Shown().size();
        c.Salvar(P, "2,00");
        ASSERT_EQ(Amb.Dialogos().Shown().size(), mostradas + 1) << c.Tabela;
        EXPECT_EQ(UltimaMensagem(), "Escolha um exercício!") << c.Tabela;
        EXPECT_EQ(Inteiro(std::string("SELECT COUNT(*) FROM ") + c.Tabela), antes) << c.Tabela;
    }
    Amb.CriarExercicio2024();
    // P was opened while the table was still empty, so a new presenter is opened to load the
    // exercise just created.
    TParametrosImovelIPTUPresenter comExercicio;
    comExercicio.Abrir();
    for (const auto& c : casos) {
        const int antes = Inteiro(std::string("SELECT COUNT(*) FROM ") + c.Tabela);
        try {
            c.Salvar(comExercicio, "dois");
            // ADD_FAILURE records the failure and lets the loop go on to the other editor; FAIL
            // would return from the test.
            ADD_FAILURE() << c.Tabela << ": a text that is no number was taken";
        } catch (const Vantrel::Core::EBusinessException& e) {
            EXPECT_EQ(std::string(e.what()), "Valor inválido: dois") << c.Tabela;
        }
        EXPECT_EQ(Inteiro(std::string("SELECT COUNT(*) FROM ") + c.Tabela), antes) << c.Tabela;
    }
}

TEST_F(Parametros, AClosedExercisesRulesAreRefusedWithAMessage) {
    Amb.CriarExercicio2024();
    // The flag is set before Abrir, so the presenter loads the exercise as closed. The edit key is
    // granted here, which leaves the flag as the reason for the refusal.
    Sql::Executar(*Amb.Conexao(), "UPDATE TB_PARAMETROS_IMOVEL_IPTU SET EXERCICIO_ENCERRADO = 'S'");
    P.Abrir();
    Respostas = {F("500", "600")};
    try {
        P.NovaFaixa(TTipoFaixa::Gleba);
        FAIL() << "a closed exercise took a band";
    } catch (const Vantrel::Core::EBusinessException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "O exercício 01.01.2024 está encerrado e suas regras não podem ser alteradas!");
    }
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_FATOR_GLEBA"), 0);
}

// Saving with kind "U" replaces the rate table: the bands of the land factor go, and one band
// under item -1, from 0.00 to 9999999999999.99, carries the single rate.
TEST_F(Parametros, TheSingleRateLeavesExactlyOneBandOfThirteenNines) {
    Amb.CriarExercicio2024();
    P.Abrir();
    P.EscolherTipoAliquota("F");
    ASSERT_EQ(P.FatorAliquota(), "FT_OCU");
    ASSERT_GT(P.ItemAtual(), 0);
    Respostas = {F("0", "5000", "2")};
    EXPECT_GT(P.NovaFaixa(TTipoFaixa::Aliquota), 0);
    EXPECT_GE(Inteiro("SELECT COUNT(*) FROM TB_IPTU_REGRA_ALIQUOTA"), 2);
    P.EscolherTipoAliquota("U");
    P.Campos[CP::AliquotaUnica] = "1,50";
    ASSERT_TRUE(P.Salvar());
    // The count of 1 gives the other columns their meaning: with a single row, the minimum and
    // maximum are simply that row's values.
    EXPECT_EQ(Texto("SELECT COUNT(*) || ' ' || MIN(ID_ITEM) || ' ' || MIN(VALOR_VENAL_MINIMO) || ' ' || "
                    "MAX(VALOR_VENAL_MAXIMO) || ' ' || MAX(ALIQUOTA) FROM TB_IPTU_REGRA_ALIQUOTA"),
              "1 -1 0.00 9999999999999.99 1.50");
    // The land factor chosen earlier is cleared too. COALESCE turns the null into "-", since
    // joining a null would make the whole text null.
    EXPECT_EQ(
        Texto(
            "SELECT TIPO_ALIQUOTA_IPTU || COALESCE(FATOR_ALIQUOTA_IPTU, '-') FROM TB_PARAMETROS_IMOVEL_IPTU"),
        "U-");
}

TEST_F(Parametros, TheFormulasTabKeepsAWorkingCopyRestoresOneDefaultAndReportsErrors) {
    Amb.CriarExercicio2024();
    P.Abrir();
    EXPECT_EQ(P.FormulaSelecionada(), 0);
    EXPECT_EQ(P.ChaveFormula(), "IPTU");
    EXPECT_FALSE(P.Variaveis().empty());
    EXPECT_TRUE(std::is_sorted(P.Variaveis().begin(), P.Variaveis().end()));
    const std::string tcl = P.Formula("TCL");
    // Position 2 in the formula list is VVT and 7 is TLP. Leaving the edited formula and coming
    // back shows that the edit is kept by the presenter, not by the text box.
    P.SelecionarFormula(2);
    ASSERT_EQ(P.ChaveFormula(), "VVT");
    P.EditarFormula("VVT := 1;");
    P.SelecionarFormula(0);
    P.SelecionarFormula(2);
    EXPECT_EQ(P.TextoFormula(), "VVT := 1;");

    P.SelecionarFormula(7);
    ASSERT_EQ(P.ChaveFormula(), "TLP");
    P.EditarFormula("TLP_VALOR := 0;");
    // Restoring asks first. Only the selected TLP goes back to its default; the untouched TCL and
    // the edited VVT must stay as they are.
    Amb.Dialogos().PushAnswer(true);
    P.RestaurarPadrao();
    EXPECT_EQ(P.Formula("TLP"), Zuv::Iptu::TFuncoesCalculoIPTU::getFormulaPadrao("TLP"));
    EXPECT_EQ(P.Formula("TCL"), tcl);
    EXPECT_EQ(P.Formula("VVT"), "VVT := 1;");

    P.SelecionarFormula(2);
    P.EditarFormula("VVT := (1 + ;");
    const auto antes = Amb.Dialogos().Shown().size();
    P.ValidarFormula();
    auto caixas = Amb.Dialogos().Shown();
    ASSERT_EQ(caixas.size(), antes + 1);
    EXPECT_FALSE(caixas.back().IsQuestion);
    // Position 0 from rfind means that the message starts with this text. What follows is the
    // parser's own wording and is left open.
    EXPECT_EQ(caixas.back().Message.rfind("Erro ao validar a fórmula de VVT\r\nErro: ", 0), 0u)
        << caixas.back().Message;

    // A valid formula asks for a test; No ends it without the search.
    bool buscou = false;
    P.EscolherImovel = [&]() -> std::optional<int> {
        buscou = true;
        return std::nullopt;
    };
    // No answer is queued for the question this valid formula brings up, and it then counts as not
    // confirmed.
    P.EditarFormula("VVT := 2;");
    P.ValidarFormula();
    EXPECT_EQ(Amb.Dialogos().Shown().back().Message,
              "Fórmula de VVT válida!\r\nDeseja testá-la com algum imóvel?");
    EXPECT_FALSE(buscou);
    // Nothing reached the database.
    EXPECT_NE(Texto("SELECT FORMULA_VVT FROM TB_PARAMETROS_IMOVEL_IPTU"), "VVT := 2;");
}

TEST_F(Parametros, AYesToTheFormulaTestCalculatesItForTheChosenPropertyAndShowsItsVariables) {
    Amb.CriarExercicio2024();
    const int imovel = Amb.NovoImovel();
    P.Abrir();
    P.SelecionarFormula(2);
    ASSERT_EQ(P.ChaveFormula(), "VVT");
    P.EditarFormula(Zuv::Iptu::TFuncoesCalculoIPTU::getFormulaPadrao("VVT"));
    int buscas = 0;
    std::optional<int> escolhido;
    // The callback reads escolhido by reference, so the same one first gives no property and later
    // the house, once the variable is set.
    P.EscolherImovel = [&]() -> std::optional<int> {
        ++buscas;
        return escolhido;
    };
    // Yes, but no property chosen in the search: nothing more is shown.
    Amb.Dialogos().PushAnswer(true);
    const auto antes = Amb.Dialogos().Shown().size();
    P.ValidarFormula();
    EXPECT_EQ(buscas, 1);
    EXPECT_EQ(Amb.Dialogos().Shown().size(), antes + 1);
    // The fixture house chosen: the formula's variables with their values for it.
    escolhido = imovel;
    Amb.Dialogos().PushAnswer(true);
    P.ValidarFormula();
    EXPECT_EQ(buscas, 2);
    const auto caixas = Amb.Dialogos().Shown();
    ASSERT_EQ(caixas.size(), antes + 3);
    EXPECT_EQ(caixas[antes + 1].Message, "Fórmula de VVT válida!\r\nDeseja testá-la com algum imóvel?");
    EXPECT_FALSE(caixas.back().IsQuestion);
    // The values agree with 300 of land at 50 each and a location factor of 1,2: 300 x 50 x 1,2 =
    // 18000, the factors of 1 changing nothing. Each line ends in a single carriage return, the
    // last one too.
    EXPECT_EQ(
        caixas.back().Message,
        "Area_Terreno = 300\rArea_Unidade = 80\rFator_Gleba = 1\rFator_Localizacao = 1,2\rFracao_Ideal = 1\r"
        "Pedologia = 1\rSituacao = 1\rTestada_Imovel = 12\rTopografia = 1\rUFM_Valor = 100\r"
        "Valor_M2_Terreno = 50\rvvt = 18000\r");
}

TEST_F(Parametros, ADueDateOnAWeekendIsWarnedAndKeepsTheFocus) {
    Amb.CriarExercicio2024();
    P.Abrir();
    struct Caso {
        const char* Data;
        bool Aceita;
    };
    // The 16th and 17th are a Saturday and a Sunday, with the Friday and the Monday on either
    // side. An empty text and 31/02, which is no date, have no weekday and let the field go; an
    // empty date is caught by the save.
    for (const auto& c : std::vector<Caso>{{"16/03/2024", false},
                                           {"17/03/2024", false},
                                           {"18/03/2024", true},
                                           {"15/03/2024", true},
                                           {"", true},
                                           {"31/02/2024", true}}) {
        SCOPED_TRACE(c.Data);
        P.Campos[CP::Vencimento1aParcela] = c.Data;
        Focos.clear();
        const auto antes = Amb.Dialogos().Shown().size();
        EXPECT_EQ(P.SairDaData(CP::Vencimento1aParcela), c.Aceita);
        EXPECT_EQ(Amb.Dialogos().Shown().size(), antes + (c.Aceita ? 0 : 1));
        if (!c.Aceita) {
            EXPECT_EQ(UltimaMensagem(), "A data escolhida é um sábado/domingo. Escolha outra data!");
            // The empty tab name goes with a request that stays on the page in view; only the
            // field is named.
            EXPECT_EQ(Focos,
                      (std::vector<std::pair<std::string, TCampoParametro>>{{"", CP::Vencimento1aParcela}}));
        }
    }
}

TEST(NovoExercicio, ProposesTheYearAfterTheNewestAndTheReferenceDate) {
    struct Caso {
        bool Existe;
        std::vector<std::string> Lista;
        TDateTime Hoje;
        std::string Exercicio, Referencia;
        bool Opcoes;
        int Altura;
    };
    // The exercise proposed is the first of January after the newest in the list, or of today's
    // year when there is none. The reference is the later of that day and today: 01/01/2026 seen
    // from March 2025, but 14/03/2026 once today has passed it.
    for (const auto& c :
         std::vector<Caso>{{true,
                            {"01.01.2025", "01.01.2024"},
                            EncodeDate(2025, 3, 14),
                            "01/01/2026",
                            "01/01/2026",
                            true,
                            310},
                           {true,
                            {"01.01.2025", "01.01.2024"},
                            EncodeDate(2026, 3, 14),
                            "01/01/2026",
                            "14/03/2026",
                            true,
                            310},
                           {false, {}, EncodeDate(2025, 3, 14), "01/01/2025", "14/03/2025", false, 270}}) {
        TAbrirNovoExercicioPresenter d;
        d.Mostrar(c.Existe, c.Lista, c.Hoje);
        EXPECT_EQ(d.Exercicio, c.Exercicio);
        EXPECT_EQ(d.Referencia, c.Referencia);
        EXPECT_EQ(d.OpcoesVisiveis, c.Opcoes);
        EXPECT_EQ(d.Altura, c.Altura);
        EXPECT_FALSE(d.copiar);
        // Validar gives nothing when the fields are accepted. Its callback answers whether the
        // exercise date already exists.
        EXPECT_FALSE(d.Validar([](TDateTime) { return false; }));
    }
    TAbrirNovoExercicioPresenter d;
    d.Mostrar(true, {"01.01.2025"}, EncodeDate(2025, 3, 14));
    EXPECT_EQ(d.Validar([](TDateTime) { return true; })->first, "A data de exercício já existe!");
    d.Referencia = "";
    EXPECT_EQ(d.Validar(nullptr)->first, "Informe a data de referência!");
    // The reference date is still empty here, so the message about the exercise shows that this
    // field is checked first.
    d.Exercicio = "31/02/2026";
    EXPECT_EQ(d.Validar(nullptr)->first, "Informe a data de exercício!");
}

TEST(FaixaDialogos, CheckTheirFieldsInOrder) {
    struct Caso {
        TTipoFaixa Tipo;
        std::string Minimo, Maximo, Terceiro;
        std::string Mensagem; // empty: accepted
        int Editor;
    };
    // Editor is the position of the field to correct: 0 the minimum, 1 the maximum, 2 the third
    // value. With equal bounds the rate dialog points at the minimum and the others at the
    // maximum. A text such as "abc" counts as not filled in, and the preview has no third value.
    for (const auto& c : std::vector<Caso>{
             {TTipoFaixa::Parcela, "0", "100", "3", "", 0},
             {TTipoFaixa::Parcela, "0", "100", "0", "", 0},
             {TTipoFaixa::Parcela, "0", "100", "4", "A quantidade máximo de parcelas é 3.", 2},
             {TTipoFaixa::Parcela, "0", "100", "", "Informe a quantidade de parcelas!", 2},
             {TTipoFaixa::Parcela, "", "100", "1", "Informe o IPTU mínimo!", 0},
             {TTipoFaixa::Aliquota, "10", "10", "1", "O valor venal mínimo deve ser menor que o máximo!", 0},
             {TTipoFaixa::Aliquota, "1", "", "1", "Informe o valor venal máximo!", 1},
             {TTipoFaixa::Aliquota, "1", "2", "", "Informe a alíquota!", 2},
             {TTipoFaixa::Parcela, "10", "10", "1", "O IPTU mínimo deve ser menor que o máximo!", 1},
             {TTipoFaixa::Previo, "10", "10", "", "O IPTU mínimo deve ser menor que o máximo!", 1},
             {TTipoFaixa::Previo, "1,5", "2", "", "", 0},
             {TTipoFaixa::Gleba, "10", "10", "1", "O valor da área mínima deve ser menor que a área máxima!",
              1},
             {TTipoFaixa::Gleba, "10", "20", "", "Informe o valor do fator!", 2},
             {TTipoFaixa::Gleba, "abc", "20", "1", "Informe a área mínima do terreno!", 0}}) {
        const auto falha = ValidarFaixa(c.Tipo, c.Minimo, c.Maximo, c.Terceiro);
        if (c.Mensagem.empty()) {
            EXPECT_FALSE(falha) << c.Minimo << " " << c.Maximo << " " << c.Terceiro;
        } else {
            ASSERT_TRUE(falha) << c.Mensagem;
            EXPECT_EQ(falha->Mensagem, c.Mensagem);
            EXPECT_EQ(falha->Editor, c.Editor) << c.Mensagem;
        }
    }
}

} // namespace

namespace {

// The parameters fields' table: one name for each id, in the ids' order, each found by its name and prefixed
// by its kind ("cb_" for a list but the closed flag, "ed_" for a line); the due dates are the four date
// lines; the factor item editors follow the panels' items one by one under the names NomeEditorFator gives
// them.
TEST(ParametrosCampos, EveryFieldIsNamedOnceByItsKindAndFoundByItsName) {
    using K = TControleParametro;
    std::set<std::string> nomes;
    std::vector<CP> datas;
    // The id has to equal the row's position in the table, so a field added in only one of the two
    // places shifts the count and fails.
    std::size_t ordem = 0;
    for (const auto& c : CamposParametros()) {
        SCOPED_TRACE(c.Nome);
        EXPECT_EQ(c.Campo, static_cast<CP>(ordem++));
        EXPECT_STREQ(NomeDoCampo(c.Campo), c.Nome);
        EXPECT_EQ(CampoDoNome<CP>(c.Nome), c.Campo);
        nomes.insert(c.Nome);
        // The closed flag is a list that keeps the name of its field, "ed_exercicio_encerrado".
        EXPECT_EQ(std::string(c.Nome).substr(0, 3),
                  c.Controle == K::Lista && c.Campo != CP::ExercicioEncerrado ? "cb_" : "ed_");
        if (c.Controle == K::Data)
            datas.push_back(c.Campo);
    }
    EXPECT_EQ(nomes.size(), CamposParametros().size());
    EXPECT_EQ(datas, (std::vector<CP>{CP::VencimentoCotaUnica, CP::Vencimento1aParcela,
                                      CP::Vencimento2aParcela, CP::Vencimento3aParcela}));
    // The factor items start at ItemFator and are numbered on through the panels. The counter must
    // end exactly at the table's size, so no field may stand after them.
    std::size_t item = static_cast<std::size_t>(CP::ItemFator);
    for (const auto& painel : PaineisFatores())
        for (int n = 1; n <= static_cast<int>(painel.Itens.size()); ++n) {
            SCOPED_TRACE(painel.Fator + " " + std::to_string(n));
            const CP campo = CampoItemFator(painel.Fator, n);
            EXPECT_EQ(static_cast<std::size_t>(campo), item++);
            EXPECT_EQ(NomeDoCampo(campo), NomeEditorFator(painel.Fator, n));
            EXPECT_EQ(Zuv::Ui::DescricaoDoCampo(campo).Controle, K::Texto);
        }
    EXPECT_EQ(item, CamposParametros().size());
    // Items count from 1: for FT_TOP both 0 and 4 are out of range. FT_OCU has no item editors, so
    // even its first item is refused.
    EXPECT_THROW(CampoItemFator("FT_TOP", 0), Platform::Rtl::EArgumentException);
    EXPECT_THROW(CampoItemFator("FT_TOP", 4), Platform::Rtl::EArgumentException);
    EXPECT_THROW(CampoItemFator("FT_OCU", 1), Platform::Rtl::EArgumentException);
    // The beginning of longer names such as "ed_aliquota_tlp" is not a match; the whole name must
    // agree.
    EXPECT_FALSE(CampoDoNome<CP>("ed_aliquota"));
    EXPECT_THROW(Zuv::Ui::DescricaoDoCampo(static_cast<CP>(CamposParametros().size())),
                 Platform::Rtl::EArgumentException);
}

} // namespace
