// The slip layout: each bank's printed texts, the queue of prepared slips, the three models on the report
// engine and a PDF whose typed lines a PDF reader finds and whose barcodes a barcode reader decodes; the
// template files of a slips folder, written out from the built-in layout and edited.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include "BoletoLayout.h"
#include "Platform.Report.Fonts.h"
#include "Platform.Report.Show.h"
#include "Platform.Report.Testing.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"

using namespace Zuv::Dam;
using Platform::Report::TPreparedReportPtr;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TDecimal;
namespace RT = Platform::Report::Testing;

namespace {

// The issuer is a company and the payer a person, so one title covers both document formats. The
// delivery receipt is on by default, and a test that wants the slip alone switches it off.
TRLBTitulo Titulo(const char* banco, const char* carteira, const char* nossoNumero) {
    TRLBTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
    t.Cedente.ContaBancaria.CodigoAgencia = "1234";
    t.Cedente.ContaBancaria.DigitoAgencia = "5";
    t.Cedente.ContaBancaria.NumeroConta = "12345";
    t.Cedente.CodigoCedente = "123456";
    t.Cedente.DigitoCodigoCedente = "7";
    t.Cedente.Nome = "Prefeitura Municipal de São José";
    t.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.Cedente.NumeroCPFCGC = "12345678000199";
    t.Cedente.Endereco.Rua = "Praça da Matriz";
    t.Cedente.Endereco.Numero = "1";
    t.Cedente.Endereco.CEP = "88100000";
    t.Sacado.Nome = "José Antônio da Conceição";
    t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    t.Sacado.NumeroCPFCGC = "12345678909";
    t.Sacado.Endereco.Rua = "Rua das Flores";
    t.Sacado.Endereco.Numero = "42";
    t.Sacado.Endereco.Bairro = "Centro";
    t.Sacado.Endereco.Cidade = "São José";
    t.Sacado.Endereco.Estado = "SC";
    t.Sacado.Endereco.CEP = "88101020";
    t.LocalPagamento = "Pagável em qualquer banco até o vencimento";
    t.Carteira = carteira;
    t.NossoNumero = nossoNumero;
    t.NumeroDocumento = "1001";
    t.EspecieDocumento = TEspecieDocumento::edRecibo;
    t.DataDocumento = EncodeDate(2024, 3, 1);
    t.DataVencimento = EncodeDate(2024, 3, 10);
    t.ValorDocumento = TDecimal::Parse("123.45");
    t.Instrucoes = {"Não receber após o vencimento", "Multa de 2%"};
    t.TextoServico = "Taxa de coleta de lixo - exercício 2024";
    t.ImpCompEntrega = true;
    return t;
}

// Catches what Visualizar shows. The layout measures text on Qt's fonts, which need the GUI application
// object.
class TPreviewCapture {
public:
    // The application object must exist before any text is measured. The handler captures this
    // object's address, so the capture has to stay in place until its destructor puts the previous
    // handler back.
    TPreviewCapture() {
        Platform::Report::EnsureGuiApplication();
        FPrevious =
            Platform::Report::SetShowReportHandler([this](TPreparedReportPtr r) { Shown.push_back(r); });
    }
    ~TPreviewCapture() { Platform::Report::SetShowReportHandler(FPrevious); }
    // Each Visualizar adds one report here, so back() is the latest one shown.
    std::vector<TPreparedReportPtr> Shown;

private:
    Platform::Report::TShowReportHandler FPrevious;
};

// The search goes on after the end of each match, so overlapping matches are not counted: "aa"
// occurs twice in "aaaa". The text sought must not be empty, or the search would never move
// forward.
std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// A form feed follows each page, so a searched text cannot match across the end of one page and
// the start of the next.
std::string AllText(const Platform::Report::TPreparedReport& r) {
    std::string text;
    for (std::size_t i = 0; i < r.Pages.size(); ++i)
        text += r.PageText(i) + "\f";
    return text;
}

} // namespace

// The check digits can be worked out by hand. For bank 001, weights 9, 8, 7 from the right turn
// 123 into 27 + 16 + 7 = 50, and 50 modulo 11 is 6. For bank 237 the wallet counts too, with
// weights 2 to 7 repeating: 2 x 2 + 9 x 7 = 67, which leaves 1, and the expected digit for that is
// the letter P.
TEST(BoletoLayout, EachBankFormatsItsCodesWalletAndNossoNumero) {
    struct Case {
        const char *banco, *carteira, *nossoNumero, *numeroBanco, *codigoCedente, *textoCarteira, *textoNosso;
    };
    for (const auto& c : std::vector<Case>{
             {"001", "18", "00000000001", "001-9", "1234-5/123456-7", "18", "00000000001-9"},
             {"001", "17", "123", "001-9", "1234-5/123456-7", "17", "00000000123-6"},
             // More than 15 digits: no check digit.
             {"001", "18", "12345678901234567", "001-9", "1234-5/123456-7", "18", "12345678901234567"},
             {"237", "9", "2", "237-2", "1234-5/0123456-7", "09", "09/00000000002-P"}}) {
        // Short codes must come out padded with zeros: nosso número "123" to eleven digits, wallet
        // "9" to "09", and for bank 237 the beneficiary code to seven digits.
        const RBoletoImpresso b =
            TLayoutBoleto::Dados(Titulo(c.banco, c.carteira, c.nossoNumero), EncodeDate(2024, 3, 2));
        EXPECT_EQ(b.txtNumeroBanco, c.numeroBanco) << c.banco;
        EXPECT_EQ(b.txtCodigoCedente, c.codigoCedente) << c.banco;
        EXPECT_EQ(b.txtCarteira, c.textoCarteira) << c.banco;
        EXPECT_EQ(b.txtNossoNumero, c.textoNosso) << c.banco << " " << c.nossoNumero;
        EXPECT_EQ(b.txtCodigoBaixa, b.txtNossoNumero);
    }
}

