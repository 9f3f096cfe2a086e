// The IPTU fiscal-year service: a seeded first exercise, a copied one, the questions, a failing statement
// rolled back, and the deletion with its refusals.
#include "DataService.ParametroIptu.h"
#include "IptuTestes.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.Exceptions.h"

using namespace Zuv::Iptu;
using namespace Zuv::Model;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TValue;

namespace {

// The tests start from a database without an exercise, create years through the service and read
// the tables back by SQL, so they check the stored rows and not just the service's answers.
class Exercicio : public TIptuTeste {
protected:
    std::shared_ptr<IParametroIptuService> Exercicios() { return Servico<IParametroIptuService>(); }
    // An exercise is identified by 1 January of its year, and its dated rows carry that same date.
    static TValue Data(int ano) { return TValue(EncodeDate(ano, 1, 1)); }
    // A table name cannot be a statement parameter, so it is joined into the text. This suits
    // tables with a DATA column; the parameters table names its date DATA_EXERCICIO and is queried
    // separately.
    int Linhas(const char* tabela, int ano) {
        return Inteiro(std::string("SELECT COUNT(*) FROM ") + tabela + " WHERE DATA = :DATA",
                       {{"DATA", Data(ano)}});
    }
    // The value comes back as text with the column's four decimals, so a stored 7 reads "7.0000",
    // and a null reads "<null>".
    std::string ValorFator(const char* fator, int item, int ano) {
        return Texto(
            "SELECT V.VALOR_FATOR FROM TB_FATOR_VALORES V JOIN TI_FATOR_ITENS I ON I.ID_ITEM = V.ID_ITEM "
            "WHERE I.FATOR = :FATOR AND I.COD_ITEM = :ITEM AND V.DATA = :DATA",
            {{"FATOR", TValue(fator)}, {"ITEM", TValue(item)}, {"DATA", Data(ano)}});
    }
};

// The tables that are copied, rolled back and deleted together with an exercise. TB_FATOR_GLEBA is
// left out on purpose: its bands block a deletion instead of going with it.
const char* const Datadas[] = {"TB_FATOR_LOCALIZACAO_VALORES", "TB_FATOR_VALORES",
                               "TB_SUBTIPOS_VALORES",          "TB_IPTU_REGRA_ALIQUOTA",
                               "TB_IPTU_REGRA_PARCELAS",       "TB_IPTU_REGRA_PREVIO"};

} // namespace

