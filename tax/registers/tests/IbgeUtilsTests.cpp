// The built-in tables of states and municipalities: contents, lookups, misses and the generator's refusals.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>
#include "Common.IbgeUtils.h"
#include "Platform.Db.Testing.h"

using namespace Zuv::Registers;

// Checks the table as a whole: the count of each state, their sum, and the agreement between the
// two ways of finding a municipality.
TEST(IbgeUtils, TableHoldsEveryMunicipalityWithTheStateCounts) {
    EXPECT_EQ(TIbgeUtils::QuantidadeMunicipios(), 5571);
    // In the order of the TUF enumerators, since the loop casts its index to TUF. Reordering the
    // enumeration means reordering these counts; the abbreviation in the failure message shows
    // which state differs.
    const int esperado[QuantidadeEstados] = {22,  102, 16,  62,  417, 184, 1,   78,  246,
                                             217, 142, 79,  853, 144, 223, 399, 185, 224,
                                             92,  167, 497, 52,  15,  295, 645, 75,  139};
    int total = 0;
    for (int i = 0; i < QuantidadeEstados; ++i) {
        const TUFHelper uf(static_cast<TUF>(i));
        EXPECT_EQ(uf.QuantidadeMunicipios(), esperado[i]) << uf.Sigla();
        total += uf.QuantidadeMunicipios();
    }
    EXPECT_EQ(total, 5571);
    // Every TOM code of the table is found and points back to its IBGE code's entry.
    int encontrados = 0;
    // The range runs past both ends of the codes in use, so gaps are skipped by ExisteMunicipio
    // and the final count proves that no entry lies outside it.
    for (int tom = 0; tom <= 10000; ++tom)
        if (TIbgeUtils::ExisteMunicipio(tom)) {
            const TMunicipioInfo& info = TIbgeUtils::Municipio(tom);
            // Compares addresses, not contents: the lookup by TOM code and the one by IBGE code
            // must reach the same object, not two equal copies.
            ASSERT_EQ(&TIbgeUtils::Municipio(info.CodigoIbge()), &info) << tom;
            // The first two digits of an IBGE code are the state's own code, for example "35" in
            // "3550308" for São Paulo.
            ASSERT_EQ(info.CodigoIbge().substr(0, 2), std::to_string(TUFHelper(info.UF()).CodigoIbge()))
                << tom;
            ++encontrados;
        }
    EXPECT_EQ(encontrados, 5571);
}

// Fixes single entries by hand, with TOM codes from both ends of the range (1 and 9997), so that a
// shifted or swapped column is noticed even when the counts still agree.
TEST(IbgeUtils, KnownMunicipalitiesByEitherCode) {
    struct Case {
        int tom;
        const char* ibge;
        const char* nome;
        TUF uf;
    };
    for (const auto& c : std::vector<Case>{{7107, "3550308", "São Paulo", TUF::SP},
                                           {1, "1100106", "Guajará-Mirim", TUF::RO},
                                           {3, "1100205", "Porto Velho", TUF::RO},
                                           {9997, "5003157", "Coronel Sapucaia", TUF::MS},
                                           {9701, "5300108", "Brasília", TUF::DF},
                                           {3001, "2605459", "Fernando de Noronha", TUF::PE}}) {
        const TMunicipioInfo& info = TIbgeUtils::Municipio(std::string(c.ibge));
        EXPECT_EQ(info.CodigoTom(), c.tom) << c.ibge;
        EXPECT_EQ(info.Municipio(), c.nome) << c.ibge;
        EXPECT_EQ(info.UF(), c.uf) << c.ibge;
        EXPECT_EQ(&TIbgeUtils::Municipio(c.tom), &info) << c.tom;
        // The shortcuts that turn one code into the other must give the same pair as the entry
        // itself.
        EXPECT_EQ(TIbgeUtils::CodigoTom(c.ibge), c.tom);
        EXPECT_EQ(TIbgeUtils::CodigoIbge(c.tom), c.ibge);
    }
    // The newest municipality, and codes whose last digit breaks the IBGE check-digit rule.
    for (const char* ibge : {"5101837", "5203962", "4305871"})
        EXPECT_TRUE(TIbgeUtils::ExisteMunicipio(ibge)) << ibge;
    EXPECT_EQ(TIbgeUtils::Municipio("5101837").UF(), TUF::MT);
    EXPECT_EQ(TIbgeUtils::Municipio("5203962").Municipio(), "Buritinópolis");
    EXPECT_EQ(TIbgeUtils::Municipio("4305871").Municipio(), "Coronel Barros");
    EXPECT_EQ(TIbgeUtils::Municipio("1101484").Municipio(), "São Felipe D'Oeste");
}

