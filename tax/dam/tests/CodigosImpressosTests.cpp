// The codes the printing tests put on their slips and the check of the codes read back from a printed page:
// the slip's codes carry its data by every agreement kind, the page check finds each kind of wrong or
// mismatched code, and the report engine's sample slip prints codes that agree.
#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>
#include "Platform.Report.Export.h"
#include "Platform.Report.Fonts.h"
#include "Platform.Report.Testing.h"
#include "Zuv.Dam.Codigos.Testing.h"
#include "Zuv.Dam.Pix.Testing.h"

using namespace Zuv::Dam::Testing;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
namespace RT = Platform::Report::Testing;

namespace {

// True when some problem names the text.
bool Cita(const std::vector<std::string>& AProblemas, const std::string& ATexto) {
    for (const std::string& p : AProblemas)
        if (p.find(ATexto) != std::string::npos)
            return true;
    return false;
}

RPaginaPdf Pagina(const RCodigosDam& ACodigos) {
    RPaginaPdf pagina;
    pagina.Numero = 1;
    pagina.Texto = "Documento de Arrecadação\n   " + ACodigos.LinhaDigitavel + "   Pague com Pix\n";
    pagina.Barras = {ACodigos.CodigoBarras};
    pagina.QrCodes = {ACodigos.Pix};
    return pagina;
}

} // namespace

TEST(CodigosImpressos, TheSlipsCodesCarryItsDataByEveryAgreementKind) {
    // The collection layout's own example.
    RCodigosDam codigos = CodigosDam(42, TDecimal::Parse("123.45"), EncodeDate(2024, 3, 10));
    EXPECT_EQ(codigos.CodigoBarras, "81630000001234501232024031000004200000000000");
    EXPECT_EQ(codigos.LinhaDigitavel, "81630000001-4  23450123202-4  40310000042-7  00000000000-0");
    codigos = CodigosDam(42, TDecimal::Parse("123.45"), EncodeDate(2024, 3, 10), {.TipoValor = "8"});
    EXPECT_EQ(codigos.LinhaDigitavel, "81800000001-2  23450123202-5  40310000042-8  00000000000-0");

    struct Caso {
        RConvenioArrecadacao Convenio;
        const char* Valor;
        int Id;
    };
    for (const Caso& c :
         std::vector<Caso>{{{.Segmento = "1", .TipoValor = "6"}, "150.00", 91001},
                           {{.Segmento = "1", .TipoValor = "7"}, "0.01", 1},
                           {{.Segmento = "5", .TipoValor = "8", .Empresa = "7"}, "82.66", 97011},
                           {{.Segmento = "9", .TipoValor = "9"}, "9999.99", 999999}}) {
        const RCodigosDam dam =
            CodigosDam(c.Id, TDecimal::Parse(c.Valor), EncodeDate(2026, 3, 10), c.Convenio);
        const std::string nome = c.Convenio.Segmento + c.Convenio.TipoValor + " " + c.Valor;
        EXPECT_EQ(ProblemasDoCodigoBarras(dam.CodigoBarras), std::vector<std::string>{}) << nome;
        EXPECT_EQ(ProblemasDaLinhaDigitavel(dam.LinhaDigitavel), std::vector<std::string>{}) << nome;
        EXPECT_EQ(ProblemasDoPix(dam.Pix), std::vector<std::string>{}) << nome;
        EXPECT_EQ(ProblemasDaPagina(Pagina(dam)), std::vector<std::string>{}) << nome;
        // Segment 9 carries the municipality's CNPJ where the others carry the company code.
        EXPECT_EQ(dam.CodigoBarras.substr(15, c.Convenio.Segmento == "9" ? 8 : 4),
                  c.Convenio.Segmento == "9"
                      ? "12345678"
                      : std::string(4 - c.Convenio.Empresa.size(), '0') + c.Convenio.Empresa)
            << nome;
    }
    EXPECT_TRUE(CodigosDam(7, TDecimal::Parse("10.00"), EncodeDate(2026, 3, 10), {}, false).Pix.empty());
}

