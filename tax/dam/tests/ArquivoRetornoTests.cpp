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

// The 44 characters hold, counted from index 0, the amount in cents at 4 to 14, the due date at 19
// to 26 and the slip id at 27 to 32. Here those are 00000012345, 20240310 and 000042. The tests
// below damage a field by writing at these indexes.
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

// Each call returns a layout with its content set but not yet checked, so the caller runs
// IsValidLayout before it reads the error, the header or the records.
std::shared_ptr<IArquivoRetornoLayout> Layout(const std::string& conteudo) {
    auto layout = TArquivoRetornoFactory::getLayout(TLayoutType::arRCB001);
    layout->setConteudo(conteudo);
    return layout;
}

} // namespace

// Each refusal of the frame names the line, the position and what is there instead, in the clerk's words.
TEST(RetornoRCB001, FrameChecks) {
    // An empty erro marks the one content that must be accepted.
    struct Case {
        std::string conteudo, erro;
    };
    const std::string g = Detalhe(Codigo("1"));
    for (
        const auto& c : std::vector<Case>{
            {Header() + "\r\n" + Trailer(2),
             "O arquivo tem 2 linhas: um arquivo retorno tem o cabeçalho, ao menos um registro e o rodapé (3 "
             "linhas ou mais)."},
            {"", "O arquivo está vazio: um arquivo retorno tem o cabeçalho, ao menos um registro e o rodapé "
                 "(3 linhas ou mais)."},
            {"B" + Arquivo({g}).substr(1), "Linha 1 (cabeçalho), posição 1 (campo A1): deve ser \"A\" e é "
                                           "\"B\"; o arquivo não está no leiaute RCB001 (150)."},
            {" " + Arquivo({g}).substr(1), "Linha 1 (cabeçalho), posição 1 (campo A1): deve ser \"A\" e está "
                                           "em branco; o arquivo não está no leiaute RCB001 (150)."},
            {Header("1") + "\r\n" + g + "\r\n" + Trailer(3),
             "Linha 1 (cabeçalho), posição 2 (campo A2): deve ser \"2\" (retorno enviado pelo banco) e é "
             "\"1\"; o arquivo é uma remessa, não um retorno."},
            {Header("3") + "\r\n" + g + "\r\n" + Trailer(3),
             "Linha 1 (cabeçalho), posição 2 (campo A2): deve ser \"2\" (retorno enviado pelo banco) e é "
             "\"3\"."},
            {Arquivo({g}) + "X", "Linha 4 (rodapé), posição 1 (campo Z1): deve ser \"Z\" e é \"X\"; o "
                                 "arquivo pode estar incompleto."},
            {Header() + "\r\n" + g + "\r\n" + g, "Linha 3 (rodapé), posição 1 (campo Z1): deve ser \"Z\" e é "
                                                 "\"G\"; o arquivo pode estar incompleto."},
            {Arquivo({g}, 1), "Linha 3 (rodapé), posições 2 a 7 (campo Z2): o rodapé informa 1 linha e o "
                              "arquivo tem 3; o arquivo pode estar incompleto."},
            {Arquivo({g, g}, 7), "Linha 4 (rodapé), posições 2 a 7 (campo Z2): o rodapé informa 7 linhas e o "
                                 "arquivo tem 4; o arquivo pode estar incompleto."},
            {Header() + "\r\n" + g + "\r\nZ00A003", "Linha 3 (rodapé), posições 2 a 7 (campo Z2): a "
                                                    "quantidade de linhas do arquivo \"00A003\" não é "
                                                    "um número."},
            {Header() + "\r\n" + g + "\r\nZ", "Linha 3 (rodapé), posições 2 a 7 (campo Z2): a quantidade de "
                                              "linhas do arquivo está em branco."},
            {Arquivo({g}), ""}}) {
        // IsValidLayout runs first because it sets the error text; the verdict and the text must
        // agree in each case.
        auto layout = Layout(c.conteudo);
        EXPECT_EQ(layout->IsValidLayout(), c.erro.empty()) << c.erro;
        EXPECT_EQ(layout->getError(), c.erro);
    }
}

