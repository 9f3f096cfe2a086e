// The slip layout drawn by the report engine: one row set of the queued slips and three design pages, one per
// model.
#include <filesystem>
#include "BoletoLayout.h"
#include "Platform.Report.Export.h"
#include "Platform.Report.Show.h"
#include "Platform.Report.Template.h"
#include "Platform.Report.TemplateFile.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Dam {

namespace {

using Platform::Report::TBand;
using Platform::Report::TBandContext;
using Platform::Report::TBandKind;
using Platform::Report::TFieldKind;
using Platform::Report::THAlign;
using Platform::Report::TReport;
using Platform::Report::TReportItem;
using Platform::Report::TRowSet;
using Platform::Report::TVAlign;

// Builds the bank slips as a report and sends it to a PDF file, a printer or the viewer. Linhas
// turns the slips into a row set, Relatorio lays out three design pages with TDesenho, and
// RelatorioParaImprimir chooses the page for the model, swaps in a template file where one exists
// and attaches the rows. TRelatorioBoleto then prepares and outputs the result. Texts in square
// brackets name row set fields. This name ties the rows to the bands, so a template's bands must
// use it too. Positions and sizes are in millimetres.
constexpr const char* DataSetName = "frxDBDatasetBoletos";
// The compensation slip's barcode, mm wide.
constexpr double LarguraBarras = 103;
// The beneficiary's address line of a slip.
constexpr const char* EnderecoCedente =
    "[txtEnderecoCedente]   [txtCidCedente] [txtUfCedente]   [txtCepCedente]";

// The row set's fields, in the order of RBoletoImpresso.
std::shared_ptr<TRowSet> Linhas(const std::vector<RBoletoImpresso>& ABoletos) {
    // Fields and values are matched by position alone: the list of names here and the list in
    // AppendRow must keep the same order and length. A new field goes into the same place in both,
    // or the values after it land under the wrong names.
    auto set = std::make_shared<TRowSet>(DataSetName);
    const auto texto = TFieldKind::Text;
    const auto data = TFieldKind::Date;
    for (const auto& [nome, tipo] :
         std::vector<std::pair<const char*, TFieldKind>>{{"txtLinhaDigitavel", texto},
                                                         {"txtNumeroBanco", texto},
                                                         {"txtLocalPagamento", texto},
                                                         {"txtDataVencimento", data},
                                                         {"txtNomeCedente", texto},
                                                         {"txtCodigoCedente", texto},
                                                         {"txtCpfCnpjCedente", texto},
                                                         {"txtEnderecoCedente", texto},
                                                         {"txtCidCedente", texto},
                                                         {"txtCepCedente", texto},
                                                         {"txtUfCedente", texto},
                                                         {"txtDataDocumento", data},
                                                         {"txtNumeroDocumento", texto},
                                                         {"txtEspecieDoc", texto},
                                                         {"txtAceite", texto},
                                                         {"txtDataProcessamento", data},
                                                         {"txtNossoNumero", texto},
                                                         {"txtUsoBanco", texto},
                                                         {"txtCarteira", texto},
                                                         {"txtEspecie", texto},
                                                         {"txtQuantidade", texto},
                                                         {"txtValorMoeda", texto},
                                                         {"txtValorDocumento", texto},
                                                         {"txtInstrucoes", texto},
                                                         {"txtDesconto", texto},
                                                         {"txtMoraMulta", texto},
                                                         {"txtValorCobrado", texto},
                                                         {"txtCpfCnpjSacado", texto},
                                                         {"txtNomeSacado", texto},
                                                         {"txtEnderecoSacado", texto},
                                                         {"txtCidadeSacado", texto},
                                                         {"txtCodigoBaixa", texto},
                                                         {"txtSacadorAvalista", texto},
                                                         {"txtReferencia", texto},
                                                         {"txtSenha", texto},
                                                         {"txtOutrosAcrescimos", texto},
                                                         {"txtOutrasDeducoes", texto},
                                                         {"CodigoBarra", texto},
                                                         {"txtServicos", texto},
                                                         {"txtEnderecoSacadorAvalista", texto},
                                                         {"txtCidadeSacadorAvalista", texto},
                                                         {"txtEmailSacadorAvalista", texto},
                                                         {"txtcpfcnpjsacadoravalista", texto},
                                                         {"txtNomeBanco", texto}})
        set->AddField(nome, tipo);
    // A date of zero means no date. It becomes a null value, so that the box is not given day zero
    // of the calendar as if it were a real date.
    auto dia = [](TDateTime d) {
        return d.Value() == 0 ? Platform::Rtl::TValue() : Platform::Rtl::TValue(d);
    };
    for (const auto& b : ABoletos)
        set->AppendRow({b.txtLinhaDigitavel,
                        b.txtNumeroBanco,
                        b.txtLocalPagamento,
                        dia(b.txtDataVencimento),
                        b.txtNomeCedente,
                        b.txtCodigoCedente,
                        b.txtCpfCnpjCedente,
                        b.txtEnderecoCedente,
                        b.txtCidCedente,
                        b.txtCepCedente,
                        b.txtUfCedente,
                        dia(b.txtDataDocumento),
                        b.txtNumeroDocumento,
                        b.txtEspecieDoc,
                        b.txtAceite,
                        dia(b.txtDataProcessamento),
                        b.txtNossoNumero,
                        b.txtUsoBanco,
                        b.txtCarteira,
                        b.txtEspecie,
                        b.txtQuantidade,
                        b.txtValorMoeda,
                        b.txtValorDocumento,
                        b.txtInstrucoes,
                        b.txtDesconto,
                        b.txtMoraMulta,
                        b.txtValorCobrado,
                        b.txtCpfCnpjSacado,
                        b.txtNomeSacado,
                        b.txtEnderecoSacado,
                        b.txtCidadeSacado,
                        b.txtCodigoBaixa,
                        b.txtSacadorAvalista,
                        b.txtReferencia,
                        b.txtSenha,
                        b.txtOutrosAcrescimos,
                        b.txtOutrasDeducoes,
                        b.CodigoBarra,
                        b.txtServicos,
                        b.txtEnderecoSacadorAvalista,
                        b.txtCidadeSacadorAvalista,
                        b.txtEmailSacadorAvalista,
                        b.txtcpfcnpjsacadoravalista,
                        b.NomeBanco});
    return set;
}

// Draws the parts of a slip into one band; names carry the band's prefix and a counter, as every name of a
// report is unique.
class TDesenho {
public:
    // Keeps a reference to the band, so the band must outlive this object. The counter starts anew
    // with each object, so the prefix must differ from those of the report's other bands.
    TDesenho(TBand& ABand, std::string APrefixo) : FBand(ABand), FPrefixo(std::move(APrefixo)) {}

