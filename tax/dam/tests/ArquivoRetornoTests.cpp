// The collection return layout "RCB001 (150)": the frame, the header and the records read back out of the
// barcodes this system prints, with the error of every record that cannot be used.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Files.h"
#include "UArquivoRetorno.h"
#include "RetornoTestFiles.h"
#include "tax/dam/UFuncoes.h"

using namespace Zuv::Dam;
using namespace Zuv::Dam::Testing;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

namespace {

std::string Codigo(const char* segmento) {
    Zuv::Model::TConvenio convenio;
    convenio.SetFebrabanProduto(std::string("8"));
    convenio.SetFebrabanSegmento(std::string(segmento));
    convenio.SetFebrabanValor(std::string("6"));
    convenio.SetFebrabanEmpresa(std::string("0123"));
    Zuv::Model::TDam dam;
    dam.SetIdDam(42);
    dam.SetValorTotal(TDecimal::Parse("123.45"));
    dam.SetDataVencimento(EncodeDate(2024, 3, 10));
    return TFuncoesCodigoBarra::CodigoBarraFEBRABAN(dam, &convenio, std::string("12345678000199"));
}

std::shared_ptr<IArquivoRetornoLayout> Layout(const std::string& conteudo) {
    auto layout = TArquivoRetornoFactory::getLayout(TLayoutType::arRCB001);
    layout->setConteudo(conteudo);
    return layout;
}

} // namespace

TEST(RetornoRCB001, FrameChecks) {
    struct Case {
        std::string conteudo, erro;
    };
    const std::string g = Detalhe(Codigo("1"));
    for (const auto& c : std::vector<Case>{
             {Header() + "\r\n" + Trailer(2), "Quantidade de linhas deve ser maior ou igual a 3"},
             {"B" + Arquivo({g}).substr(1), "Campo A1 deve ser \"A\""},
             {Header("1") + "\r\n" + g + "\r\n" + Trailer(3),
              "Campo A2 deve ser 2 (retorno enviado pelo banco)"},
             {Arquivo({g}) + "X", "Campo Z1 deve ser \"Z\""},
             {Arquivo({g}, 1), "Campo Z2 está inconsistente com a quantidade de registros do arquivo"},
             {Header() + "\r\n" + g + "\r\nZ00A003", "Campo Z2 possui um valor inválido"},
             {Header() + "\r\n" + g + "\r\nZ", "Campo Z2 possui um valor inválido"},
             {"", "Quantidade de linhas deve ser maior ou igual a 3"},
             {Arquivo({g}), ""}}) {
        auto layout = Layout(c.conteudo);
        EXPECT_EQ(layout->IsValidLayout(), c.erro.empty()) << c.erro;
        EXPECT_EQ(layout->getError(), c.erro);
    }
}

TEST(RetornoRCB001, HeaderAndRecordsOfBothSegments) {
    std::string outro(150, ' ');
    outro[0] = 'H';
    auto layout = Layout(
        Arquivo({Detalhe(Codigo("1")), outro, Detalhe(Codigo("9"), "20240312", "000000012345", "00000003")}));
    ASSERT_TRUE(layout->IsValidLayout());
    const RInfoHeader h = layout->getInfoHeader();
    EXPECT_EQ(h.ConvenioNumero, "123456");
    EXPECT_EQ(h.EmpresaNome, "PREFEITURA MUNICIPAL");
    EXPECT_EQ(h.BancoCodigo, "001");
    EXPECT_EQ(h.BancoNome, "BANCO DO BRASIL S.A.");
    EXPECT_EQ(h.ArquivoDataGeracao, "01.03.2024");
    EXPECT_EQ(h.ArquivoNumeroSequencial, "000017");
    EXPECT_EQ(h.ArquivoVersaoLeiaute, "03");
    EXPECT_EQ(h.QtdRegistros, 3);
    EXPECT_EQ(h.ArquivoConteudo.substr(0, 152), Header() + "\r\n");

    const auto registros = layout->getRegistros();
    ASSERT_EQ(registros.size(), 2u);
    for (const auto& r : registros) {
        EXPECT_EQ(r.erro, "");
        EXPECT_EQ(r.RegistroTipo, "G");
        EXPECT_EQ(r.id_dam, 42);
        EXPECT_EQ(r.data_vencimento, EncodeDate(2024, 3, 10));
        EXPECT_EQ(r.valor_dam, TDecimal::Parse("123.45"));
        EXPECT_EQ(r.conteudo.size(), 150u);
    }
    EXPECT_EQ(registros[0].RegistroSequencial, 1);
    EXPECT_EQ(registros[0].data_pagamento, EncodeDate(2024, 3, 11));
    EXPECT_EQ(registros[0].valor_recebido, TDecimal::Parse("123.86"));
    EXPECT_EQ(registros[1].RegistroSequencial, 3);
    EXPECT_EQ(registros[1].valor_recebido, TDecimal::Parse("123.45"));
}