TEST(RetornoRCB001, HeaderAndRecordsOfBothSegments) {
    std::string outro(150, ' ');
    // A line of code H between the two details is counted as a line of the file but yields no
    // record.
    outro[0] = 'H';
    // The second detail replaces the default payment date, amount and sequence number. Its amount
    // is twelve digits of cents: 000000012345 reads as 123.45.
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
    // Five lines less the header and the trailer leave 3, the H line included.
    EXPECT_EQ(h.QtdRegistros, 3);
    // The kept content starts with the header exactly as given: 150 characters plus the two of the
    // line break.
    EXPECT_EQ(h.ArquivoConteudo.substr(0, 152), Header() + "\r\n");

    const auto registros = layout->getRegistros();
    ASSERT_EQ(registros.size(), 2u);
    // Both barcodes come from the same slip, so segments 1 and 9 must give back the same id, due
    // date and amount.
    for (const auto& r : registros) {
        EXPECT_EQ(r.erro, "");
        EXPECT_EQ(r.RegistroTipo, "G");
        EXPECT_EQ(r.id_dam, 42);
        EXPECT_EQ(r.data_vencimento, EncodeDate(2024, 3, 10));
        EXPECT_EQ(r.valor_dam, TDecimal::Parse("123.45"));
        EXPECT_EQ(r.conteudo.size(), 150u);
    }
    // The sequence comes from the record's own field, not from its place in the result: the second
    // record found says 3.
    EXPECT_EQ(registros[0].RegistroSequencial, 1);
    EXPECT_EQ(registros[0].data_pagamento, EncodeDate(2024, 3, 11));
    EXPECT_EQ(registros[0].valor_recebido, TDecimal::Parse("123.86"));
    EXPECT_EQ(registros[1].RegistroSequencial, 3);
    EXPECT_EQ(registros[1].valor_recebido, TDecimal::Parse("123.45"));
}

