// Remittance files of banks 001 (CNAB 240 and 400) and 237 (CNAB 400): golden files and the positions the
// layouts pin down. ZUV_UPDATE_GOLDEN=1 rewrites the golden files from the writers.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include "Platform.Rtl.Files.h"
#include "RLBoleto.h"
#include "RLCob001.h"
#include "RLCob237.h"

using namespace Zuv::Dam;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::EncodeDateTime;
using Platform::Rtl::TDecimal;

namespace {

// Builds one of two fixed titles that take opposite branches of the writers. Title 1 has interest,
// protest, a complement and instructions; title 2 has a discount, a write-off date and a payer of
// another kind. The golden files and the field tables depend on each value here, so a change means
// updating both.
TRLBTitulo Titulo(const char* banco, int n) {
    TRLBTitulo t;
    t.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.Cedente.NumeroCPFCGC = "12345678000199";
    // Accents and length are deliberate: the writers give upper case without accents and cut the
    // name at 30 characters.
    t.Cedente.Nome = "Prefeitura Municipal de São José";
    t.Cedente.CodigoCedente = "1234567";
    t.Cedente.DigitoCodigoCedente = "8";
    t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Cedente.ContaBancaria.DigitoAgencia = "5";
    t.Cedente.ContaBancaria.NumeroConta = "98765";
    t.Cedente.ContaBancaria.DigitoConta = "X";
    t.Carteira = "09";
    // Shorter than any layout's field, to show the padding: Banco do Brasil fills with zeros on
    // the right, Bradesco on the left.
    t.NossoNumero = n == 1 ? "45" : "123";
    t.SeuNumero = n == 1 ? "DAM-0001" : "DAM-0002";
    t.NumeroDocumento = n == 1 ? "1001" : "1002";
    t.DataProcessamento = EncodeDate(2024, 3, 1);
    t.DataDocumento = EncodeDate(2024, 3, 1);
    t.DataVencimento = EncodeDate(2024, 3, 10);
    t.ValorDocumento = TDecimal::Parse(n == 1 ? "123.45" : "1500.00");
    // The same kind has a different code in each layout: edRecibo is 17 in the 240 layout of bank
    // 001 and 05 in its 400 layout, edDuplicataServico is 04 and 12.
    t.EspecieDocumento = n == 1 ? TEspecieDocumento::edRecibo : TEspecieDocumento::edDuplicataServico;
    // tiOutro with a six-digit document covers the payer that is neither person nor company: code
    // 9 in CNAB 240, 03 in CNAB 400.
    t.Sacado.TipoInscricao = n == 1 ? TTipoInscricao::tiPessoaFisica : TTipoInscricao::tiOutro;
    t.Sacado.NumeroCPFCGC = n == 1 ? "12345678909" : "998877";
    t.Sacado.Nome = n == 1 ? "José da Conceição" : "Ana Müller";
    t.Sacado.Endereco.Rua = "Rua das Flores";
    t.Sacado.Endereco.Numero = "100";
    t.Sacado.Endereco.Complemento = n == 1 ? "Apto 2" : "";
    t.Sacado.Endereco.Bairro = "Centro";
    t.Sacado.Endereco.Cidade = "Florianópolis";
    t.Sacado.Endereco.Estado = "SC";
    // Only five digits, which the records complete to 88010000.
    t.Sacado.Endereco.CEP = "88010";
    if (n == 1) {
        // DataMoraJuros stays unset, so the CNAB 240 record must carry the interest with a date of
        // zeros.
        t.ValorMoraJuros = TDecimal::Parse("0.41");
        // Five days after the due date of 10 March, written as 105 in the CNAB 240 record: code 1,
        // then 05.
        t.DataProtesto = EncodeDate(2024, 3, 15);
        t.PercentualMulta = TDecimal::Parse("2");
        t.Instrucoes = {"Não receber após o vencimento", "Multa de 2%"};
    } else {
        t.ValorDesconto = TDecimal::Parse("10.00");
        t.DataDesconto = EncodeDate(2024, 3, 5);
        // Thirty days after the due date of 10 March, written as 1030: code 1, then 030.
        t.DataBaixa = EncodeDate(2024, 4, 9);
        t.PercentualMulta = TDecimal::Parse("2.5");
    }
    return t;
}

// Date, time and file number are fixed, because they are written into the headers and the golden
// files are compared byte by byte.
TRLBRemessa Remessa(const char* banco, TLayoutArquivo layout, int titulos = 2) {
    TRLBRemessa r;
    r.LayoutArquivo = layout;
    r.NumeroArquivo = 17;
    r.DataArquivo = EncodeDateTime(2024, 3, 1, 14, 30, 5, 0);
    for (int i = 1; i <= titulos; ++i)
        r.Titulos.Add(Titulo(banco, i));
    return r;
}

// Picks the writer by the bank of the first title, so the file needs at least one title and a
// registered bank. The function returns a value, which rules out the ASSERT macros here.
std::vector<std::string> Gerar(TRLBRemessa& r) {
    std::vector<std::string> linhas;
    const RRLBancoClasse* classe =
        FindBancoClasse("TRLBanco" + r.Titulos[0].Cedente.ContaBancaria.Banco.Codigo());
    EXPECT_TRUE(classe->GerarRemessa(r, linhas));
    return linhas;
}

// Joins the records with a CR LF after each, the last one included, and compares the result with
// the stored bytes.
void ConferirGolden(const std::vector<std::string>& linhas, const std::string& nome) {
    std::string texto;
    for (const auto& l : linhas)
        texto += l + "\r\n";
    const std::string caminho = std::string(ZUV_DAM_TEST_DATA) + "/" + nome;
    // Only the presence of the variable counts, whatever its value. The file is written before it
    // is read back, so an updating run compares the writers with their own output; the changed
    // files have to be looked at by hand.
    if (std::getenv("ZUV_UPDATE_GOLDEN"))
        Platform::Rtl::WriteFileBytes(caminho, texto);
    EXPECT_EQ(Platform::Rtl::ReadFileBytes(caminho), texto) << nome;
}

// Positions are counted from 1 and both ends are included, as in the bank layouts: Pos(linha, 221,
// 223) takes three characters from index 220.
std::string Pos(const std::string& linha, int de, int ate) {
    return linha.substr(static_cast<std::size_t>(de - 1), static_cast<std::size_t>(ate - de + 1));
}

} // namespace