// The error of a call, or "" when it did not raise.
std::string Erro(const std::function<void()>& AChamada) {
    // Only EIbgeUtils is turned into text. An exception of another type leaves this function and
    // fails the test that called it, so an expected message also proves the type.
    try {
        AChamada();
    } catch (const EIbgeUtils& e) {
        return e.what();
    }
    return "";
}

// The lookup by IBGE code neither trims nor completes its text: blanks around it, six digits, a
// leading zero, a letter O in place of a zero and a final line break are all misses, and the
// message quotes the text unchanged.
TEST(IbgeUtils, MissesAreTypedErrorsWithTheCodeAsPassed) {
    for (const std::string& codigo : std::vector<std::string>{" 3550308", "3550308 ", "355030", "03550308",
                                                              "35503O8", "", "0000000", "3550308\n"}) {
        EXPECT_FALSE(TIbgeUtils::ExisteMunicipio(codigo)) << codigo;
        const std::string mensagem = "Município não encontrado para o código IBGE \"" + codigo + "\".";
        EXPECT_EQ(Erro([&] { TIbgeUtils::Municipio(codigo); }), mensagem);
        EXPECT_EQ(Erro([&] { TIbgeUtils::CodigoTom(codigo); }), mensagem);
    }
    // The explicit length keeps the final null character in the string. A lookup that compared C
    // strings would stop before it and find São Paulo. The message is not compared, because Erro
    // reads it through what(), which ends at that null.
    const std::string comNulo("3550308\0", 8);
    EXPECT_FALSE(TIbgeUtils::ExisteMunicipio(comNulo));
    EXPECT_THROW(TIbgeUtils::Municipio(comNulo), EIbgeUtils);
    // Codes just outside the table on both sides: 0 lies below the first code, 1, and 9998 above
    // 9997; the other two are a negative and a five-digit number.
    for (int tom : {0, 9998, -1, 10000}) {
        EXPECT_FALSE(TIbgeUtils::ExisteMunicipio(tom)) << tom;
        const std::string mensagem =
            "Município não encontrado para o código TOM " + std::to_string(tom) + ".";
        EXPECT_EQ(Erro([&] { TIbgeUtils::Municipio(tom); }), mensagem);
        EXPECT_EQ(Erro([&] { TIbgeUtils::CodigoIbge(tom); }), mensagem);
    }
    // The typed error is the run-time library's conversion error.
    EXPECT_THROW(TIbgeUtils::Municipio(0), Platform::Rtl::EConvertError);
}

// Unlike the municipality codes, an abbreviation is trimmed and read in either case, but a blank
// inside it ("S P") still makes it unknown.
TEST(IbgeUtils, EstadoIgnoresCaseAndBlanksAndNamesTheTextAsPassed) {
    for (const char* sigla : {"SP", "sp", "Sp", " sp ", "\tSP\n", "sP  "})
        EXPECT_EQ(TIbgeUtils::Estado(sigla), TUF::SP) << sigla;
    // The enumerator carries an underscore that the abbreviation does not: "to" finds TUF::TO_,
    // while the text "TO_" is refused below.
    EXPECT_EQ(TIbgeUtils::Estado("to"), TUF::TO_);
    for (const char* sigla : {"", "XX", " xx ", "S P", "SPX", "TO_"})
        EXPECT_EQ(Erro([&] { TIbgeUtils::Estado(sigla); }),
                  std::string("Estado não encontrado para a sigla \"") + sigla + "\".");
}