// The error is the first field's that does not read, naming the line, the positions and what is wrong; the
// fields after it stay empty (the record's later dates and numbers are zero), the ones before it are kept.
TEST(RetornoRCB001, RecordErrors) {
    // Segment 9 ends in zeros, so a digit there marks a barcode this system did not make. The
    // record then has id 0, but its dates and amounts are still read.
    std::string alheio9 = Codigo("9");
    alheio9[40] = '5'; // barcode position 41, inside the zero tail of segment 9
    // This barcode has two defects, and the due date is checked before the origin, so the date's
    // message is the one reported.
    std::string alheioSemData = Codigo("1");
    alheioSemData[40] = '5';
    alheioSemData.replace(19, 8, "20241340");
    // The barcode starts at position 38 of the line, so index i is position 38 + i: the id at
    // index 27 is reported as positions 65 to 70.
    std::string idRuim = Codigo("1");
    idRuim.replace(27, 6, "00A042");
    // Index 6 is the third of the eleven amount digits, which is why the message quotes "00
    // 00012345".
    std::string valorRuim = Codigo("1");
    valorRuim[6] = ' ';
    std::string outroId = Codigo("1"); // a misread digit: the fields read well, the general digit disagrees
    // Index 32 is the last digit of the id, so 000042 becomes 000043. The fields all read and the
    // record keeps id 43, but the check digit no longer matches and the error says so.
    outroId[32] = '3';
    // The expected values follow the reading order: sequence number, due date, slip id, payment
    // date, slip amount, received amount, and the check digit last. A bad payment date therefore
    // leaves the id at 42 and the due date set, with both amounts at zero. A blank sequence number
    // leaves the whole record empty, and so does a line cut at 60 or 104 characters, since that
    // field sits at positions 101 to 108.
    struct Case {
        std::string linha, erro;
        int id, sequencial;
        TDateTime vencimento, pagamento;
        TDecimal valor, recebido;
    };
    const TDateTime venc = EncodeDate(2024, 3, 10), pago = EncodeDate(2024, 3, 11);
    // The default received amount differs from the slip's own, so a mix-up of the two fields would
    // show.
    const TDecimal valor = TDecimal::Parse("123.45"), recebido = TDecimal::Parse("123.86");
    for (
        const auto& c : std::vector<Case>{
            {Detalhe(alheio9), "Registro não gerado pelo ZUV", 0, 1, venc, pago, valor, recebido},
            // A barcode not made here whose due date does not read either: the due date's message.
            {Detalhe(alheioSemData),
             "Linha 2, data de vencimento no código de barras (posições 57 a 64, campo G5): \"20241340\" não "
             "é "
             "uma data válida.",
             0,
             1,
             {},
             {},
             {},
             {}},
            {Detalhe(Codigo("1"), "20240311", "000000012386", "        "),
             "Linha 2, número sequencial do registro (posições 101 a 108, campo G8): está em branco; deveria "
             "ser um número.",
             0,
             0,
             {},
             {},
             {},
             {}},
            {Detalhe(idRuim),
             "Linha 2, código do DAM no código de barras (posições 65 a 70, campo G5): \"00A042\" não é um "
             "número.",
             0,
             1,
             venc,
             {},
             {},
             {}},
            {Detalhe(Codigo("1"), "20240230"),
             "Linha 2, data de pagamento (posições 22 a 29, campo G3): \"20240230\" não é uma data válida.",
             42,
             1,
             venc,
             {},
             {},
             {}},
            {Detalhe(Codigo("1"), "2024031A"),
             "Linha 2, data de pagamento (posições 22 a 29, campo G3): \"2024031A\" não é uma data "
             "(aaaammdd).",
             42,
             1,
             venc,
             {},
             {},
             {}},
            {Detalhe(valorRuim),
             "Linha 2, valor do DAM no código de barras (posições 42 a 52, campo G5): \"00 00012345\" não é "
             "um "
             "valor em centavos.",
             42,
             1,
             venc,
             pago,
             {},
             {}},
            {Detalhe(Codigo("1"), "20240311", "999999999900"),
             "Linha 2, valor recebido (posições 82 a 93, campo G6): \"999999999900\" é maior que o valor "
             "aceito.",
             42,
             1,
             venc,
             pago,
             valor,
             {}},
            {Detalhe(outroId),
             "Linha 2, código de barras (posições 38 a 81, campo G5): o dígito verificador não confere com o "
             "código; o DAM do registro não pode ser identificado com segurança.",
             43, 1, venc, pago, valor, recebido},
            // Lines cut short: before the sequence number, and inside it.
            {Detalhe(Codigo("1")).substr(0, 60),
             "Linha 2, número sequencial do registro (posições 101 a 108, campo G8): a linha tem só 60 "
             "caracteres e termina antes do campo; o registro está incompleto (o leiaute tem 150 posições "
             "por "
             "linha).",
             0,
             0,
             {},
             {},
             {},
             {}},
            {Detalhe(Codigo("1")).substr(0, 104),
             "Linha 2, número sequencial do registro (posições 101 a 108, campo G8): a linha tem só 104 "
             "caracteres e termina dentro dele; o registro está incompleto (o leiaute tem 150 posições por "
             "linha).",
             0,
             0,
             {},
             {},
             {},
             {}}}) {
        auto layout = Layout(Arquivo({c.linha}));
        // A bad record does not make the file invalid: the frame passes and the error stays with
        // the record.
        ASSERT_TRUE(layout->IsValidLayout()) << layout->getError();
        const auto registros = layout->getRegistros();
        // The refused line still yields a record, so the error has a place to be shown.
        ASSERT_EQ(registros.size(), 1u) << c.erro;
        const RInfoRegistro& r = registros[0];
        EXPECT_EQ(r.erro, c.erro);
        // The limit of 255 is on bytes, not letters: an accented letter takes two bytes in UTF-8.
        EXPECT_LE(r.erro.size(), 255u);
        EXPECT_EQ(r.id_dam, c.id) << c.erro;
        EXPECT_EQ(r.RegistroSequencial, c.sequencial) << c.erro;
        EXPECT_EQ(r.data_vencimento, c.vencimento) << c.erro;
        EXPECT_EQ(r.data_pagamento, c.pagamento) << c.erro;
        EXPECT_EQ(r.valor_dam, c.valor) << c.erro;
        EXPECT_EQ(r.valor_recebido, c.recebido) << c.erro;
        // The same line read on its own, as the locate step reads a stored one, reads the same way.
        EXPECT_EQ(TArquivoRetornoRCB001::LerRegistro(c.linha, 2).erro, c.erro);
    }
}

// Lines of another record code give no record; the layout names them by their line in the file.
TEST(RetornoRCB001, LinesOfAnotherCodeAreNamed) {
    std::string outro(150, ' ');
    outro[0] = 'H';
    auto layout = Layout(Arquivo({Detalhe(Codigo("1")), outro, std::string(150, ' '), Detalhe(Codigo("9"))}));
    ASSERT_TRUE(layout->IsValidLayout());
    EXPECT_EQ(layout->getRegistros().size(), 2u);
    EXPECT_EQ(layout->getInfoHeader().QtdRegistros, 4);
    EXPECT_EQ(layout->getLinhasIgnoradas(),
              (std::vector<std::string>{"linha 3 (código \"H\")", "linha 4 (em branco)"}));
    EXPECT_TRUE(Layout(Arquivo({Detalhe(Codigo("1"))}))->getLinhasIgnoradas().empty());
}

