// Return files of banks 001 (CNAB 150, 240, 400) and 237 (CNAB 400), built from the layouts, and the driver's
// choice of layout and bank; every broken input ends in a result or a clear error. The titles of a file in
// the caller's dataset, and the title list's search by class.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include "Platform.Report.Data.h"
#include "Platform.Rtl.Text.h"
#include "RLBoleto.h"
#include "RLCob001.h"
#include "RLCob237.h"

using namespace Zuv::Dam;
using Platform::Report::TFieldKind;
using Platform::Report::TRowSet;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using TTO = TTipoOcorrencia;

namespace {

// A record of blanks with fields put at their positions (from 1).
class TLinha {
public:
    // Starting from blanks means that a field no call sets reads as empty, as in a real record of
    // fixed width.
    explicit TLinha(std::size_t tamanho) : FTexto(tamanho, ' ') {}
    // Overwrites in place, so calls can be chained and a later one wins where two overlap. The
    // value must end within the record: one that runs past the end would lengthen it, and a start
    // beyond the end makes replace throw.
    TLinha& Em(std::size_t pos, std::string_view valor) {
        FTexto.replace(pos - 1, valor.size(), valor);
        return *this;
    }
    // Left implicit so that a chain of Em calls can stand directly in a braced list of strings, as
    // the builders below do.
    operator std::string() const { return FTexto; }

private:
    std::string FTexto;
};

// The tests change these records by index: 0 is the file header, 1 the batch header, 2 and 3 the
// paid title's T and U, 4 the Y, 5 the T without U, 6 and 7 the trailers. Amounts are 15 digits in
// cents, so 000000000012345 is 123.45. A record inserted in the middle would move both those
// indexes and the line numbers in the expected messages.
std::vector<std::string> BB240() {
    return {
        TLinha(240)
            .Em(1, "00100000")
            .Em(18, "212345678000199")
            .Em(33, "0000000001234567")
            .Em(53, "012345")
            .Em(59, "000000098765X")
            .Em(73, "PREFEITURA MUNICIPAL")
            .Em(143, "2")
            .Em(158, "000017"),
        TLinha(240).Em(1, "00100011").Em(9, "T01").Em(192, "01032024"),
        // T with its U
        TLinha(240)
            .Em(1, "00100013")
            .Em(9, "00001T")
            .Em(16, "06")
            .Em(38, "00000000000000045")
            .Em(58, "7")
            .Em(74, "10032024000000000012345")
            .Em(106, "DAM-0001")
            .Em(133, "112345678909")
            .Em(149, "JOSE DA CONCEICAO")
            .Em(199, "000000000000250")
            .Em(214, "0000000000"),
        TLinha(240)
            .Em(1, "00100013")
            .Em(9, "00002U")
            .Em(18, "000000000000041")
            .Em(33, "000000000000000")
            .Em(48, "000000000000000")
            .Em(63, "000000000000000")
            .Em(78, "000000000012386")
            .Em(93, "000000000000000")
            .Em(108, "000000000000000")
            .Em(123, "000000000000000")
            .Em(138, "1103202412032024"),
        // neither T nor U: moved past
        TLinha(240).Em(1, "00100013").Em(9, "00003Y"),
        // T without U; the nosso número ends at 48; nothing carried over from the title before
        TLinha(240)
            .Em(1, "00100013")
            .Em(9, "00004T")
            .Em(16, "02")
            .Em(38, "123")
            .Em(58, "7")
            .Em(74, "15042024000000000150000")
            .Em(106, "DAM-0002")
            .Em(199, "000000000000000")
            .Em(214, "AB12      "),
        TLinha(240).Em(1, "00100015"),
        TLinha(240).Em(1, "00199999"),
    };
}

// The two digits of ano end the header's date, which lets a test choose the century case. The two
// details carry the same kind of data at different places: the type 1 record has its own number at
// 38 and the bank's at 63, the type 7 record at 39 and 64. In both, the text at 254 overwrites the
// end of the zeros laid from 215, so the order of those calls matters. The record that starts with
// 5 must give no title.
std::vector<std::string> BB400(const char* ano = "24") {
    return {
        TLinha(400)
            .Em(1, "02RETORNO01COBRANCA")
            .Em(47, "PREFEITURA MUNICIPAL")
            .Em(77, "001")
            .Em(95, std::string("0103") + ano)
            .Em(101, "0000017"),
        TLinha(400)
            .Em(1, "10212345678000199")
            .Em(18, "12345")
            .Em(38, "DAM-0001")
            .Em(63, "00000000045")
            .Em(81, "  ")
            .Em(107, "1706100324")
            .Em(117, "1001")
            .Em(153, "0000000012345")
            .Em(176, "110324")
            .Em(189, "0000000000000")
            .Em(215, std::string(52, '0'))
            .Em(254, "00000000123860000000000041")
            .Em(347, "JOSE DA CONCEICAO"),
        TLinha(400).Em(1, "5"),
        TLinha(400)
            .Em(1, "70212345678000199")
            .Em(18, "12345")
            .Em(39, "DAM-0002")
            .Em(64, "12345678901234567")
            .Em(87, "09")
            .Em(107, "3103150324")
            .Em(117, "1002")
            .Em(153, "0000000150000")
            .Em(176, "000000")
            .Em(189, "0000000000000")
            .Em(215, std::string(52, '0'))
            .Em(254, "00000000000000000000000000099"),
        TLinha(400).Em(1, "9"),
    };
}

// The text at 53 joins a 15-digit amount in cents and a two-digit return code: 00000000001234500
// is 123.45 with code 00, a debit made, and 00000000000500001 is 50.00 with code 01, refused for
// lack of funds.
std::vector<std::string> BB150() {
    return {
        TLinha(150).Em(1, "A2").Em(43, "001BANCO DO BRASIL").Em(66, "20240301000017"),
        TLinha(150).Em(1, "F0001000000420001").Em(45, "20240310").Em(53, "00000000001234500"),
        TLinha(150).Em(1, "F0001000000430001").Em(45, "20240311").Em(53, "00000000000500001"),
        TLinha(150).Em(1, "Z"),
    };
}

// One detail whose occurrence, reason and credit date vary while the rest stays fixed. The text at
// 22 packs wallet 009, branch 01234, account 0009876 and digit 5; its last character falls on 38
// and is overwritten by the next call. The six blanks of the default credito stand for a title
// without a credit date.
std::string Bradesco(const char* ocorrencia, const char* motivo, const char* credito = "      ") {
    return TLinha(400)
        .Em(1, "10212345678000199")
        .Em(22, "00901234000987658")
        .Em(38, "DAM-0001")
        .Em(71, "000000000453")
        .Em(109, ocorrencia)
        .Em(111, "110324")
        .Em(147, "100324")
        .Em(153, "0000000012345")
        .Em(176, "00000000002500000000000000")
        .Em(215, std::string(39, '0') + "0000000012386" + "0000000000041" + std::string(13, '0'))
        .Em(296, credito)
        .Em(319, motivo);
}

// The order of the details fixes the title indexes used in the tests: 0 is paid, 1 is written off
// with reason 16, 2 is refused with reason 99, and 3 and 4 are accepted entries that carry reasons
// the reader must ignore. Only the paid one has a credit date, so a value carried over to its
// neighbour would show.
std::vector<std::string> Bradesco400(const char* ano = "24") {
    return {TLinha(400)
                .Em(1, "02RETORNO01COBRANCA")
                .Em(47, "PREFEITURA MUNICIPAL")
                .Em(77, "237BRADESCO")
                .Em(95, std::string("0103") + ano)
                .Em(109, "00017"),
            Bradesco("06", "00", "120324"),
            Bradesco("10", "16"),
            Bradesco("03", "99"),
            Bradesco("02", "20"),
            Bradesco("02", "77"),
            TLinha(400).Em(1, "9")};
}

// For files that must be read. The check does not stop the test, so a false result is reported and
// the remessa is still returned, by value, for the caller's own checks. An exception is not caught
// here and fails the calling test.
TRLBRemessa Ler(const std::vector<std::string>& linhas) {
    TRLBRemessa r;
    r.NomeArquivo = "retorno.ret";
    EXPECT_TRUE(r.LerRetorno(linhas));
    return r;
}

// Turns a refusal into its text, so a test can compare the whole message. The marker in brackets
// comes back when nothing was thrown, which makes an unexpected success fail the comparison
// visibly. The file name is set because some of the messages begin with it.
std::string Mensagem(const std::vector<std::string>& linhas) {
    TRLBRemessa r;
    r.NomeArquivo = "retorno.ret";
    try {
        r.LerRetorno(linhas);
    } catch (const Platform::Rtl::Exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

} // namespace

TEST(RetornoBB240, SegmentsTAndU) {
    TRLBRemessa r = Ler(BB240());
    EXPECT_EQ(r.LayoutArquivo, TLayoutArquivo::laCNAB240);
    EXPECT_EQ(r.NumeroArquivo, 17);
    // The date comes from the batch header, at 192, since the file header built above carries
    // none; the file number comes from the file header, at 158.
    EXPECT_EQ(r.DataArquivo, EncodeDate(2024, 3, 1));
    // Three details start a T or Y record, yet two titles result: the U completes the T before it,
    // and the Y adds nothing. The assertion is fatal because the lines below index the list.
    ASSERT_EQ(r.Titulos.Count(), 2);
    const TRLBTitulo& pago = r.Titulos[0];
    EXPECT_EQ(pago.TipoOcorrencia, TTO::toRetornoLiquidado);
    EXPECT_EQ(pago.DescricaoOcorrenciaOriginal, "06-Liquidação Normal");
    EXPECT_EQ(pago.NossoNumero, "00000000000000045");
    EXPECT_EQ(pago.SeuNumero, "DAM-0001");
    EXPECT_EQ(pago.Carteira, "7");
    EXPECT_EQ(pago.DataVencimento, EncodeDate(2024, 3, 10));
    EXPECT_EQ(pago.ValorDocumento, TDecimal::Parse("123.45"));
    EXPECT_EQ(pago.ValorDespesaCobranca, TDecimal::Parse("2.50"));
    EXPECT_EQ(pago.ValorMoraJuros, TDecimal::Parse("0.41"));
    EXPECT_EQ(pago.ValorPago, TDecimal::Parse("123.86"));
    EXPECT_EQ(pago.DataOcorrencia, EncodeDate(2024, 3, 11));
    EXPECT_EQ(pago.DataCredito, EncodeDate(2024, 3, 12));
    EXPECT_EQ(pago.Cedente.Nome, "PREFEITURA MUNICIPAL");
    EXPECT_EQ(pago.Cedente.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
    EXPECT_EQ(pago.Cedente.ContaBancaria.Banco.Codigo(), "001");
    EXPECT_EQ(pago.Sacado.Nome, "JOSE DA CONCEICAO");
    // The character at 133 is the kind of document, and the number follows it: "112345678909" is
    // kind 1 and 12345678909.
    EXPECT_EQ(pago.Sacado.NumeroCPFCGC, "12345678909");

    const TRLBTitulo& entrada = r.Titulos[1];
    EXPECT_EQ(entrada.TipoOcorrencia, TTO::toRetornoRegistroConfirmado);
    EXPECT_EQ(entrada.NossoNumero, "123");
    // The field is ten characters wide and loses its trailing blanks here. The CNAB 400 reader
    // keeps them, as its test expects two blanks for an empty reason.
    EXPECT_EQ(entrada.MotivoRejeicaoComando, "AB12");
    // A fresh title: nothing of the paid title before it.
    EXPECT_EQ(entrada.ValorPago, TDecimal(0));
    // A default TDateTime is how a title shows that it has no such date. This T had no U, which is
    // where the credit date is read.
    EXPECT_EQ(entrada.DataCredito, TDateTime());
    EXPECT_EQ(entrada.Sacado.Nome, "");
}

TEST(RetornoBB240, RefusedFiles) {
    auto semNossoNumero = BB240();
    semNossoNumero[5] = TLinha(240)
                            .Em(1, "00100013")
                            .Em(9, "00004T")
                            .Em(16, "02")
                            .Em(74, "15042024")
                            .Em(82, "000000000150000")
                            .Em(199, "000000000000000");
    EXPECT_EQ(Mensagem(semNossoNumero), "Título sem nosso número na linha 6 do retorno");

    auto curta = BB240();
    // The width is checked on each detail and not just on the header: the fourth line, cut to 100,
    // is named with its own length.
    curta[3].resize(100);
    EXPECT_EQ(Mensagem(curta), "Tamanho de registro diferente de 240 bytes. Tamanho = 100 bytes (linha 4)");

    auto letra = BB240();
    // Offset 90 is position 91, the tenth character of the amount at 82 to 96. The message must
    // quote the field as it stands, with the letter in tenth place, and not take it as zero.
    letra[2].replace(90, 1, "A");
    EXPECT_EQ(Mensagem(letra), "Valor inválido nas posições 82 a 96 da linha 3: '000000000A12345'");

    auto outroBanco = BB240();
    // Only the header changes, which is enough because the driver picks the bank from the first
    // line. The direct call below skips the driver and shows that the reader of bank 001 also
    // refuses a header of another bank.
    outroBanco[0].replace(0, 3, "104");
    EXPECT_EQ(Mensagem(outroBanco),
              "Processamento de arquivos remessa / retorno para o banco 104 não está disponível");
    TRLBRemessa r;
    EXPECT_THROW(TRLBanco001::LerRetornoCNAB240(r, outroBanco), Platform::Rtl::Exception);

    auto semLote = BB240();
    // Offset 8 is position 9, where the batch header says T01. With another letter there the file
    // is refused as a whole, although its header is good.
    semLote[1].replace(8, 3, "X01");
    EXPECT_EQ(Mensagem(semLote), "Este não é um lote de retorno de cobrança");
    auto remessa = BB240();
    // Position 143 tells the direction of the file: 2 for a return, 1 for a remittance.
    remessa[0][142] = '1';
    EXPECT_EQ(Mensagem(remessa), "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240");
    auto header = BB240();
    // Position 8 is the record type, 0 for a file header. A 1 there leaves bank and width right,
    // so the layout is still recognised and the refusal comes from the check of the record itself.
    header[0][7] = '1';
    EXPECT_EQ(Mensagem(header),
              "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240");
}

TEST(RetornoBB400, Types1And7AndTheCenturyRule) {
    TRLBRemessa r = Ler(BB400());
    EXPECT_EQ(r.LayoutArquivo, TLayoutArquivo::laCNAB400);
    EXPECT_EQ(r.NumeroArquivo, 17);
    ASSERT_EQ(r.Titulos.Count(), 2);
    const TRLBTitulo& t1 = r.Titulos[0];
    EXPECT_EQ(t1.TipoOcorrencia, TTO::toRetornoLiquidado);
    EXPECT_EQ(t1.DescricaoOcorrenciaOriginal, "06-Liquidação Normal");
    EXPECT_EQ(t1.NossoNumero, "00000000045");
    EXPECT_EQ(t1.SeuNumero, "DAM-0001");
    // The text "1706100324" at 107 holds three fields in a row: wallet 17, occurrence 06 and the
    // date 10/03/24.
    EXPECT_EQ(t1.Carteira, "17");
    EXPECT_EQ(t1.DataOcorrencia, EncodeDate(2024, 3, 10));
    EXPECT_EQ(t1.DataCredito, EncodeDate(2024, 3, 11));
    EXPECT_EQ(t1.ValorPago, TDecimal::Parse("123.86"));
    EXPECT_EQ(t1.ValorMoraJuros, TDecimal::Parse("0.41"));
    EXPECT_EQ(t1.Sacado.Nome, "JOSE DA CONCEICAO");
    // The reason keeps its two blanks as read, while its description is empty. A caller that tests
    // for "no reason" in this layout must allow for the blanks.
    EXPECT_EQ(t1.MotivoRejeicaoComando, "  ");
    EXPECT_EQ(t1.DescricaoMotivoRejeicaoComando, "");
    const TRLBTitulo& t7 = r.Titulos[1];
    // The type 7 record has room for 17 digits, where type 1 has 11. Reading one with the other's
    // positions would give a number of the wrong length.
    EXPECT_EQ(t7.NossoNumero, "12345678901234567");
    EXPECT_EQ(t7.SeuNumero, "DAM-0002");
    EXPECT_EQ(t7.Carteira, "31");
    EXPECT_EQ(t7.ValorMoraJuros, TDecimal(0)); // wallet 31
    EXPECT_EQ(t7.MotivoRejeicaoComando, "09");
    EXPECT_EQ(t7.DescricaoMotivoRejeicaoComando, "09-Data de vencimento inválida");
    EXPECT_EQ(t7.TipoOcorrencia, TTO::toRetornoComandoRecusado);
    EXPECT_EQ(t7.DescricaoOcorrenciaOriginal, "03-Comando recusado");
    EXPECT_EQ(t7.Sacado.Nome, "");
    // The record holds 000000 at 176. Zeros count as no date and do not raise an error.
    EXPECT_EQ(t7.DataCredito, TDateTime());

    // Two-digit years from 70 on belong to the 1900s and those below to the 2000s. Here 75 gives
    // 1975 and 69 gives 2069; the Bradesco test adds 70, the first year on the other side.
    EXPECT_EQ(Platform::Rtl::YearOf(Ler(BB400("75")).DataArquivo), 1975);
    EXPECT_EQ(Platform::Rtl::YearOf(Ler(BB400("69")).DataArquivo), 2069);
    EXPECT_EQ(Platform::Rtl::YearOf(Ler(BB400("05")).DataArquivo), 2005);
}

TEST(RetornoBB150, AutomaticDebit) {
    TRLBRemessa r = Ler(BB150());
    EXPECT_EQ(r.LayoutArquivo, TLayoutArquivo::laCNAB150);
    EXPECT_EQ(r.DataArquivo, EncodeDate(2024, 3, 1));
    EXPECT_EQ(r.NumeroArquivo, 17);
    ASSERT_EQ(r.Titulos.Count(), 2);
    const TRLBTitulo& pago = r.Titulos[0];
    EXPECT_EQ(pago.TipoOcorrencia, TTO::toRetornoLiquidado);
    EXPECT_EQ(pago.DescricaoOcorrenciaOriginal, "Débito efetuado.");
    // The record has a single amount, so a debit that was made fills both the face value and the
    // paid value with it.
    EXPECT_EQ(pago.ValorPago, pago.ValorDocumento);
    EXPECT_EQ(pago.ValorDocumento, TDecimal::Parse("123.45"));
    // The 12 characters at 5 to 16 are the document number, 100000042000. The bank's number is the
    // same text with five zeros in front, which brings it to 17.
    EXPECT_EQ(pago.NossoNumero, "00000100000042000");
    EXPECT_EQ(pago.NumeroDocumento, "100000042000");
    EXPECT_EQ(pago.DataCredito, EncodeDate(2024, 3, 10));
    EXPECT_EQ(pago.Carteira, "0");
    const TRLBTitulo& recusado = r.Titulos[1];
    EXPECT_EQ(recusado.TipoOcorrencia, TTO::toRetornoOutrasOcorrencias);
    EXPECT_EQ(recusado.DescricaoOcorrenciaOriginal, "Débito não efetuado - Insuficiência de fundos.");

    auto outro = BB150();
    // The second character of the header tells the kind of file; only the value 2 is used here as
    // a return, and 1 must be refused even though the width and the details fit.
    outro[0].replace(0, 2, "A1");
    EXPECT_EQ(Mensagem(outro),
              "retorno.ret não é um arquivo de retorno de débito automático com layout CNAB150");
}

TEST(RetornoBradesco400, OccurrencesAndReasons) {
    TRLBRemessa r = Ler(Bradesco400());
    EXPECT_EQ(r.NumeroArquivo, 17);
    ASSERT_EQ(r.Titulos.Count(), 5);
    const TRLBTitulo& pago = r.Titulos[0];
    EXPECT_EQ(pago.TipoOcorrencia, TTO::toRetornoLiquidado);
    EXPECT_EQ(pago.DescricaoOcorrenciaOriginal, "06-Liquidação  normal");
    // The record says reason 00, but a paid title does not read the field, so the text stays empty
    // and is not "00".
    EXPECT_EQ(pago.MotivoRejeicaoComando, "");
    // The record holds 12 characters at 71, 000000000453; the number is the first 11, and the last
    // 3 is left out.
    EXPECT_EQ(pago.NossoNumero, "00000000045");
    EXPECT_EQ(pago.Carteira, "009");
    EXPECT_EQ(pago.Cedente.ContaBancaria.CodigoAgencia, "01234");
    EXPECT_EQ(pago.Cedente.ContaBancaria.NumeroConta, "0009876");
    EXPECT_EQ(pago.Cedente.ContaBancaria.DigitoConta, "5");
    EXPECT_EQ(pago.DataVencimento, EncodeDate(2024, 3, 10));
    EXPECT_EQ(pago.DataCredito, EncodeDate(2024, 3, 12));
    EXPECT_EQ(pago.ValorDespesaCobranca, TDecimal::Parse("2.50"));
    EXPECT_EQ(pago.ValorPago, TDecimal::Parse("123.86"));
    EXPECT_EQ(pago.ValorMoraJuros, TDecimal::Parse("0.41"));
    EXPECT_EQ(pago.ValorOutrosCreditos, TDecimal(0));

    // For occurrence 10 the reason decides the type. Reason 16 turns the write-off into an invalid
    // due date, and the description joins both texts with the reason in brackets.
    EXPECT_EQ(r.Titulos[1].TipoOcorrencia, TTO::toRetornoDataVencimentoInvalida);
    EXPECT_EQ(r.Titulos[1].DescricaoOcorrenciaOriginal,
              "10-Baixado conforme instruções da Agência (16-Data Vencimento Inválida)");
    EXPECT_EQ(r.Titulos[1].DataCredito, TDateTime()); // not carried over from the paid title
    EXPECT_EQ(r.Titulos[2].TipoOcorrencia, TTO::toRetornoRegistroRecusado);
    EXPECT_EQ(r.Titulos[2].MotivoRejeicaoComando, "99");
    EXPECT_EQ(r.Titulos[2].DescricaoMotivoRejeicaoComando, "99 - Outros motivos");
    // An accepted entry reads no reason.
    EXPECT_EQ(r.Titulos[3].TipoOcorrencia, TTO::toRetornoRegistroConfirmado);
    EXPECT_EQ(r.Titulos[3].MotivoRejeicaoComando, "");
    EXPECT_EQ(r.Titulos[4].MotivoRejeicaoComando, "");

    EXPECT_EQ(Platform::Rtl::YearOf(Ler(Bradesco400("70")).DataArquivo), 1970);
    EXPECT_EQ(Platform::Rtl::YearOf(Ler(Bradesco400("69")).DataArquivo), 2069);

    auto baixa = Bradesco400();
    // Record 1 of the file is title 0. Reason 20 with the same occurrence 10 leads to another type
    // than reason 16 did, so the two cases together show that the reason is what selects it.
    baixa[1] = Bradesco("10", "20");
    EXPECT_EQ(Ler(baixa).Titulos[0].TipoOcorrencia, TTO::toRetornoBaixaComTransferenciaParaDesconto);
    EXPECT_EQ(Ler(baixa).Titulos[0].DescricaoMotivoRejeicaoComando,
              "20-Título Baixado e transferido para desconto");

    auto semNumero = Bradesco400();
    // Offset 108 is position 109, where the file number starts. Letters there give number 0 and
    // the file is still read, unlike a letter in a title's amount, which stops the CNAB 240
    // reader.
    semNumero[0].replace(108, 5, "ABCDE");
    EXPECT_EQ(Ler(semNumero).NumeroArquivo, 0);

    // The bank code is changed in each record so that the file is a consistent CNAB 240 file of
    // bank 237. Bank and layout are both recognised, and the refusal concerns their combination.
    auto cnab240 = BB240();
    for (auto& l : cnab240)
        l.replace(0, 3, "237");
    EXPECT_EQ(
        Mensagem(cnab240),
        "A leitura de arquivo de retorno para o BRADESCO não está está disponível para o layout laCNAB240");
}

TEST(RetornoDriver, LayoutAndBankByTheFirstLine) {
    TRLBRemessa r;
    // Three lines are passed but the empty one does not count. Header and trailer alone give false
    // and an empty list, not an exception, so callers must look at the result as well.
    EXPECT_FALSE(r.LerRetorno({BB400()[0], "", BB400()[4]}));
    EXPECT_EQ(r.Titulos.Count(), 0);
    auto comVazias = BB400();
    // An empty line before the header must not be taken as the first line, by which layout and
    // bank are chosen. The second goes between two details. They are separate statements because
    // an insertion invalidates the vector's iterators.
    comVazias.insert(comVazias.begin(), "");
    comVazias.insert(comVazias.begin() + 3, "");
    EXPECT_EQ(Ler(comVazias).Titulos.Count(), 2);
    // A width of 200 matches none of the layouts read in these tests. The expected message shows
    // that such a file still gets as far as the choice of bank and is refused there, under code
    // 800.
    EXPECT_EQ(Mensagem({std::string(200, '2'), std::string(200, ' '), std::string(200, ' ')}),
              "Processamento de arquivos remessa / retorno para o banco 800 não está disponível");
    // Three short lines pass the check on the number of lines, so this reaches the refusal for an
    // unrecognised layout, which names both widths that were possible.
    EXPECT_EQ(Mensagem({"abc", "def", "ghi"}),
              "retorno.ret não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
    TRLBRemessa arquivo;
    // The overload without lines reads the file named in NomeArquivo. A file that cannot be opened
    // must raise the platform's exception and not look like an empty return.
    arquivo.NomeArquivo = "/nao/existe.ret";
    EXPECT_THROW(arquivo.LerRetorno(), Platform::Rtl::Exception);
}

// A return file read from disk keeps its records whatever its line ends: CR LF, LF, CR alone, or a mix, with
// empty lines among them.
TEST(RetornoDriver, EveryLineEndOfAFileOnDisk) {
    // The process number keeps test runs in parallel from writing over each other's file.
    const auto arquivo =
        std::filesystem::temp_directory_path() / ("zuv-retorno-" + std::to_string(::getpid()) + ".ret");
    const auto linhas = BB400();
    // The last set has five ends for the five records, so each record gets a different one. The
    // doubled ends leave empty lines, one of them between the last detail and the trailer and one
    // after the trailer.
    for (const std::vector<std::string>& fins : std::vector<std::vector<std::string>>{
             {"\r\n"}, {"\n"}, {"\r"}, {"\r", "\n", "\r\n", "\r\r", "\n\n"}}) {
        std::string texto;
        for (std::size_t i = 0; i < linhas.size(); ++i)
            texto += linhas[i] + fins[i % fins.size()];
        // Binary mode keeps the line ends exactly as built. The stream is a temporary, destroyed
        // at the end of this statement, so the file is flushed and closed before LerRetorno opens
        // it.
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
        TRLBRemessa r;
        r.NomeArquivo = arquivo.string();
        ASSERT_TRUE(r.LerRetorno()) << fins.size();
        EXPECT_EQ(r.Titulos.Count(), 2) << fins.size();
        EXPECT_EQ(r.LayoutArquivo, TLayoutArquivo::laCNAB400);
    }
    std::filesystem::remove(arquivo);
}

// Every file cut short, widened, or with a wrong character anywhere ends in titles or a clear error.
TEST(RetornoDriver, BrokenFilesEndInAResultOrAClearError) {
    const std::vector<std::vector<std::string>> arquivos{BB240(), BB400(), BB150(), Bradesco400()};
    int erros = 0, lidos = 0;
    for (const auto& original : arquivos) {
        for (std::size_t l = 0; l < original.size(); ++l) {
            // Steps of 7 keep the run short while still landing in many fields: a record of 240
            // gives 35 positions, 0 to 238, and with four changes each 140 broken files.
            for (std::size_t pos = 0; pos < original[l].size(); pos += 7) {
                for (int mutacao = 0; mutacao < 4; ++mutacao) {
                    // A fresh copy for each change, so a file has exactly one fault and a failure
                    // message points at its cause.
                    auto linhas = original;
                    switch (mutacao) {
                    case 0:
                        linhas[l][pos] = 'x';
                        break;
                    case 1:
                        // A byte above 127 is negative where char is signed, which would trip a
                        // reader that passes it unconverted to a character test or uses it as an
                        // index.
                        linhas[l][pos] = '\xE9';
                        break;
                    case 2:
                        // At position 0 this empties the line altogether, so the cases also cover
                        // a file with a record missing, header included.
                        linhas[l].resize(pos);
                        break;
                    case 3:
                        // One extra character moves the rest of the record to the right and makes
                        // it one too long, so both the width check and the fields behind it are
                        // exercised.
                        linhas[l].insert(pos, "1");
                        break;
                    }
                    TRLBRemessa r;
                    try {
                        r.LerRetorno(linhas);
                        // Counts each call that returns, whether it gave true or false; the test
                        // asks for an orderly end, not for particular titles.
                        ++lidos;
                    } catch (const Platform::Rtl::Exception&) {
                        // The platform's exception is the clear error a caller is meant to handle.
                        // The handler below it sees just the other standard ones, such as an
                        // out_of_range from a substring, and reports them as failures with the
                        // place of the change.
                        ++erros;
                    } catch (const std::exception& e) {
                        ADD_FAILURE()
                            << "line " << l << " pos " << pos << " mutation " << mutacao << ": " << e.what();
                    }
                }
            }
        }
    }
    // Both counters must move, otherwise a reader that refused everything, or accepted everything,
    // would pass unnoticed.
    EXPECT_GT(erros, 0);
    EXPECT_GT(lidos, 0);
}

namespace {

// A settled title that holds only its value, its beneficiary and its payer.
TRLBTitulo TituloSoComValor() {
    TRLBTitulo so;
    so.TipoOcorrencia = TTO::toRetornoLiquidado;
    // Emptied explicitly, so that the title does not depend on what its construction puts there.
    so.LocalPagamento.clear();
    so.ValorDocumento = TDecimal::Parse("1234.5");
    so.Cedente.Nome = "PREFEITURA";
    so.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    so.Cedente.NumeroCPFCGC = "12345678000199";
    so.Sacado.Nome = "JOSÉ";
    so.Sacado.NumeroCPFCGC = "12345678909";
    return so;
}

} // namespace

TEST(RetornoDriver, TextReportOfTheFileAndItsTitles) {
    // Nothing is read from disk: the fields are set by hand, so the report is tested apart from
    // the readers.
    TRLBRemessa arquivo;
    arquivo.NomeArquivo = "/retornos/CBR001.ret";
    arquivo.NumeroArquivo = 12;
    arquivo.DataArquivo = EncodeDate(2024, 3, 11);
    // The report has no name of its own for this layout and prints "Outro".
    arquivo.LayoutArquivo = TLayoutArquivo::laCNAB150;
    arquivo.TipoMovimento = TTipoMovimento::tmRetornoTeste;

    // Only a value: the occurrence line, the value and the two person blocks.
    const TRLBTitulo so = TituloSoComValor();
    arquivo.Titulos.Add(so);

    TRLBTitulo cheio = so;
    cheio.TipoOcorrencia = TTO::toRetornoDataVencimentoInvalida;
    cheio.OcorrenciaOriginal = "06";
    cheio.NossoNumero = "00000000001";
    cheio.Carteira = "18";
    // The bank has a part in more than its own line: the report prints the bank's number with a
    // check digit, 00000000001-9, though the title stores it without one.
    cheio.Cedente.ContaBancaria.Banco.SetCodigo("001");
    cheio.Cedente.ContaBancaria.CodigoAgencia = "1234";
    cheio.Cedente.ContaBancaria.NumeroConta = "98765";
    cheio.Cedente.ContaBancaria.DigitoConta = "X";
    cheio.Cedente.CodigoCedente = "123456";
    cheio.Cedente.DigitoCodigoCedente = "7";
    // The expected report shows this code as 001-9 - BANCO DO BRASIL, not as 800.
    cheio.Sacado.ContaBancaria.Banco.SetCodigo("800");
    cheio.Sacado.ContaBancaria.CodigoAgencia = "0001";
    cheio.Sacado.ContaBancaria.NumeroConta = "55";
    cheio.Sacado.ContaBancaria.DigitoConta = "1";
    cheio.Sacado.Endereco.Rua = "Rua A";
    // Printed with its hyphen as 88101-020. The address parts left empty keep their separators in
    // the expected line, so the row of dashes there is intended.
    cheio.Sacado.Endereco.CEP = "88101020";
    cheio.DataVencimento = EncodeDate(2024, 3, 10);
    cheio.DataCredito = EncodeDate(2024, 3, 12);
    cheio.DataMoraJuros = EncodeDate(2024, 3, 11);
    cheio.ValorMoraJuros = TDecimal::Parse("0.50");
    cheio.ValorDespesaCobranca = TDecimal::Parse("2.00");
    cheio.ValorDesconto = TDecimal::Parse("10.00");
    cheio.Instrucoes = {"Não receber após 30 dias"};
    arquivo.Titulos.Add(cheio);

    // The comparison is exact, line by line and blank by blank. The two occurrence lines differ in
    // the blanks before the colon, and aligning them would break the test. The credit value is
    // worked out by the report: 1234.50 less 2.00 of charges and 10.00 of discount, plus 0.50 of
    // interest, is 1223.00. The first title, with nothing to add or deduct, has no such line.
    const std::vector<std::string> esperado = {
        std::string(80, '='), "", "Nome do arquivo  : /retornos/CBR001.ret", "Número do arquivo: 12",
        "Data do arquivo  : 11/03/2024", "Layout do arquivo: Outro", "Tipo de movimento: Retorno - Teste", "",
        std::string(80, '='),
        // The title with only a value.
        "", "Tipo ocorrência  : O título foi liquidado", "Valor documento  : 1.234,50", "CEDENTE",
        " Nome / CNPJ     : PREFEITURA / 12.345.678/0001-99", "SACADO",
        " Nome / CPF      : JOSÉ / 123.456.789-09", "", std::string(80, '-'),
        // The full one.
        "", "Tipo ocorrência : Data de Vencimento Inválida", "Ocorrênc original: 06",
        "Nosso número     : 00000000001-9", "Carteira         : 18", "Data vencimento  : 10/03/2024",
        "Data crédito     : 12/03/2024", "Valor documento  : 1.234,50", "Despesa cobrança : 2,00",
        "Valor desconto   : 10,00", "Juros a partir de: 11/03/2024", "Valor juros/dia  : 0,50",
        "Valor do crédito : 1.223,00", "CEDENTE", " Nome / CNPJ     : PREFEITURA / 12.345.678/0001-99",
        " Banco/Ag./Conta : 001-9 - BANCO DO BRASIL / 1234 / 98765-X", " Código cedente  : 123456-7",
        "SACADO", " Nome / CPF      : JOSÉ / 123.456.789-09",
        " Endereço        : Rua A   -  -  -  - 88101-020",
        " Banco/Ag./Conta : 001-9 - BANCO DO BRASIL / 0001 / 55-1",
        "<INSTRUÇÕES>     :", "Não receber após 30 dias", "", std::string(80, '-')};
    const std::vector<std::string> linhas = arquivo.Relatorio();
    // On a failure the whole report is printed as text, which is easier to compare than two
    // vectors.
    EXPECT_EQ(linhas, esperado) << Platform::Rtl::JoinStrings(linhas, "\n");

    // Every occurrence without a text of its own shares one.
    EXPECT_EQ(TextoOcorrencia(TTO::toRetornoLiquidadoEmCartorio), "Outra ocorrência não identificada");
    EXPECT_EQ(TextoOcorrencia(TTO::toRemessaAlterarNumeroControle), "Outra ocorrência não identificada");
    EXPECT_EQ(TextoOcorrencia(TTO::toRetornoRecebimentoInstrucaoDispensarJuros),
              "Recebimento de instrucão para dispensar juros");
}

namespace {

// The dataset a screen would make for the titles of a file: texts, with the dates it keeps as dates and the
// amounts as decimals.
std::shared_ptr<TRowSet> DatasetDosTitulos() {
    // The caller must keep the returned pointer for as long as the remessa uses the dataset, since
    // the remessa does not keep it alive; the test of a released dataset below depends on that.
    auto set = std::make_shared<TRowSet>("cdsTitulos");
    // Due, occurrence and credit dates are text columns here, so the loader has to write them
    // formatted, as 10/03/2024, while the four in the later loop receive real dates.
    for (const char* texto :
         {"TipoOcorrencia", "OcorrenciaOriginal", "MotivoRejeicaoComando", "DescricaoMotivoRejeicaoComando",
          "SeuNumero", "NossoNumero", "Carteira", "NumeroDocumento", "DataDocumento", "DataVencimento",
          "DataOcorrencia", "DataCredito", "Instrucoes", "CedenteCodigoDig"})
        set->AddField(texto, TFieldKind::Text);
    for (const char* valor : {"ValorDocumento", "ValorDespesaCobranca", "ValorDesconto", "ValorMoraJuros",
                              "ValorOutrosCreditos", "ValorIOF", "ValorCredito"})
        set->AddField(valor, TFieldKind::Decimal);
    for (const char* data : {"DataDesconto", "DataMoraJuros", "DataProtesto", "DataBaixa"})
        set->AddField(data, TFieldKind::Date);
    // Prefix and suffix together make 22 columns, from CedenteNome to SacadoConta. The loader
    // finds columns by name, so the spelling has to match.
    for (const char* pessoa : {"Cedente", "Sacado"})
        for (const char* campo : {"Nome", "NumeroCPFCGC", "EndRua", "EndComplemento", "EndBairro",
                                  "EndCidade", "EndEstado", "EndCEP", "Banco", "Agencia", "Conta"})
            set->AddField(std::string(pessoa) + campo, TFieldKind::Text);
    return set;
}

// Null gets a marker of its own, so the cases can tell a field that was not set from one set to an
// empty text.
std::string ValorDoCampo(const TRowSet& ASet, std::size_t ARow, const char* AField) {
    const TValue& v = ASet.Value(ARow, AField);
    return v.IsNull() ? "<null>" : v.AsString();
}

// Two empty levels below TRLBTitulo, needed only for their type: the search by class must tell
// this one from the class derived from it.
class TituloDoBanco : public TRLBTitulo {};
class TituloDoBancoComAviso : public TituloDoBanco {};

} // namespace

TEST(RemessaDataset, OneRowPerTitleWithTheValuesItHolds) {
    TRLBRemessa arquivo;
    const TRLBTitulo so = TituloSoComValor();
    arquivo.Titulos.Add(so);

    TRLBTitulo cheio = so;
    cheio.OcorrenciaOriginal = "06";
    cheio.DescricaoOcorrenciaOriginal = "Liquidação normal";
    cheio.NossoNumero = "00000000001";
    cheio.Cedente.ContaBancaria.Banco.SetCodigo("001");
    cheio.Cedente.ContaBancaria.CodigoAgencia = "1234";
    cheio.Cedente.ContaBancaria.NumeroConta = "98765";
    cheio.Cedente.ContaBancaria.DigitoConta = "X";
    cheio.Cedente.CodigoCedente = "123456";
    cheio.Cedente.DigitoCodigoCedente = "7";
    cheio.Sacado.ContaBancaria.Banco.SetCodigo("040");
    // Designated initialisers have to follow the order in which the members are declared, so this
    // order cannot be rearranged for reading.
    cheio.Sacado.Endereco = {.Rua = "Rua A",
                             .Numero = "12",
                             .Complemento = "",
                             .Bairro = "Centro",
                             .Cidade = "Aracaju",
                             .EMail = "",
                             .Estado = "SE",
                             .CEP = "49000000"};
    cheio.DataVencimento = EncodeDate(2024, 3, 10);
    cheio.DataCredito = EncodeDate(2024, 3, 12);
    // This title has an abatement and no discount, so the abatement's date and its 3.00 are
    // expected in DataDesconto and ValorDesconto.
    cheio.DataAbatimento = EncodeDate(2024, 3, 5);
    cheio.ValorAbatimento = TDecimal::Parse("3.00");
    cheio.DataMoraJuros = EncodeDate(2024, 3, 11);
    cheio.ValorMoraJuros = TDecimal::Parse("0.50");
    // Other credits are added to the interest column as well as shown in their own: 0.50 and 1.25
    // give 1.75.
    cheio.ValorOutrosCreditos = TDecimal::Parse("1.25");
    cheio.ValorDespesaCobranca = TDecimal::Parse("2.00");
    cheio.Instrucoes = {"Não receber após 30 dias", "Multa de 2%"};
    arquivo.Titulos.Add(cheio);

    // A discount replaces the abatement in the discount columns.
    TRLBTitulo desconto = cheio;
    desconto.ValorDesconto = TDecimal::Parse("10.00");
    desconto.DataDesconto = EncodeDate(2024, 3, 8);
    desconto.Cedente.ContaBancaria.Banco.SetCodigo("341");
    arquivo.Titulos.Add(desconto);

    auto set = DatasetDosTitulos();
    // A row left from an earlier load. With two or three titles mixed up with it the count would
    // be four; the expected three show that loading replaces the rows.
    set->AppendNamedRow({{"TipoOcorrencia", TValue("de uma carga anterior")}});
    arquivo.Dataset = set;
    EXPECT_TRUE(arquivo.CarregaDataset());
    // Fatal, because the cases below read rows 0 to 2 by index.
    ASSERT_EQ(set->RowCount(), 3u);

    struct Case {
        std::size_t Row;
        const char* Field;
        std::string Expected;
    };
    // The credit in row 1 comes from 1234.50 less 2.00 of charges and 3.00 of abatement, plus 0.50
    // of interest and 1.25 of other credits: 1231.25. Decimal columns keep the plain form, 1234.5,
    // without the separators the printed report uses. OcorrenciaOriginal receives the description
    // and not the code 06. The payer's bank, set as 040, is expected as 341-7 - BANCO ITAÚ.
    const std::vector<Case> cases = {
        // Only a value: the occurrence, the value, the names and documents; nothing else is set.
        {0, "TipoOcorrencia", "O título foi liquidado"},
        {0, "ValorDocumento", "1234.5"},
        {0, "CedenteNumeroCPFCGC", "12.345.678/0001-99"},
        {0, "SacadoNumeroCPFCGC", "123.456.789-09"},
        {0, "NossoNumero", "<null>"},
        {0, "DataVencimento", "<null>"},
        {0, "ValorCredito", "<null>"},
        {0, "ValorMoraJuros", "<null>"},
        {0, "CedenteBanco", "<null>"},
        {0, "SacadoEndRua", "<null>"},
        {0, "Instrucoes", "<null>"},
        // The full one.
        {1, "OcorrenciaOriginal", "Liquidação normal"},
        {1, "NossoNumero", "00000000001-9"},
        {1, "DataVencimento", "10/03/2024"},
        {1, "DataCredito", "12/03/2024"},
        {1, "DataDesconto", "05/03/2024"},
        {1, "ValorDesconto", "3.00"},
        {1, "ValorMoraJuros", "1.75"},
        {1, "DataMoraJuros", "11/03/2024"},
        {1, "ValorOutrosCreditos", "1.25"},
        {1, "ValorDespesaCobranca", "2.00"},
        {1, "ValorCredito", "1231.25"},
        {1, "CedenteBanco", "001-9 - BANCO DO BRASIL"},
        {1, "CedenteAgencia", "1234"},
        {1, "CedenteConta", "98765-X"},
        {1, "CedenteCodigoDig", "123456-7"},
        {1, "SacadoBanco", "341-7 - BANCO ITAÚ"},
        {1, "SacadoEndRua", "Rua A, 12"},
        {1, "SacadoEndComplemento", "<null>"},
        {1, "SacadoEndBairro", "Centro"},
        {1, "SacadoEndCEP", "49000-000"},
        {1, "Instrucoes", "Não receber após 30 dias\nMulta de 2%"},
        // Bank 341's nosso número is kept as stored; the discount takes the abatement's columns.
        {2, "NossoNumero", "00000000001"},
        {2, "ValorDesconto", "10.00"},
        {2, "DataDesconto", "08/03/2024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValorDoCampo(*set, c.Row, c.Field), c.Expected) << c.Row << " " << c.Field;
}

TEST(RemessaDataset, WithoutItsDatasetOrWithAFieldItLacksNothingChanges) {
    TRLBRemessa arquivo;
    TRLBTitulo titulo;
    // This value is what makes the short dataset at the end fail, as that one has no SeuNumero
    // column.
    titulo.SeuNumero = "77";
    arquivo.Titulos.Add(titulo);
    // None given, or one the caller has released.
    EXPECT_THROW(arquivo.CarregaDataset(), Platform::Rtl::EInvalidOperation);
    {
        auto liberado = DatasetDosTitulos();
        // The local pointer is the sole owner, so the dataset is gone when the block ends. The
        // remessa must notice this and throw the same error as when no dataset was given.
        arquivo.Dataset = liberado;
    }
    EXPECT_THROW(arquivo.CarregaDataset(), Platform::Rtl::EInvalidOperation);

    // A dataset without a field the title fills keeps its rows.
    auto curto = std::make_shared<TRowSet>("cdsCurto");
    curto->AddField("TipoOcorrencia", TFieldKind::Text).AddField("ValorDocumento", TFieldKind::Decimal);
    curto->AppendNamedRow({{"TipoOcorrencia", TValue("anterior")}});
    arquivo.Dataset = curto;
    // TipoOcorrencia and ValorDocumento exist, so part of the title could be written. The old row
    // must survive nevertheless: a load that fails may neither clear the dataset nor leave half a
    // row in it.
    EXPECT_THROW(arquivo.CarregaDataset(), Platform::Report::EReportError);
    ASSERT_EQ(curto->RowCount(), 1u);
    EXPECT_EQ(curto->Value(0, "TipoOcorrencia").AsString(), "anterior");
}

TEST(TituloList, FindInstanceOfByExactClassOrDescendants) {
    TRLTituloList lista;
    lista.Add(TRLBTitulo());
    // Passing a pointer keeps the object's own class, on which the search depends. Resulting
    // order: base at 0, derived at 1, the class searched for at 2, derived at 3.
    lista.Insert(1, std::make_unique<TituloDoBancoComAviso>());
    lista.Insert(2, std::make_unique<TituloDoBanco>());
    lista.Insert(3, std::make_unique<TituloDoBancoComAviso>());
    struct Case {
        int Exact, Derived;
        int StartAt;
    };
    // (exact TituloDoBanco, TituloDoBanco or derived) from each start.
    for (const Case& c : {Case{2, 1, 0}, Case{2, 1, 1}, Case{2, 2, 2}, Case{-1, 3, 3}, Case{-1, -1, 4},
                          Case{-1, -1, 9}, Case{2, 1, -5}}) {
        EXPECT_EQ(lista.FindInstanceOf<TituloDoBanco>(true, c.StartAt), c.Exact) << c.StartAt;
        EXPECT_EQ(lista.FindInstanceOf<TituloDoBanco>(false, c.StartAt), c.Derived) << c.StartAt;
    }
    EXPECT_EQ(lista.FindInstanceOf<TRLBTitulo>(), 0);
    // Past index 0 there are only derived objects, so the exact search for the base class fails
    // while the wider one finds the next element.
    EXPECT_EQ(lista.FindInstanceOf<TRLBTitulo>(true, 1), -1);
    EXPECT_EQ(lista.FindInstanceOf<TRLBTitulo>(false, 1), 1);
}

// Each field of a detail read from its own positions: every amount, date and text of the records below is
// distinct, so a field read a position off, or from another field's place, comes back with another value.
TEST(RetornoCampos, EveryFieldOfTheBanco001Layouts) {
    // The amounts run 1.01, 2.02, 3.03 and so on, in the order interest, discount, abatement, IOF,
    // paid from position 18. The 99.99 at 93 belongs to no field checked below; it sits right
    // after the paid value, so reading that one field late would show.
    const std::vector<std::string> cnab240{
        TLinha(240)
            .Em(1, "00100000")
            .Em(18, "111222333000181")
            .Em(33, "0000000000987654")
            .Em(53, "043217000000054321")
            .Em(71, "8")
            .Em(73, "  PREFEITURA DE ITU  ")
            .Em(143, "2")
            .Em(158, "000123"),
        TLinha(240).Em(1, "00100011").Em(9, "T01").Em(192, "15042025"),
        TLinha(240)
            .Em(1, "00100013")
            .Em(9, "00001T")
            .Em(16, "25")
            .Em(38, "12345678901")
            .Em(58, "5")
            .Em(74, "20052025000000000054321")
            .Em(106, "SEU-NUMERO-0000000000001")
            .Em(133, "2011222333000181")
            .Em(149, "EMPRESA PAGADORA")
            .Em(199, "000000000000777")
            .Em(214, "A1B2C3D4E5"),
        TLinha(240)
            .Em(1, "00100013")
            .Em(9, "00002U")
            .Em(18, "000000000000101000000000000202000000000000303000000000000404000000000054000")
            .Em(93, "000000000009999")
            .Em(108, "000000000000505000000000000606")
            .Em(138, "2105202522052025"),
        TLinha(240).Em(1, "00100015"),
        TLinha(240).Em(1, "00199999"),
    };
    TRLBRemessa r = Ler(cnab240);
    EXPECT_EQ(r.NumeroArquivo, 123);
    EXPECT_EQ(r.DataArquivo, EncodeDate(2025, 4, 15));
    ASSERT_EQ(r.Titulos.Count(), 1);
    const TRLBTitulo& t = r.Titulos[0];
    EXPECT_EQ(t.Cedente.TipoInscricao, TTipoInscricao::tiPessoaFisica); // "1" at 18
    EXPECT_EQ(t.Cedente.NumeroCPFCGC, "11222333000181");
    EXPECT_EQ(t.Cedente.CodigoCedente, "0000000000987654");
    // The 18 characters at 53 split into branch 04321, its digit 7 and account 000000054321; the
    // account's digit 8 follows at 71.
    EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "04321");
    EXPECT_EQ(t.Cedente.ContaBancaria.DigitoAgencia, "7");
    EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "000000054321");
    EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "8");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "001");
    // The blanks on both sides in the record are there to show that the name is trimmed at both
    // ends.
    EXPECT_EQ(t.Cedente.Nome, "PREFEITURA DE ITU");
    EXPECT_EQ(t.OcorrenciaOriginal, "25");
    EXPECT_EQ(t.TipoOcorrencia, TTO::toRetornoProtestado);
    EXPECT_EQ(t.DescricaoOcorrenciaOriginal, "25-Dispensar Juros");
    EXPECT_EQ(t.NossoNumero, "12345678901"); // position 54 blank: 38 to 48
    EXPECT_EQ(t.Carteira, "5");
    EXPECT_EQ(t.SeuNumero, "SEU-NUMERO-0000000000001");
    EXPECT_EQ(t.DataVencimento, EncodeDate(2025, 5, 20));
    EXPECT_EQ(t.ValorDocumento, TDecimal::Parse("543.21"));
    EXPECT_EQ(t.ValorDespesaCobranca, TDecimal::Parse("7.77"));
    EXPECT_EQ(t.MotivoRejeicaoComando, "A1B2C3D4E5");
    EXPECT_EQ(t.ValorMoraJuros, TDecimal::Parse("1.01"));
    EXPECT_EQ(t.ValorDesconto, TDecimal::Parse("2.02"));
    EXPECT_EQ(t.ValorAbatimento, TDecimal::Parse("3.03"));
    EXPECT_EQ(t.ValorIOF, TDecimal::Parse("4.04"));
    EXPECT_EQ(t.ValorPago, TDecimal::Parse("540.00"));
    EXPECT_EQ(t.ValorOutrasDespesas, TDecimal::Parse("5.05"));
    EXPECT_EQ(t.ValorOutrosCreditos, TDecimal::Parse("6.06"));
    EXPECT_EQ(t.DataOcorrencia, EncodeDate(2025, 5, 21));
    EXPECT_EQ(t.DataCredito, EncodeDate(2025, 5, 22));

    // The four amounts from 215 come as IOF, abatement, discount and paid, the reverse of the CNAB
    // 240 order, with interest after them at 267. Code copied from one reader to the other would
    // swap them.
    const std::vector<std::string> cnab400{
        TLinha(400)
            .Em(1, "02RETORNO01COBRANCA")
            .Em(47, "PREFEITURA DE ITU")
            .Em(77, "001")
            .Em(95, "1504250000123"),
        TLinha(400)
            .Em(1, "10100012345678909")
            .Em(18, "43219")
            .Em(38, "SEU-NUMERO-0000000000001")
            .Em(63, "12345678901")
            .Em(81, "63")
            .Em(107, "1702150425DOC1234567")
            .Em(153, "0000000054321")
            .Em(176, "160425")
            .Em(189, "0000000000505")
            .Em(215, "0000000000404000000000030300000000002020000000054000")
            .Em(267, "0000000000101")
            .Em(347, "EMPRESA PAGADORA"),
        TLinha(400).Em(1, "9"),
    };
    // Assigning to r replaces its titles, so the reference t taken above must not be used from
    // here on; d, and later f, refer to the new ones.
    r = Ler(cnab400);
    EXPECT_EQ(r.NumeroArquivo, 123);
    EXPECT_EQ(r.DataArquivo, EncodeDate(2025, 4, 15));
    ASSERT_EQ(r.Titulos.Count(), 1);
    const TRLBTitulo& d = r.Titulos[0];
    EXPECT_EQ(d.Cedente.TipoInscricao, TTipoInscricao::tiPessoaFisica);
    EXPECT_EQ(d.Cedente.NumeroCPFCGC, "00012345678909");
    EXPECT_EQ(d.Cedente.Nome, "PREFEITURA DE ITU");
    EXPECT_EQ(d.Cedente.ContaBancaria.CodigoAgencia, "4321");
    EXPECT_EQ(d.Cedente.ContaBancaria.DigitoConta, "9");
    EXPECT_EQ(d.SeuNumero, "SEU-NUMERO-0000000000001");
    EXPECT_EQ(d.NossoNumero, "12345678901");
    EXPECT_EQ(d.MotivoRejeicaoComando, "63");
    EXPECT_EQ(d.DescricaoMotivoRejeicaoComando, "63-DV do nosso número inválido");
    EXPECT_EQ(d.Carteira, "17");
    EXPECT_EQ(d.OcorrenciaOriginal, "02");
    EXPECT_EQ(d.TipoOcorrencia, TTO::toRetornoRegistroConfirmado);
    EXPECT_EQ(d.DataOcorrencia, EncodeDate(2025, 4, 15));
    EXPECT_EQ(d.NumeroDocumento, "DOC1234567");
    EXPECT_EQ(d.ValorDocumento, TDecimal::Parse("543.21"));
    EXPECT_EQ(d.DataCredito, EncodeDate(2025, 4, 16));
    EXPECT_EQ(d.ValorOutrasDespesas, TDecimal::Parse("5.05"));
    EXPECT_EQ(d.ValorIOF, TDecimal::Parse("4.04"));
    EXPECT_EQ(d.ValorAbatimento, TDecimal::Parse("3.03"));
    EXPECT_EQ(d.ValorDesconto, TDecimal::Parse("2.02"));
    EXPECT_EQ(d.ValorPago, TDecimal::Parse("540.00"));
    EXPECT_EQ(d.ValorMoraJuros, TDecimal::Parse("1.01"));
    // The type 1 detail has no value for this field, so it stays at zero.
    EXPECT_EQ(d.ValorOutrosCreditos, TDecimal(0));
    EXPECT_EQ(d.Sacado.Nome, "EMPRESA PAGADORA");

    const std::vector<std::string> cnab150{
        TLinha(150).Em(1, "A2").Em(43, "001").Em(66, "20250415000123"),
        TLinha(150).Em(1, "FABC123456789012XYZ-SEU-NUM").Em(45, "2025041600000000005432100"),
        TLinha(150).Em(1, "Z"),
    };
    r = Ler(cnab150);
    EXPECT_EQ(r.NumeroArquivo, 123);
    EXPECT_EQ(r.DataArquivo, EncodeDate(2025, 4, 15));
    ASSERT_EQ(r.Titulos.Count(), 1);
    const TRLBTitulo& f = r.Titulos[0];
    // The field is 25 characters, from 2 to 26. The final M of the record's text is at 27 and must
    // not appear.
    EXPECT_EQ(f.SeuNumero, "ABC123456789012XYZ-SEU-NU");
    EXPECT_EQ(f.NumeroDocumento, "123456789012");
    EXPECT_EQ(f.NossoNumero, "00000123456789012");
    // The record carries one date, which serves as both the occurrence and the credit date.
    EXPECT_EQ(f.DataOcorrencia, EncodeDate(2025, 4, 16));
    EXPECT_EQ(f.DataCredito, EncodeDate(2025, 4, 16));
    EXPECT_EQ(f.ValorDocumento, TDecimal::Parse("543.21"));
    EXPECT_EQ(f.ValorPago, TDecimal::Parse("543.21"));
    EXPECT_EQ(f.Carteira, "0");
    EXPECT_EQ(f.OcorrenciaOriginal, "00");
    EXPECT_EQ(f.TipoOcorrencia, TTO::toRetornoLiquidado);
    EXPECT_EQ(f.MotivoRejeicaoComando, "  ");
    EXPECT_EQ(f.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(f.Cedente.ContaBancaria.Banco.Codigo(), "001");
    EXPECT_EQ(f.Cedente.ContaBancaria.CodigoAgencia, "");
}

TEST(RetornoCampos, EveryFieldOfTheBradescoLayout) {
    // The text at 22 runs through wallet, branch, account, account digit and the 25 characters of
    // the payer's reference without a gap, so a wrong width in one of them would disturb those
    // after it.
    const std::vector<std::string> linhas{
        TLinha(400)
            .Em(1, "02RETORNO01COBRANCA")
            .Em(47, "PREFEITURA DE ITU")
            .Em(77, "237")
            .Em(95, "150425")
            .Em(109, "00123"),
        TLinha(400)
            .Em(1, "10211222333000181")
            .Em(22, "0090432100543218SEU-NUMERO-0000000000001")
            .Em(71, "12345678901")
            .Em(109, "06150425")
            .Em(147, "2005250000000054321")
            .Em(176, "00000000007770000000000505")
            .Em(215, "0000000000404000000000030300000000002020000000054000")
            .Em(267, "00000000001010000000000606")
            .Em(296, "160425")
            .Em(319, "48"),
        TLinha(400).Em(1, "9"),
    };
    TRLBRemessa r = Ler(linhas);
    EXPECT_EQ(r.NumeroArquivo, 123);
    EXPECT_EQ(r.DataArquivo, EncodeDate(2025, 4, 15));
    ASSERT_EQ(r.Titulos.Count(), 1);
    const TRLBTitulo& t = r.Titulos[0];
    EXPECT_EQ(t.Cedente.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
    EXPECT_EQ(t.Cedente.NumeroCPFCGC, "11222333000181");
    EXPECT_EQ(t.Cedente.Nome, "PREFEITURA DE ITU");
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "237");
    EXPECT_EQ(t.Carteira, "009");
    EXPECT_EQ(t.Cedente.ContaBancaria.CodigoAgencia, "04321");
    EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "0054321");
    EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "8");
    EXPECT_EQ(t.SeuNumero, "SEU-NUMERO-0000000000001");
    // The same 25 characters at 38 fill both SeuNumero and NumeroDocumento.
    EXPECT_EQ(t.NumeroDocumento, "SEU-NUMERO-0000000000001");
    EXPECT_EQ(t.NossoNumero, "12345678901");
    EXPECT_EQ(t.OcorrenciaOriginal, "06");
    EXPECT_EQ(t.TipoOcorrencia, TTO::toRetornoLiquidado);
    EXPECT_EQ(t.MotivoRejeicaoComando, ""); // read only for refusals and occurrence 10
    EXPECT_EQ(t.DataOcorrencia, EncodeDate(2025, 4, 15));
    EXPECT_EQ(t.DataVencimento, EncodeDate(2025, 5, 20));
    EXPECT_EQ(t.ValorDocumento, TDecimal::Parse("543.21"));
    EXPECT_EQ(t.ValorDespesaCobranca, TDecimal::Parse("7.77"));
    EXPECT_EQ(t.ValorOutrasDespesas, TDecimal::Parse("5.05"));
    EXPECT_EQ(t.ValorIOF, TDecimal::Parse("4.04"));
    EXPECT_EQ(t.ValorAbatimento, TDecimal::Parse("3.03"));
    EXPECT_EQ(t.ValorDesconto, TDecimal::Parse("2.02"));
    EXPECT_EQ(t.ValorPago, TDecimal::Parse("540.00"));
    EXPECT_EQ(t.ValorMoraJuros, TDecimal::Parse("1.01"));
    EXPECT_EQ(t.ValorOutrosCreditos, TDecimal::Parse("6.06"));
    EXPECT_EQ(t.DataCredito, EncodeDate(2025, 4, 16));

    auto recusado = linhas;
    // Only the occurrence changes, at position 109. The reason 48 was in the record before and
    // went unread with 06; as a refusal the same record now yields it with its description.
    recusado[1].replace(108, 2, "03");
    // The result needs a name: a reference into the titles of a temporary would dangle after the
    // statement.
    const TRLBRemessa lido = Ler(recusado);
    const TRLBTitulo& motivo = lido.Titulos[0];
    EXPECT_EQ(motivo.MotivoRejeicaoComando, "48");
    EXPECT_EQ(motivo.DescricaoMotivoRejeicaoComando, "48 - CEP irregular");
}