// The records come in the order file header, batch header, P and Q for each title, batch trailer,
// file trailer. With two titles the P segments are at indexes 2 and 4, the Q segments at 3 and 5
// and the trailers at 6 and 7.
TEST(RemessaBB240, GoldenFileAndPinnedPositions) {
    TRLBRemessa r = Remessa("001", TLayoutArquivo::laCNAB240);
    const auto linhas = Gerar(r);
    // Two segments for each of the two titles, plus two headers and two trailers: 8 records.
    ASSERT_EQ(linhas.size(), 2u * 2 + 4);
    for (const auto& l : linhas)
        EXPECT_EQ(l.size(), 240u);
    ConferirGolden(linhas, "bb240.rem");

    const std::string& p1 = linhas[2];
    EXPECT_EQ(Pos(p1, 14, 14), "P");
    // The sequence counts segments, not titles: the first title takes 1 for P and 2 for Q.
    EXPECT_EQ(Pos(p1, 9, 13), "00001");
    EXPECT_EQ(Pos(p1, 118, 141), "1"
                                 "00000000"
                                 "000000000000041"); // interest without a date
    EXPECT_EQ(Pos(p1, 221, 223), "105");             // protest 5 days after the due date
    // Title 1 has no write-off date, which is code 2 followed by 000.
    EXPECT_EQ(Pos(p1, 224, 227), "2000");
    const std::string& p2 = linhas[4];
    // The nosso número stands at the left of its 20 positions and zeros fill the rest.
    EXPECT_EQ(Pos(p2, 38, 57), "12300000000000000000");
    // Title 2 has no protest date: code 3 and 00 days.
    EXPECT_EQ(Pos(p2, 221, 223), "300");
    EXPECT_EQ(Pos(p2, 224, 227), "1030");
    // Code 1, the date as day, month and year, then 10.00 in hundredths over 15 digits.
    EXPECT_EQ(Pos(p2, 142, 165), "1"
                                 "05032024"
                                 "000000000001000");
    EXPECT_EQ(Pos(linhas[3], 14, 14), "Q");
    EXPECT_EQ(Pos(linhas[3], 9, 13), "00002");
    EXPECT_EQ(Pos(linhas[3], 34, 73), "JOSE DA CONCEICAO                       ");
    EXPECT_EQ(Pos(linhas[5], 18, 18), "9");
    EXPECT_EQ(Pos(linhas[6], 18, 23), "000006"); // batch trailer: 2n + 2
    EXPECT_EQ(Pos(linhas[7], 24, 29), "000008"); // file trailer: 2n + 4
}