TEST(BoletoLayout, PrintedTextsOfATitle) {
    TRLBTitulo t = Titulo("001", "18", "00000000001");
    // The title gives only this surcharge, so the amount charged must be 123.45 + 1.50 = 124.95.
    t.ValorMoraJuros = TDecimal::Parse("1.50");
    const RBoletoImpresso b = TLayoutBoleto::Dados(t, EncodeDate(2024, 3, 2));
    EXPECT_EQ(b.txtLocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(b.txtNomeCedente, "PREFEITURA MUNICIPAL DE SÃO JOSÉ");
    EXPECT_EQ(b.txtCpfCnpjCedente, "CNPJ: 12.345.678/0001-99");
    EXPECT_EQ(b.txtCpfCnpjSacado, "CPF: 123.456.789-09");
    // The beneficiary's street keeps its letter case, while the payer's is put in capitals.
    EXPECT_EQ(b.txtEnderecoCedente, "Praça da Matriz,1");
    EXPECT_EQ(b.txtCepCedente, "88100-000");
    // The three spaces at the end are part of the expected text, with the payer's complement left
    // empty.
    EXPECT_EQ(b.txtEnderecoSacado, "RUA DAS FLORES, 42   ");
    EXPECT_EQ(b.txtCidadeSacado, "88101-020    CENTRO    SÃO JOSÉ-SC");
    EXPECT_EQ(b.txtEspecieDoc, "RC");
    EXPECT_EQ(b.txtEspecie, "R$");
    EXPECT_EQ(b.txtAceite, "N");
    EXPECT_EQ(b.txtValorDocumento, "123,45");
    EXPECT_EQ(b.txtMoraMulta, "1,50");
    EXPECT_EQ(b.txtValorCobrado, "124,95");
    EXPECT_EQ(b.txtOutrosAcrescimos, "");
    EXPECT_EQ(b.txtInstrucoes, "Não receber após o vencimento\nMulta de 2%");
    EXPECT_EQ(b.CodigoBarra.size(), 44u);
    // The typed line has 47 digits, three dots and four spaces, which makes 54 characters.
    EXPECT_EQ(b.txtLinhaDigitavel.size(), 54u);
    // The processing date is the one passed to Dados, not today's, so the result does not depend
    // on the day of the run.
    EXPECT_EQ(b.txtDataProcessamento, EncodeDate(2024, 3, 2));
    EXPECT_EQ(b.NomeBanco, "BANCO DO BRASIL");

    // 17 digits: the typed line's third block loses its dot.
    const RBoletoImpresso longo =
        TLayoutBoleto::Dados(Titulo("001", "18", "12345678901234567"), EncodeDate(2024, 3, 2));
    EXPECT_EQ(longo.txtLinhaDigitavel.size(), 53u) << longo.txtLinhaDigitavel;

    // A kind of document without an abbreviation gives an empty text instead of an error.
    for (const auto& [especie, sigla] : std::vector<std::pair<TEspecieDocumento, std::string>>{
             {TEspecieDocumento::edDuplicataMercantil, "DM"},
             {TEspecieDocumento::edDuplicataMercantialIndicacao, "DMI"},
             {TEspecieDocumento::edTriplicataServico, "TS"},
             {TEspecieDocumento::edAluguel, ""}})
        EXPECT_EQ(TLayoutBoleto::SiglaEspecie(especie), sigla);

    // A bank without slips, and a title without bank, named by the code fitted to three digits.
    for (const auto& [banco, mensagem] :
         {std::pair{"341", "Os boletos para o banco 341 não estão disponíveis"},
          std::pair{"", "Os boletos para o banco 000 não estão disponíveis"}}) {
        // The failure line is reached only when Dados does not throw. An empty bank code shows up
        // in the message as 000.
        try {
            TLayoutBoleto::Dados(Titulo(banco, "09", "1"), EncodeDate(2024, 3, 2));
            ADD_FAILURE() << banco;
        } catch (const Platform::Rtl::Exception& e) {
            EXPECT_STREQ(e.what(), mensagem);
        }
    }
}

// What the preparation leaves besides the slip's row: the bank's logo index, read off its class, and the
// printer dialog of the next print, which follows the title last prepared, whichever title prints; and the
// columns of a fixed width, which keep the head of a longer text.
TEST(BoletoLayout, PreparingSetsTheLogoAndTheDialogAndFitsTheNarrowColumns) {
    // This renderer draws nothing; it keeps the output settings and the number of slips it was
    // handed at each print.
    class TCaptura : public IBoletoRenderer {
    public:
        void Renderizar(const std::vector<RBoletoImpresso>& ABoletos, const RSaidaBoleto& ASaida) override {
            Saidas.push_back(ASaida);
            Quantos.push_back(ABoletos.size());
        }
        std::vector<RSaidaBoleto> Saidas;
        std::vector<std::size_t> Quantos;
    };
    auto captura = std::make_shared<TCaptura>();
    // The renderer belongs to the shared layout, so it is set back to null below; otherwise later
    // tests would print into this capture.
    TLayoutBoleto::SetRenderer(captura);

    TRLBTitulo bradesco = Titulo("237", "09", "00000000002");
    // The logo index stays 0 until the title is prepared, so a caller that reads it earlier does
    // not get the bank's logo. The queued slip takes a copy of the index.
    EXPECT_EQ(bradesco.Cedente.ContaBancaria.Banco.ImagemBanco(), 0);
    bradesco.PrintDialog = false;
    bradesco.Preparar();
    EXPECT_EQ(bradesco.Cedente.ContaBancaria.Banco.ImagemBanco(), 6);
    EXPECT_EQ(TLayoutBoleto::Instancia().Boletos().back().ImagemBanco, 6);

    // A null preparado means that nothing new is queued and the slip prepared above is the one
    // printed. That one switched the dialog off, so printing through bb shows no dialog, although
    // bb itself was never told so. In the second case bb is prepared and the print through
    // bradesco does show it.
    struct Case {
        const TRLBTitulo* preparado;
        const TRLBTitulo* imprime;
        bool dialogo;
    };
    TRLBTitulo bb = Titulo("001", "18", "00000000001");
    for (const Case& c :
         {Case{nullptr, &bb, false}, Case{&bb, &bradesco, true}, Case{&bradesco, &bb, false}}) {
        if (c.preparado)
            c.preparado->Preparar();
        c.imprime->Imprimir();
        ASSERT_FALSE(captura->Saidas.empty());
        EXPECT_EQ(captura->Saidas.back().PrintDialog, c.dialogo) << captura->Saidas.size();
        // The count is 1 each time because every print empties the queue; slips left over would
        // make it 2 and 3.
        EXPECT_EQ(captura->Quantos.back(), 1u);
    }
    TLayoutBoleto::SetRenderer(nullptr);

    // The column holds 20 characters, and the accented Ú counts as one although it takes two
    // bytes. The text is cut after "ÚNIC".
    bb.NumeroDocumento = "DAM 2024/000123-ÚNICA-PARCELA";
    // The 95 letters and the first five characters of the rest fill the 100 of the name column, so
    // the cut falls right after "ÇÃO D". Counting bytes would cut earlier, at the accented
    // letters.
    bb.Sacado.Nome = std::string(95, 'a') + "ção da Silva";
    const RBoletoImpresso b = TLayoutBoleto::Dados(bb, EncodeDate(2024, 3, 2));
    EXPECT_EQ(b.txtNumeroDocumento, "DAM 2024/000123-ÚNIC");
    EXPECT_EQ(b.txtNomeSacado, std::string(95, 'A') + "ÇÃO D");
    EXPECT_EQ(b.txtCodigoBaixa, b.txtNossoNumero);
}

TEST(BoletoLayout, OnePreviewShowsEveryQueuedSlipAndEmptiesTheQueue) {
    TPreviewCapture preview;
    TRLBTitulo a = Titulo("001", "18", "00000000001");
    TRLBTitulo b = Titulo("237", "09", "00000000002");
    // The counter shows that the callback runs once for the whole report, not once for each queued
    // slip.
    int chamadas = 0;
    // The callback gets the title and the report itself, its rows in place, and what it changes prints.
    b.OnReport = [&](const TRLBTitulo& t, Platform::Report::TReport& AReport) {
        ++chamadas;
        // The addresses are compared, so the callback must receive the very title that was asked
        // to print, not a copy.
        EXPECT_EQ(&t, &b);
        EXPECT_EQ(AReport.Name(), "frxReportBoleto");
        const auto linhas = AReport.FindDataSet("frxDBDatasetBoletos");
        ASSERT_TRUE(linhas);
        EXPECT_EQ(linhas->RowCount(), 2u);
        // The text is added to a band of the report and looked for in the pages below, so it can
        // print only if the callback runs before the pages are made.
        AReport.Band("ChildRecibo1").AddText("TextoDoOnReport", 0, 0, 60, 4, "ALTERADO PELO ONREPORT");
    };
    a.Preparar();
    b.Preparar();
    EXPECT_EQ(TLayoutBoleto::Instancia().Boletos().size(), 2u);
    // Calling Visualizar on one title shows the slips of both, since the queue is shared by all
    // titles.
    b.Visualizar();
    EXPECT_EQ(chamadas, 1);
    // The callback is removed before the second preview, since it expects two rows and would fail
    // on an empty queue.
    b.OnReport = nullptr;
    EXPECT_TRUE(TLayoutBoleto::Instancia().Boletos().empty());
    ASSERT_EQ(preview.Shown.size(), 1u);
    const std::string text = AllText(*preview.Shown[0]);
    // A typed line found twice would mean a slip printed again; one not found would mean a slip
    // lost.
    EXPECT_EQ(Occurrences(text, TLayoutBoleto::Dados(a, EncodeDate(2024, 3, 2)).txtLinhaDigitavel), 1u)
        << text;
    EXPECT_EQ(Occurrences(text, TLayoutBoleto::Dados(b, EncodeDate(2024, 3, 2)).txtLinhaDigitavel), 1u)
        << text;
    EXPECT_GE(Occurrences(text, "ALTERADO PELO ONREPORT"), 1u) << text;

    // Nothing queued: the next preview holds no slip.
    b.Visualizar();
    // An empty queue still shows a report, only without slips in it.
    ASSERT_EQ(preview.Shown.size(), 2u);
    const std::string vazio = AllText(*preview.Shown[1]);
    EXPECT_EQ(Occurrences(vazio, "Ficha de Compensação"), 0u) << vazio;
}

// Assign copies a title's data but not its version, its persons' guarantor texts nor its OnReport: the copy
// a list keeps reports to whoever set its own.
TEST(BoletoLayout, AssignLeavesTheCopysOwnOnReport) {
    TRLBTitulo origem = Titulo("001", "18", "00000000001");
    // The two counters tell which title's callback ran.
    int daOrigem = 0, daCopia = 0;
    origem.OnReport = [&](const TRLBTitulo&, Platform::Report::TReport&) { ++daOrigem; };
    origem.Versao = "9.9.9";
    origem.Sacado.SacadorAvalista = "texto da origem";
    TRLBTitulo copia;
    copia.OnReport = [&](const TRLBTitulo&, Platform::Report::TReport&) { ++daCopia; };
    copia.Assign(origem);
    EXPECT_EQ(copia.NossoNumero, "00000000001");
    EXPECT_EQ(copia.Sacado.Nome, origem.Sacado.Nome);
    // The copy keeps the version it was created with, not the "9.9.9" of its source.
    EXPECT_EQ(copia.Versao, "1.1.1");
    EXPECT_EQ(copia.Sacado.SacadorAvalista, "");
    ASSERT_TRUE(copia.OnReport);
    TRLTituloList lista;
    lista.Add(origem);
    // The title in the list has no callback, although the one added to it has, so a caller who
    // wants one must set it on the list's item.
    EXPECT_FALSE(lista.GetItem(0).OnReport);

    TPreviewCapture preview;
    copia.Preparar();
    // Only the copy's own callback may run; the source's counter must stay at 0.
    copia.Visualizar();
    EXPECT_EQ(daCopia, 1);
    EXPECT_EQ(daOrigem, 0);
}

// The kit's edit masks as the slip and the file report write CPF, CNPJ and CEP; the places for a picture of
// the slip and of its compensation part, which nothing renders into, and the region they are cut by.
TEST(BoletoLayout, MasksAndThePicturePlaces) {
    // The masks are doubly escaped: the two backslashes in the C++ text are one in the mask, which
    // marks the next character as a literal. The input holds digits alone, and the mask supplies
    // the dots, the slash and the hyphen.
    struct Case {
        const char* mascara;
        const char* texto;
        const char* esperado;
    };
    for (const Case& c : {Case{"!000\\.000\\.000\\-00;0; ", "12345678909", "123.456.789-09"},
                          Case{"!00\\.000\\.000\\/0000\\-00;0; ", "12345678000199", "12.345.678/0001-99"},
                          Case{"00000-000;0; ", "88100000", "88100-000"}})
        EXPECT_EQ(AplicarMascara(c.mascara, c.texto), c.esperado) << c.mascara;

    const TRLBTitulo t = Titulo("001", "18", "00000000001");
    EXPECT_TRUE(t.ImagemBoleto().Vazia());
    EXPECT_TRUE(t.ImagemFichaCompensacao().Vazia());
    // Each pixel holds its own index, so the value at column x and row y is 4y + x and the result
    // shows exactly which pixels were taken.
    TImagem imagem;
    imagem.Width = 4;
    imagem.Height = 3;
    for (std::uint32_t p = 0; p < 12; ++p)
        imagem.Pixels.push_back(p);
    // The right and bottom edges are exclusive and are clipped to the image. The region takes
    // columns 1 and 2, and the bottom of 9 is cut to 3, which leaves rows 1 and 2: pixels 5, 6, 9
    // and 10.
    const TImagem parte = imagem.Regiao(1, 1, 3, 9);
    EXPECT_EQ(parte.Width, 2);
    EXPECT_EQ(parte.Height, 2);
    EXPECT_EQ(parte.Pixels, (std::vector<std::uint32_t>{5, 6, 9, 10}));
    // A region that starts outside the image gives an empty one instead of failing.
    EXPECT_TRUE(imagem.Regiao(35, 720, 762, 3).Vazia());
}

TEST(BoletoLayout, TheThreeModels) {
    TPreviewCapture preview;
    // The case gives the number of slips queued and the pages they must fill. The normal model
    // takes a page for each slip. Only this model prints the delivery receipt: the booklet and
    // service cases ask for it too and must come out without it.
    struct Case {
        TModeloBoleto modelo;
        bool comprovante;
        int titulos;
        std::size_t paginas;
        std::vector<std::string> presentes, ausentes;
    };
    for (const auto& c : std::vector<Case>{
             {TModeloBoleto::tpNormal,
              true,
              2,
              2,
              {"Comprovante de Entrega", "Recibo do Sacado", "Mudou-se"},
              {}},
             {TModeloBoleto::tpNormal, false, 1, 1, {"Recibo do Sacado"}, {"Comprovante de Entrega"}},
             // Three booklet slips a sheet: seven make three sheets.
             {TModeloBoleto::tpCarne, true, 7, 3, {"Recibo do Sacado"}, {"Comprovante de Entrega"}},
             {TModeloBoleto::tpServico,
              true,
              1,
              1,
              {"COBRANÇA BANCÁRIA", "Taxa de coleta de lixo"},
              {"Comprovante de Entrega"}}}) {
        TRLBTitulo t = Titulo("001", "18", "00000000001");
        t.ModeloLayoutBoleto = c.modelo;
        t.ImpCompEntrega = c.comprovante;
        // The same title is prepared several times, and each call adds its own row to the queue.
        for (int i = 0; i < c.titulos; ++i)
            t.Preparar();
        t.Visualizar();
        ASSERT_FALSE(preview.Shown.empty());
        const auto& r = *preview.Shown.back();
        EXPECT_EQ(r.Pages.size(), c.paginas) << static_cast<int>(c.modelo);
        const std::string text = AllText(r);
        // The caption of the compensation part stands once on each slip, so counting it counts the
        // slips printed.
        EXPECT_EQ(Occurrences(text, "Ficha de Compensação"), static_cast<std::size_t>(c.titulos)) << text;
        // One payer's receipt a slip, under one caption.
        if (c.modelo != TModeloBoleto::tpServico) {
            EXPECT_EQ(Occurrences(text, "Recibo do Sacado"), static_cast<std::size_t>(c.titulos)) << text;
        }
        for (const auto& p : c.presentes)
            EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const auto& a : c.ausentes)
            EXPECT_EQ(text.find(a), std::string::npos) << a;
        if (c.modelo == TModeloBoleto::tpCarne) {
            // A cut line follows every slip but the third of a sheet: 3 + 3 + 1 slips.
            const std::size_t cortes[] = {2, 2, 1};
            for (std::size_t p = 0; p < r.Pages.size(); ++p)
                EXPECT_EQ(r.FindText(p, "Corte aqui").size(), cortes[p]) << p;
            // Each cut line is dotted: short horizontal lines, none of them across the sheet.
            std::size_t pontos = 0;
            // Only lines of height 0 are looked at, which leaves out vertical rules and the other
            // shapes of the page.
            for (const auto& item : r.Pages[0].Items)
                if (item.Kind == Platform::Report::TItemKind::Line && item.Height == 0) {
                    EXPECT_LT(item.Width, 2.0) << item.Name;
                    ++pontos;
                }
            // The first sheet has two cut lines, so together they must give more than 200 short
            // strokes. One stroke as wide as the sheet would fail the width check above.
            EXPECT_GT(pontos, 2u * 100u);
        }
    }
}

