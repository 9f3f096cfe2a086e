// The public-accounting services over HTTP on the test host: opening an exercise with its twelve competences,
// refusals that write nothing, a failure half-way that leaves nothing behind, the read-only entity sets and
// the caller's own exercise and competence.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Suite.Modulos.Testing.h"
#include "Vantrel.XData.Json.h"

namespace {

using Suite::Zuv::Testing::Enviar;
using Suite::Zuv::Testing::Executar;
using Suite::Zuv::Testing::Mensagem;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::TokenDe;
using Suite::Zuv::Testing::Valor;
using Vantrel::XData::TJsonValue;

// Every request goes to the tenant outra, the one the tests also open directly to look at the
// tables; demo, whose seeded rows are compared elsewhere, is not written to.
std::string Url(const std::string& ACaminho) {
    return Servidor().TenantUrl("outra", "wox/" + ACaminho);
}

// Gives both totals in one text, such as 1/12 after the first year. The database is shared by the
// tests, so they compare this value before and after a call instead of expecting fixed totals.
std::string Exercicios(Platform::Db::IDBConnection& AConnection) {
    return Valor(AConnection,
                 "SELECT COUNT(*) || '/' || (SELECT COUNT(*) FROM wox.TB_COMPETENCIA) FROM wox.TB_EXERCICIO");
}

TEST(WoxExercicio, OpeningAYearWritesItAndTwelveOpenCompetencesAndAgainIsRefused) {
    auto banco = Servidor().ConnectAsTenant("outra");
    const auto token = TokenDe("outra", "u-ex");
    const auto r = Enviar("POST", Url("Exercicio/AbrirNovoExercicio"), token, R"({"Ano": 2025})");
    ASSERT_EQ(r.Status, 204) << r.Body;
    EXPECT_EQ(Valor(*banco, "SELECT ANO || ':' || ENCERRADO FROM wox.TB_EXERCICIO WHERE ANO = 2025"),
              "2025:false");
    // The months are sorted as numbers, which puts 10 after 9. The single expected text checks at
    // once that there are twelve, that none is missing or repeated, and that all are open.
    EXPECT_EQ(
        Valor(*banco,
              "SELECT string_agg(c.MES || ':' || c.ENCERRADO, ' ' ORDER BY c.MES) FROM wox.TB_COMPETENCIA c "
              "JOIN wox.TB_EXERCICIO e ON e.ID = c.EXERCICIO_ID WHERE e.ANO = 2025"),
        "1:false 2:false 3:false 4:false 5:false 6:false 7:false 8:false 9:false 10:false 11:false 12:false");
    const std::string antes = Exercicios(*banco);

    struct RCaso {
        std::string Corpo;
        std::string Mensagem;
    };
    // 1899 and 3000 lie just outside the accepted range of 1900 to 2999. For the body without a
    // year and the one with words as the year, the empty Mensagem means that only the status is
    // compared.
    for (const auto& c : std::vector<RCaso>{
             {R"({"Ano": 2025})", "Exercício 2025 já existe."},
             {R"({"Ano": 1899})", "Exercício 1899 inválido: informe um ano entre 1900 e 2999."},
             {R"({"Ano": 3000})", "Exercício 3000 inválido: informe um ano entre 1900 e 2999."},
             {R"({})", ""},
             {R"({"Ano": "dois mil"})", ""}}) {
        const auto refused = Enviar("POST", Url("Exercicio/AbrirNovoExercicio"), token, c.Corpo);
        EXPECT_EQ(refused.Status, 400) << c.Corpo << " " << refused.Body;
        if (!c.Mensagem.empty()) {
            EXPECT_EQ(Mensagem(refused), c.Mensagem);
        }
        EXPECT_EQ(Exercicios(*banco), antes) << c.Corpo;
    }

    const auto lista = Enviar("GET", Url("Exercicio/List"), token);
    ASSERT_EQ(lista.Status, 200) << lista.Body;
    const auto documento = TJsonValue::Parse(lista.Body);
    const auto* value = documento.Find("value");
    ASSERT_TRUE(value);
    // A single entry is expected, so no other test may have opened a year for this tenant before.
    // GoogleTest runs the tests of a suite in the order they are written, which puts the one
    // opening 2040 after this.
    ASSERT_EQ(value->Items().size(), 1u);
    EXPECT_EQ(value->Items()[0].Find("Ano")->Text(), "2025");
}

TEST(WoxExercicio, CallersOpeningOneYearAtOnceGetOneExerciseAndTheTextOfAYearThatExists) {
    auto banco = Servidor().ConnectAsTenant("outra");
    const auto token = TokenDe("outra", "u-corrida");
    constexpr int SChamadas = 8;
    // Sized before the threads start, so each thread writes to its own element and the vector
    // never moves; that is why no lock is needed.
    std::vector<Platform::Http::Testing::TClientResponse> respostas(SChamadas);
    std::vector<std::thread> chamadas;
    // The index is captured by value because the loop goes on changing it while the threads run.
    // Everything else is captured by reference and stays alive until the joins below.
    for (int i = 0; i < SChamadas; ++i)
        chamadas.emplace_back([&, i] {
            respostas[i] = Enviar("POST", Url("Exercicio/AbrirNovoExercicio"), token, R"({"Ano": 2040})");
        });
    for (auto& chamada : chamadas)
        chamada.join();
    int abertos = 0;
    // Of eight calls one must answer 204 and the other seven 400. A caller that loses the race
    // gets the same text as one that comes later, not a database error.
    for (const auto& r : respostas) {
        if (r.Status == 204) {
            ++abertos;
            continue;
        }
        EXPECT_EQ(r.Status, 400) << r.Body;
        EXPECT_EQ(Mensagem(r), "Exercício 2040 já existe.") << r.Body;
    }
    EXPECT_EQ(abertos, 1);
    EXPECT_EQ(
        Valor(*banco,
              "SELECT COUNT(*) || '/' || (SELECT COUNT(*) FROM wox.TB_COMPETENCIA c JOIN wox.TB_EXERCICIO e "
              "ON e.ID = c.EXERCICIO_ID WHERE e.ANO = 2040) FROM wox.TB_EXERCICIO WHERE ANO = 2040"),
        "1/12");
}

TEST(WoxCodigos, TheSeededCodeTablesAreReadByAnyUserOfTheTenantAndWrittenByNone) {
    auto banco = Servidor().ConnectAsTenant("outra");
    const auto token = TokenDe("outra", "u-codigos");
    struct RCaso {
        std::string Conjunto, Tabela;
    };
    for (const auto& c : std::vector<RCaso>{{"PeriodicidadeRelLrf", "TI_PERIODICIDADE_REL_LRF"},
                                            {"TipoAtoJuridico", "TI_TIPO_ATO_JURIDICO"},
                                            {"FuncaoGoverno", "TI_FUNCAO_GOVERNO"},
                                            {"SubFuncaoGoverno", "TI_SUBFUNCAO_GOVERNO"},
                                            {"TipoCredor", "TI_TIPO_CREDOR"},
                                            {"TipoEntidade", "TI_TIPO_ENTIDADE"},
                                            {"TipoAgentePolitico", "TI_TIPO_AGENTE_POLITICO"},
                                            {"DespesaCategoriaEconomica", "TI_DESPESA_CATEGORIA_ECONOMICA"},
                                            {"DespesaGrupoNatureza", "TI_DESPESA_GRUPO_NATUREZA"},
                                            {"DespesaModalidadeAplicacao", "TI_DESPESA_MODALIDADE_APLICACAO"},
                                            {"DespesaElemento", "TI_DESPESA_ELEMENTO"}}) {
        const auto lista = Enviar("GET", Url(c.Conjunto), token);
        ASSERT_EQ(lista.Status, 200) << c.Conjunto << " " << lista.Body;
        const auto documento = TJsonValue::Parse(lista.Body);
        const auto* value = documento.Find("value");
        ASSERT_TRUE(value) << c.Conjunto;
        // The expected size is read from the table, so the seed's counts are not repeated here,
        // and an empty table such as TI_TIPO_CREDOR is compared as 0 with 0.
        EXPECT_EQ(std::to_string(value->Items().size()),
                  Valor(*banco, "SELECT COUNT(*) FROM wox." + c.Tabela))
            << c.Conjunto;
        // A table the seed leaves empty is read as an empty list.
        const std::string codigo = value->Items().empty() ? "1" : value->Items()[0].Find("Codigo")->Text();
        if (!value->Items().empty()) {
            EXPECT_EQ(Enviar("GET", Url(c.Conjunto + "(" + codigo + ")"), token).Status, 200) << c.Conjunto;
        }
        // No route serves the code tables, and the generic sets only read.
        EXPECT_EQ(Enviar("GET", Url(c.Conjunto + "/List"), token).Status, 404) << c.Conjunto;
        EXPECT_EQ(Enviar("POST", Url(c.Conjunto), token, R"({"Codigo": 99, "Descricao": "x"})").Status, 403)
            << c.Conjunto;
        // For an empty table the code is the stand-by value 1, which no row has. The answer is
        // still 403 and not 404, so the refusal does not depend on finding the row.
        EXPECT_EQ(Enviar("DELETE", Url(c.Conjunto + "(" + codigo + ")"), token).Status, 403) << c.Conjunto;
    }
    // Another tenant's token reads none of them.
    EXPECT_EQ(Enviar("GET", Url("FuncaoGoverno"), TokenDe("demo", "u-codigos")).Status, 403);
}

TEST(WoxExercicio, AFailureAmongTheCompetencesLeavesNoExercise) {
    auto banco = Servidor().ConnectAsTenant("outra");
    // Only month 7 is refused, so the database accepts the exercise and the other months by
    // themselves. The totals can return to their old value only if all thirteen rows, one exercise
    // and twelve competences, share one transaction.
    Executar(*banco,
             "CREATE OR REPLACE FUNCTION wox.recusa_julho() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
             "IF NEW.MES = 7 THEN RAISE EXCEPTION 'falha injetada'; END IF; RETURN NEW; END $$");
    Executar(*banco, "CREATE TRIGGER recusa_julho BEFORE INSERT ON wox.TB_COMPETENCIA "
                     "FOR EACH ROW EXECUTE FUNCTION wox.recusa_julho()");
    const std::string antes = Exercicios(*banco);
    const auto r =
        Enviar("POST", Url("Exercicio/AbrirNovoExercicio"), TokenDe("outra", "u-ex"), R"({"Ano": 2031})");
    // Dropped before anything is checked, so the shared tenant can open years again whatever the
    // outcome. The same order is kept in the preference test further down.
    Executar(*banco, "DROP TRIGGER recusa_julho ON wox.TB_COMPETENCIA");
    EXPECT_EQ(r.Status, 500) << r.Body;
    EXPECT_EQ(Exercicios(*banco), antes);
    EXPECT_EQ(Valor(*banco, "SELECT COUNT(*) FROM wox.TB_EXERCICIO WHERE ANO = 2031"), "0");
}

TEST(WoxExercicio, TheReadOnlySetsRefuseWritesAndTheOrgansTakeThem) {
    const auto token = TokenDe("outra", "u-sets");
    struct RCaso {
        std::string Metodo, Caminho, Corpo;
        int Status;
    };
    // The two 404 cases differ: the Exercicio route exists but has no such row, while TipoEntidade
    // has no List route at all. The 403 cases send empty entities or unknown keys, so the refusal
    // comes ahead of any look at the content.
    for (const auto& c : std::vector<RCaso>{
             {"POST", "Exercicio/Post", R"({"Entity": {"Ano": 2040, "Encerrado": false}})", 403},
             {"DELETE", "Competencia/Delete?Id=x", "", 403},
             {"POST", "Orcamento/Post", R"({"Entity": {}})", 403},
             {"POST", "Parametro/Post", R"({"Entity": {}})", 403},
             {"POST", "Credor/Post", R"({"Entity": {}})", 403},
             {"GET", "Competencia/List", "", 200},
             {"GET", "OrgaoOrcamentario/List", "", 200},
             {"GET", "Exercicio/Get?Id=nenhum", "", 404},
             {"GET", "TipoEntidade/List", "", 404}}) {
        const auto r = Enviar(c.Metodo, Url(c.Caminho), token, c.Corpo);
        EXPECT_EQ(r.Status, c.Status) << c.Metodo << " " << c.Caminho << " " << r.Body;
        if (c.Status == 403) {
            EXPECT_EQ(Mensagem(r), "Permissão negada.");
        }
    }
}

TEST(WoxPreferencia, ANewUserHasNoneAndTwoChangesLeaveOneRowWithTheSecondPair) {
    auto banco = Servidor().ConnectAsTenant("outra");
    const auto token = TokenDe("outra", "u-pref");
    EXPECT_EQ(Enviar("GET", Url("UsuarioPreferencia/MinhasPreferencias"), token).Status, 204);
    ASSERT_EQ(
        Enviar("POST", Url("UsuarioPreferencia/AlterarCompetencia"), token, R"({"Mes": 3, "Ano": 2025})")
            .Status,
        204);
    // Month 13 and the year 1900, which no test opens, are stored as given: the choice is not
    // checked against the calendar or the existing exercises.
    ASSERT_EQ(
        Enviar("POST", Url("UsuarioPreferencia/AlterarCompetencia"), token, R"({"Mes": 13, "Ano": 1900})")
            .Status,
        204);
    // MAX is there only because COUNT makes the query an aggregate; with one row it returns that
    // row's own values. The user name in the token serves as the row's ID.
    EXPECT_EQ(Valor(*banco, "SELECT COUNT(*) || ':' || MAX(COMPETENCIA_ATUAL) || '/' || MAX(EXERCICIO_ATUAL) "
                            "FROM wox.TB_USUARIO_PREFERENCIA WHERE ID = 'u-pref'"),
              "1:13/1900");
    const auto r = Enviar("GET", Url("UsuarioPreferencia/MinhasPreferencias"), token);
    ASSERT_EQ(r.Status, 200) << r.Body;
    const auto json = TJsonValue::Parse(r.Body);
    EXPECT_EQ(json.Find("Id")->Text(), "u-pref");
    EXPECT_EQ(json.Find("CompetenciaAtual")->Text(), "13");
    EXPECT_EQ(json.Find("ExercicioAtual")->Text(), "1900");
    EXPECT_EQ(Enviar("GET", Url("UsuarioPreferencia/MinhasPreferencias"), TokenDe("outra", "u-outro")).Status,
              204)
        << "each user sees only the own row";
}

TEST(WoxPreferencia, AFailedStoreIsReportedAndKeepsThePreviousRow) {
    auto banco = Servidor().ConnectAsTenant("outra");
    const auto token = TokenDe("outra", "u-falha");
    // This first call has to succeed before the trigger exists: it creates the row, so that the
    // next change is an UPDATE, the only operation the trigger refuses.
    ASSERT_EQ(
        Enviar("POST", Url("UsuarioPreferencia/AlterarCompetencia"), token, R"({"Mes": 4, "Ano": 2024})")
            .Status,
        204);
    Executar(*banco,
             "CREATE OR REPLACE FUNCTION wox.recusa_preferencia() RETURNS trigger LANGUAGE plpgsql AS $$ "
             "BEGIN RAISE EXCEPTION 'falha injetada'; END $$");
    Executar(*banco, "CREATE TRIGGER recusa_preferencia BEFORE UPDATE ON wox.TB_USUARIO_PREFERENCIA "
                     "FOR EACH ROW EXECUTE FUNCTION wox.recusa_preferencia()");
    const auto r =
        Enviar("POST", Url("UsuarioPreferencia/AlterarCompetencia"), token, R"({"Mes": 5, "Ano": 2024})");
    Executar(*banco, "DROP TRIGGER recusa_preferencia ON wox.TB_USUARIO_PREFERENCIA");
    EXPECT_EQ(r.Status, 500) << r.Body;
    // The refused change asked for month 5, so 4/2024 shows that the earlier pair survived whole.
    EXPECT_EQ(Valor(*banco,
                    "SELECT COMPETENCIA_ATUAL || '/' || EXERCICIO_ATUAL FROM wox.TB_USUARIO_PREFERENCIA "
                    "WHERE ID = 'u-falha'"),
              "4/2024");
    // The trigger is gone by now, so this 400 comes from the body itself, whose month is a word
    // and whose year is absent.
    EXPECT_EQ(
        Enviar("POST", Url("UsuarioPreferencia/AlterarCompetencia"), token, R"({"Mes": "março"})").Status,
        400);
}

} // namespace