    // Returns the item it added, so that a caller can still change its alignment, font or
    // wrapping. Text stays on one line unless the caller turns WordWrap on.
    TReportItem& Texto(double x, double y, double w, double h, std::string texto, double tamanho = 8,
                       bool negrito = false) {
        auto& item = FBand.AddText(Nome(), x, y, w, h, std::move(texto));
        item.SetFont(tamanho, negrito);
        item.WordWrap = false;
        return item;
    }

    // A framed box with its caption in small print at the top and its value below (in smaller print in the
    // booklet's rows, which are lower).
    TReportItem& Caixa(double x, double y, double w, double h, const std::string& rotulo, std::string valor,
                       THAlign alinhamento = THAlign::Left, bool negrito = false) {
        // The frame is an item apart from the two texts, so a change to the returned value item,
        // such as a lower Height, leaves the frame as it is.
        FBand.AddRectangle(Nome(), x, y, w, h);
        Texto(x + 0.8, y + 0.3, w - 1.6, 2.4, rotulo, 5);
        // The value begins 2.6 below the top, under the caption, and ends 0.2 above the bottom. A
        // box 8 high leaves it 5.2 at size 8; one 6 high leaves 3.2 and takes size 7.
        auto& item = Texto(x + 0.8, y + 2.6, w - 1.6, h - 2.8, std::move(valor), h < 7 ? 7 : 8, negrito);
        item.Align(alinhamento);
        return item;
    }

    void Linha(double x, double y, double w) { FBand.AddLine(Nome(), x, y, w, 0); }
    void Retangulo(double x, double y, double w, double h) { FBand.AddRectangle(Nome(), x, y, w, h); }

