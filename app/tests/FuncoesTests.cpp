// Amounts in words, rounding, CPF and CNPJ, dates, versions, the text helpers, regular expressions, GUIDs and
// the city code check.
#include <gtest/gtest.h>
#include <chrono>
#include <regex>
#include <set>
#include <thread>
#include "AccessTestSupport.h"
#include "AppTestEnvironment.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Rtl.Guid.h"
#include "UDialogUtils.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "app/UFuncoes.h"
#include "uGlobalConfig.h"
#include "UStringUtils.h"

using namespace Zuv::App;
using Platform::Rtl::EncodeDate;

// Amounts out of range come back as text in the ordinary return value, not as an exception, so a
// caller that prints the result prints the message too. The upper bound is exclusive: 1e15 itself
// is already refused.
TEST(ValorPorExtenso, Table) {
    // The joining words depend on what follows. 1000000 takes "de" because nothing stands between
    // the million and "reais", while 1500000 has "quinhentos mil" there and takes none. One
    // thousand is written "um mil", and a single real or centavo takes the singular.
    const std::pair<double, const char*> cases[] = {
        {0, "zero"},
        {-1, "Erro: valor menor que zero."},
        {1e15, "Erro: valor superior a 999 trilhões."},
        {1, "um real"},
        {2.50, "dois reais e cinquenta centavos"},
        {0.01, "um centavo"},
        {0.50, "cinquenta centavos"},
        {21, "vinte e um reais"},
        {100, "cem reais"},
        {101, "cento e um reais"},
        {110, "cento e dez reais"},
        {1000, "um mil reais"},
        {1000000, "um milhão de reais"},
        {2000000, "dois milhões de reais"},
        {1500000, "um milhão, quinhentos mil reais"},
        {1234567.89,
         "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete reais e oitenta e "
         "nove centavos"},
        {14.13, "quatorze reais e treze centavos"},
        // A fraction that rounds to a whole unit is carried, not written as a hundred cents.
        {1.996, "dois reais"},
    };
    for (const auto& [value, words] : cases)
        EXPECT_EQ(TFuncoes::ValorPorExtenso(value), words) << value;
    // The LL suffix selects the integer overload, which writes the bare number without a currency.
    EXPECT_EQ(TFuncoes::ValorPorExtenso(15LL), "quinze");
    // With false as the second argument the currency goes, and the fraction goes with it.
    EXPECT_EQ(TFuncoes::ValorPorExtenso(2.5, false), "dois");
}

TEST(Rounding, HalfToEvenAndTruncation) {
    struct RCase {
        double Value;
        int Places;
        double Rounded;
    };
    // A tie goes to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and 1250 at -2 places is 12.5
    // hundreds, hence 1200. 0.125 and 0.375 are exact in binary and so are true ties. The double
    // nearest to 2.675 lies just below it, so it is no tie and gives 2.67, not the even 2.68.
    const RCase rounding[] = {{2.5, 0, 2},      {3.5, 0, 4},      {0.125, 2, 0.12}, {0.375, 2, 0.38},
                              {2.675, 2, 2.67}, {1250, -2, 1200}, {-2.5, 0, -2}};
    for (const auto& c : rounding)
        EXPECT_DOUBLE_EQ(TFuncoes::ArredondarValor(c.Value, c.Places), c.Rounded) << c.Value;
    // The number of places has a limit on both sides, and going past it throws instead of being
    // clamped.
    EXPECT_THROW(TFuncoes::ArredondarValor(1, 21), Platform::Rtl::EArgumentException);
    EXPECT_THROW(TFuncoes::ArredondarValor(1, -21), Platform::Rtl::EArgumentException);
    EXPECT_DOUBLE_EQ(TFuncoes::TruncarValor(1.239, 2), 1.23);
    // Truncation cuts towards zero; rounding down would give -1.24 here.
    EXPECT_DOUBLE_EQ(TFuncoes::TruncarValor(-1.239, 2), -1.23);
    EXPECT_DOUBLE_EQ(TFuncoes::TruncarValor(7.9, 0), 7);
}