// The error named is the first field's that does not read; the due date and the value received are kept
// wherever they read, also on a record with an error, and stay empty where the line does not hold them.
TEST(RetornoRCB001, RecordErrors) {
    std::string alheio9 = Codigo("9");
    alheio9[40] = '5'; // barcode position 41, inside the zero tail of segment 9
    std::string alheioSemData = Codigo("1");
    alheioSemData[40] = '5';
    alheioSemData.replace(19, 8, "20241340");
    std::string idRuim = Codigo("1");
    idRuim.replace(27, 6, "00A042");
    std::string valorRuim = Codigo("1");
    valorRuim[6] = ' ';
    std::string outroId = Codigo("1"); // a misread digit: the fields read well, the general digit disagrees
    outroId[32] = '3';
    struct Case {
        std::string linha, erro;
        int id, sequencial;
        TDateTime vencimento;
        TDecimal recebido;
    };
    const TDateTime venc = EncodeDate(2024, 3, 10);
    for (const auto& c : std::vector<Case>{
             {Detalhe(alheio9), "Registro não gerado pelo ZUV", 0, 1, venc, TDecimal::Parse("123.86")},
             {Detalhe(alheioSemData),
              "Campo G5 (20241340): Data de Vencimento inválida",
              0,
              1,
              {},
              TDecimal::Parse("123.86")},
             {Detalhe(Codigo("1"), "20240311", "000000012386", "        "),
              "Campo G8 (        ): Número sequencial de registro inválido", 0, 0, venc,
              TDecimal::Parse("123.86")},
             {Detalhe(idRuim), "Campo G5 (00A042): Id do DAM inválido", 0, 1, venc,
              TDecimal::Parse("123.86")},
             {Detalhe(Codigo("1"), "20240230"), "Campo G3 (20240230): Data de Pagamento inválida", 42, 1,
              venc, TDecimal::Parse("123.86")},
             {Detalhe(valorRuim), "Campo G5 (00 00012345): Valor do DAM inválido", 42, 1, venc,
              TDecimal::Parse("123.86")},
             {Detalhe(Codigo("1"), "20240311", "999999999900"),
              "Campo G6 (999999999900): Valor Recebido inválido",
              42,
              1,
              venc,
              {}},
             {Detalhe(outroId),
              "Campo G5 (" + outroId + "): Código de barras com dígito verificador inválido", 43, 1, venc,
              TDecimal::Parse("123.86")},
             {Detalhe(Codigo("1")).substr(0, 60),
              "Campo G8 (): Número sequencial de registro inválido",
              0,
              0,
              {},
              {}}}) {
        auto layout = Layout(Arquivo({c.linha}));
        ASSERT_TRUE(layout->IsValidLayout()) << layout->getError();
        const auto registros = layout->getRegistros();
        ASSERT_EQ(registros.size(), 1u) << c.erro;
        const RInfoRegistro& r = registros[0];
        EXPECT_EQ(r.erro.substr(0, c.erro.size()), c.erro);
        EXPECT_EQ(r.id_dam, c.id) << c.erro;
        EXPECT_EQ(r.RegistroSequencial, c.sequencial) << c.erro;
        EXPECT_EQ(r.data_vencimento, c.vencimento) << c.erro;
        EXPECT_EQ(r.valor_recebido, c.recebido) << c.erro;
    }
}

