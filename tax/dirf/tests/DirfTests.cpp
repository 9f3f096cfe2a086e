// The DIRF file of every reference year: the worked example and one fixture through all eleven layouts byte
// for byte, the layouts' field and line counts, the blocks, names, amounts and monthly lines.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "Platform.Rtl.Text.h"
#include "UDirf.Anos.h"

using namespace Zuv::Dirf;
using Platform::Rtl::TDecimal;

namespace {

// Amounts are parsed from text, so fixtures hold exact decimals with no binary floating-point
// step.
TDecimal Valor(const char* AValor) {
    return TDecimal::Parse(AValor);
}

// Gives the library function the shape of TRemoverAcentos, as the application would hand it in.
std::string RemoverAcentos(std::string_view ATexto) {
    return Platform::Rtl::RemoveAccents(ATexto);
}

std::string LerDados(const std::string& ANome) {
    // Binary mode keeps CR LF as stored; text mode on Windows would turn it into LF and the byte
    // comparison would fail.
    std::ifstream arquivo(std::string(ZUV_DIRF_TEST_DATA) + "/" + ANome, std::ios::binary);
    // A missing file is reported by name here and the test goes on with what was read, so the
    // comparison that follows fails as well.
    EXPECT_TRUE(arquivo.good()) << ANome;
    std::stringstream texto;
    texto << arquivo.rdbuf();
    return texto.str();
}

void Meses(TValoresMensais& AValores, const std::vector<std::pair<int, const char*>>& AMeses) {
    // Filling goes through AdicionarMes, so a fixture with a repeated or impossible month throws
    // instead of passing unnoticed.
    for (const auto& [mes, valor] : AMeses)
        AdicionarMes(AValores, mes, Valor(valor));
}

// The "0588" block with the person, then the "1708" block with the company.
void Blocos(TDirfPj& ADirf, std::unique_ptr<TDirfBeneficiarioPf> APessoa,
            std::unique_ptr<TDirfBeneficiarioPj> AEmpresa) {
    // The order fixes the indexes that tests use later: Receitas[0] is the person block,
    // Receitas[1] the company block.
    auto pessoas = std::make_unique<TDirfCodigoReceita>(TDirfCodigoReceita::PessoaFisica);
    pessoas->BeneficiariosPf.push_back(std::move(APessoa));
    auto empresas = std::make_unique<TDirfCodigoReceita>(TDirfCodigoReceita::PessoaJuridica);
    empresas->BeneficiariosPj.push_back(std::move(AEmpresa));
    // DeclarantePj must already be set, since it is dereferenced here; both fixture builders
    // assign it before calling.
    ADirf.DeclarantePj->Receitas.push_back(std::move(pessoas));
    ADirf.DeclarantePj->Receitas.push_back(std::move(empresas));
}

// The declaration of the worked example: one person and one company.
std::unique_ptr<TDirfPj> Exemplo2025() {
    // The year's class is returned as its base TDirfPj; the virtual destructor of IDirfRegistro
    // makes deleting it through that pointer correct. The other names ending in 2025 are aliases
    // of the common record types.
    auto dirf = std::make_unique<TDirfPj2025>(RemoverAcentos);
    dirf->Responsavel =
        std::make_unique<TDirfResponsavel2025>("12345678909", "MARIA SOUZA", "11", "912345678");
    dirf->DeclarantePj =
        std::make_unique<TDirfDeclarantePj2025>("11222333000181", "MUNICIPIO DE EXEMPLO", "12345678909");
    auto joao = std::make_unique<TDirfBeneficiarioPf2025>("98765432100", "JOAO DA SILVA");
    Meses(joao->RTRT, {{1, "1500.00"}, {2, "2500.00"}});
    Meses(joao->RTPO, {{1, "165.00"}, {2, "275.00"}});
    // January is held with zero beside a positive February, so the line is written and January
    // prints "0" instead of an empty field.
    Meses(joao->RTIRF, {{1, "0.00"}, {2, "37.50"}});
    auto oficina = std::make_unique<TDirfBeneficiarioPj2025>("44555666000199", "OFICINA EXEMPLO LTDA");
    Meses(oficina->RTRT, {{3, "9000.00"}});
    Meses(oficina->RTIRF, {{3, "135.00"}});
    Blocos(*dirf, std::move(joao), std::move(oficina));
    return dirf;
}

// The fixture of every year: accented responsible and declarant names, a person whose social security is zero
// in every month and whose withholding is zero in one, a company with "/", "-" and "." in its name.
std::unique_ptr<TDirfPj> Ficha(int AAno) {
    // Uses the base class with a run-time year, because TDirfPjAno needs its year at compile time
    // and the tests loop over years.
    auto dirf = std::make_unique<TDirfPj>(AAno, RemoverAcentos);
    dirf->Responsavel =
        std::make_unique<TDirfResponsavel>("52998224725", "JOSÉ DA CONCEIÇÃO", "47", "33334444");
    dirf->DeclarantePj =
        std::make_unique<TDirfDeclarantePj>("11222333000181", "MUNICÍPIO DE SÃO JOÃO DO SUL", "52998224725");
    auto pessoa = std::make_unique<TDirfBeneficiarioPf>("98765432100", "ANTÔNIO CARLOS GONÇALVES");
    Meses(pessoa->RTRT, {{4, "1234.56"}, {11, "800.00"}});
    // All zeros tells the two monthly rules apart: the line appears for 2015 and 2016, where
    // holding a month is enough, and is left out from 2017.
    Meses(pessoa->RTPO, {{4, "0.00"}, {11, "0.00"}});
    // One value above zero is enough under both rules, so this line appears in every year. It
    // reads as three empty fields, 1852 for April, six empty fields, 0 for November, then December
    // and the thirteenth field empty.
    Meses(pessoa->RTIRF, {{4, "18.52"}, {11, "0.00"}});
    // The separators in this name survive up to 2021 and disappear from 2022, when they are
    // removed from the whole file.
    auto empresa =
        std::make_unique<TDirfBeneficiarioPj>("44555666000199", "AÇOUGUE SÃO JORGE S/A - COM. E IND.");
    Meses(empresa->RTRT, {{7, "10000.00"}});
    Meses(empresa->RTIRF, {{7, "150.00"}});
    Blocos(*dirf, std::move(pessoa), std::move(empresa));
    return dirf;
}

// Fields of a line (the separators after the identifier); the identifier itself.
int Campos(const std::string& ALinha) {
    // One "|" follows the identifier and one follows each field, so the total less one is the
    // field count: "IDREC|0588|" has two and gives 1. An empty string gives -1, so a line that was
    // not found cannot match an expected count.
    return static_cast<int>(std::count(ALinha.begin(), ALinha.end(), '|')) - 1;
}
std::string Id(const std::string& ALinha) {
    return ALinha.substr(0, ALinha.find('|'));
}
// Returns the first match, so for RTRT and RTIRF, which can occur under both beneficiaries, it is
// the person's line when there is one. The reference points into ALinhas, which therefore has to
// outlive it.
const std::string& Linha(const std::vector<std::string>& ALinhas, const std::string& AId) {
    for (const auto& linha : ALinhas)
        if (Id(linha) == AId)
            return linha;
    // Static, so the reference returned for an identifier that is not found stays valid; the empty
    // text then fails the caller's comparison.
    static const std::string nenhuma;
    return nenhuma;
}
std::vector<std::string> Ids(const std::vector<std::string>& ALinhas) {
    std::vector<std::string> ids;
    for (const auto& linha : ALinhas)
        ids.push_back(Id(linha));
    return ids;
}

} // namespace