TEST(CpfCnpj, ChecksAndMasks) {
    // Both numbers have sound check digits. For the CPF the weights 10 to 2 over 529982247 sum to
    // 295, which leaves 9 modulo 11, so the first digit is 11 - 9 = 2; the weights 11 to 2 over
    // the ten digits then sum to 347, which leaves 6, so the second is 5.
    const std::string cnpj = "11222333000181", cpf = "52998224725";
    EXPECT_TRUE(TFuncoes::ValidaCNPJ(cnpj));
    EXPECT_TRUE(TValidacao::ValidaCNPJ(cnpj));
    EXPECT_FALSE(TFuncoes::ValidaCNPJ("11222333000182"));
    EXPECT_FALSE(TFuncoes::ValidaCNPJ("1122233300018"));
    // A masked CNPJ is refused, although the CPF check of the same class accepts a masked CPF
    // further down. Callers must strip the mask from a CNPJ first.
    EXPECT_FALSE(TFuncoes::ValidaCNPJ("11.222.333/0001-81"));
    EXPECT_FALSE(TValidacao::ValidaCNPJ("1122233300018X"));
    // For a letter among the digits the two classes part ways: TValidacao answers false, TFuncoes
    // throws. Swapping one for the other changes what the caller must catch.
    EXPECT_THROW(TFuncoes::ValidaCNPJ("1122233300018X"), Platform::Rtl::EConvertError);
    // Of the all-equal numbers only the zeros pass the check digits; both checks refuse them.
    for (char d = '0'; d <= '9'; ++d) {
        EXPECT_FALSE(TFuncoes::ValidaCNPJ(std::string(14, d))) << d;
        EXPECT_FALSE(TValidacao::ValidaCNPJ(std::string(14, d))) << d;
    }

    EXPECT_TRUE(TFuncoes::ValidaCPF(cpf));
    EXPECT_TRUE(TFuncoes::ValidaCPF("529.982.247-25"));
    // TValidacao wants bare digits, unlike TFuncoes in the line before.
    EXPECT_FALSE(TValidacao::ValidaCPF("529.982.247-25"));
    EXPECT_TRUE(TValidacao::ValidaCPF(cpf));
    EXPECT_FALSE(TFuncoes::ValidaCPF("52998224726"));
    // This number satisfies the check digits: the weights 10 to 2 sum to 54, which leaves 10
    // modulo 11 and gives 1, and the weights 11 to 2 sum to 65, which gives 1 again. The refusal
    // therefore needs a rule of its own for repeated digits.
    EXPECT_FALSE(TFuncoes::ValidaCPF("11111111111"));
    EXPECT_FALSE(TValidacao::ValidaCPF("11111111111"));
    EXPECT_FALSE(TFuncoes::ValidaCPF("5299822472"));

    EXPECT_EQ(TFormatador::CNPJ(cnpj), "11.222.333/0001-81");
    // A partial number is masked as far as its digits reach, with no separator left hanging at the
    // end.
    EXPECT_EQ(TFormatador::CNPJ("1122"), "11.22");
    EXPECT_EQ(TFormatador::CNPJ(""), "");
    EXPECT_EQ(TFormatador::CPF(cpf), "529.982.247-25");
    EXPECT_EQ(TFormatador::CPF("529.982.247-25"), "529.982.247-25");
    // The twelfth digit is dropped without an error, so formatting does not show that the input
    // was too long.
    EXPECT_EQ(TFormatador::CPF("529982247259"), "529.982.247-25");
    EXPECT_EQ(TFormatador::CPF_CNPJ(cnpj), "11.222.333/0001-81");
    // Thirteen digits are too few for a CNPJ, so the CPF mask is used and keeps the first eleven:
    // 11222333000 becomes 112.223.330-00. The last two digits are lost.
    EXPECT_EQ(TFormatador::CPF_CNPJ("1122233300018"), "112.223.330-00");
}