TEST(CodigosImpressos, ThePageCheckFindsEveryWrongOrMismatchedCode) {
    const RCodigosDam dam = CodigosDam(91051, TDecimal::Parse("150.00"), EncodeDate(2026, 3, 10));
    const RCodigosDam outro = CodigosDam(91052, TDecimal::Parse("150.00"), EncodeDate(2026, 3, 10));
    ASSERT_EQ(ProblemasDaPagina(Pagina(dam)), std::vector<std::string>{});

    // The typed line with one block digit changed, another slip's typed line, and none at all.
    std::string linha = dam.LinhaDigitavel;
    linha[12] = linha[12] == '9' ? '0' : static_cast<char>(linha[12] + 1);
    struct Caso {
        const char* Nome;
        RPaginaPdf Pagina;
        std::string Esperado;
    };
    std::vector<Caso> casos;
    casos.push_back({"wrong block digit", Pagina(dam), "check digit"});
    casos.back().Pagina.Texto = linha;
    casos.push_back({"another slip's typed line", Pagina(dam), "which is no barcode of its page"});
    casos.back().Pagina.Texto = outro.LinhaDigitavel;
    casos.push_back({"no typed line", Pagina(dam), "without its typed line"});
    casos.back().Pagina.Texto = "RESERVADO PARA O FISCO MUNICIPAL";
    // A barcode whose general digit is wrong, and its typed line cut from it.
    std::string barras = dam.CodigoBarras;
    barras[3] = barras[3] == '9' ? '0' : static_cast<char>(barras[3] + 1);
    casos.push_back({"wrong general digit", Pagina(dam), "general check digit"});
    casos.back().Pagina.Barras = {barras};
    casos.back().Pagina.Texto.clear();
    for (std::size_t b = 0; b < 4; ++b) {
        const std::string bloco = barras.substr(b * 11, 11);
        casos.back().Pagina.Texto += bloco + "-" + Zuv::Dam::TFuncoes::DigitoModulo10(bloco) + "  ";
    }
    // A Pix text with its CRC broken, the engine's former sample (a name of 24 characters declared as 25),
    // and a sound text of another amount.
    std::string pix = dam.Pix;
    pix.back() = pix.back() == '0' ? '1' : '0';
    casos.push_back({"broken CRC", Pagina(dam), "CRC"});
    casos.back().Pagina.QrCodes = {pix};
    casos.push_back({"wrong field length", Pagina(dam), "refuses"});
    casos.back().Pagina.QrCodes = {"00020101021226880014br.gov.bcb.pix2566pix.example.org/qr/v2/cobv/"
                                   "9d36b84fc70b478fb95c12729b90ca25520400005303"
                                   "9865802BR5925MUNICIPIO DE SAO JOAO DO6009SAO JOAO62070503***63041D3D"};
    casos.push_back({"another amount", Pagina(dam), "value of no barcode"});
    casos.back().Pagina.QrCodes = {TPixServiceDouble::Payload("149.99", "ZUVDAM0000091051")};
    for (const Caso& c : casos) {
        const auto problemas = ProblemasDaPagina(c.Pagina);
        EXPECT_TRUE(Cita(problemas, c.Esperado)) << c.Nome << "\n" << ::testing::PrintToString(problemas);
        EXPECT_TRUE(Cita(problemas, "page 1: ")) << c.Nome;
    }

    // A web address in a QR code (the invoice's public query) is no Pix text.
    RPaginaPdf nota = Pagina(dam);
    nota.QrCodes.push_back("https://nfse.example/consultapublica?tpc=1&chave=3550");
    EXPECT_EQ(nota.Pix(), std::vector<std::string>{dam.Pix});
    EXPECT_EQ(ProblemasDaPagina(nota), std::vector<std::string>{});
}

TEST(CodigosImpressos, TheReportEnginesSampleSlipPrintsCodesThatAgree) {
    ASSERT_TRUE(TemLeitoresPdf()) << "scripts/install-deps.sh installs poppler-utils and zbar-tools";
    const RCodigosDam esperado =
        CodigosDam(4711, TDecimal::Parse("1234.56"), EncodeDate(2026, 3, 10), {}, false);
    EXPECT_EQ(RT::SampleBarcode, esperado.CodigoBarras);
    EXPECT_EQ(RT::SampleTypedLine, esperado.LinhaDigitavel);
    EXPECT_EQ(ProblemasDoPix(RT::SamplePix), std::vector<std::string>{});

    Platform::Report::EnsureGuiApplication();
    const auto pasta = std::filesystem::temp_directory_path() / ("zuv-amostra-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string pdf = (pasta / "amostra.pdf").string();
    Platform::Report::ExportPdf(*RT::SampleSlip()->Prepare(), pdf);
    const auto paginas = LerPdf(pdf);
    std::filesystem::remove_all(pasta);
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_EQ(ProblemasDasPaginas(paginas), std::vector<std::string>{});
    EXPECT_EQ(paginas[0].Barras, std::vector<std::string>{RT::SampleBarcode});
    EXPECT_EQ(paginas[0].Pix(), std::vector<std::string>{RT::SamplePix});
    EXPECT_EQ(paginas[0].LinhasDigitaveis(), std::vector<std::string>{LinhaNormalizada(RT::SampleTypedLine)});
}