TEST_F(Exercicio, TheFirstExerciseIsSeededWithTheInitialValues) {
    auto exercicios = Exercicios();
    EXPECT_FALSE(exercicios->ExisteExercicio());
    // With no exercise to copy from, the call without a source seeds the initial values; once one
    // exists, the same call copies it, as the next test shows.
    exercicios->ProcessarNovoExercicio(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 10));
    EXPECT_TRUE(exercicios->ExisteExercicio());
    EXPECT_TRUE(exercicios->ExisteExercicioAberto());
    EXPECT_TRUE(exercicios->ExisteDataExercicio(EncodeDate(2024, 1, 1)));
    EXPECT_FALSE(exercicios->ExercicioEncerrado(EncodeDate(2024, 1, 1)));
    // No date condition is needed while the table holds a single exercise.
    EXPECT_EQ(Texto("SELECT TIPO_ALIQUOTA_IPTU || '/' || DESCONTO_COTA_UNICA || '/' || EXERCICIO_ENCERRADO "
                    "FROM TB_PARAMETROS_IMOVEL_IPTU"),
              "U/10.00/N");
    EXPECT_EQ(Texto("SELECT FORMULA_IPTU FROM TB_PARAMETROS_IMOVEL_IPTU"),
              TFuncoesCalculoIPTU::getFormulaPadrao("IPTU"));
    // The date passed to the service becomes the due date of the single payment; the installments'
    // dates stay null until someone enters them.
    EXPECT_EQ(Texto("SELECT DATA_VENCIMENTO_COTA_UNICA FROM TB_PARAMETROS_IMOVEL_IPTU"), "10/03/2024");
    EXPECT_EQ(Texto("SELECT DATA_VENCIMENTO_1A_PARCELA FROM TB_PARAMETROS_IMOVEL_IPTU"), "<null>");

    EXPECT_EQ(
        Texto("SELECT CAST(LIST(X.T, ';') AS VARCHAR(200)) FROM (SELECT F.DESCRICAO || '=' || V.VALOR_FATOR "
              "AS T FROM TB_FATOR_LOCALIZACAO F JOIN TB_FATOR_LOCALIZACAO_VALORES V "
              "ON V.ID_FATOR_LOCALIZACAO = F.ID_FATOR_LOCALIZACAO ORDER BY F.ID_FATOR_LOCALIZACAO) X"),
        "CENTRO=1.2000;ZONA RURAL=1.0000");
    // Every item gets a row, even one without an initial value: FE_FAC 1 below is present and
    // null.
    EXPECT_EQ(Linhas("TB_FATOR_VALORES", 2024), Inteiro("SELECT COUNT(*) FROM TI_FATOR_ITENS"));
    struct Caso {
        const char* Fator;
        int Item;
        const char* Valor;
    };
    for (const auto& c : std::vector<Caso>{{"FT_SIT", 4, "1.4000"},
                                           {"FE_CAR", 5, "32.3900"},
                                           {"FT_ISE_IPTU", 2, "1.0000"},
                                           {"FE_CON", 3, "0.5000"},
                                           {"FE_FAC", 1, "<null>"}})
        EXPECT_EQ(ValorFator(c.Fator, c.Item, 2024), c.Valor) << c.Fator << " " << c.Item;
    // TB_SUBTIPOS may list a combination in several rows, but its value is stored once, hence the
    // DISTINCT.
    EXPECT_EQ(Linhas("TB_SUBTIPOS_VALORES", 2024),
              Inteiro("SELECT COUNT(*) FROM (SELECT DISTINCT FATOR, COD_COMBINACAO FROM TB_SUBTIPOS)"));
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_PREVIO", 2024), 12);
    EXPECT_EQ(Texto("SELECT MAX(VALOR_IPTU2) FROM TB_IPTU_REGRA_PREVIO"), "99999999.00");
    // Rate and installment rules are not seeded, so a new first exercise has none until they are
    // entered.
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_ALIQUOTA", 2024), 0);
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_PARCELAS", 2024), 0);
}