TEST(Dates, DateFromStringAndAge) {
    EXPECT_EQ(TFuncoes::DateFromString("2024-03-05"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(TFuncoes::DateFromString("05/03/2024"), EncodeDate(2024, 3, 5));
    // Dots serve as separators too, and blanks around the parts are ignored.
    EXPECT_EQ(TFuncoes::DateFromString(" 05 . 03 . 2024 "), EncodeDate(2024, 3, 5));
    // Too few parts, too many parts, a part that is no number and an empty text share one
    // exception type and one message.
    for (const char* bad : {"2024-03", "05/03/2024/1", "aa/03/2024", ""}) {
        try {
            TFuncoes::DateFromString(bad);
            // Reached when nothing was thrown; without it a bad text that is accepted would pass
            // unnoticed.
            ADD_FAILURE() << bad;
        } catch (const Platform::Rtl::EConvertError& e) {
            EXPECT_STREQ(e.what(), "Data inválida em TFuncoes.DateFromString()!") << bad;
        }
    }
    // Day and month without leading zeros and a two-digit year are refused. Only the exception
    // type is checked here, not the message.
    EXPECT_THROW(TFuncoes::DateFromString("5/3/24"), Platform::Rtl::EConvertError);
    // The parts are well formed, but February 2024 ends on the 29th.
    EXPECT_THROW(TFuncoes::DateFromString("31/02/2024"), Platform::Rtl::EConvertError);

    // A fixed reference day keeps the expected ages independent of the clock.
    const auto today = EncodeDate(2024, 3, 5);
    // The birthday itself completes the year: born on 05/03/1990 gives 34, one day later still 33.
    // The text keeps a trailing blank. Less than one year, a birth in the future and an unreadable
    // date all give an empty text, so the caller cannot tell them apart.
    const std::pair<const char*, const char*> ages[] = {
        {"05/03/1990", "34 anos "}, {"06/03/1990", "33 anos "}, {"05/03/2023", "1 ano "},
        {"06/03/2023", ""},         {"06/03/2024", ""},         {"xx", ""},
        {"29/02/2020", "4 anos "},  {"31/12/2023", ""},
    };
    for (const auto& [birth, age] : ages)
        EXPECT_EQ(TFuncoes::CalcularIdade(birth, today), age) << birth;
    EXPECT_EQ(TFuncoesData::DiasEntre(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 5)), 4);
    // The distance has no sign, so swapping the two dates gives the same 4.
    EXPECT_EQ(TFuncoesData::DiasEntre(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 1)), 4);
}

TEST(Versions, IsNewVersion) {
    const std::pair<const char*, bool> cases[] = {{"1.46.6", true},  {"2.0.0", true},     {"1.47", true},
                                                  {"1.46.5", false}, {"1.46.5.9", false}, {"1.45.9", false},
                                                  {"1.46", false},   {"0.99.99", false}};
    for (const auto& [version, newer] : cases)
        EXPECT_EQ(TFuncoesVersao::IsNewVersion(version), newer) << version;
}

// What Windows-1252 holds stays as it is; what it lacks becomes the nearest character it has, "?" when none.
TEST(TextHelpers, BestFitKeepsTheCodePageAndFitsTheRest) {
    // Ł and Đ have no decomposition into a base letter and an accent in Unicode, so dropping
    // accents alone would not turn them into L and D. The combining sequences must be composed
    // before the fit, or the accent of "José" would be lost.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"São João, Nº 1º andar - R$ 12,50 € “ok” Æß", "São João, Nº 1º andar - R$ 12,50 € “ok” Æß"},
        {"Łódź, Gdańsk, Dvořák, Đakovo, İzmir", "Lódz, Gdansk, Dvorák, Dakovo, Izmir"}, // ó, á are its own
        {"Jose\u0301 Ma\u0303o", "José Mão"}, // base letters and combining accents, composed
        {"ＡＢＣ １２３", "ABC 123"},         // full-width forms
        {"ﬁm ½", "fim ½"},                    // a ligature; ½ is the code page's own
        {"−5 ‐ 3′ 4″", "-5 - 3' 4\""},        // minus, hyphen, primes
        {"Ω 中 😀", "? ? ?"},                  // nothing near in the code page
    };
    for (const auto& [entrada, esperado] : cases)
        EXPECT_EQ(TStringUtils::BestFit(entrada), esperado) << entrada;
    // Every character of the result is one the code page holds.
    EXPECT_NO_THROW(Platform::Rtl::Utf8ToWin1252(TStringUtils::BestFit("Ŵŷ ǅ ℌ ｘ"), true));
}