// Every text of every model fits its own box, so none runs into its neighbour: the typed line beside the
// bank's name and number, a document number of its column's 20 characters, a payer's long name, the dates.
TEST(BoletoLayout, EveryTextOfEachModelFitsItsBox) {
    TPreviewCapture preview;
    for (const char* banco : {"001", "237"}) {
        for (TModeloBoleto modelo :
             {TModeloBoleto::tpNormal, TModeloBoleto::tpCarne, TModeloBoleto::tpServico}) {
            TRLBTitulo t = Titulo(banco, "18", "00000000001");
            // At 21 characters this number is one longer than its column, so the widest text the
            // column can hold is what gets measured.
            t.NumeroDocumento = "DAM 2024/000123-ÚNICA";
            t.Sacado.Nome = "Maria Aparecida dos Santos Conceição Albuquerque";
            t.Sacado.Endereco.Complemento = "Apartamento 1204 Bloco B";
            // A large surcharge makes the amount texts wider as well.
            t.ValorMoraJuros = TDecimal::Parse("12345.67");
            t.ModeloLayoutBoleto = modelo;
            t.Preparar();
            t.Visualizar();
            ASSERT_FALSE(preview.Shown.empty());
            const auto& r = *preview.Shown.back();
            for (std::size_t p = 0; p < r.Pages.size(); ++p)
                for (const auto& item : r.Pages[p].Items) {
                    // Lines and other shapes have no text to measure.
                    if (item.Kind != Platform::Report::TItemKind::Text)
                        continue;
                    // A text may hold several lines and each has to fit by itself, so it is split
                    // before measuring. The room is the box less the padding on both sides, with
                    // 0.05 mm allowed for rounding: a box of 40 mm with a padding of 1 mm takes a
                    // line of up to 38.05 mm.
                    for (const auto& linha : Platform::Rtl::SplitString(item.Text, "\n"))
                        EXPECT_LE(Platform::Report::TextWidthMm(item.Font, linha),
                                  item.Width - 2 * item.Padding + 0.05)
                            << banco << " model " << static_cast<int>(modelo) << " " << item.Name << ": "
                            << linha;
                }
        }
    }
}