    // The bank's name, number and the typed line above a slip; a narrow slip (the booklet's) gives them
    // smaller print, so that the typed line keeps to its place beside the number.
    void Cabecalho(double x, double y, double w, bool linhaDigitavel, const std::string& titulo = {}) {
        // The width alone decides the smaller print. At w = 190 the name takes 42 and the number
        // 20, so the right-hand text starts at 64 and has 126; at w = 147 they take 28 and 15, and
        // it starts at 45 with 102.
        const bool estreito = w < 170;
        const double nome = estreito ? 28 : 42, numero = estreito ? 15 : 20;
        Texto(x, y, nome, 6, "[txtNomeBanco]", estreito ? 7 : 9, true).Align(THAlign::Left, TVAlign::Bottom);
        // A line of width 0 and height 6 is an upright divider; the two stand on either side of
        // the bank number.
        FBand.AddLine(Nome(), x + nome + 1, y, 0, 6);
        Texto(x + nome + 1, y, numero, 6, "[txtNumeroBanco]", estreito ? 11 : 13, true)
            .Align(THAlign::Center, TVAlign::Bottom);
        FBand.AddLine(Nome(), x + nome + numero + 1, y, 0, 6);
        const double resto = nome + numero + 2;
        // The right-hand place holds either the typed line or the title; a title given together
        // with linhaDigitavel is not printed.
        Texto(x + resto, y, w - resto, 6, linhaDigitavel ? "[txtLinhaDigitavel]" : titulo,
              linhaDigitavel ? (estreito ? 8 : 10) : 9, true)
            .Align(THAlign::Right, TVAlign::Bottom);
    }

