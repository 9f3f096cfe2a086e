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

TRLBTitulo Titulo(const char* banco, int n) {
    TRLBTitulo t;
    t.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.Cedente.NumeroCPFCGC = "12345678000199";
    t.Cedente.Nome = "Prefeitura Municipal de São José";
    t.Cedente.CodigoCedente = "1234567";
    t.Cedente.DigitoCodigoCedente = "8";
    t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Cedente.ContaBancaria.DigitoAgencia = "5";
    t.Cedente.ContaBancaria.NumeroConta = "98765";
    t.Cedente.ContaBancaria.DigitoConta = "X";
    t.Carteira = "09";
    t.NossoNumero = n == 1 ? "45" : "123";
    t.SeuNumero = n == 1 ? "DAM-0001" : "DAM-0002";
    t.NumeroDocumento = n == 1 ? "1001" : "1002";
    t.DataProcessamento = EncodeDate(2024, 3, 1);
    t.DataDocumento = EncodeDate(2024, 3, 1);
    t.DataVencimento = EncodeDate(2024, 3, 10);
    t.ValorDocumento = TDecimal::Parse(n == 1 ? "123.45" : "1500.00");
    t.EspecieDocumento = n == 1 ? TEspecieDocumento::edRecibo : TEspecieDocumento::edDuplicataServico;
    t.Sacado.TipoInscricao = n == 1 ? TTipoInscricao::tiPessoaFisica : TTipoInscricao::tiOutro;
    t.Sacado.NumeroCPFCGC = n == 1 ? "12345678909" : "998877";
    t.Sacado.Nome = n == 1 ? "José da Conceição" : "Ana Müller";
    t.Sacado.Endereco.Rua = "Rua das Flores";
    t.Sacado.Endereco.Numero = "100";
    t.Sacado.Endereco.Complemento = n == 1 ? "Apto 2" : "";
    t.Sacado.Endereco.Bairro = "Centro";
    t.Sacado.Endereco.Cidade = "Florianópolis";
    t.Sacado.Endereco.Estado = "SC";
    t.Sacado.Endereco.CEP = "88010";
    if (n == 1) {
        t.ValorMoraJuros = TDecimal::Parse("0.41");
        t.DataProtesto = EncodeDate(2024, 3, 15);
        t.PercentualMulta = TDecimal::Parse("2");
        t.Instrucoes = {"Não receber após o vencimento", "Multa de 2%"};
    } else {
        t.ValorDesconto = TDecimal::Parse("10.00");
        t.DataDesconto = EncodeDate(2024, 3, 5);
        t.DataBaixa = EncodeDate(2024, 4, 9);
        t.PercentualMulta = TDecimal::Parse("2.5");
    }
    return t;
}

TRLBRemessa Remessa(const char* banco, TLayoutArquivo layout, int titulos = 2) {
    TRLBRemessa r;
    r.LayoutArquivo = layout;
    r.NumeroArquivo = 17;
    r.DataArquivo = EncodeDateTime(2024, 3, 1, 14, 30, 5, 0);
    for (int i = 1; i <= titulos; ++i)
        r.Titulos.Add(Titulo(banco, i));
    return r;
}

std::vector<std::string> Gerar(TRLBRemessa& r) {
    std::vector<std::string> linhas;
    const RRLBancoClasse* classe =
        FindBancoClasse("TRLBanco" + r.Titulos[0].Cedente.ContaBancaria.Banco.Codigo());
    EXPECT_TRUE(classe->GerarRemessa(r, linhas));
    return linhas;
}

void ConferirGolden(const std::vector<std::string>& linhas, const std::string& nome) {
    std::string texto;
    for (const auto& l : linhas)
        texto += l + "\r\n";
    const std::string caminho = std::string(ZUV_DAM_TEST_DATA) + "/" + nome;
    if (std::getenv("ZUV_UPDATE_GOLDEN"))
        Platform::Rtl::WriteFileBytes(caminho, texto);
    EXPECT_EQ(Platform::Rtl::ReadFileBytes(caminho), texto) << nome;
}

std::string Pos(const std::string& linha, int de, int ate) {
    return linha.substr(static_cast<std::size_t>(de - 1), static_cast<std::size_t>(ate - de + 1));
}

} // namespace

TEST(RemessaBB240, GoldenFileAndPinnedPositions) {
    TRLBRemessa r = Remessa("001", TLayoutArquivo::laCNAB240);
    const auto linhas = Gerar(r);
    ASSERT_EQ(linhas.size(), 2u * 2 + 4);
    for (const auto& l : linhas)
        EXPECT_EQ(l.size(), 240u);
    ConferirGolden(linhas, "bb240.rem");

    const std::string& p1 = linhas[2];
    EXPECT_EQ(Pos(p1, 14, 14), "P");
    EXPECT_EQ(Pos(p1, 9, 13), "00001");
    EXPECT_EQ(Pos(p1, 118, 141), "1"
                                 "00000000"
                                 "000000000000041"); // interest without a date
    EXPECT_EQ(Pos(p1, 221, 223), "105");             // protest 5 days after the due date
    EXPECT_EQ(Pos(p1, 224, 227), "2000");
    const std::string& p2 = linhas[4];
    EXPECT_EQ(Pos(p2, 38, 57), "12300000000000000000");
    EXPECT_EQ(Pos(p2, 221, 223), "300");
    EXPECT_EQ(Pos(p2, 224, 227), "1030");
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
    ASSERT_EQ(linhas.size(), 2u + 2);
    for (const auto& l : linhas)
        EXPECT_EQ(l.size(), 400u);
    ConferirGolden(linhas, "bb400.rem");
    EXPECT_EQ(Pos(linhas[0], 1, 19), "01REMESSA01COBRANCA");
    EXPECT_EQ(Pos(linhas[0], 95, 107), "010324"
                                       "0000017");
    EXPECT_EQ(Pos(linhas[2], 148, 149), "12");
    EXPECT_EQ(Pos(linhas[2], 395, 400), "000003"); // the last detail carries n + 1
    EXPECT_EQ(Pos(linhas[3], 395, 400), "000004"); // the trailer n + 2
}