// The samples cover each form of the state's full name: "do Acre", "da Bahia" and "de São Paulo".
// The article belongs to the state and cannot be worked out from the name alone.
TEST(IbgeUtils, StateColumns) {
    struct Case {
        TUF uf;
        const char *sigla, *nome;
        int codigo;
        const char* extenso;
    };
    for (const auto& c :
         std::vector<Case>{{TUF::AC, "AC", "Acre", 12, "Estado do Acre"},
                           {TUF::BA, "BA", "Bahia", 29, "Estado da Bahia"},
                           {TUF::SP, "SP", "São Paulo", 35, "Estado de São Paulo"},
                           {TUF::DF, "DF", "Distrito Federal", 53, "Estado do Distrito Federal"},
                           {TUF::RO, "RO", "Rondônia", 11, "Estado de Rondônia"},
                           {TUF::TO_, "TO", "Tocantins", 17, "Estado do Tocantins"}}) {
        const TUFHelper uf(c.uf);
        EXPECT_EQ(uf.Sigla(), c.sigla);
        EXPECT_EQ(uf.Nome(), c.nome);
        EXPECT_EQ(uf.CodigoIbge(), c.codigo);
        EXPECT_EQ(uf.EstadoPorExtenso(), c.extenso);
        EXPECT_EQ(TIbgeUtils::Estado(c.sigla), c.uf);
    }
    // Each abbreviation gives back its own state.
    for (int i = 0; i < QuantidadeEstados; ++i)
        EXPECT_EQ(static_cast<int>(TIbgeUtils::Estado(TUFHelper(static_cast<TUF>(i)).Sigla())), i);
    // The constructor resolves the state's abbreviation itself, so an entry naming no known state
    // cannot be built.
    EXPECT_THROW(TMunicipioInfo("9900001", 1, "Nenhum", "ZZ"), EIbgeUtils);
}

// Eight threads ask for the same municipality at once, and all must receive the address of one
// object.
TEST(IbgeUtils, FirstUseFromManyThreadsBuildsOneTable) {
    // Sized before the threads start, so the vector never reallocates; each thread writes its own
    // element only and no lock is needed.
    std::vector<const TMunicipioInfo*> vistos(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < vistos.size(); ++i)
        threads.emplace_back([&vistos, i] { vistos[i] = &TIbgeUtils::Municipio(7107); });
    // All threads are joined before their results are read; reading earlier would race with the
    // writes.
    for (auto& t : threads)
        t.join();
    for (const auto* visto : vistos)
        EXPECT_EQ(visto, &TIbgeUtils::Municipio("3550308"));
}