    // The compensation slip: typed line, boxes, payer and barcode; ALinha is the height of a row of boxes.
    // Height: 12 rows and 17 mm.
    double Compensacao(double x, double y, double w, double ALinha) {
        // The booklet's lower rows leave its right-hand column narrower, for the room its boxes need.
        const double direita = ALinha >= 8 ? 42 : 36, esquerda = w - direita, xd = x + esquerda;
        Cabecalho(x, y, w, true);
        // The head counts as the first row although its texts are 6 high whatever ALinha is, so a
        // row lower than 6 would let the boxes run into it.
        double t = y + ALinha;
        // Each row below has a left part of width esquerda and one box at xd. t is advanced once
        // for both, so they stay level.
        Caixa(x, t, esquerda, ALinha, "Local de pagamento", "[txtLocalPagamento]");
        Caixa(xd, t, direita, ALinha, "Vencimento", "[txtDataVencimento]", THAlign::Right, true);
        t += ALinha;
        Caixa(x, t, esquerda, ALinha, "Cedente", "[txtNomeCedente]   [txtCpfCnpjCedente]");
        // The beneficiary's address beneath its name where the box has the room (the booklet's payer stub
        // carries it instead).
        if (ALinha >= 8)
            Texto(x + 0.8, t + 5.2, esquerda - 1.6, 2.6, EnderecoCedente, 6);
        Caixa(xd, t, direita, ALinha, "Agência/Código cedente", "[txtCodigoCedente]", THAlign::Right);
        t += ALinha;
        // The document number takes the room of its column's 20 characters.
        const double c = esquerda / 6;
        // The left part is divided in sixths: 1.1 + 1.85 + 0.75 + 0.6 + 1.7 = 6. A box that is
        // widened must take its share from another, and the start of those after it moves along.
        Caixa(x, t, 1.1 * c, ALinha, "Data do documento", "[txtDataDocumento]");
        Caixa(x + 1.1 * c, t, 1.85 * c, ALinha, "Nº do documento", "[txtNumeroDocumento]");
        Caixa(x + 2.95 * c, t, 0.75 * c, ALinha, "Espécie doc.", "[txtEspecieDoc]");
        Caixa(x + 3.7 * c, t, 0.6 * c, ALinha, "Aceite", "[txtAceite]");
        Caixa(x + 4.3 * c, t, 1.7 * c, ALinha, "Data processamento", "[txtDataProcessamento]");
        Caixa(xd, t, direita, ALinha, "Nosso número", "[txtNossoNumero]", THAlign::Right);
        t += ALinha;
        // The same sixths divided differently: 1 + 1.5 + 1 + 1.3 + 1.2 = 6.
        Caixa(x, t, c, ALinha, "Uso do banco", "[txtUsoBanco]");
        Caixa(x + c, t, 1.5 * c, ALinha, "Carteira", "[txtCarteira]");
        Caixa(x + 2.5 * c, t, c, ALinha, "Espécie", "[txtEspecie]");
        Caixa(x + 3.5 * c, t, 1.3 * c, ALinha, "Quantidade", "[txtQuantidade]");
        Caixa(x + 4.8 * c, t, 1.2 * c, ALinha, "Valor", "[txtValorMoeda]");
        Caixa(xd, t, direita, ALinha, "(=) Valor do documento", "[txtValorDocumento]", THAlign::Right, true);
        t += ALinha;
        // The instructions span five rows, beside the five amounts at the right. t stays at their
        // top here; the loop over the amounts moves it past both columns.
        auto& instrucoes = Caixa(x, t, esquerda, 5 * ALinha,
                                 "Instruções (texto de responsabilidade do cedente)", "[txtInstrucoes]");
        instrucoes.WordWrap = true;
        instrucoes.Font.Size = 7;
        // Shortens the text but not its frame, to clear the reference line at the bottom. With
        // rows of 8 the text ends at t + 36.8 and the reference starts at t + 37.2.
        instrucoes.Height -= 3;
        Texto(x + 0.8, t + 5 * ALinha - 2.8, esquerda - 1.6, 2.6,
              "Referência: [txtReferencia]      Senha: [txtSenha]", 6);
        const char* valores[][2] = {{"(-) Desconto/Abatimento", "[txtDesconto]"},
                                    {"(-) Outras deduções", "[txtOutrasDeducoes]"},
                                    {"(+) Mora/Multa", "[txtMoraMulta]"},
                                    {"(+) Outros acréscimos", "[txtOutrosAcrescimos]"},
                                    {"(=) Valor cobrado", "[txtValorCobrado]"}};
        // The number of amounts must stay equal to the five rows of the instructions box, or the
        // payer's box below would overlap it or leave a gap.
        for (const auto& [rotulo, valor] : valores) {
            Caixa(xd, t, direita, ALinha, rotulo, valor, THAlign::Right);
            t += ALinha;
        }
        Sacado(x, t, w, 2 * ALinha);
        t += 2 * ALinha;
        // This text ends at xd - 8, exactly where the next one begins: the note on the right needs
        // more width than the right-hand column gives.
        Texto(x, t + 0.3, esquerda - 8, 2.5,
              "Sacador/Avalista: [txtSacadorAvalista]   [txtcpfcnpjsacadoravalista]", 6);
        Texto(xd - 8, t + 0.3, direita + 8, 2.5, "Autenticação mecânica - Ficha de Compensação", 5)
            .Align(THAlign::Right);
        auto& barras = FBand.AddBarcode2of5(Nome(), x, t + 3, LarguraBarras, 13, "[CodigoBarra]");
        // Wide elements are drawn twice as wide as narrow ones. A 2 of 5 digit has two wide
        // elements among its five, so a higher ratio would leave less of the fixed width for the
        // narrow ones.
        barras.WideToNarrow = 2;
        // Beside the bars, past their quiet zone: the guarantor's address and e-mail and the settlement code.
        const double xl = x + LarguraBarras + 7, wl = w - LarguraBarras - 7;
        const char* linhas[] = {"[txtEnderecoSacadorAvalista]", "[txtCidadeSacadorAvalista]",
                                "[txtEmailSacadorAvalista]", "Código de baixa: [txtCodigoBaixa]"};
        // Four lines at a pitch of 2.6: the last begins at t + 11.3 and ends at t + 13.8, above
        // the foot of the bars at t + 16.
        for (int i = 0; i < 4; ++i)
            Texto(xl, t + 3.5 + i * 2.6, wl, 2.5, linhas[i], 5);
        // The height used, not the bottom position: callers add it to their own y. Head, four rows
        // of boxes, five amounts and two payer rows make 12, so rows of 8 give 113 and rows of 6
        // give 89.
        return t + 17 - y;
    }

    void Sacado(double x, double y, double w, double h) {
        FBand.AddRectangle(Nome(), x, y, w, h);
        Texto(x + 0.8, y + 0.3, 12, 2.4, "Sacado", 5);
        // Three equal lines with 0.3 left free above and below: a box 16 high gives lines of about
        // 5.13, one 12 high gives 3.8. The small caption stands to their left, outside their
        // height.
        const double linha = (h - 0.6) / 3;
        Texto(x + 12, y + 0.3, w - 13, linha, "[txtNomeSacado]   [txtCpfCnpjSacado]", 7, true);
        Texto(x + 12, y + 0.3 + linha, w - 13, linha, "[txtEnderecoSacado]", 7);
        Texto(x + 12, y + 0.3 + 2 * linha, w - 13, linha, "[txtCidadeSacado]", 7);
    }