TEST_F(Exercicio, ANewExerciseCopiesTheGreatestOneWithoutDueDatesAndOpen) {
    auto exercicios = Exercicios();
    // 2025 is made before 2024 so that the greatest year is not the latest one created; a copy
    // that went by order of creation would take 2024 and fail below.
    exercicios->ProcessarNovoExercicio(EncodeDate(2025, 1, 1), EncodeDate(2025, 3, 10), TValue());
    exercicios->ProcessarNovoExercicio(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 10), TValue());
    // The values differ from the seeded ones, for example rate type F against U, so a copy can be
    // told from a fresh seed. The due date and the closed flag are set to show that these two are
    // not carried over.
    Executar(
        "UPDATE TB_PARAMETROS_IMOVEL_IPTU SET VALOR_M2_TERRENO = 55, VALOR_MINIMO_IPTU = 30, VALOR_TCC = "
        "1.5, "
        "TIPO_ALIQUOTA_IPTU = 'F', FATOR_ALIQUOTA_IPTU = 'FT_OCU', FORMULA_VVT = 'VVT := 1;', "
        "DATA_VENCIMENTO_1A_PARCELA = '2025-04-10', EXERCICIO_ENCERRADO = 'S' WHERE DATA_EXERCICIO = :DATA",
        {{"DATA", Data(2025)}});
    Executar(
        "INSERT INTO TB_IPTU_REGRA_PARCELAS (ID, QTD_PARCELAS, VALOR_IPTU_MINIMO, VALOR_IPTU_MAXIMO, DATA) "
        "VALUES (GEN_ID(TB_IPTU_REGRA_PARCELAS_PK, 1), 3, 0, 1000, :DATA)",
        {{"DATA", Data(2025)}});
    // A uniform 7 replaces seeded values such as 1.4000 for FT_SIT 4, which is the item checked
    // after the copy.
    Executar("UPDATE TB_FATOR_VALORES SET VALOR_FATOR = 7 WHERE DATA = :DATA", {{"DATA", Data(2025)}});
    // A location factor made after the source exercise has no value row to copy.
    Executar("INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) "
             "VALUES (GEN_ID(TB_FATOR_LOCALIZACAO_PK, 1), 'NOVO BAIRRO')");
    EXPECT_EQ(exercicios->PegarUltimoExercício(), EncodeDate(2025, 1, 1));
    // 2025 has just been closed, but 2024 is still open, and one open exercise is enough.
    EXPECT_TRUE(exercicios->ExisteExercicioAberto());

    exercicios->ProcessarNovoExercicio(EncodeDate(2026, 1, 1), EncodeDate(2026, 3, 10));
    // In SQL a null makes the whole concatenation null, so the missing due date is turned into a
    // word. N in the result shows that the copy is open although its source is closed.
    EXPECT_EQ(
        Texto(
            "SELECT VALOR_M2_TERRENO || '/' || VALOR_MINIMO_IPTU || '/' || VALOR_TCC || '/' || "
            "TIPO_ALIQUOTA_IPTU || '/' || FATOR_ALIQUOTA_IPTU || '/' || "
            "EXERCICIO_ENCERRADO || '/' || COALESCE(CAST(DATA_VENCIMENTO_1A_PARCELA AS VARCHAR(10)), 'sem') "
            "FROM TB_PARAMETROS_IMOVEL_IPTU WHERE DATA_EXERCICIO = :DATA",
            {{"DATA", Data(2026)}}),
        "55.00/30.00/1.5000/F/FT_OCU/N/sem");
    EXPECT_EQ(Texto("SELECT FORMULA_VVT FROM TB_PARAMETROS_IMOVEL_IPTU WHERE DATA_EXERCICIO = :DATA",
                    {{"DATA", Data(2026)}}),
              "VVT := 1;");
    // Equal counts include empty tables: 2025 has no rate rule and one installment rule, and 2026
    // must have the same.
    for (const char* tabela : Datadas)
        EXPECT_EQ(Linhas(tabela, 2026), Linhas(tabela, 2025)) << tabela;
    EXPECT_EQ(ValorFator("FT_SIT", 4, 2026), "7.0000");
    // Without a date condition, this also shows that the copy did not add a value for the new
    // location to an older exercise.
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_FATOR_LOCALIZACAO_VALORES V JOIN TB_FATOR_LOCALIZACAO F "
                      "ON F.ID_FATOR_LOCALIZACAO = V.ID_FATOR_LOCALIZACAO WHERE F.DESCRICAO = 'NOVO BAIRRO'"),
              0);
    EXPECT_FALSE(exercicios->ExercicioEncerrado(EncodeDate(2026, 1, 1)));
    EXPECT_TRUE(exercicios->ExercicioEncerrado(EncodeDate(2025, 1, 1)));
    // A source without a row copies nothing: the new exercise holds the defaults.
    exercicios->ProcessarNovoExercicio(EncodeDate(2027, 1, 1), EncodeDate(2027, 3, 10), Data(2019));
    EXPECT_EQ(Texto("SELECT TIPO_ALIQUOTA_IPTU FROM TB_PARAMETROS_IMOVEL_IPTU WHERE DATA_EXERCICIO = :DATA",
                    {{"DATA", Data(2027)}}),
              "U");
    // A source that is named but does not exist is not replaced by the seed: the parameters row
    // has its defaults, while the factor values stay empty.
    EXPECT_EQ(Linhas("TB_FATOR_VALORES", 2027), 0);
}

TEST_F(Exercicio, AFailingCopyStatementRollsTheWholeExerciseBack) {
    auto exercicios = Exercicios();
    // Made before the trigger exists. Its 12 rows are what the copy will insert for 2026; without
    // rows to copy, the trigger would not fire.
    exercicios->ProcessarNovoExercicio(EncodeDate(2025, 1, 1), EncodeDate(2025, 3, 10));
    Executar("CREATE EXCEPTION E_TESTE_PREVIO 'previo recusado'");
    // Refuses rows of 2026 alone, so the failure strikes inside the copy and leaves the source
    // exercise usable.
    Executar("CREATE TRIGGER T_TESTE_PREVIO FOR TB_IPTU_REGRA_PREVIO BEFORE INSERT AS BEGIN "
             "IF (NEW.DATA = '2026-01-01') THEN EXCEPTION E_TESTE_PREVIO; END");
    EXPECT_THROW(exercicios->ProcessarNovoExercicio(EncodeDate(2026, 1, 1), EncodeDate(2026, 3, 10)),
                 Platform::Db::EDatabaseError);
    // The parameters row has to vanish along with the dated rows, or a half-made exercise would be
    // found by its date.
    EXPECT_FALSE(exercicios->ExisteDataExercicio(EncodeDate(2026, 1, 1)));
    for (const char* tabela : Datadas)
        EXPECT_EQ(Linhas(tabela, 2026), 0) << tabela;
    // A date that exists is refused before anything is written.
    EXPECT_THROW(
        exercicios->ProcessarNovoExercicio(EncodeDate(2025, 1, 1), EncodeDate(2025, 3, 10), TValue()),
        Vantrel::Core::EBusinessException);
    // Still 12 and not 24: the refused second creation of 2025 added no rows.
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_PREVIO", 2025), 12);
}