TEST(RemessaBB400, GoldenFileAndPinnedPositions) {
    TRLBRemessa r = Remessa("001", TLayoutArquivo::laCNAB400);
    const auto linhas = Gerar(r);
    // One record for each title, between a single header and a single trailer.
    ASSERT_EQ(linhas.size(), 2u + 2);
    for (const auto& l : linhas)
        EXPECT_EQ(l.size(), 400u);
    ConferirGolden(linhas, "bb400.rem");
    EXPECT_EQ(Pos(linhas[0], 1, 19), "01REMESSA01COBRANCA");
    // The date takes six digits here, with a two-digit year, and the file number 17 follows over
    // seven.
    EXPECT_EQ(Pos(linhas[0], 95, 107), "010324"
                                       "0000017");
    // The code of edDuplicataServico in this layout.
    EXPECT_EQ(Pos(linhas[2], 148, 149), "12");
    EXPECT_EQ(Pos(linhas[2], 395, 400), "000003"); // the last detail carries n + 1
    EXPECT_EQ(Pos(linhas[3], 395, 400), "000004"); // the trailer n + 2
}

TEST(RemessaBradesco400, GoldenFileAndPinnedPositions) {
    TRLBRemessa r = Remessa("237", TLayoutArquivo::laCNAB400);
    // Gives the second title a command other than registering, to pin down that positions 109-110
    // still read 01 in both records.
    r.Titulos[1].TipoOcorrencia = TTipoOcorrencia::toRemessaBaixar;
    const auto linhas = Gerar(r);
    ASSERT_EQ(linhas.size(), 2u + 2);
    for (const auto& l : linhas)
        EXPECT_EQ(l.size(), 400u);
    ConferirGolden(linhas, "bradesco400.rem");
    EXPECT_EQ(Pos(linhas[0], 77, 94), "237BRADESCO       ");
    // A 2 followed by the percentage with two decimals over four digits: 2 % gives 20200 and 2.5 %
    // gives 20250.
    EXPECT_EQ(Pos(linhas[1], 66, 70), "20200");
    EXPECT_EQ(Pos(linhas[2], 66, 70), "20250");
    for (int i : {1, 2}) {
        EXPECT_EQ(Pos(linhas[static_cast<std::size_t>(i)], 109, 110), "01");
        // The two titles are of different kinds, yet this writer gives 05 for both.
        EXPECT_EQ(Pos(linhas[static_cast<std::size_t>(i)], 148, 150), "05N");
    }
    EXPECT_EQ(Pos(linhas[2], 395, 400), "000003");
    EXPECT_EQ(Pos(linhas[3], 395, 400), "000004");
    TRLBRemessa semMulta = Remessa("237", TLayoutArquivo::laCNAB400, 1);
    // With a zero percentage the leading 2 goes as well, leaving five zeros.
    semMulta.Titulos[0].PercentualMulta = TDecimal(0);
    EXPECT_EQ(Pos(Gerar(semMulta)[1], 66, 70), "00000");
}

// A title of another bank stops the writer with an exception, and the records finished before it
// remain in the caller's list.
TEST(Remessa, RefusalsKeepTheLinesWrittenSoFar) {
    struct Case {
        const char* banco;
        TLayoutArquivo layout;
        std::string mensagem;
        std::size_t linhas;
    };
    // For CNAB 240, 4 records remain: two headers and both segments of the first title. For CNAB
    // 400, 2 remain: the header and the first detail. No trailer is written in either.
    for (const auto& c : std::vector<Case>{
             {"001", TLayoutArquivo::laCNAB240,
              "O título (Nosso Número: 123) não pertence ao banco 001 (BANCO DO BRASIL)", 4},
             {"001", TLayoutArquivo::laCNAB400, "Titulo não pertence ao banco 001 - BANCO DO BRASIL", 2},
             {"237", TLayoutArquivo::laCNAB400, "Titulo não pertence ao banco 237 - BRADESCO", 2}}) {
        TRLBRemessa r = Remessa(c.banco, c.layout);
        // Only the second title changes bank, so the first is written before the refusal.
        r.Titulos[1].Cedente.ContaBancaria.Banco.SetCodigo("341");
        std::vector<std::string> linhas;
        try {
            // The writer is chosen by the bank of the case and not through the titles, and the
            // list is declared outside the try block so it can be examined after the exception.
            FindBancoClasse(std::string("TRLBanco") + c.banco)->GerarRemessa(r, linhas);
            ADD_FAILURE() << c.mensagem;
        } catch (const Platform::Rtl::Exception& e) {
            EXPECT_EQ(e.what(), c.mensagem);
        }
        EXPECT_EQ(linhas.size(), c.linhas) << c.mensagem;
    }
}