TEST(DirfArquivo, WorkedExampleOf2025ByteForByte) {
    EXPECT_EQ(TextoArquivo(Exemplo2025()->getLinhaRegistro()), LerDados("exemplo2025.txt"));
}

TEST(DirfArquivo, FixtureThroughEveryYearMatchesItsGoldenFile) {
    // Loops over the table itself, so a year added to DirfLeiautes also needs its own "ficha"
    // file.
    for (const auto& leiaute : DirfLeiautes()) {
        SCOPED_TRACE(leiaute.AnoReferencia);
        const auto linhas = Ficha(leiaute.AnoReferencia)->getLinhaRegistro();
        EXPECT_EQ(TextoArquivo(linhas), LerDados("ficha" + std::to_string(leiaute.AnoReferencia) + ".txt"));
    }
}

TEST(DirfArquivo, EachYearsLayoutShowsInTheLines) {
    struct Case {
        // The expected values are written out again instead of being read from DirfLeiautes, so a
        // wrong edit to that table fails here.
        int ano;
        const char* leiaute;
        int decpj, bpfdec;
        bool semAcentos, rtirfDeZeros, semSeparadores;
    };
    // The DECPJ number counts all its fields, not just the "N" ones: for 2015 it is 4 + 7 + 1 =
    // 12, for 2016 it is 4 + 8 + 1 = 13.
    for (const Case& c : std::vector<Case>{{2015, "M1LB5V2", 12, 3, false, true, false},
                                           {2016, "L35QJS2", 13, 3, false, true, false},
                                           {2017, "P49VS72", 12, 3, true, false, false},
                                           {2018, "Q84FV63", 13, 5, true, false, false},
                                           {2019, "T17BS45", 13, 5, true, false, false},
                                           {2020, "AT65HD8", 13, 5, true, false, false},
                                           {2021, "VR4QLM8", 13, 5, true, false, false},
                                           {2022, "XJFSFHB", 13, 5, true, false, true},
                                           {2023, "ARNZRXP", 13, 5, true, false, true},
                                           {2024, "B3VH8RQ", 13, 5, true, false, true},
                                           {2025, "R6GP3ZA", 13, 5, true, false, true}}) {
        SCOPED_TRACE(c.ano);
        const auto linhas = Ficha(c.ano)->getLinhaRegistro();
        EXPECT_EQ(linhas.front(), "Dirf|" + std::to_string(c.ano) + "|" + std::to_string(c.ano - 1) + "|N||" +
                                      c.leiaute + "|");
        EXPECT_EQ(Campos(Linha(linhas, "DECPJ")), c.decpj);
        EXPECT_EQ(Campos(Linha(linhas, "BPFDEC")), c.bpfdec);
        // Four fields of data and three empty ones, the same in all years.
        EXPECT_EQ(Campos(Linha(linhas, "RESPO")), 7);
        EXPECT_EQ(Campos(Linha(linhas, "BPJDEC")), 2);
        for (const auto& linha : linhas) {
            // rfind with position 0 tests only the start of the text. Of the identifiers written,
            // RTRT, RTPO and RTIRF are the ones that begin with "RT".
            if (Id(linha).rfind("RT", 0) == 0) {
                EXPECT_EQ(Campos(linha), 13) << linha;
            }
        }
        // The person's social security is zero in every month: a line of zeros up to 2016, none afterwards.
        std::vector<std::string> esperadas{"Dirf", "RESPO", "DECPJ", "IDREC", "BPFDEC", "RTRT"};
        // RTPO belongs between the person's RTRT and RTIRF, so it has to be added before the rest
        // of the list.
        if (c.rtirfDeZeros)
            esperadas.push_back("RTPO");
        // The first RTIRF closes the person's records; the company's block follows, with no RTPO
        // because that type has no such map.
        for (const char* id : {"RTIRF", "IDREC", "BPJDEC", "RTRT", "RTIRF", "FIMDirf"})
            esperadas.push_back(id);
        EXPECT_EQ(Ids(linhas), esperadas);
        // Comparing the search result with the flag checks both directions: the plain name must
        // appear from 2017 and must not appear in 2015 and 2016.
        EXPECT_EQ(Linha(linhas, "DECPJ").find("MUNICIPIO DE SAO JOAO DO SUL") != std::string::npos,
                  c.semAcentos);
        EXPECT_EQ(Linha(linhas, "BPFDEC").find("ANTONIO CARLOS GONCALVES") != std::string::npos,
                  c.semAcentos);
        // The responsible person's name is never changed.
        EXPECT_NE(Linha(linhas, "RESPO").find("JOSÉ DA CONCEIÇÃO"), std::string::npos);
        // Only the BPJDEC line is searched; its document has digits alone, so a separator found
        // there comes from the company name.
        const bool separadores = Linha(linhas, "BPJDEC").find_first_of("./-") != std::string::npos;
        EXPECT_EQ(separadores, !c.semSeparadores);
        // A month held with 0 inside a written line prints 0.
        EXPECT_EQ(Linha(linhas, "RTIRF"), "RTIRF||||1852|||||||0|||");
    }
}