TEST(RetornoRCB001, LayoutsByNameFilesAndStoredContent) {
    ASSERT_EQ(TArquivoRetornoFactory::getRegisteredLayouts().size(), 1u);
    auto layout = TArquivoRetornoFactory::getLayout("RCB001 (150)");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->getFileFilter(), "Leiaute RCB001|*.ret|Todos os Arquivos|*.*");
    EXPECT_FALSE(TArquivoRetornoFactory::getLayout("rcb001 (150)"));

    const auto pasta = std::filesystem::temp_directory_path() / ("zuv-rcb-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string arquivo = (pasta / "retorno.ret").string();
    std::string bytes = Arquivo({Detalhe(Codigo("1"))});
    bytes.replace(22, 20, "PREFEITURA S\xC3O JOS\xC9 "); // Windows-1252, as the bank writes it
    Platform::Rtl::WriteFileBytes(arquivo, bytes);
    layout->setFile(arquivo);
    ASSERT_TRUE(layout->IsValidLayout()) << layout->getError();
    EXPECT_EQ(layout->getInfoHeader().EmpresaNome, "PREFEITURA SÃO JOSÉ ");
    const std::string conteudo = layout->getInfoHeader().ArquivoConteudo;
    std::filesystem::remove_all(pasta);

    layout->setConteudo(Header());
    EXPECT_FALSE(layout->IsValidLayout());
    layout->setConteudo(conteudo);
    EXPECT_EQ(layout->getError(), "");
    ASSERT_TRUE(layout->IsValidLayout());
    EXPECT_EQ(layout->getRegistros().at(0).id_dam, 42);
    EXPECT_EQ(layout->getInfoHeader().EmpresaNome, "PREFEITURA SÃO JOSÉ ");
}

// The fixture file holds one record of each kind; ZUV_UPDATE_GOLDEN=1 writes it again from the builders
// above.
TEST(RetornoRCB001, FixtureFileAndItsErrorTable) {
    const std::string caminho = std::string(ZUV_DAM_TEST_DATA) + "/rcb001.ret";
    if (std::getenv("ZUV_UPDATE_GOLDEN")) {
        std::string alheio = Codigo("9");
        alheio[40] = '5';
        std::string outro(150, ' ');
        outro[0] = 'H';
        Platform::Rtl::WriteFileBytes(
            caminho,
            Arquivo({Detalhe(Codigo("1")), Detalhe(Codigo("9"), "20240312", "000000012345", "00000002"),
                     outro, Detalhe(alheio, "20240313", "000000012345", "00000004"),
                     Detalhe(Codigo("1"), "20240230", "000000012345", "00000005"),
                     Detalhe(Codigo("1"), "20240314", "00000001234X", "00000006")}));
    }
    auto layout = TArquivoRetornoFactory::getLayout(TLayoutType::arRCB001);
    layout->setFile(caminho);
    ASSERT_TRUE(layout->IsValidLayout()) << layout->getError();
    EXPECT_EQ(layout->getInfoHeader().QtdRegistros, 6);
    struct Case {
        int sequencial, id;
        std::string erro;
    };
    const std::vector<Case> esperado{{1, 42, ""},
                                     {2, 42, ""},
                                     {4, 0, "Registro não gerado pelo ZUV"},
                                     {5, 42, "Campo G3 (20240230): Data de Pagamento inválida"},
                                     {6, 42, "Campo G6 (00000001234X): Valor Recebido inválido"}};
    const auto registros = layout->getRegistros();
    ASSERT_EQ(registros.size(), esperado.size());
    for (std::size_t i = 0; i < esperado.size(); ++i) {
        EXPECT_EQ(registros[i].RegistroSequencial, esperado[i].sequencial) << i;
        EXPECT_EQ(registros[i].id_dam, esperado[i].id) << i;
        EXPECT_EQ(registros[i].erro, esperado[i].erro) << i;
    }
}