TEST(RemessaBradesco400, GoldenFileAndPinnedPositions) {
    TRLBRemessa r = Remessa("237", TLayoutArquivo::laCNAB400);
    r.Titulos[1].TipoOcorrencia = TTipoOcorrencia::toRemessaBaixar;
    const auto linhas = Gerar(r);
    ASSERT_EQ(linhas.size(), 2u + 2);
    for (const auto& l : linhas)
        EXPECT_EQ(l.size(), 400u);
    ConferirGolden(linhas, "bradesco400.rem");
    EXPECT_EQ(Pos(linhas[0], 77, 94), "237BRADESCO       ");
    EXPECT_EQ(Pos(linhas[1], 66, 70), "20200");
    EXPECT_EQ(Pos(linhas[2], 66, 70), "20250");
    for (int i : {1, 2}) {
        EXPECT_EQ(Pos(linhas[static_cast<std::size_t>(i)], 109, 110), "01");
        EXPECT_EQ(Pos(linhas[static_cast<std::size_t>(i)], 148, 150), "05N");
    }
    EXPECT_EQ(Pos(linhas[2], 395, 400), "000003");
    EXPECT_EQ(Pos(linhas[3], 395, 400), "000004");
    TRLBRemessa semMulta = Remessa("237", TLayoutArquivo::laCNAB400, 1);
    semMulta.Titulos[0].PercentualMulta = TDecimal(0);
    EXPECT_EQ(Pos(Gerar(semMulta)[1], 66, 70), "00000");
}

TEST(Remessa, RefusalsKeepTheLinesWrittenSoFar) {
    struct Case {
        const char* banco;
        TLayoutArquivo layout;
        std::string mensagem;
        std::size_t linhas;
    };
    for (const auto& c : std::vector<Case>{
             {"001", TLayoutArquivo::laCNAB240,
              "O título (Nosso Número: 123) não pertence ao banco 001 (BANCO DO BRASIL)", 4},
             {"001", TLayoutArquivo::laCNAB400, "Titulo não pertence ao banco 001 - BANCO DO BRASIL", 2},
             {"237", TLayoutArquivo::laCNAB400, "Titulo não pertence ao banco 237 - BRADESCO", 2}}) {
        TRLBRemessa r = Remessa(c.banco, c.layout);
        r.Titulos[1].Cedente.ContaBancaria.Banco.SetCodigo("341");
        std::vector<std::string> linhas;
        try {
            FindBancoClasse(std::string("TRLBanco") + c.banco)->GerarRemessa(r, linhas);
            ADD_FAILURE() << c.mensagem;
        } catch (const Platform::Rtl::Exception& e) {
            EXPECT_EQ(e.what(), c.mensagem);
        }
        EXPECT_EQ(linhas.size(), c.linhas) << c.mensagem;
    }
}

TEST(Remessa, CommandsAndLayoutsWithoutACode) {
    TRLBRemessa debito = Remessa("001", TLayoutArquivo::laCNAB240, 1);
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
    EXPECT_EQ(Pos(linhas[1], 109, 110), "03");
    debito.Titulos[0].TipoOcorrencia = TTipoOcorrencia::toRemessaConcederDesconto;
    EXPECT_THROW(TRLBanco001::GerarRemessa(debito, linhas), Platform::Rtl::Exception);
    debito.Titulos[0].TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    debito.Titulos[0].EspecieDocumento = TEspecieDocumento::edFatura;
    EXPECT_THROW(TRLBanco001::GerarRemessa(debito, linhas), Platform::Rtl::Exception);
    debito.LayoutArquivo = TLayoutArquivo::laCNAB150;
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

TEST(Remessa, DriverWritesTheFileWithCrLf) {
    const auto pasta = std::filesystem::temp_directory_path() / ("zuv-dam-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    TRLBRemessa r = Remessa("001", TLayoutArquivo::laCNAB400, 1);
    r.NomeArquivo = (pasta / "remessa.rem").string();
    r.TipoMovimento = TTipoMovimento::tmRetorno;
    ASSERT_TRUE(r.GerarRemessa());
    EXPECT_EQ(r.TipoMovimento, TTipoMovimento::tmRemessa);
    const std::string bytes = Platform::Rtl::ReadFileBytes(r.NomeArquivo);
    EXPECT_EQ(bytes.size(), 3u * 402);
    EXPECT_EQ(bytes.substr(400, 2), "\r\n");
    std::filesystem::remove_all(pasta);

    TRLBRemessa vazia;
    EXPECT_THROW(vazia.GerarRemessa(), Platform::Rtl::Exception);
}