TEST(DirfArquivo, BlocksAreWrittenOnlyWithBeneficiaries) {
    struct Case {
        bool pessoa, empresa;
        std::vector<std::string> ids;
    };
    // In the last case the company's withholding is zero, so under the 2024 rule its RTIRF line is
    // missing from the expected list, while the person's 1.00 produces one.
    for (const Case& c : std::vector<Case>{
             {false, false, {"Dirf", "RESPO", "DECPJ", "FIMDirf"}},
             {true, false, {"Dirf", "RESPO", "DECPJ", "IDREC", "BPFDEC", "RTRT", "RTIRF", "FIMDirf"}},
             {false, true, {"Dirf", "RESPO", "DECPJ", "IDREC", "BPJDEC", "RTRT", "FIMDirf"}}}) {
        TDirfPj dirf(2024, RemoverAcentos);
        dirf.Responsavel = std::make_unique<TDirfResponsavel>("52998224725", "ANA", "11", "99998888");
        dirf.DeclarantePj = std::make_unique<TDirfDeclarantePj>("11222333000181", "MUNICIPIO", "52998224725");
        // The block is created only when the case has someone to put in it, so with neither
        // beneficiary Receitas stays empty and no IDREC line is written.
        if (c.pessoa) {
            auto bloco = std::make_unique<TDirfCodigoReceita>(TDirfCodigoReceita::PessoaFisica);
            auto p = std::make_unique<TDirfBeneficiarioPf>("98765432100", "JOAO");
            AdicionarMes(p->RTRT, 5, Valor("10.00"));
            AdicionarMes(p->RTIRF, 5, Valor("1.00"));
            bloco->BeneficiariosPf.push_back(std::move(p));
            dirf.DeclarantePj->Receitas.push_back(std::move(bloco));
        }
        if (c.empresa) {
            auto bloco = std::make_unique<TDirfCodigoReceita>(TDirfCodigoReceita::PessoaJuridica);
            auto e = std::make_unique<TDirfBeneficiarioPj>("44555666000199", "EMPRESA");
            AdicionarMes(e->RTRT, 5, Valor("10.00"));
            AdicionarMes(e->RTIRF, 5, Valor("0.00"));
            bloco->BeneficiariosPj.push_back(std::move(e));
            dirf.DeclarantePj->Receitas.push_back(std::move(bloco));
        }
        const auto linhas = dirf.getLinhaRegistro();
        EXPECT_EQ(Ids(linhas), c.ids);
        // These cases hold at most one block, so the first IDREC line found is the one under test.
        if (c.pessoa) {
            EXPECT_EQ(Linha(linhas, "IDREC"), "IDREC|0588|");
        } else if (c.empresa) {
            EXPECT_EQ(Linha(linhas, "IDREC"), "IDREC|1708|");
        }
    }
}