TEST(TextHelpers, Table) {
    // The blanks are trimmed before the padding is counted: "12" is two characters long and gets
    // three zeros.
    EXPECT_EQ(TStringUtils::lpad(" 12 ", 5, U'0'), "00012");
    // A text longer than the width is returned whole, so the result may exceed the width.
    EXPECT_EQ(TStringUtils::lpad("123456", 4, U'0'), "123456");
    // Lower-casing leaves the accented É as it is, hence "JosÉ". The outer blanks are trimmed and
    // short words such as "da" are capitalised as well.
    EXPECT_EQ(TStringUtils::PrimeiraLetraMaiuscula("  JOSÉ da silva "), "JosÉ Da Silva");
    EXPECT_EQ(TStringUtils::RemoveAccentedChars("Nº 1º andar, São João"), "No 1o andar, Sao Joao");
    EXPECT_EQ(TStringUtils::RemoveAccentedChars("ß Æ"), "ß Æ");
    // The set names character codes to keep: 0xE7 is ç, which stays, while ã and the tab are
    // removed.
    EXPECT_EQ(TStringUtils::StripNonAnsiChars("Ação\t1", {0xE7}), "Aço1");
    EXPECT_EQ(TFuncoes::RetiraPrimeiroZero("012"), "12");
    EXPECT_EQ(TFuncoes::RetiraPrimeiroZero(""), "");
    // An empty text counts as numeric, so a caller that needs a number must test for emptiness
    // separately.
    EXPECT_TRUE(TFuncoes::temSomenteNumeros(""));
    EXPECT_FALSE(TFuncoes::temSomenteNumeros("12a"));
    EXPECT_EQ(TFuncoes::getSomenteNumeros("a1-2.3"), "123");
    EXPECT_EQ(TFuncoes::getFileSize("/nao/existe"), -1);
    EXPECT_EQ(TFuncoesCertidaoNegativa::getCodigoAutenticidade().size(), 16u);
    EXPECT_EQ(TFuncoesEstacao::getVariaveisAmbiente().find('\n'), std::string::npos);
}

TEST(Files, ListAndSize) {
    Platform::Db::Testing::TTempFolder folder("zuv-list");
    // The names are written out of order, and one of them is hidden, so that the listing has
    // something to sort and to leave out.
    for (const char* name : {"b.fbk.zip", "a.fbk.zip", ".oculto.zip", "c.txt"})
        Platform::Rtl::WriteFileBytes((folder.Path() / name).string(), "12345");
    std::vector<std::string> list;
    TFuncoes::ListarArquivos((folder.Path() / "*.zip").string(), list);
    // The list holds bare names in order, without the folder. The hidden file is missing although
    // it fits the pattern.
    EXPECT_EQ(list, (std::vector<std::string>{"a.fbk.zip", "b.fbk.zip"}));
    EXPECT_EQ(TFuncoes::getFileSize((folder.Path() / "c.txt").string()), 5);
    // A folder gives the same -1 as a missing file, so a caller cannot distinguish the two.
    EXPECT_EQ(TFuncoes::getFileSize(folder.Path().string()), -1);
}

TEST(Processos, OnlyTheProgramsOwnChildrenWithoutAShell) {
    Platform::Db::Testing::TTempFolder dir("zuv-proc");
    // A command line reaches the program as its arguments: nothing interprets "$(...)" or ";".
    const std::string file = dir.Path().string() + "/$(id);x";
    // The quotes group the path into one argument. A shell would have expanded "$(id)" and split
    // the command at ";", and the file would not appear under its literal name.
    ASSERT_TRUE(TFuncoes::CreateProcessSimple("touch \"" + file + "\""));
    // A true result means that the program was started, not that it has finished, so the file is
    // awaited for up to 500 times 10 ms, about five seconds.
    for (int i = 0; i < 500 && !Platform::Rtl::FileExists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Platform::Rtl::FileExists(file));
    // A program that cannot be found is reported to the caller by the result, not by an exception.
    EXPECT_FALSE(TFuncoes::CreateProcessSimple("programa-que-nao-existe-zuv"));
    EXPECT_FALSE(TFuncoes::CreateProcessSimple(""));

    ASSERT_TRUE(TFuncoes::CreateProcessSimple(std::vector<std::string>{"sleep", "60"}));
    // The earlier "touch" may still be listed at this moment, so the test asks for a list that is
    // not empty and not for an exact count.
    const auto started = TFuncoes::ProcessosIniciados();
    ASSERT_FALSE(started.empty());
    EXPECT_FALSE(TFuncoes::MatarProcesso("init")) << "no child of that name: nothing is ended";
    EXPECT_TRUE(TFuncoes::MatarProcesso("SLEEP")) << "the name without regard to case";
    // The ended child is reaped.
    for (int i = 0; i < 500 && !TFuncoes::ProcessosIniciados().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(TFuncoes::ProcessosIniciados().empty());
    // Once the child is reaped its name matches nothing, and the answer is false again.
    EXPECT_FALSE(TFuncoes::MatarProcesso("sleep"));
}

TEST(Processos, OnlyWebAddressesAreOpened) {
    // Other schemes and plain paths are refused, and so is an http address with a line break
    // inside it: the prefix alone does not decide.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://host/x",
                                "http://host/\nx", ""})
        EXPECT_FALSE(TFuncoes::AbrirURL(refused)) << refused;
}