// One layout object goes through a file, a refused content and the stored content in turn, which
// shows that each new content replaces the state of the one before.
TEST(RetornoRCB001, LayoutsByNameFilesAndStoredContent) {
    ASSERT_EQ(TArquivoRetornoFactory::getRegisteredLayouts().size(), 1u);
    auto layout = TArquivoRetornoFactory::getLayout("RCB001 (150)");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->getFileFilter(), "Leiaute RCB001|*.ret|Todos os Arquivos|*.*");
    // The lookup by name is case-sensitive, and an unknown name gives a null pointer instead of an
    // exception.
    EXPECT_FALSE(TArquivoRetornoFactory::getLayout("rcb001 (150)"));

    // The process id in the folder's name keeps two runs at the same time from sharing files.
    const auto pasta = std::filesystem::temp_directory_path() / ("zuv-rcb-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string arquivo = (pasta / "retorno.ret").string();
    std::string bytes = Arquivo({Detalhe(Codigo("1"))});
    // The replacement is exactly 20 bytes, so the header stays 150 long and the fields after it do
    // not shift. The bytes C3 and C9 are Ã and É in Windows-1252, and the expected name below is
    // UTF-8, so setFile has to convert.
    bytes.replace(22, 20, "PREFEITURA S\xC3O JOS\xC9 "); // Windows-1252, as the bank writes it
    Platform::Rtl::WriteFileBytes(arquivo, bytes);
    layout->setFile(arquivo);
    ASSERT_TRUE(layout->IsValidLayout()) << layout->getError();
    EXPECT_EQ(layout->getInfoHeader().EmpresaNome, "PREFEITURA SÃO JOSÉ ");
    // The content is copied out before the folder is deleted and later fed back as stored text.
    const std::string conteudo = layout->getInfoHeader().ArquivoConteudo;
    std::filesystem::remove_all(pasta);

    layout->setConteudo(Header());
    EXPECT_FALSE(layout->IsValidLayout());
    layout->setConteudo(conteudo);
    // The error of the refused header must be gone as soon as new content is set, before the next
    // IsValidLayout.
    EXPECT_EQ(layout->getError(), "");
    ASSERT_TRUE(layout->IsValidLayout());
    EXPECT_EQ(layout->getRegistros().at(0).id_dam, 42);
    // Stored content is already UTF-8, so converting it a second time would spoil the accents that
    // this line checks.
    EXPECT_EQ(layout->getInfoHeader().EmpresaNome, "PREFEITURA SÃO JOSÉ ");
}

// The fixture file holds one record of each kind; ZUV_UPDATE_GOLDEN=1 writes it again from the builders
// above.
TEST(RetornoRCB001, FixtureFileAndItsErrorTable) {
    const std::string caminho = std::string(ZUV_DAM_TEST_DATA) + "/rcb001.ret";
    // Only the presence of the variable counts, so even an empty value rewrites the file. The test
    // then goes on and checks what it has just written.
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
    // Six lines lie between header and trailer, the H line among them, while only five records
    // come out.
    EXPECT_EQ(layout->getInfoHeader().QtdRegistros, 6);
    struct Case {
        int sequencial, id;
        std::string erro;
    };
    // Sequence 3 is missing because the H line stands in its place. A record's line is its
    // sequence number plus one for the header, so record 5 is reported at "Linha 6" and record 6
    // at "Linha 7".
    const std::vector<Case> esperado{
        {1, 42, ""},
        {2, 42, ""},
        {4, 0, "Registro não gerado pelo ZUV"},
        {5, 42,
         "Linha 6, data de pagamento (posições 22 a 29, campo G3): \"20240230\" "
         "não é uma data válida."},
        {6, 42,
         "Linha 7, valor recebido (posições 82 a 93, campo G6): \"00000001234X\" "
         "não é um valor em centavos."}};
    // The sizes are asserted first, because the loop indexes both lists with the same i.
    const auto registros = layout->getRegistros();
    ASSERT_EQ(registros.size(), esperado.size());
    for (std::size_t i = 0; i < esperado.size(); ++i) {
        EXPECT_EQ(registros[i].RegistroSequencial, esperado[i].sequencial) << i;
        EXPECT_EQ(registros[i].id_dam, esperado[i].id) << i;
        EXPECT_EQ(registros[i].erro, esperado[i].erro) << i;
    }
}