TEST(DirfArquivo, NamesAreCutAfterAccentRemovalAndTheDeclarantsNeverAre) {
    const std::string nomeLongo = "JOÃO " + std::string(65, 'A');     // 70 characters
    const std::string empresaLonga = "AÇÃO " + std::string(195, 'B'); // 200 characters
    const std::string municipio = "MUNICÍPIO " + std::string(200, 'C');
    const std::string responsavel = "JOSÉ " + std::string(100, 'D');
    // The last year that keeps accents and the first that removes them. Both have three BPFDEC
    // fields, so one expected text serves for the two.
    for (int ano : {2016, 2017}) {
        SCOPED_TRACE(ano);
        TDirfPj dirf(ano, RemoverAcentos);
        dirf.Responsavel = std::make_unique<TDirfResponsavel>("52998224725", responsavel, "11", "99998888");
        dirf.DeclarantePj = std::make_unique<TDirfDeclarantePj>("11222333000181", municipio, "52998224725");
        auto pf = std::make_unique<TDirfCodigoReceita>(TDirfCodigoReceita::PessoaFisica);
        // The 15 digits given as CPF must come out as the first 11; the company's 18 digits below
        // must come out as 14.
        pf->BeneficiariosPf.push_back(std::make_unique<TDirfBeneficiarioPf>("987654321001234", nomeLongo));
        auto pj = std::make_unique<TDirfCodigoReceita>(TDirfCodigoReceita::PessoaJuridica);
        pj->BeneficiariosPj.push_back(
            std::make_unique<TDirfBeneficiarioPj>("445556660001990000", empresaLonga));
        dirf.DeclarantePj->Receitas.push_back(std::move(pf));
        dirf.DeclarantePj->Receitas.push_back(std::move(pj));
        const auto linhas = dirf.getLinhaRegistro();
        const bool sem = ano >= 2017;
        // The expected name is cut after accent removal, the same order as in Nome. The final "||"
        // closes the name and then the empty third field.
        EXPECT_EQ(Linha(linhas, "BPFDEC"),
                  "BPFDEC|98765432100|" +
                      Platform::Rtl::Utf8Left(sem ? RemoverAcentos(nomeLongo) : nomeLongo, 60) + "||");
        EXPECT_EQ(Linha(linhas, "BPJDEC"),
                  "BPJDEC|44555666000199|" +
                      Platform::Rtl::Utf8Left(sem ? RemoverAcentos(empresaLonga) : empresaLonga, 150) + "|");
        // The whole name is searched for, which would fail if the declarant's name were cut at any
        // length.
        EXPECT_NE(Linha(linhas, "DECPJ").find(sem ? RemoverAcentos(municipio) : municipio),
                  std::string::npos);
        EXPECT_NE(Linha(linhas, "RESPO").find(responsavel), std::string::npos);
    }
}