TEST(Processos, TheWaitWindowRunsTheWorkOrTheCallerDoes) {
    std::string message;
    bool ran = false;
    // With no window registered the work has finished when ShowProcess returns, as the next line
    // relies on.
    TFuncoes::ShowProcess([&] { ran = true; }, "Calculando...");
    EXPECT_TRUE(ran) << "without a wait window the work runs here";
    // The registered function stands in for the window: it must call AProc itself, or the work
    // does not run. AProc receives a callback through which texts reach the window.
    TFuncoes::SetExibidorProcesso(
        [&](TFuncoes::TProcAguarde AProc) { AProc([&](const std::string& AText) { message = AText; }); });
    // Without this reset the first run would satisfy the later check.
    ran = false;
    TFuncoes::ShowProcess([&] { ran = true; }, "Calculando...");
    // The registration is shared state and its lambda refers to a local variable of this test, so
    // it must be removed before the test ends.
    TFuncoes::SetExibidorProcesso(nullptr);
    EXPECT_TRUE(ran);
    // The work reports no text itself; ShowProcess passes its own message on through the callback.
    EXPECT_EQ(message, "Calculando...");
}

TEST(ExpressaoRegular, MatchesAnywhereInTheText) {
    struct Caso {
        const char *Expressao, *Texto;
        bool Esperado;
    };
    // The pattern is searched for within the text, so "a2b" matches; a whole match needs anchors,
    // which is why "12" fails "^(1|2)$". Case counts, and an empty pattern matches.
    for (const auto& c : std::vector<Caso>{{"(1|2|3)", "2", true},
                                           {"(1|2|3)", "a2b", true},
                                           {"(1|2|3)", "45", false},
                                           {"^(1|2)$", "12", false},
                                           {"^(1|2)$", "2", true},
                                           {"[0-9]{5}-[0-9]{3}", "CEP 12345-678 centro", true},
                                           {"[0-9]{5}-[0-9]{3}", "12345678", false},
                                           {"abc", "ABC", false},
                                           {"", "qualquer", true}})
        EXPECT_EQ(TExpressaoRegular::match(c.Expressao, c.Texto), c.Esperado)
            << c.Expressao << " / " << c.Texto;
}

TEST(FuncoesGUID, EachCallGivesANewBracedUpperCaseRandomGuid) {
    // The fixed 4 is the version digit of a random GUID, and the 8, 9, A or B opening the next
    // group carries the variant bits.
    const std::regex forma("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$");
    std::set<std::string> vistos;
    for (int i = 0; i < 500; ++i) {
        const std::string guid = TFuncoesGUID::GenerateGUID();
        // 32 hexadecimal digits, four hyphens and two braces make 38.
        ASSERT_EQ(guid.size(), 38u) << guid;
        EXPECT_TRUE(std::regex_match(guid, forma)) << guid;
        EXPECT_EQ(Platform::Rtl::GUIDToString(Platform::Rtl::StringToGUID(guid)), guid);
        vistos.insert(guid);
    }
    EXPECT_EQ(vistos.size(), 500u);
}

namespace {

class CidadeTest : public AppTest::TLoginFixture {
protected:
    void SetUp() override {
        TLoginFixture::SetUp();
        // The initialiser of a local static runs once per process, so the table is brought up to
        // date before the first of these tests and later ones only have their rows cleared.
        static const bool made = [] {
            Platform::Orm::TMappingSetup setup;
            setup.AddClass<Zuv::Model::TCidade>();
            Platform::Orm::TDatabaseManager(AppTest::ConnectDatabase(),
                                            std::make_shared<Platform::Orm::TMappingExplorer>(setup))
                .UpdateDatabase();
            return true;
        }();
        (void)made;
        AppTest::Execute("delete from tc_cidade");
    }
};

} // namespace

// Whether another city holds the IBGE code: the city itself does not count, the code is compared whole.
TEST_F(CidadeTest, ExisteTellsWhetherAnotherCityHoldsTheCode) {
    AppTest::Execute(
        "insert into tc_cidade (id_cidade, codigo, descricao, uf) values (1, '3550308', 'SÃO PAULO', 'SP')");
    AppTest::Execute("insert into tc_cidade (id_cidade, codigo, descricao, uf) values (2, '3304557', 'RIO DE "
                     "JANEIRO', 'RJ')");
    const auto conexao = AppTest::ConnectDatabase();
    struct Caso {
        const char* Codigo;
        int Id;
        bool Esperado;
    };
    // Id 0 stands for a city not yet saved, as no inserted row has it. "355030" is the beginning
    // of a stored code and must not match, and an empty code matches nothing.
    for (const auto& c : std::vector<Caso>{{"3550308", 0, true},  // a new city with a code in use
                                           {"3550308", 1, false}, // the city itself
                                           {"3550308", 2, true},  // another city takes it
                                           {"3304557", 1, true},
                                           {"9999999", 0, false},
                                           {"355030", 0, false},
                                           {"", 0, false}})
        EXPECT_EQ(TFuncoesCidade::existe(c.Codigo, c.Id, conexao), c.Esperado) << c.Codigo << " " << c.Id;
}