// What a layout cannot express is refused, either by an exception or by a false result. The same
// file is altered step by step, so the order of the changes matters.
TEST(Remessa, CommandsAndLayoutsWithoutACode) {
    TRLBRemessa debito = Remessa("001", TLayoutArquivo::laCNAB240, 1);
    // This command has no code in the CNAB 240 layout of bank 001 but is 03 in its CNAB 400
    // layout, so the same title is refused first and accepted after the layout changes.
    debito.Titulos[0].TipoOcorrencia = TTipoOcorrencia::toRemessaDebitarEmConta;
    std::vector<std::string> linhas;
    try {
        TRLBanco001::GerarRemessa(debito, linhas);
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Ocorrência inválida em remessa - Nosso número: 45 / Seu número: DAM-0001");
    }
    debito.LayoutArquivo = TLayoutArquivo::laCNAB400;
    EXPECT_EQ(TRLBanco001::GerarRemessa(debito, linhas), true);
    // The list is reused after the refused call. Reading index 1 as the detail relies on the
    // writer not leaving older records in front of the new ones.
    EXPECT_EQ(Pos(linhas[1], 109, 110), "03");
    debito.Titulos[0].TipoOcorrencia = TTipoOcorrencia::toRemessaConcederDesconto;
    EXPECT_THROW(TRLBanco001::GerarRemessa(debito, linhas), Platform::Rtl::Exception);
    // The command goes back to one that is accepted, so the next exception can only come from the
    // document kind.
    debito.Titulos[0].TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    debito.Titulos[0].EspecieDocumento = TEspecieDocumento::edFatura;
    EXPECT_THROW(TRLBanco001::GerarRemessa(debito, linhas), Platform::Rtl::Exception);
    debito.LayoutArquivo = TLayoutArquivo::laCNAB150;
    // For bank 001 a layout with no writer gives false instead of an exception, so callers must
    // check the result as well. Bank 237 throws in the same situation.
    EXPECT_FALSE(TRLBanco001::GerarRemessa(debito, linhas));

    TRLBRemessa bradesco = Remessa("237", TLayoutArquivo::laCNAB240, 1);
    EXPECT_THROW(TRLBanco237::GerarRemessa(bradesco, linhas), Platform::Rtl::Exception);
    bradesco.LayoutArquivo = TLayoutArquivo::laOutro;
    try {
        TRLBanco237::GerarRemessa(bradesco, linhas);
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Layout de arquivo inválido. Diferente de laCNAB400");
    }
}

// Goes through the file's own GerarRemessa, which picks the bank's writer and saves the records to
// NomeArquivo.
TEST(Remessa, DriverWritesTheFileWithCrLf) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto pasta = std::filesystem::temp_directory_path() / ("zuv-dam-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    TRLBRemessa r = Remessa("001", TLayoutArquivo::laCNAB400, 1);
    r.NomeArquivo = (pasta / "remessa.rem").string();
    // Starts with the opposite movement to show that generating a remittance sets it to tmRemessa.
    r.TipoMovimento = TTipoMovimento::tmRetorno;
    ASSERT_TRUE(r.GerarRemessa());
    EXPECT_EQ(r.TipoMovimento, TTipoMovimento::tmRemessa);
    const std::string bytes = Platform::Rtl::ReadFileBytes(r.NomeArquivo);
    // Header, one detail and trailer, each of 400 characters plus CR LF: 3 * 402 = 1206 bytes.
    EXPECT_EQ(bytes.size(), 3u * 402);
    EXPECT_EQ(bytes.substr(400, 2), "\r\n");
    std::filesystem::remove_all(pasta);

    TRLBRemessa vazia;
    // Without titles there is no bank to choose a writer by, and the driver refuses the file.
    EXPECT_THROW(vazia.GerarRemessa(), Platform::Rtl::Exception);
}