TEST(DirfArquivo, FileIsWindows1252WithCrLfAfterEveryLineAndNoMark) {
    // DeclarantePj is left null, so DECPJ and everything under it is skipped and the file has just
    // three lines.
    TDirfPj dirf(2021, RemoverAcentos);
    dirf.Responsavel = std::make_unique<TDirfResponsavel>("52998224725", "JOSÉ", "11", "99998888");
    const std::string texto = TextoArquivo(dirf.getLinhaRegistro());
    // In Windows-1252 "É" is the single byte C9, where UTF-8 would use two. The final "\r\n" shows
    // that the last line is ended as well, and the text starting at "Dirf" shows there is no mark
    // before it.
    EXPECT_EQ(texto,
              "Dirf|2021|2020|N||VR4QLM8|\r\nRESPO|52998224725|JOS\xC9|11|99998888||||\r\nFIMDirf|\r\n");
    const std::string jose = texto.substr(texto.find("JOS"), 4);
    // Compared as unsigned char because plain char may be signed, and C9 would then be negative.
    EXPECT_EQ(std::vector<unsigned char>(jose.begin(), jose.end()),
              (std::vector<unsigned char>{0x4A, 0x4F, 0x53, 0xC9}));
}

TEST(DirfArquivo, PipesAndControlCharactersNeverBreakARecord) {
    TDirfPj dirf(2019, RemoverAcentos);
    // Covers a pipe, CR LF and a tab in the responsible person's fields; the declarant's name
    // below adds 0x7F, the first of the upper range that LimparCampo drops.
    dirf.Responsavel =
        std::make_unique<TDirfResponsavel>("52998224725", "ANA|MARIA\r\n", "1\t1", "9999|8888");
    dirf.DeclarantePj =
        std::make_unique<TDirfDeclarantePj>("11222333000181", "MUNI|CIPIO\x7F", "52998224725");
    auto bloco = std::make_unique<TDirfCodigoReceita>(TDirfCodigoReceita::PessoaJuridica);
    auto e = std::make_unique<TDirfBeneficiarioPj>("44555666000199", "EMPRESA|X\nY");
    AdicionarMes(e->RTRT, 1, Valor("1.00"));
    bloco->BeneficiariosPj.push_back(std::move(e));
    dirf.DeclarantePj->Receitas.push_back(std::move(bloco));
    const auto linhas = dirf.getLinhaRegistro();
    EXPECT_EQ(Linha(linhas, "RESPO"), "RESPO|52998224725|ANAMARIA|11|99998888||||");
    // A pipe left in the name would split it in two and make this 14.
    EXPECT_EQ(Campos(Linha(linhas, "DECPJ")), 13);
    EXPECT_NE(Linha(linhas, "DECPJ").find("|MUNICIPIO|"), std::string::npos);
    EXPECT_EQ(Linha(linhas, "BPJDEC"), "BPJDEC|44555666000199|EMPRESAXY|");
    // A CR or LF left inside a line would be read as the end of a record in the finished file, so
    // each line is checked before TextoArquivo adds its own.
    for (const auto& linha : linhas)
        EXPECT_EQ(linha.find_first_of("\r\n\t"), std::string::npos) << linha;
}