// The state of a service, read from the service manager's answer: a double of its command-line program
// answers for a few units as systemd does and writes down how it was called.
TEST(Servicos, EstadoDoServicoPeloGerenciadorDoSistema) {
    using TStatus = TFuncoesServico::TStatusServico;
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char modelo[] = "/tmp/zuv-servicos-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    const std::string pasta = modelo;
    const std::string programa = pasta + "/systemctl";
    // The script first appends its arguments to "chamadas", each followed by "|". The empty loop
    // leaves the last argument in "nome", which then selects the answer. Mode 0700 makes the file
    // executable.
    Platform::Rtl::WriteFileBytes(
        programa,
        "#!/bin/sh\n"
        "printf '%s|' \"$@\" >> \"$(dirname \"$0\")/chamadas\"; echo >> \"$(dirname \"$0\")/chamadas\"\n"
        "for nome; do :; done\n"
        "case \"$nome\" in\n"
        "ativo) e=active; f=running ;;\n"
        "recarregando) e=reloading; f=running ;;\n"
        "pausado) e=active; f=frozen ;;\n"
        "parado) e=inactive; f=running ;;\n"
        "falhou) e=failed; f=running ;;\n"
        "iniciando) e=activating; f=running ;;\n"
        "parando) e=deactivating; f=running ;;\n"
        "manutencao) e=maintenance; f=running ;;\n"
        "quebrado) exit 1 ;;\n"
        "*) printf 'LoadState=not-found\\nActiveState=inactive\\nFreezerState=running\\n'; exit 0 ;;\n"
        "esac\n"
        "printf 'LoadState=loaded\\nActiveState=%s\\nFreezerState=%s\\n' \"$e\" \"$f\"\n",
        0700);
    // A unit counts as started when it is active or reloading and not frozen: "pausado" is active
    // yet counts as stopped. Starting and stopping units count as stopped too. An unknown state
    // such as "maintenance" and a failing program both read as not existing.
    const std::pair<const char*, TStatus> casos[] = {
        {"ativo", TStatus::ssIniciado},        {"recarregando", TStatus::ssIniciado},
        {"pausado", TStatus::ssParado},        {"parado", TStatus::ssParado},
        {"falhou", TStatus::ssParado},         {"iniciando", TStatus::ssParado},
        {"parando", TStatus::ssParado},        {"manutencao", TStatus::ssNaoExistente},
        {"quebrado", TStatus::ssNaoExistente}, {"nenhum servico assim", TStatus::ssNaoExistente},
        {"--all", TStatus::ssNaoExistente}};
    for (const auto& [nome, esperado] : casos)
        EXPECT_EQ(TFuncoesServico::getServiceStatus(nome, programa), esperado) << nome;
    // The name travels as one argument after the options, never as an option itself.
    const std::string chamadas = Platform::Rtl::ReadFileBytes(pasta + "/chamadas");
    EXPECT_NE(chamadas.find("show|--property=LoadState|--property=ActiveState|--property=FreezerState|--|"
                            "nenhum servico assim|"),
              std::string::npos)
        << chamadas;
    // The "--" in front ends the options, so a unit name that looks like one is still taken as a
    // name.
    EXPECT_NE(chamadas.find("|--|--all|"), std::string::npos) << chamadas;
    // No name, no such program, or the machine's own manager asked for a unit nobody has.
    EXPECT_EQ(TFuncoesServico::getServiceStatus("", programa), TStatus::ssNaoExistente);
    // A program that cannot be started gives the same answer as an unknown unit, not an exception.
    EXPECT_EQ(TFuncoesServico::getServiceStatus("ativo", pasta + "/nada"), TStatus::ssNaoExistente);
    EXPECT_EQ(TFuncoesServico::getServiceStatus("zuv-servico-que-nao-existe.service"),
              TStatus::ssNaoExistente);
    std::filesystem::remove_all(pasta);
}