TEST_F(Exercicio, DeletingRemovesTheDatedRowsAndRefusesExercisesWithBatchesOrLandAreaBands) {
    Amb.CriarExercicio2024(false);
    auto exercicios = Exercicios();
    exercicios->ProcessarNovoExercicio(EncodeDate(2025, 1, 1), EncodeDate(2025, 3, 10));
    // Gives 2025 a land-area band while 2024 gets a batch below, so each year is refused for a
    // reason of its own.
    Executar("INSERT INTO TB_FATOR_GLEBA (ID, DATA, AREA_TERRENO_MINIMO, AREA_TERRENO_MAXIMO, VALOR_FATOR) "
             "VALUES (GEN_ID(TB_FATOR_GLEBA_PK, 1), '2025-01-01', 0, 1000, 0.9)");
    Amb.NovoImovel();
    Amb.NovoLote();
    EXPECT_FALSE(exercicios->PodeExcluirExercicio(EncodeDate(2024, 1, 1)));
    // True even though the deletion is refused further down: this question does not take land-area
    // bands into account, so ExcluirExercicio can still raise a business error after it.
    EXPECT_TRUE(exercicios->PodeExcluirExercicio(EncodeDate(2025, 1, 1)));

    struct Caso {
        int Ano;
        const char* Mensagem;
    };
    for (const auto& c : std::vector<Caso>{
             {2024, "O exercício 01/01/2024 possui lotes de IPTU e não pode ser excluído."},
             {2025,
              "O exercício 01/01/2025 possui faixas de fator gleba, que não são excluídas com ele. Exclua as "
              "faixas antes de excluir o exercício."}}) {
        // Written out instead of EXPECT_THROW because the message is compared too; reaching
        // ADD_FAILURE means that nothing was thrown.
        try {
            exercicios->ExcluirExercicio(EncodeDate(c.Ano, 1, 1));
            ADD_FAILURE() << c.Ano;
        } catch (const Vantrel::Core::EBusinessException& e) {
            EXPECT_STREQ(e.what(), c.Mensagem);
        }
        // A refusal must leave the exercise whole, both its parameters row and its dated values.
        EXPECT_TRUE(exercicios->ExisteDataExercicio(EncodeDate(c.Ano, 1, 1)));
        EXPECT_GT(Linhas("TB_FATOR_VALORES", c.Ano), 0);
    }
    // Without the band the exercise goes with every dated row of its own; the other exercise keeps its rows.
    Executar("DELETE FROM TB_FATOR_GLEBA");
    exercicios->ExcluirExercicio(EncodeDate(2025, 1, 1));
    EXPECT_FALSE(exercicios->ExisteDataExercicio(EncodeDate(2025, 1, 1)));
    for (const char* tabela : Datadas)
        EXPECT_EQ(Linhas(tabela, 2025), 0) << tabela;
    // The rows of 2024 prove that the deletion is limited to the date it was given.
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_PREVIO", 2024), 12);
    // An exercise that does not exist: nothing happens.
    EXPECT_NO_THROW(exercicios->ExcluirExercicio(EncodeDate(2030, 1, 1)));
}

// Without an exercise, asking for the latest one or whether one is closed raises an error, while
// the questions about existence answer false. Callers that may meet an empty database should
// therefore ask about existence first.
TEST_F(Exercicio, QuestionsAboutAnUnknownExerciseAreBusinessErrors) {
    auto exercicios = Exercicios();
    EXPECT_THROW(exercicios->PegarUltimoExercício(), Vantrel::Core::EBusinessException);
    EXPECT_THROW(exercicios->ExercicioEncerrado(EncodeDate(2024, 1, 1)), Vantrel::Core::EBusinessException);
    EXPECT_FALSE(exercicios->ExisteExercicioAberto());
    EXPECT_FALSE(exercicios->ExisteDataExercicio(EncodeDate(2024, 1, 1)));
}