TEST(DirfArquivo, AmountsAreWholeCentavosAndTooLongOnesAreRefused) {
    struct Case {
        const char* valor;
        const char* texto;
    };
    // 0.29 would come to slightly less than 29 in binary floating point, 0.005 is the half that
    // rounds away from zero, and the last case is the largest amount that fits in 13 digits.
    for (const Case& c : std::vector<Case>{{"1234.56", "123456"},
                                           {"0.5", "50"},
                                           {"0.29", "29"},
                                           {"0", "0"},
                                           {"0.005", "1"},
                                           {"99999999999.99", "9999999999999"}}) {
        EXPECT_EQ(TextoValor(Valor(c.valor), "x", 1), c.texto) << c.valor;
    }
    // Written as try and catch because the message is checked too: it must name the beneficiary
    // and the month so the user can find the amount.
    try {
        // 100000000000.00 reais is 10000000000000 centavos, 14 digits, one more than the field
        // takes.
        TextoValor(Valor("100000000000.00"), "98765432100", 3);
        FAIL() << "10^11 reais accepted";
    } catch (const EDirfException& e) {
        EXPECT_STREQ(e.what(), "Valor excede 13 posições no beneficiário 98765432100, mês 3");
    }
    // Refused inside a declaration: no lines at all.
    auto dirf = Exemplo2025();
    // Receitas[1] is the company block, and the example fills only month 3 there, so month 12 is
    // accepted. AdicionarMes does not check the size; the refusal comes when Mensal calls
    // TextoValor.
    AdicionarMes(dirf->DeclarantePj->Receitas[1]->BeneficiariosPj[0]->RTRT, 12, Valor("100000000000"));
    EXPECT_THROW(dirf->getLinhaRegistro(), EDirfException);
}

TEST(DirfArquivo, MonthsAndYearsOutsideTheirRangesAreRefused) {
    TValoresMensais meses;
    // Month 12 is the upper end of the range and must be accepted; 0 and 13 below are the nearest
    // values outside it.
    AdicionarMes(meses, 12, Valor("1"));
    EXPECT_THROW(AdicionarMes(meses, 12, Valor("2")), EDirfException);
    EXPECT_THROW(AdicionarMes(meses, 0, Valor("2")), EDirfException);
    EXPECT_THROW(AdicionarMes(meses, 13, Valor("2")), EDirfException);
    // The first amount must remain after the refused repeat, which also shows the refusal did not
    // remove the month.
    EXPECT_EQ(meses.at(12), Valor("1"));
    // The years next to each end of the table; the constructor itself refuses them, so no
    // declaration exists without a layout.
    for (int ano : {2014, 2026})
        EXPECT_THROW(TDirfPj(ano, RemoverAcentos), EDirfException) << ano;
    // The lookup answers null for an unknown year and does not throw; turning that into an
    // exception is left to TDirfPj.
    EXPECT_EQ(DirfLeiaute(2014), nullptr);
    // 2015 to 2025 counted with both ends is 11 years.
    EXPECT_EQ(DirfLeiautes().size(), 11u);
}