    // The payer's receipt: the slip's head and its main boxes, without barcode. Height: 6 rows.
    double Recibo(double x, double y, double w, double ALinha, const std::string& titulo) {
        Cabecalho(x, y, w, false, titulo);
        // The boxes stand on quarters of the width; the beneficiary's name takes two of them.
        const double q = w / 4;
        double t = y + ALinha;
        Caixa(x, t, 2 * q, ALinha, "Cedente", "[txtNomeCedente]");
        Caixa(x + 2 * q, t, q, ALinha, "Agência/Código cedente", "[txtCodigoCedente]");
        Caixa(x + 3 * q, t, q, ALinha, "Vencimento", "[txtDataVencimento]", THAlign::Right, true);
        t += ALinha;
        Caixa(x, t, q, ALinha, "Nº do documento", "[txtNumeroDocumento]");
        Caixa(x + q, t, q, ALinha, "Nosso número", "[txtNossoNumero]");
        Caixa(x + 2 * q, t, q, ALinha, "Data processamento", "[txtDataProcessamento]");
        Caixa(x + 3 * q, t, q, ALinha, "(=) Valor do documento", "[txtValorDocumento]", THAlign::Right, true);
        t += ALinha;
        Sacado(x, t, w, 2 * ALinha);
        t += 2 * ALinha;
        Texto(x, t + 0.3, w, 2.5, "Autenticação mecânica", 5).Align(THAlign::Right);
        // Returns five rows and 3 mm: the head, two rows of boxes and a payer box of two rows,
        // then the note beneath. Rows of 8 give 43.
        return t + 3 - y;
    }

    // The delivery receipt with the reasons a slip was not delivered and the signature fields.
    double ComprovanteEntrega(double x, double y, double w) {
        Cabecalho(x, y, w, false, "Comprovante de Entrega");
        // The row height is fixed at 7, which is the lowest that still gets the larger value print
        // of Caixa.
        const double q = w / 4, h = 7;
        double t = y + h;
        Caixa(x, t, 2 * q, h, "Cedente", "[txtNomeCedente]");
        Caixa(x + 2 * q, t, q, h, "Nosso número", "[txtNossoNumero]");
        Caixa(x + 3 * q, t, q, h, "Vencimento", "[txtDataVencimento]", THAlign::Right);
        t += h;
        Caixa(x, t, 2 * q, h, "Sacado", "[txtNomeSacado]");
        Caixa(x + 2 * q, t, q, h, "Nº do documento", "[txtNumeroDocumento]");
        Caixa(x + 3 * q, t, q, h, "(=) Valor do documento", "[txtValorDocumento]", THAlign::Right);
        t += h;
        // The reasons fill the left half over three rows, 21 high; the boxes at the right add up
        // to the same height with one row and then two.
        FBand.AddRectangle(Nome(), x, t, 2 * q, 3 * h);
        Texto(x + 0.8, t + 0.3, 2 * q, 2.4, "Motivos de não entrega (para uso do entregador)", 5);
        const char* motivos[] = {"Mudou-se",
                                 "Recusado",
                                 "Desconhecido",
                                 "Ausente",
                                 "Não procurado",
                                 "Endereço insuficiente",
                                 "Não existe o nº indicado",
                                 "Falecido",
                                 "Outros"};
        // Fills a grid of three by three, row by row: the column is i % 3 and the row is i / 3 in
        // whole numbers. The fifth reason, i = 4, stands in the middle at t + 9.5; the last row
        // ends at t + 19, inside the frame of 21.
        for (int i = 0; i < 9; ++i)
            Texto(x + 1 + (i % 3) * (2 * q / 3), t + 4 + (i / 3) * 5.5, 2 * q / 3 - 1, 4,
                  std::string("(   ) ") + motivos[i], 5.5);
        Caixa(x + 2 * q, t, 2 * q, h, "Recebi(emos) o bloqueto/título com as características acima", "");
        Caixa(x + 2 * q, t + h, q, 2 * h, "Data", "____/____/______");
        Caixa(x + 3 * q, t + h, q, 2 * h, "Assinatura", "");
        // Head, two rows and the block of three rows make 42, and 2 mm of space follow: the height
        // is always 44.
        return t + 3 * h + 2 - y;
    }