TEST(BoletoLayout, PdfOfTwoSlipsWithTheirTypedLinesAndBarcodes) {
    // The checks depend on outside programs, so a missing one stops the test here with its name
    // instead of failing later with an unclear message.
    for (const char* tool : {"pdftotext", "pdftoppm", "zbarimg"})
        ASSERT_TRUE(RT::HasProgram(tool)) << tool << " is missing: scripts/install-deps.sh installs it";
    const auto pasta = std::filesystem::temp_directory_path() / ("zuv-boleto-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string pdf = (pasta / "boletos.pdf").string();
    Platform::Report::EnsureGuiApplication();

    TRLBTitulo a = Titulo("001", "18", "00000000001");
    TRLBTitulo b = Titulo("237", "09", "00000000002");
    // Both receipts are switched off, so the pages hold nothing beyond the slips themselves.
    a.ImpCompEntrega = b.ImpCompEntrega = false;
    // The expected typed lines and barcodes are computed apart from the queue: Dados returns the
    // texts without adding a slip.
    const RBoletoImpresso da = TLayoutBoleto::Dados(a, EncodeDate(2024, 3, 2));
    const RBoletoImpresso db = TLayoutBoleto::Dados(b, EncodeDate(2024, 3, 2));
    a.Preparar();
    b.Preparar();
    // The PDF is saved through the second title but must hold the slips of both.
    ASSERT_TRUE(b.SalvarPDF(pdf));
    EXPECT_TRUE(TLayoutBoleto::Instancia().Boletos().empty());

    int code = 0;
    // The final hyphen sends the text to standard output, where RunCommand picks it up; -layout
    // keeps words that stand on one line of the page together.
    const std::string text = RT::RunCommand("pdftotext -layout '" + pdf + "' -", &code);
    ASSERT_EQ(code, 0);
    EXPECT_NE(text.find(da.txtLinhaDigitavel), std::string::npos) << text;
    EXPECT_NE(text.find(db.txtLinhaDigitavel), std::string::npos) << text;
    EXPECT_NE(text.find("JOSÉ ANTÔNIO DA CONCEIÇÃO"), std::string::npos) << text;

    // The pages become images because a barcode is drawn, not written as text. At 300 dots per
    // inch the narrow bars are still wide enough to tell apart.
    RT::RunCommand("pdftoppm -r 300 -gray -png '" + pdf + "' '" + (pasta / "pagina").string() + "'", &code);
    ASSERT_EQ(code, 0);
    std::vector<std::string> decodificados;
    // The folder holds the PDF too, so other extensions are skipped. Its entries come in no fixed
    // order, so the codes are gathered first and then searched for.
    for (const auto& entry : std::filesystem::directory_iterator(pasta)) {
        if (entry.path().extension() != ".png")
            continue;
        // The first option switches off every barcode type and the second switches on only
        // Interleaved 2 of 5, so the lines of the form are not taken for another kind of code.
        std::string lidos = RT::RunCommand(
            "zbarimg --quiet --raw -Sdisable -Si25.enable '" + entry.path().string() + "'", &code);
        // The reader prints one code to a line. For "A\nB\n" the breaks are at 1 and 3, and the
        // next start of 4 is the size, which ends the loop. The min covers a last line without a
        // break, where find returns npos.
        for (std::size_t at = 0, fim; at < lidos.size(); at = fim + 1) {
            fim = std::min(lidos.find('\n', at), lidos.size());
            decodificados.push_back(lidos.substr(at, fim - at));
        }
    }
    for (const auto& codigo : {da.CodigoBarra, db.CodigoBarra})
        EXPECT_NE(std::find(decodificados.begin(), decodificados.end(), codigo), decodificados.end())
            << codigo;

    // A file that cannot be written answers false, and the queue is empty all the same.
    a.Preparar();
    // The folder in this path does not exist, so the file cannot be created.
    EXPECT_FALSE(a.SalvarPDF((pasta / "sem-pasta" / "x.pdf").string()));
    EXPECT_TRUE(TLayoutBoleto::Instancia().Boletos().empty());
    std::filesystem::remove_all(pasta);
}

// Every text the preparation fills is drawn on the slip of each model: the beneficiary's address, city, CEP
// and state, the settlement code, the reference and password, the guarantor's CPF or CNPJ, address, city and
// e-mail; and each model's barcode still reads back from the PDF.
TEST(BoletoLayout, EveryPreparedTextPrintsInEachModelAndTheBarcodesStillRead) {
    for (const char* tool : {"pdftoppm", "zbarimg"})
        ASSERT_TRUE(RT::HasProgram(tool)) << tool << " is missing: scripts/install-deps.sh installs it";
    TPreviewCapture preview;
    const auto pasta =
        std::filesystem::temp_directory_path() / ("zuv-boleto-campos-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    // The fields set from here on are those that Titulo leaves empty; without them there would be
    // nothing to look for on the page.
    TRLBTitulo t = Titulo("001", "18", "00000000003");
    t.Cedente.Endereco.Cidade = "Palhoça";
    t.Cedente.Endereco.Estado = "SC";
    t.Referencia = "REF 2024/0042";
    t.Senha = "SENHA 7788";
    t.SacadorAvalista.Nome = "Maria Avalista";
    t.SacadorAvalista.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.SacadorAvalista.NumeroCPFCGC = "11222333000181";
    t.SacadorAvalista.Endereco.Rua = "Avenida Beira-Mar";
    t.SacadorAvalista.Endereco.Numero = "900";
    t.SacadorAvalista.Endereco.Bairro = "Kobrasol";
    t.SacadorAvalista.Endereco.Cidade = "Biguaçu";
    t.SacadorAvalista.Endereco.Estado = "SC";
    t.SacadorAvalista.Endereco.CEP = "88160000";
    t.SacadorAvalista.Endereco.EMail = "avalista@exemplo.com.br";
    // One set of texts serves all three models, because the model changes where a text is drawn
    // and not what it says.
    const RBoletoImpresso d = TLayoutBoleto::Dados(t, EncodeDate(2024, 3, 2));
    const std::vector<std::string> campos{d.txtEnderecoCedente,
                                          d.txtCidCedente,
                                          d.txtCepCedente,
                                          d.txtUfCedente,
                                          "Código de baixa: " + d.txtCodigoBaixa,
                                          d.txtReferencia,
                                          d.txtSenha,
                                          d.txtEnderecoSacadorAvalista,
                                          d.txtCidadeSacadorAvalista,
                                          d.txtEmailSacadorAvalista,
                                          d.txtcpfcnpjsacadoravalista};
    // A blank field is refused first: searching for an empty text succeeds on any page, so the
    // check below would prove nothing.
    for (const auto& campo : campos)
        ASSERT_FALSE(Platform::Rtl::Trim(campo).empty());
    for (TModeloBoleto modelo : {TModeloBoleto::tpNormal, TModeloBoleto::tpCarne, TModeloBoleto::tpServico}) {
        t.ModeloLayoutBoleto = modelo;
        t.Preparar();
        t.Visualizar();
        ASSERT_FALSE(preview.Shown.empty());
        const std::string texto = AllText(*preview.Shown.back());
        for (const auto& campo : campos)
            EXPECT_NE(texto.find(campo), std::string::npos) << static_cast<int>(modelo) << ": " << campo;

        const std::string pdf =
            (pasta / ("modelo" + std::to_string(static_cast<int>(modelo)) + ".pdf")).string();
        // The preview has emptied the queue, so the title is prepared again before the PDF is
        // saved.
        t.Preparar();
        ASSERT_TRUE(t.SalvarPDF(pdf));
        int code = 0;
        // The images of earlier models stay in the folder until the end, so the model's number
        // goes into the prefix. The loop below reads only files that start with it, or an earlier
        // model's barcode could pass for this one's.
        const std::string prefixo = (pasta / ("pagina" + std::to_string(static_cast<int>(modelo)))).string();
        RT::RunCommand("pdftoppm -r 300 -gray -png '" + pdf + "' '" + prefixo + "'", &code);
        ASSERT_EQ(code, 0);
        std::string lidos;
        for (const auto& entry : std::filesystem::directory_iterator(pasta))
            if (entry.path().extension() == ".png" && entry.path().string().rfind(prefixo, 0) == 0)
                lidos += RT::RunCommand(
                    "zbarimg --quiet --raw -Sdisable -Si25.enable '" + entry.path().string() + "'", &code);
        // The decoded texts of all pages are joined, so the code is looked for as part of a longer
        // text.
        EXPECT_NE(lidos.find(d.CodigoBarra), std::string::npos) << static_cast<int>(modelo) << ": " << lidos;
    }
    std::filesystem::remove_all(pasta);
}

TEST(BoletoLayout, ASlipTemplateWrittenOutAndEditedPrintsItsTextWithADecodingBarcode) {
    for (const char* tool : {"pdftotext", "pdftoppm", "zbarimg"})
        ASSERT_TRUE(RT::HasProgram(tool)) << tool << " is missing: scripts/install-deps.sh installs it";
    const auto pasta =
        std::filesystem::temp_directory_path() / ("zuv-modelo-boleto-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    Platform::Report::EnsureGuiApplication();
    const std::string modelo = (pasta / "ImpBoleto.zrt").string();
    // The starting point is the built-in layout written out as a file, so the single edit below is
    // the only difference between the two.
    GravarModeloBoleto(modelo);

    // One text changed, as a municipality would: the first "Local de pagamento" (the normal model's slip).
    auto ler = [](const std::string& AArquivo) {
        std::ifstream in(AArquivo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto gravar = [](const std::string& AArquivo, const std::string& ATexto) {
        std::ofstream(AArquivo, std::ios::binary | std::ios::trunc) << ATexto;
    };
    const std::string original = ler(modelo);
    // The angle brackets tie the match to a whole text in the markup, so a longer sentence
    // containing these words is not touched.
    const std::string rotulo = ">Local de pagamento<";
    const auto onde = original.find(rotulo);
    // If the label is missing, the failure shows only the first 2000 characters of the template.
    ASSERT_NE(onde, std::string::npos) << original.substr(0, 2000);
    std::string editado = original;
    editado.replace(onde, rotulo.size(), ">Pagável na rede conveniada da Prefeitura<");
    gravar(modelo, editado);
    // The folder has no file named for bank 001, so the general one is returned.
    EXPECT_EQ(ArquivoModeloBoleto(pasta.string(), "001"), modelo);

    TRLBTitulo t = Titulo("001", "18", "00000000001");
    // The title gets the folder and not the file; the template is chosen by bank within it.
    t.PathModeloBoleto = pasta.string();
    t.ImpCompEntrega = false;
    const RBoletoImpresso dados = TLayoutBoleto::Dados(t, EncodeDate(2024, 3, 2));
    // Each call queues one slip, saves it and returns the text of the PDF, so it can run once with
    // the template and once without it.
    auto imprimir = [&](const std::string& APdf) {
        t.Preparar();
        EXPECT_TRUE(t.SalvarPDF(APdf));
        int code = 0;
        const std::string text = RT::RunCommand("pdftotext -layout '" + APdf + "' -", &code);
        EXPECT_EQ(code, 0);
        return text;
    };
    const std::string pdf = (pasta / "modelo.pdf").string();
    const std::string text = imprimir(pdf);
    EXPECT_NE(text.find("Pagável na rede conveniada da Prefeitura"), std::string::npos) << text;
    EXPECT_NE(text.find(dados.txtLinhaDigitavel), std::string::npos) << text;
    // The receipt flag was off, and a template from a file must obey it just as the built-in
    // layout does.
    EXPECT_EQ(text.find("Comprovante de Entrega"), std::string::npos) << text;
    int code = 0;
    RT::RunCommand("pdftoppm -r 300 -gray -png '" + pdf + "' '" + (pasta / "pagina").string() + "'", &code);
    ASSERT_EQ(code, 0);
    std::string lidos;
    for (const auto& entry : std::filesystem::directory_iterator(pasta))
        if (entry.path().extension() == ".png")
            lidos += RT::RunCommand(
                "zbarimg --quiet --raw -Sdisable -Si25.enable '" + entry.path().string() + "'", &code);
    // The edit must not disturb the barcode, so the printed page is decoded and compared with the
    // prepared code.
    EXPECT_NE(lidos.find(dados.CodigoBarra), std::string::npos) << lidos;

    // Without the file the built-in layout prints.
    std::filesystem::remove(modelo);
    EXPECT_EQ(ArquivoModeloBoleto(pasta.string(), "001"), "");
    // The title still points to the same folder, so this print shows that the template is looked
    // up again each time and not kept from the first print.
    const std::string embutido = imprimir((pasta / "embutido.pdf").string());
    EXPECT_EQ(embutido.find("Pagável na rede conveniada"), std::string::npos) << embutido;
    EXPECT_NE(embutido.find("Local de pagamento"), std::string::npos) << embutido;
    std::filesystem::remove_all(pasta);
}

TEST(BoletoLayout, TheBanksTemplateComesFirstAndTakesOverTheModelAndTheReceiptFlag) {
    TPreviewCapture preview;
    const auto pasta = std::filesystem::temp_directory_path() / ("zuv-modelos-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    // The helper writes the built-in template and puts a caption of its own in it, so the printed
    // page tells which file was used.
    auto gravar = [&](const std::string& ANome, const std::string& ATroca) {
        const std::string arquivo = (pasta / ANome).string();
        GravarModeloBoleto(arquivo);
        std::ifstream in(arquivo, std::ios::binary);
        // The whole file is read and the stream closed before the same path is opened for writing,
        // which empties it. In the loop below, 18 is the length of the searched text with its
        // brackets, and the search ends because the new caption does not contain the old one.
        std::string texto((std::istreambuf_iterator<char>(in)), {});
        in.close();
        // Every "Recibo do Sacado" of the file.
        for (auto at = texto.find(">Recibo do Sacado<"); at != std::string::npos;
             at = texto.find(">Recibo do Sacado<", at))
            texto.replace(at, 18, ">" + ATroca + "<");
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
    };
    // Bank 237 now has both a general file and one of its own, while bank 001 has only the general
    // one.
    gravar("ImpBoleto.zrt", "Recibo de todos os bancos");
    gravar("ImpBoleto237.zrt", "Recibo do banco 237");

    // Presentes and Ausentes together tell the files apart: for bank 237 its own caption must
    // appear and the general one must not.
    struct Case {
        const char* Banco;
        TModeloBoleto Modelo;
        bool Comprovante;
        std::size_t Paginas;
        std::vector<std::string> Presentes, Ausentes;
    };
    for (const Case& c : std::vector<Case>{
             {"001",
              TModeloBoleto::tpNormal,
              true,
              1,
              {"Recibo de todos os bancos", "Comprovante de Entrega"},
              {"Recibo do Sacado", "COBRANÇA BANCÁRIA"}},
             {"237",
              TModeloBoleto::tpNormal,
              false,
              1,
              {"Recibo do banco 237"},
              {"Recibo de todos os bancos", "Comprovante de Entrega"}},
             // Page visibility by position: four booklet slips make two sheets of page 2.
             {"237", TModeloBoleto::tpCarne, true, 2, {"Recibo do banco 237"}, {"Comprovante de Entrega"}},
             {"001", TModeloBoleto::tpServico, true, 1, {"COBRANÇA BANCÁRIA"}, {"Comprovante de Entrega"}}}) {
        TRLBTitulo t = Titulo(c.Banco, "18", "00000000001");
        t.PathModeloBoleto = pasta.string();
        t.ModeloLayoutBoleto = c.Modelo;
        t.ImpCompEntrega = c.Comprovante;
        // Four booklet slips at three to a sheet fill one sheet and start a second; the other
        // models print a single slip here.
        for (int i = 0; i < (c.Modelo == TModeloBoleto::tpCarne ? 4 : 1); ++i)
            t.Preparar();
        t.Visualizar();
        ASSERT_FALSE(preview.Shown.empty());
        const auto& r = *preview.Shown.back();
        EXPECT_EQ(r.Pages.size(), c.Paginas) << c.Banco << static_cast<int>(c.Modelo);
        const std::string text = AllText(r);
        for (const auto& p : c.Presentes)
            EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const auto& a : c.Ausentes)
            EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    }

    // A broken template stops the print with the file's name and line; the queue is empty all the same.
    std::ofstream((pasta / "ImpBoleto237.zrt").string(), std::ios::trunc)
        << "<report name=\"x\" version=\"1\"><pagina/>";
    // Bank 237 picks the file just broken. The general template beside it is still good, but it
    // must not be used silently in its place.
    TRLBTitulo t = Titulo("237", "09", "00000000002");
    t.PathModeloBoleto = pasta.string();
    t.Preparar();
    try {
        t.Visualizar();
        // Reaching this line means that the broken template printed, which is the failure the test
        // looks for.
        ADD_FAILURE() << "printed";
    } catch (const Platform::Report::EReportError& e) {
        // Only part of the message is compared, so text before or after the file name, line and
        // unknown element is allowed.
        EXPECT_NE(std::string(e.what()).find("Modelo de relatório inválido em " +
                                             (pasta / "ImpBoleto237.zrt").string() +
                                             ", linha 1: elemento desconhecido <pagina>"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(TLayoutBoleto::Instancia().Boletos().empty());
    // The failed preview emptied the queue, so a slip is prepared again. Saving to PDF answers
    // false for the same broken file, where the preview throws.
    t.Preparar();
    EXPECT_FALSE(t.SalvarPDF((pasta / "x.pdf").string()));
    std::filesystem::remove_all(pasta);
}