namespace {

// One field of a record as the layout gives it: its positions (from 1) and the text that stands there.
struct RCampo {
    // Both ends are included, so Valor must have exactly Ate - De + 1 characters.
    int De, Ate;
    std::string Valor;
};

// The count must not be negative: the conversion to an unsigned size would turn it into a huge
// length. The same holds for the zeros below and for the padding in Esq, whose text must fit its
// width.
std::string Brancos(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}
std::string Zeros(int n) {
    return std::string(static_cast<std::size_t>(n), '0');
}
// A text left-aligned and blank-filled to the width.
std::string Esq(const std::string& texto, int n) {
    // The length is counted in bytes, which equals characters here because the records carry text
    // without accents.
    return texto + Brancos(n - static_cast<int>(texto.size()));
}

// The fields must follow one another from position 1 to the end of the record, each of its own width, so
// that the table accounts for every character of the record.
void ConferirCampos(const std::string& linha, const std::vector<RCampo>& campos, const std::string& nome) {
    // The first position not yet covered. Each field must start there, so both gaps and overlaps
    // in a table are caught.
    int proxima = 1;
    for (const RCampo& c : campos) {
        // A mistake in the table itself ends this check, since later positions would mean nothing,
        // but the calling test goes on to its next record. A wrong value in the record is only
        // noted, so one run lists all the fields that differ.
        ASSERT_EQ(c.De, proxima) << nome << ": the table leaves a gap before " << c.De;
        ASSERT_EQ(static_cast<int>(c.Valor.size()), c.Ate - c.De + 1) << nome << " " << c.De << "-" << c.Ate;
        EXPECT_EQ(Pos(linha, c.De, c.Ate), c.Valor) << nome << " positions " << c.De << "-" << c.Ate;
        proxima = c.Ate + 1;
    }
    // Catches a table that stops short of the end of the record, or a record longer than its
    // table.
    EXPECT_EQ(proxima - 1, static_cast<int>(linha.size())) << nome;
}

const std::string NomeCedente = "PREFEITURA MUNICIPAL DE SAO JO"; // cut at 30

} // namespace