    // A dotted cut line with its caption.
    // The engine draws solid lines only: the dots are short lines of their own.
    void Corte(double x, double y, double w, const std::string& texto) {
        constexpr double ponto = 0.8, passo = 1.6;
        // A dot is drawn only if it ends within the width; the 0.01 absorbs the rounding that
        // repeated addition gathers. At w = 190 there are 119 dots and the last one ends at 189.6.
        for (double d = 0; d + ponto <= w + 0.01; d += passo) {
            auto& linha = FBand.AddLine(Nome(), x + d, y, ponto, 0);
            linha.LineWidth = 0.2;
        }
        // The caption stands above the line, from y - 2.9 to y - 0.5, so callers leave about 3 mm
        // free before y.
        Texto(x, y - 2.9, w, 2.4, texto, 5).Align(THAlign::Right);
    }

private:
    // Counts up before use, so the prefix "Normal" gives "Normal1", "Normal2" and so on. Each item
    // needs a call of its own.
    std::string Nome() { return FPrefixo + std::to_string(++FContador); }

    TBand& FBand;
    std::string FPrefixo;
    int FContador = 0;
};

// The layout's report without its rows: three design pages, one per model, all visible; the delivery receipt
// prints while the variable ImpCompEntrega is true.
std::unique_ptr<TReport> Relatorio() {
    auto report = std::make_unique<TReport>("frxReportBoleto");
    // Declared here because the first page's PrintIf refers to it; the value for a print run is
    // set later, in RelatorioParaImprimir.
    report->DeclareVariable("ImpCompEntrega", true);

    // Page 1, tpNormal: the delivery receipt when asked for, the payer's receipt and the compensation slip.
    {
        auto& page = report->AddPage("Page1");
        page.Margins(10, 8, 10, 8);
        const double w = page.PrintableWidth();
        // The height of 10 is provisional, here and for the other slip bands: it is replaced once
        // the drawing has told how much room it took.
        auto& comprovante = page.AddMasterData("MasterData1", 10, DataSetName);
        comprovante.KeepTogether = true;
        comprovante.StartNewPage = true;
        comprovante.PrintIf = "ImpCompEntrega";
        // The receipt and the compensation slip hang on this band as its child. Without this flag
        // they would vanish together with the delivery receipt when that is not asked for.
        comprovante.PrintChildIfHidden = true;
        TDesenho c(comprovante, "Comprovante");
        // 44 for the receipt and 4 of space put the cut line at 48 and the band's height at 52.
        double y = c.ComprovanteEntrega(0, 0, w) + 4;
        c.Corte(0, y, w, "Corte na linha pontilhada");
        comprovante.Height = y + 4;

        auto& band = comprovante.AddChild("ChildRecibo1", 10);
        TDesenho d(band, "Normal");
        // The receipt's 43 and 4 of space put the cut at 47; the compensation slip starts at 51
        // and takes 113, so the band is 170 high. With the delivery receipt above it a slip needs
        // 222 mm of the sheet.
        y = d.Recibo(0, 0, w, 8, "Recibo do Sacado") + 4;
        d.Corte(0, y, w, "Corte na linha pontilhada");
        y += 4;
        y += d.Compensacao(0, y, w, 8);
        band.Height = y + 6;
    }
    // Page 2, tpCarne: three booklet slips per sheet, each a payer stub beside the compensation slip.
    {
        auto& page = report->AddPage("Page2");
        page.Margins(8, 8, 8, 8);
        auto& band = page.AddMasterData("MasterData2", 10, DataSetName);
        band.KeepTogether = true;
        // Three slips of 89 and two cut bands of 6 need 279 mm. An upright A4 sheet leaves 281
        // with these margins, so there is little room to raise the row height.
        band.RowsPerPage = 3;
        TDesenho d(band, "Carne");
        const double w = page.PrintableWidth(), canhoto = 44, linha = 6;
        // The slip starts 3 mm right of the stub and is the taller of the two, so its height, 12
        // rows of 6 and 17, becomes the height of the band.
        const double altura = d.Compensacao(canhoto + 3, 0, w - canhoto - 3, linha);
        // The payer's stub.
        d.Texto(0, 0, canhoto, linha, "[txtNumeroBanco]", 11, true).Align(THAlign::Left, TVAlign::Bottom);
        const char* canhotoCaixas[][2] = {{"Vencimento", "[txtDataVencimento]"},
                                          {"Agência/Código cedente", "[txtCodigoCedente]"},
                                          {"Nosso número", "[txtNossoNumero]"},
                                          {"Nº do documento", "[txtNumeroDocumento]"},
                                          {"(=) Valor do documento", "[txtValorDocumento]"},
                                          {"(+) Mora/Multa", "[txtMoraMulta]"},
                                          {"(=) Valor cobrado", "[txtValorCobrado]"}};
        // The bank number takes the first row of the stub. Its seven boxes, the payer and the
        // beneficiary then bring t to 72, and the closing title ends at 75, well within 89.
        double t = linha;
        for (const auto& [rotulo, valor] : canhotoCaixas) {
            d.Caixa(0, t, canhoto, linha, rotulo, valor);
            t += linha;
        }
        // The payer's name over up to three lines: the stub is narrow.
        auto& sacado = d.Caixa(0, t, canhoto, 2 * linha, "Sacado", "[txtNomeSacado]");
        // Smaller than the size Caixa gave, so that three wrapped lines fit the 9.2 mm left under
        // the caption.
        sacado.Font.Size = 6;
        sacado.WordWrap = true;
        t += 2 * linha;
        // The beneficiary with its address, which the booklet's compensation slip has no room for.
        d.Retangulo(0, t, canhoto, 2 * linha);
        d.Texto(0.8, t + 0.3, canhoto - 1.6, 2.4, "Cedente", 5);
        d.Texto(0.8, t + 2.6, canhoto - 1.6, 2.8, "[txtNomeCedente]", 5.5, true);
        d.Texto(0.8, t + 5.4, canhoto - 1.6, 2.6, "[txtEnderecoCedente]", 5);
        d.Texto(0.8, t + 8.0, canhoto - 1.6, 2.6, "[txtCidCedente] [txtUfCedente]   [txtCepCedente]", 5);
        t += 2 * linha;
        d.Texto(0, t + 0.5, canhoto, 2.5, "Recibo do Sacado", 5, true);
        band.Height = altura;
        // The cut line below a slip; after every third slip the sheet ends instead.
        auto& separador = band.AddChild("SeparadorCarne", 6);
        // A separate prefix is needed: this object counts from 1 again, and "Carne" would repeat
        // the names already given in the slip's band.
        TDesenho(separador, "CorteCarne").Corte(0, 3, w, "Corte aqui");
        // Two cut lines remain per sheet. A third would bring the sheet to 285 mm, more than an
        // upright A4 page has between these margins.
        separador.SkipEvery = 3;
    }
    // Page 3, tpServico: the service slip with its service text, then the compensation slip.
    {
        auto& page = report->AddPage("Page3");
        page.Margins(10, 8, 10, 8);
        auto& band = page.AddMasterData("MasterData3", 10, DataSetName);
        band.KeepTogether = true;
        band.StartNewPage = true;
        TDesenho d(band, "Servico");
        const double w = page.PrintableWidth();
        // The receipt ends at 43, the service box runs from 44 to 104, the cut is at 108 and the
        // compensation slip starts at 112. With its 113 and 2 of space the band is 227 high.
        double y = d.Recibo(0, 0, w, 8, "COBRANÇA BANCÁRIA") + 1;
        // The frame has a fixed height of 60, of which 57.2 are for the text, however long the
        // service text is.
        auto& servicos = d.Caixa(0, y, w, 60, "Serviços", "[txtServicos]");
        servicos.WordWrap = true;
        y += 64;
        d.Corte(0, y, w, "Corte na linha pontilhada");
        y += 4;
        y += d.Compensacao(0, y, w, 8);
        band.Height = y + 2;
    }
    return report;
}

// The template file the slips of a bank print with: the bank's own, else the one of every bank; empty without
// either (or without a folder).
std::string ArquivoModelo(const std::string& APasta, const std::string& ABanco) {
    // Without this check an empty folder would make the names relative, and a file in the
    // process's current directory could be picked up.
    if (APasta.empty())
        return {};
    const std::string extensao = Platform::Report::TemplateFileExtension;
    // The order is the preference. For bank "001" the name "ImpBoleto001" with the extension is
    // tried first, then plain "ImpBoleto"; with an empty bank both names are the same.
    for (const std::string& nome : {"ImpBoleto" + ABanco + extensao, "ImpBoleto" + extensao}) {
        std::error_code erro;
        const std::filesystem::path arquivo = std::filesystem::path(APasta) / nome;
        // The error_code form does not throw: a folder that is missing or cannot be read counts as
        // no template, and the built-in layout is used.
        if (std::filesystem::is_regular_file(arquivo, erro))
            return arquivo.string();
    }
    return {};
}

// ExecutarRelatorio: the layout's report for the model and flags, or the template file of the slips' folder,
// which then takes over the layout's options (the logo picture among them), every variable of a value and,
// page by page, which pages print; then the rows.
std::unique_ptr<TReport> RelatorioParaImprimir(const std::vector<RBoletoImpresso>& ABoletos,
                                               const RSaidaBoleto& ASaida) {
    auto report = Relatorio();
    // A model other than tpCarne and tpServico falls to the first page. The names must match those
    // given to AddPage in Relatorio.
    const char* visivel = ASaida.Modelo == TModeloBoleto::tpCarne     ? "Page2"
                          : ASaida.Modelo == TModeloBoleto::tpServico ? "Page3"
                                                                      : "Page1";
    // Exactly one of the three pages stays visible, as their names differ.
    for (const auto& page : report->Pages())
        page->Visible = Platform::Rtl::SameText(page->Name(), visivel);
    const std::string arquivo = ArquivoModelo(ASaida.PathModeloBoleto, ASaida.Banco);
    if (!arquivo.empty()) {
        auto modelo = Platform::Report::LoadTemplate(arquivo);
        modelo->PreviewOptions = report->PreviewOptions;
        modelo->Picture = report->Picture;
        // Null variables are passed over, so the template keeps its own value for them.
        for (const auto& variavel : report->Variables())
            if (!variavel.Value.IsNull())
                modelo->SetVariable(variavel.Name, variavel.Value);
        const auto& paginas = report->Pages();
        // Pages are paired by position, not by name, so a template must keep the order normal,
        // booklet, service. Pages it has beyond the third keep their own visibility, and a shorter
        // template is not overrun.
        for (std::size_t i = 0; i < paginas.size() && i < modelo->Pages().size(); ++i)
            modelo->Pages()[i]->Visible = paginas[i]->Visible;
        // The built-in report is destroyed here, and the reference paginas with it; whatever is
        // still to be copied from it must come before this line.
        report = std::move(modelo);
    }
    // Set after the exchange, so that it reaches the report that prints and replaces the default
    // of true, which the loop above may have copied into the template.
    report->SetVariable("ImpCompEntrega", ASaida.ImpCompEntrega);
    // The rows are attached last, to the report finally chosen; attached earlier they would go
    // away with the built-in one.
    report->AddDataSet(Linhas(ABoletos));
    return report;
}

// Holds no state of its own, so one object can serve successive print runs; what a run needs comes
// in with the slips and the output settings.
class TRelatorioBoleto : public IBoletoRenderer {
public:
    void Renderizar(const std::vector<RBoletoImpresso>& ABoletos, const RSaidaBoleto& ASaida) override {
        auto report = RelatorioParaImprimir(ABoletos, ASaida);
        // The optional callback receives the finished design with its rows, before the pages are
        // made, so that changes it makes to the report still take effect in the output.
        if (ASaida.AoRelatorio)
            ASaida.AoRelatorio(*report);
        auto prepared = report->Prepare();
        // A PDF and a print job borrow the prepared report, which is released when this method
        // ends. The viewer receives ownership instead, so prepared is empty after that call.
        switch (ASaida.Saida) {
        case TSaidaBoleto::PDF:
            Platform::Report::ExportPdf(*prepared, ASaida.Arquivo);
            break;
        case TSaidaBoleto::Imprimir:
            Platform::Report::PrintOnPrinter(*prepared, ASaida.PrintDialog);
            break;
        case TSaidaBoleto::Visualizar:
            Platform::Report::ShowReport(std::move(prepared));
            break;
        }
    }
};

} // namespace

// Saves the built-in layout as a starting point for a template, with its three pages visible and
// no slips. RelatorioParaImprimir later sets the visibility by page position, so the saved order
// matters.
void GravarModeloBoleto(const std::string& AArquivo) {
    auto report = Relatorio();
    // The rows' fields, for whoever edits the file.
    report->AddDataSet(Linhas({}));
    Platform::Report::SaveTemplate(*report, AArquivo);
}

// Gives code outside this unit the same lookup the renderer uses, so both arrive at the same file
// for a folder and bank. An empty result means the built-in layout.
std::string ArquivoModeloBoleto(const std::string& APasta, const std::string& ABanco) {
    return ArquivoModelo(APasta, ABanco);
}

// The renderer is created at the first call and shared by later ones; the language guarantees a
// single initialisation even when threads arrive together.
std::shared_ptr<IBoletoRenderer> RelatorioBoleto() {
    static const auto renderer = std::make_shared<TRelatorioBoleto>();
    return renderer;
}

} // namespace Zuv::Dam