namespace {

// Binary mode leaves the "\r" of a CRLF file at the end of each line, since getline removes only
// the "\n". That is why the replacement rows in the cases below end in "\r".
std::vector<std::string> Linhas(const std::filesystem::path& AArquivo) {
    std::ifstream in(AArquivo, std::ios::binary);
    std::vector<std::string> linhas;
    for (std::string linha; std::getline(in, linha);)
        linhas.push_back(linha);
    return linhas;
}

// Adds back the "\n" that Linhas removed, without any translation by the platform, so lines that
// were not damaged keep their bytes. An element may itself contain several lines, as the folder
// list in Gerar does.
void Gravar(const std::filesystem::path& AArquivo, const std::vector<std::string>& ALinhas) {
    std::ofstream out(AArquivo, std::ios::binary);
    for (const auto& linha : ALinhas)
        out << linha << '\n';
}

// A file that is missing or cannot be opened reads as empty text, so a status that was never
// written fails the comparison instead of throwing.
std::string Ler(const std::filesystem::path& AArquivo) {
    std::ifstream in(AArquivo, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the generator on the files of each folder, all in one interpreter (starting one per case costs more
// than the cases), leaving in each folder "status.txt": the exit status on the first line, then its messages.
void Gerar(const std::filesystem::path& APasta, const std::vector<std::filesystem::path>& ACasos) {
    std::string lista;
    for (const auto& caso : ACasos)
        lista += "    r'" + caso.string() + "',\n";
    // The driver sets sys.argv and calls main() once per folder. A run that does not exit counts
    // as 0, an integer exit code is kept and any other becomes 1. Catching SystemExit is what lets
    // the next folder run after a refusal; any other exception ends the driver and shows in its
    // own exit status.
    Gravar(
        APasta / "driver.py",
        {"import contextlib, io, sys", std::string("sys.path.insert(0, r'") + ZUV_REGISTERS_DATA + "')",
         "import gen_municipios", "for d in [", lista, "]:",
         "    sys.argv = ['gen_municipios.py', d + '/estados.csv', d + '/municipios.csv', d + '/rows.cpp']",
         "    erro, codigo = io.StringIO(), 0",
         "    with contextlib.redirect_stderr(erro):", "        try:", "            gen_municipios.main()",
         "        except SystemExit as e:", "            codigo = e.code if isinstance(e.code, int) else 1",
         "    open(d + '/status.txt', 'w').write('%d\\n%s' % (codigo, erro.getvalue()))"});
    const std::string comando =
        std::string("\"") + ZUV_PYTHON + "\" \"" + (APasta / "driver.py").string() + "\"";
    // The driver must end with 0 even when the generator refuses files, as refusals go to
    // status.txt. A failure here returns from Gerar only; the caller goes on and finds the
    // statuses empty.
    ASSERT_EQ(std::system(comando.c_str()), 0);
}

} // namespace

TEST(IbgeUtilsGenerator, RefusesDamagedFiles) {
    const std::filesystem::path dados = ZUV_REGISTERS_DATA;
    const auto estados = Linhas(dados / "estados.csv");
    const auto municipios = Linhas(dados / "municipios_ibge_tom.csv");
    ASSERT_EQ(municipios.size(), 5572u);
    // Line 2 is TOM 1, Guajará-Mirim (RO 11); line 3 TOM 2, Alto Alegre dos Parecis (RO).
    struct Case {
        const char* nome;
        // Receives the lines of the states file first, then those of the municipalities file, and
        // damages them in place.
        std::function<void(std::vector<std::string>&, std::vector<std::string>&)> estraga;
        const char* mensagem; // "" for the files as they are, which pass
    };
    // Each case is built to pass the other checks and fail one. The row moved to another state
    // also gets the prefix 12 of AC, so the prefix check accepts it and the count of 23 against 22
    // is what refuses it.
    const std::vector<Case> casos = {
        {"files as they are", [](auto&, auto&) {}, ""},
        {"row dropped", [](auto&, auto& m) { m.erase(m.begin() + 100); }, "has 5570 rows, expected 5571"},
        {"IBGE code repeated", [](auto&, auto& m) { m[2] = "2,1100106,Alto Alegre dos Parecis,RO\r"; },
         "IBGE code 1100106 repeats line 2"},
        {"TOM code repeated", [](auto&, auto& m) { m[2] = "1,1100379,Alto Alegre dos Parecis,RO\r"; },
         "TOM code 1 repeats line 2"},
        {"IBGE code of another state",
         [](auto&, auto& m) { m[2] = "2,3500379,Alto Alegre dos Parecis,RO\r"; },
         "lacks the prefix 11 of RO"},
        {"row moved to another state",
         [](auto&, auto& m) { m[2] = "2,1200379,Alto Alegre dos Parecis,AC\r"; },
         "AC has 23 municipalities, the state table says 22"},
        {"state count changed", [](auto& e, auto&) { e[1] = "AC,AC,Acre,12,do,23"; },
         "the state counts add up to 5572"},
        {"unknown state", [](auto&, auto& m) { m[2] = "2,1100379,Alto Alegre dos Parecis,XX\r"; },
         "state XX is not in the state table"},
        {"six-digit code", [](auto&, auto& m) { m[2] = "2,110037,Alto Alegre dos Parecis,RO\r"; },
         "is not seven digits"},
        {"state missing", [](auto& e, auto&) { e.pop_back(); }, "has 26 states, expected 27"},
    };
    Platform::Db::Testing::TTempFolder pasta;
    std::vector<std::filesystem::path> pastas;
    for (std::size_t i = 0; i < casos.size(); ++i) {
        // Fresh copies for every case, so one case's damage does not carry over to the next.
        auto e = estados;
        auto m = municipios;
        casos[i].estraga(e, m);
        const auto caso = pasta.Path() / std::to_string(i);
        std::filesystem::create_directories(caso);
        Gravar(caso / "estados.csv", e);
        Gravar(caso / "municipios.csv", m);
        pastas.push_back(caso);
    }
    // One run after all folders are written; the results are then matched to the cases by index.
    Gerar(pasta.Path(), pastas);
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const std::string status = Ler(pastas[i] / "status.txt");
        const bool passa = std::string(casos[i].mensagem).empty();
        EXPECT_EQ(status.substr(0, 2), passa ? "0\n" : "1\n") << casos[i].nome << ": " << status;
        // Searching for the empty message succeeds at position 0, so this line holds for the
        // undamaged files without a special case.
        EXPECT_NE(status.find(casos[i].mensagem), std::string::npos) << casos[i].nome << ": " << status;
        // The output file must exist after a success and be absent after a refusal, so a refused
        // input leaves no rows behind to be compiled.
        EXPECT_EQ(std::filesystem::exists(pastas[i] / "rows.cpp"), passa) << casos[i].nome;
    }
}