// Every field of every record of the Banco do Brasil CNAB 240 remittance, position by position, as the layout
// gives it for the two titles of the fixture (file of 2024-03-01 14:30:05, number 17).
TEST(RemessaBB240, EveryFieldOfEveryRecord) {
    TRLBRemessa r = Remessa("001", TLayoutArquivo::laCNAB240);
    const auto linhas = Gerar(r);
    ASSERT_EQ(linhas.size(), 8u);
    // Numbers are zero-filled on the left and texts blank-filled on the right: agency 1234 becomes
    // 01234, account 98765 becomes 000000098765. The file number takes six digits, and the time
    // 14:30:05 is written as 143005.
    ConferirCampos(linhas[0],
                   {{1, 3, "001"},
                    {4, 7, "0000"},
                    {8, 8, "0"},
                    {9, 17, Brancos(9)},
                    {18, 18, "2"},
                    {19, 32, "12345678000199"},
                    {33, 52, "00000000000001234567"},
                    {53, 57, "01234"},
                    {58, 58, "5"},
                    {59, 70, "000000098765"},
                    {71, 71, "X"},
                    {72, 72, " "},
                    {73, 102, NomeCedente},
                    {103, 132, Esq("BANCO DO BRASIL", 30)},
                    {133, 142, Brancos(10)},
                    {143, 143, "1"},
                    {144, 151, "01032024"},
                    {152, 157, "143005"},
                    {158, 163, "000017"},
                    {164, 166, "030"},
                    {167, 171, "00000"},
                    {172, 222, Brancos(51)},
                    {223, 225, "CSP"},
                    {226, 228, "0  "},
                    {229, 240, Brancos(12)}},
                   "file header");
    // The document takes 15 digits here against 14 in the file header, so the code, agency,
    // account and name all start one position later. The file number is also wider, with eight
    // digits.
    ConferirCampos(linhas[1],
                   {{1, 3, "001"},
                    {4, 7, "0001"},
                    {8, 8, "1"},
                    {9, 9, "R"},
                    {10, 11, "01"},
                    {12, 13, "00"},
                    {14, 16, "020"},
                    {17, 17, " "},
                    {18, 18, "2"},
                    {19, 33, "012345678000199"},
                    {34, 53, "00000000000001234567"},
                    {54, 58, "01234"},
                    {59, 59, "5"},
                    {60, 71, "000000098765"},
                    {72, 72, "X"},
                    {73, 73, " "},
                    {74, 103, NomeCedente},
                    {104, 183, Brancos(80)},
                    {184, 191, "00000017"},
                    {192, 199, "01032024"},
                    {200, 207, "0" + Brancos(7)},
                    {208, 240, Brancos(33)}},
                   "batch header");
    // Only what differs between the two titles; whatever is common to both is written out in the
    // tables below.
    struct RTitulo {
        std::string Sequencia, NossoNumero, SeuNumero, Valor, Especie, Juros, Desconto, Protesto, Baixa;
        std::string Inscricao, Documento, Nome, Endereco;
    };
    // The first sequence numbers are 1 and 3 because each Q segment takes the number in between.
    // Interest and discount are 24 characters each: one of code, eight of date and fifteen of
    // value, all zeros when there is none.
    const RTitulo titulos[] = {{"00001", "45000000000000000000", "DAM-0001", "000000000012345", "17",
                                "1" + Zeros(8) + "000000000000041", "0" + Zeros(8) + Zeros(15), "105", "2000",
                                "1", "000012345678909", "JOSE DA CONCEICAO", "RUA DAS FLORES 100 APTO 2"},
                               {"00003", "12300000000000000000", "DAM-0002", "000000000150000", "04",
                                "0" + Zeros(8) + Zeros(15), "1" + std::string("05032024") + "000000000001000",
                                "300", "1030", "9", "000000000998877", "ANA MULLER", "RUA DAS FLORES 100"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const RTitulo& t = titulos[i];
        const std::string nome = "title " + std::to_string(i + 1);
        // Two headers come first and each title takes two records, so title i has its P segment at
        // 2 + 2i and its Q segment right after.
        ConferirCampos(linhas[2 + 2 * i],
                       {{1, 3, "001"},
                        {4, 7, "0001"},
                        {8, 8, "3"},
                        {9, 13, t.Sequencia},
                        {14, 14, "P"},
                        {15, 15, " "},
                        {16, 17, "01"},
                        {18, 22, "01234"},
                        {23, 23, "5"},
                        {24, 35, "000000098765"},
                        {36, 36, "X"},
                        {37, 37, " "},
                        {38, 57, t.NossoNumero},
                        {58, 60, "111"},
                        {61, 62, "22"},
                        {63, 77, "0000000" + t.SeuNumero},
                        {78, 85, "10032024"},
                        {86, 100, t.Valor},
                        {101, 105, "00000"},
                        {106, 106, " "},
                        {107, 108, t.Especie},
                        {109, 109, "N"},
                        {110, 117, "01032024"},
                        {118, 141, t.Juros},
                        {142, 165, t.Desconto},
                        {166, 180, Zeros(15)},
                        {181, 195, Zeros(15)},
                        {196, 220, Esq(t.SeuNumero, 25)},
                        {221, 223, t.Protesto},
                        {224, 227, t.Baixa},
                        {228, 229, "09"},
                        {230, 240, Brancos(11)}},
                       nome + " segment P");
        // Always one more than the P segment of the same title.
        const std::string sequenciaQ = i == 0 ? "00002" : "00004";
        // The payer's document is zero-filled to 15 digits whatever its kind. The address joins
        // street, number and complement, and the second title, without a complement, ends after
        // the number.
        ConferirCampos(linhas[3 + 2 * i],
                       {{1, 3, "001"},
                        {4, 7, "0001"},
                        {8, 8, "3"},
                        {9, 13, sequenciaQ},
                        {14, 14, "Q"},
                        {15, 15, " "},
                        {16, 17, "01"},
                        {18, 18, t.Inscricao},
                        {19, 33, t.Documento},
                        {34, 73, Esq(t.Nome, 40)},
                        {74, 113, Esq(t.Endereco, 40)},
                        {114, 128, Esq("CENTRO", 15)},
                        {129, 136, "88010000"},
                        {137, 151, Esq("FLORIANOPOLIS", 15)},
                        {152, 153, "SC"},
                        {154, 154, "0"},
                        {155, 169, Zeros(15)},
                        {170, 209, Brancos(40)},
                        {210, 240, Brancos(31)}},
                       nome + " segment Q");
    }
    // The count covers the batch alone: its header, four segments and this trailer, which makes 6.
    ConferirCampos(linhas[6],
                   {{1, 3, "001"},
                    {4, 7, "0001"},
                    {8, 8, "5"},
                    {9, 17, Brancos(9)},
                    {18, 23, "000006"},
                    {24, 29, Zeros(6)},
                    {30, 46, Zeros(17)},
                    {47, 69, Brancos(23)},
                    {70, 75, Zeros(6)},
                    {76, 92, Zeros(17)},
                    {93, 240, Brancos(148)}},
                   "batch trailer");
    // The count covers the whole file, this record included, and so equals linhas.size().
    ConferirCampos(linhas[7],
                   {{1, 3, "001"},
                    {4, 7, "9999"},
                    {8, 8, "9"},
                    {9, 17, Brancos(9)},
                    {18, 23, "000001"},
                    {24, 29, "000008"},
                    {30, 240, Brancos(211)}},
                   "file trailer");
}

// Every field of the Banco do Brasil CNAB 400 remittance.
TEST(RemessaBB400, EveryFieldOfEveryRecord) {
    TRLBRemessa r = Remessa("001", TLayoutArquivo::laCNAB400);
    const auto linhas = Gerar(r);
    ASSERT_EQ(linhas.size(), 4u);
    // The beneficiary's code stands here without its check digit, left-aligned over 15 positions,
    // unlike the zero-filled code of CNAB 240.
    ConferirCampos(linhas[0],
                   {{1, 11, "01REMESSA01"},
                    {12, 19, "COBRANCA"},
                    {20, 26, Brancos(7)},
                    {27, 30, "1234"},
                    {31, 31, "5"},
                    {32, 46, Esq("1234567", 15)},
                    {47, 76, NomeCedente},
                    {77, 79, "001"},
                    {80, 94, "BANCO DO BRASIL"},
                    {95, 100, "010324"},
                    {101, 107, "0000017"},
                    {108, 394, Brancos(287)},
                    {395, 400, "000001"}},
                   "header");
    struct RTitulo {
        std::string NossoNumero, NumeroDocumento, Valor, Especie, Juros, DataDesconto, Desconto;
        std::string Inscricao, Documento, Nome, Endereco, Sequencia;
    };
    // Amounts are in hundredths over 13 digits, so 123.45 is 0000000012345. A title without a
    // discount has zeros for both the date and the value. The sequence starts at 2 because the
    // header is record 1.
    const RTitulo titulos[] = {
        {"4500000000000000", "1001", "0000000012345", "05", "0000000000041", "000000", Zeros(13), "01",
         "00012345678909", "JOSE DA CONCEICAO", "RUA DAS FLORES 100 APTO 2", "000002"},
        {"1230000000000000", "1002", "0000000150000", "12", Zeros(13), "050324", "0000000001000", "03",
         "00000000998877", "ANA MULLER", "RUA DAS FLORES 100", "000003"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const RTitulo& t = titulos[i];
        // Positions 38-62 hold only the 8, the check digit of the beneficiary's code, and 111-120
        // hold NumeroDocumento, not SeuNumero. The payer's name and address are filled to 37
        // characters, against 40 in CNAB 240.
        ConferirCampos(linhas[1 + i],
                       {{1, 1, "1"},
                        {2, 3, "02"},
                        {4, 17, "12345678000199"},
                        {18, 21, "1234"},
                        {22, 22, "5"},
                        {23, 37, Esq("1234567", 15)},
                        {38, 62, Esq("8", 25)},
                        {63, 78, t.NossoNumero},
                        {79, 82, Brancos(4)},
                        {83, 85, "AI "},
                        {86, 88, "019"},
                        {89, 89, "0"},
                        {90, 94, "00000"},
                        {95, 95, "0"},
                        {96, 101, "000000"},
                        {102, 106, Brancos(5)},
                        {107, 108, "09"},
                        {109, 110, "01"},
                        {111, 120, Esq(t.NumeroDocumento, 10)},
                        {121, 126, "100324"},
                        {127, 139, t.Valor},
                        {140, 142, "001"},
                        {143, 146, "0000"},
                        {147, 147, "0"},
                        {148, 149, t.Especie},
                        {150, 150, "N"},
                        {151, 156, "010324"},
                        {157, 158, "00"},
                        {159, 160, "00"},
                        {161, 173, t.Juros},
                        {174, 179, t.DataDesconto},
                        {180, 192, t.Desconto},
                        {193, 205, Zeros(13)},
                        {206, 218, Zeros(13)},
                        {219, 220, t.Inscricao},
                        {221, 234, t.Documento},
                        {235, 271, Esq(t.Nome, 37)},
                        {272, 274, Brancos(3)},
                        {275, 311, Esq(t.Endereco, 37)},
                        {312, 326, Brancos(15)},
                        {327, 334, "88010000"},
                        {335, 349, Esq("FLORIANOPOLIS", 15)},
                        {350, 351, "SC"},
                        {352, 394, Brancos(43)},
                        {395, 400, t.Sequencia}},
                       "detail " + std::to_string(i + 1));
    }
    // The trailer carries no totals, just its type and its own sequence number, 2 titles + 2.
    ConferirCampos(linhas[3], {{1, 1, "9"}, {2, 394, Brancos(393)}, {395, 400, "000004"}}, "trailer");
}

// Every field of the Bradesco CNAB 400 remittance, its nosso-número digits among them (wallet 09: 45 gives 3,
// 123 gives 9); the second title's command to write off changes nothing of its record.
TEST(RemessaBradesco400, EveryFieldOfEveryRecord) {
    TRLBRemessa r = Remessa("237", TLayoutArquivo::laCNAB400);
    r.Titulos[1].TipoOcorrencia = TTipoOcorrencia::toRemessaBaixar;
    const auto linhas = Gerar(r);
    ASSERT_EQ(linhas.size(), 4u);
    // The beneficiary is identified by wallet, agency and account: 0009, 01234, then 0098765 with
    // digit X. CodigoCedente does not appear in this header.
    ConferirCampos(linhas[0],
                   {{1, 11, "01REMESSA01"},
                    {12, 26, Esq("COBRANCA", 15)},
                    {27, 29, "000"},
                    {30, 33, "0009"},
                    {34, 38, "01234"},
                    {39, 45, "0098765"},
                    {46, 46, "X"},
                    {47, 76, NomeCedente},
                    {77, 79, "237"},
                    {80, 94, Esq("BRADESCO", 15)},
                    {95, 100, "010324"},
                    {101, 108, Brancos(8)},
                    {109, 110, "MX"},
                    {111, 117, "0000017"},
                    {118, 394, Brancos(277)},
                    {395, 400, "000001"}},
                   "header");
    struct RTitulo {
        std::string SeuNumero, Multa, NossoNumero, Digito, Valor, Inscricao, Documento, Nome, Endereco;
        std::string Instrucoes, Sequencia;
    };
    // The address also takes in district and city and is cut at 40 characters, hence FLORIAN in
    // the first title. In the second, the empty complement leaves two blanks before CENTRO. The
    // instructions are joined with one blank, and a title without them gives a blank field.
    const RTitulo titulos[] = {
        {"DAM-0001", "20200", "00000000045", "3", "0000000012345", "01", "00012345678909",
         "JOSE DA CONCEICAO", "RUA DAS FLORES 100 APTO 2 CENTRO FLORIAN",
         "NAO RECEBER APOS O VENCIMENTO MULTA DE 2%", "000002"},
        {"DAM-0002", "20250", "00000000123", "9", "0000000150000", "03", "00000000998877", "ANA MULLER",
         "RUA DAS FLORES 100  CENTRO FLORIANOPOLIS", "", "000003"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const RTitulo& t = titulos[i];
        // The digit at 82 is modulo 11 over wallet and number, with weights 2 to 7 from the right.
        // For 09 and 45 the sum is 5*2 + 4*3 + 9*7 = 85, the remainder 8 and the digit 11 - 8 = 3.
        // For 123 the sum is 79, the remainder 2 and the digit 9. Positions 161-218 are the same
        // for both titles, so neither the interest of the first nor the discount of the second
        // appears there. SeuNumero is written twice, at 38 and at 111.
        ConferirCampos(linhas[1 + i],
                       {{1, 1, "1"},
                        {2, 20, Zeros(19)},
                        {21, 21, "0"},
                        {22, 24, "009"},
                        {25, 29, "01234"},
                        {30, 36, "0098765"},
                        {37, 37, "X"},
                        {38, 62, Esq(t.SeuNumero, 25)},
                        {63, 65, "237"},
                        {66, 70, t.Multa},
                        {71, 81, t.NossoNumero},
                        {82, 82, t.Digito},
                        {83, 92, Zeros(10)},
                        {93, 94, "1N"},
                        {95, 105, Brancos(11)},
                        {106, 106, "2"},
                        {107, 108, Brancos(2)},
                        {109, 110, "01"},
                        {111, 120, Esq(t.SeuNumero, 10)},
                        {121, 126, "100324"},
                        {127, 139, t.Valor},
                        {140, 142, "237"},
                        {143, 147, Zeros(5)},
                        {148, 149, "05"},
                        {150, 150, "N"},
                        {151, 156, "010324"},
                        {157, 160, Brancos(4)},
                        {161, 173, Zeros(13)},
                        {174, 179, Brancos(6)},
                        {180, 218, Zeros(39)},
                        {219, 220, t.Inscricao},
                        {221, 234, t.Documento},
                        {235, 274, Esq(t.Nome, 40)},
                        {275, 314, t.Endereco},
                        {315, 326, Brancos(12)},
                        {327, 334, "88010000"},
                        {335, 394, Esq(t.Instrucoes, 60)},
                        {395, 400, t.Sequencia}},
                       "detail " + std::to_string(i + 1));
    }
    // The same trailer as in the CNAB 400 file of bank 001: the type, blanks and a sequence number
    // equal to the number of records.
    ConferirCampos(linhas[3], {{1, 1, "9"}, {2, 394, Brancos(393)}, {395, 400, "000004"}}, "trailer");
}
