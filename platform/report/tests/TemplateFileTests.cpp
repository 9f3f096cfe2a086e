// Template files: a template written and read back prints the same pages with the same data, the declarative
// band rules (printed only while a value holds, the child of a band left out, every n-th line, rows per page,
// the report's own picture), and the files and templates that are refused with their reason.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "Platform.Report.Fonts.h"
#include "Platform.Report.TemplateFile.h"
#include "Platform.Report.Testing.h"
#include "Platform.Rtl.Decimal.h"

using namespace Platform::Report;
using Platform::Rtl::TDecimal;

namespace {

// Every prepared item the same, field by field, pictures byte for byte.
void ExpectSamePages(const TPreparedReport& AExpected, const TPreparedReport& AActual) {
    // A failed ASSERT leaves this helper, not the test that called it. Counts are asserted so that
    // the loops below do not index past the end of the other report.
    ASSERT_EQ(AExpected.Pages.size(), AActual.Pages.size());
    EXPECT_EQ(AExpected.Options.Title, AActual.Options.Title);
    for (std::size_t p = 0; p < AExpected.Pages.size(); ++p) {
        const auto& e = AExpected.Pages[p];
        const auto& a = AActual.Pages[p];
        EXPECT_EQ(e.Width, a.Width);
        EXPECT_EQ(e.Height, a.Height);
        ASSERT_EQ(e.Items.size(), a.Items.size()) << "page " << p;
        for (std::size_t i = 0; i < e.Items.size(); ++i) {
            const TPreparedItem& x = e.Items[i];
            const TPreparedItem& y = a.Items[i];
            // Names the place in the failure message; the checks are the same for every item.
            const std::string where = "page " + std::to_string(p) + " item " + x.Name;
            EXPECT_EQ(x.Kind, y.Kind) << where;
            EXPECT_EQ(x.Name, y.Name) << where;
            EXPECT_EQ(x.Left, y.Left) << where;
            EXPECT_EQ(x.Top, y.Top) << where;
            EXPECT_EQ(x.Width, y.Width) << where;
            EXPECT_EQ(x.Height, y.Height) << where;
            EXPECT_EQ(x.Text, y.Text) << where;
            EXPECT_EQ(x.Payload, y.Payload) << where;
            EXPECT_EQ(x.Font.Family, y.Font.Family) << where;
            EXPECT_EQ(x.Font.Size, y.Font.Size) << where;
            EXPECT_EQ(x.Font.Bold, y.Font.Bold) << where;
            EXPECT_EQ(x.Font.Italic, y.Font.Italic) << where;
            EXPECT_EQ(x.Font.Underline, y.Font.Underline) << where;
            EXPECT_EQ(x.Font.Color, y.Font.Color) << where;
            EXPECT_EQ(x.HAlign, y.HAlign) << where;
            EXPECT_EQ(x.VAlign, y.VAlign) << where;
            EXPECT_EQ(x.Frame.Left, y.Frame.Left) << where;
            EXPECT_EQ(x.Frame.Top, y.Frame.Top) << where;
            EXPECT_EQ(x.Frame.Right, y.Frame.Right) << where;
            EXPECT_EQ(x.Frame.Bottom, y.Frame.Bottom) << where;
            EXPECT_EQ(x.Frame.Width, y.Frame.Width) << where;
            EXPECT_EQ(x.Frame.Color, y.Frame.Color) << where;
            EXPECT_EQ(x.FillColor, y.FillColor) << where;
            EXPECT_EQ(x.LineWidth, y.LineWidth) << where;
            EXPECT_EQ(x.KeepAspectRatio, y.KeepAspectRatio) << where;
            EXPECT_EQ(x.Pattern, y.Pattern) << where;
            EXPECT_EQ(x.WideToNarrow, y.WideToNarrow) << where;
            EXPECT_EQ(x.QuietZone, y.QuietZone) << where;
            // Presence first: the comparison below follows both pointers after testing just one.
            ASSERT_EQ(static_cast<bool>(x.Picture), static_cast<bool>(y.Picture)) << where;
            if (x.Picture) {
                EXPECT_EQ(*x.Picture, *y.Picture) << where;
            }
            // Here it is enough that both have a symbol or both have none; the payload it stands
            // for was compared above.
            ASSERT_EQ(static_cast<bool>(x.Qr), static_cast<bool>(y.Qr)) << where;
        }
    }
}

// The rows come sorted by GRUPO, first the A rows and then the B rows, so a group band on that
// field breaks once.
std::shared_ptr<TRowSet> Itens(int ACount) {
    auto set = std::make_shared<TRowSet>("frItens");
    set->AddField("GRUPO", TFieldKind::Text)
        .AddField("NOME", TFieldKind::Text)
        .AddField("VALOR", TFieldKind::Decimal)
        .AddField("DATA", TFieldKind::Date)
        .AddField("ATIVO", TFieldKind::Boolean);
    // Counts from 1. The halves use whole division, so 7 rows give 3 of A and 4 of B. VALOR is i
    // times 1.25 (item 2 has 2.50), the day runs from 1 to 28 and so exists in January, and ATIVO
    // is true for even rows.
    for (int i = 1; i <= ACount; ++i)
        set->AppendRow({TValue(i <= ACount / 2 ? "A" : "B"), TValue("Item nº " + std::to_string(i)),
                        TValue(TDecimal::FromUnscaled(i * 125, 2)),
                        TValue(Platform::Rtl::EncodeDate(2024, 1, i % 28 + 1)), TValue(i % 2 == 0)});
    return set;
}

// A listing with one of each band a page or a band holds, the formats, frames, colours and aggregates.
std::unique_ptr<TReport> Listagem() {
    // Builds the template without data: the bands name frItens and frNotas, and the test adds the
    // row sets before preparing.
    auto report = std::make_unique<TReport>("frxListagem");
    report->PreviewOptions.Title = "Listagem de itens";
    // The angle brackets, the ampersand and the quotes have to be escaped in the file and come
    // back unchanged.
    report->SetVariable("titulo", TValue("RELAÇÃO DE ITENS <ativos> & \"outros\""));
    report->SetVariable("exercicio", TValue(2024));
    // 2 to the power of 40 does not fit in 32 bits, so a reader that went through a plain int
    // would lose it.
    report->SetVariable("grande", TValue(std::int64_t{1} << 40));
    report->SetVariable("taxa", TValue(TDecimal::Parse("12.3450")));
    // 0.1 has no exact binary form: the file must carry enough digits to give the very same
    // double.
    report->SetVariable("fator", TValue(0.1));
    report->SetVariable("emissao", TValue(Platform::Rtl::EncodeDate(2024, 3, 10)));
    report->SetVariable("mostrar", TValue(true));
    // Declared without a value, so that a null variable has to survive the file as well.
    report->DeclareVariable("nada");
    TReportPage& page = report->AddPage("Page1");
    // Four different margins, so that a mix-up of sides between writer and reader would show.
    page.Margins(12, 9, 11, 8);
    TBand& title = page.AddBand(TBandKind::ReportTitle, "ReportTitle1", 14);
    // The line break inside the text is part of the test: it has to come through the file like any
    // other character.
    title.AddText("mTitulo", 0, 0, 180, 8, "[titulo]\nExercício [exercicio] - [emissao|dd/mm/yyyy]")
        .SetFont(12, true, true)
        .Align(THAlign::Center, TVAlign::Center);
    title.AddChild("ChildTitulo", 6).AddText("mFator", 0, 0, 100, 5, "[fator] [taxa] [grande] [[fim]");
    TBand& header = page.AddBand(TBandKind::PageHeader, "PageHeader1", 8);
    // The first page starts with the title, so the words of continuation begin on the second.
    header.PrintOnFirstPage = false;
    header.AddText("mCabecalho", 0, 0, 100, 5, "Continuação - página [Page#] de [TotalPages#]");
    page.AddBand(TBandKind::ColumnHeader, "ColumnHeader1", 6)
        .AddText("mColunas", 0, 0, 100, 5, "Nome")
        .SetFrame(true, 0.3);
    TBand& data = page.AddMasterData("MasterData1", 7, "frItens");
    data.AllowSplit = true;
    auto& nome = data.AddText("mNome", 0, 0, 80, 6, "[NOME]");
    nome.Stretch = true;
    nome.WordWrap = false;
    // Fill, font and frame get three different colours, so one read into the place of another
    // would be noticed.
    nome.FillColor = 0xEEEEEE;
    nome.Font.Color = 0x102030;
    nome.Frame.Bottom = true;
    nome.Frame.Color = 0x00FF00;
    data.AddText("mValor", 80, 0, 30, 6, "[VALOR]")
        .SetFormat(TDisplayFormat::Number("#,0.00"))
        .Align(THAlign::Right);
    data.AddText("mData", 110, 0, 30, 6, "[DATA]").SetFormat(TDisplayFormat::Date("dd/mm/yy", "sem data"));
    data.AddText("mLinha", 140, 0, 20, 6, "[Line#]");
    // A horizontal line has no height; at 6.5 it lies just above the lower edge of the band, which
    // is 7 high.
    data.AddLine("lSeparador", 0, 6.5, 180, 0).LineWidth = 0.1;
    data.AddRectangle("rCaixa", 160, 0, 10, 6).FillColor = 0xFF0000;
    // The group breaks when GRUPO changes from one row to the next, so the rows have to come
    // sorted by it, as Itens makes them.
    TBand& group = data.AddGroup("GroupHeader1", 8, "GRUPO");
    group.KeepTogether = true;
    group.ResetPageNumbers = true;
    group.AddText("mGrupo", 0, 0, 100, 6, "Grupo [GRUPO] ([GroupPage#]/[GroupPages#])");
    // TotalGrupo and QtdGrupo are registered further down. The text holds just their names, which
    // have to be known by the time the report is prepared.
    group.AddFooter("GroupFooter1", 6)
        .AddText("mTotalGrupo", 0, 0, 100, 5, "[TotalGrupo|#,0.00] em [QtdGrupo]");
    // NOME belongs to the master's row and ITEM to frNotas: a note prints under the item whose
    // name it carries.
    TBand& detail = data.AddDetail("DetailData1", 5, "frNotas", "NOME", "ITEM");
    detail.AddText("mNota", 10, 0, 100, 4, "nota [frNotas.NUMERO]");
    detail.AddHeader("DetailHeader1", 4).AddText("mNotasTitulo", 10, 0, 100, 4, "Notas");
    detail.AddFooter("DetailFooter1", 4).AddText("mNotasFim", 10, 0, 100, 4, "fim das notas");
    TBand& summary = page.AddBand(TBandKind::ReportSummary, "ReportSummary1", 20);
    summary.AddText("mTotal", 0, 0, 100, 5, "Total [Total|#,0.00]");
    // Eight digits, since this code holds its digits in pairs.
    summary.AddBarcode2of5("bCodigo", 0, 6, 80, 12, "12345678").WideToNarrow = 3;
    summary.AddQRCode("qPix", 100, 0, 18, "00020126PIX").QuietZone = 2;
    summary.AddPicture("pLogo", 130, 0, 20, 10).LoadPicture(Testing::SampleJpeg(30, 15));
    summary.AddHyperlink("hSite", 0, 18, 60, 4, "site", "https://prefeitura.example/[exercicio]");
    page.AddBand(TBandKind::PageFooter, "PageFooter1", 6).AddText("mRodape", 0, 0, 100, 5, "[Page#]");
    // Visible belongs to the text that AddText returns, not to the overlay band. The hidden text
    // must still be in the file.
    page.AddBand(TBandKind::Overlay, "Overlay1", 100).AddText("mMarca", 20, 50, 100, 10, "CÓPIA").Visible =
        false;
    // Added to the page itself and not through AddChild, so the file has to hold a child band that
    // belongs to no other band.
    page.AddBand(TBandKind::Child, "bandLivre", 5).AddText("mLivre", 0, 0, 10, 4, "-");
    TReportPage& landscape = report->AddPage("Page2");
    landscape.Landscape();
    landscape.ResetPageNumbers = true;
    landscape.AddMasterData("MasterData2", 10, "").AddText("mFim", 0, 0, 100, 6, "Fim da listagem");
    TReportPage& hidden = report->AddPage("Page3");
    // A hidden page has to stay in the template although it prints nothing; the test looks it up
    // by name after reading.
    hidden.Visible = false;
    hidden.AddMasterData("MasterData3", 10, "").AddText("mOculta", 0, 0, 100, 6, "oculta");
    // Naming the group header makes the aggregate start again with each group. For 70 items, group
    // A adds up to 1.25 * 630 = 787.50 over 35 rows, while Total, without a group, reaches 1.25 *
    // 2485 = 3106.25.
    report->AddSum("TotalGrupo", "MasterData1", "VALOR", "GroupHeader1");
    report->AddCount("QtdGrupo", "MasterData1", "GroupHeader1");
    report->AddSum("Total", "MasterData1", "VALOR");
    return report;
}

std::shared_ptr<TRowSet> Notas() {
    // Both notes carry the name Itens gives its second row, so that item prints two detail lines
    // and the others find none. The two texts have to stay the same.
    auto set = std::make_shared<TRowSet>("frNotas");
    set->AddField("ITEM", TFieldKind::Text).AddField("NUMERO", TFieldKind::Integer);
    set->AppendRow({TValue("Item nº 2"), TValue(std::int64_t{77})});
    set->AppendRow({TValue("Item nº 2"), TValue(std::int64_t{78})});
    return set;
}

std::string Escrito(const TReport& AReport) {
    return WriteTemplate(AReport);
}

} // namespace

TEST(ReportTemplateFile, ATemplateReadBackPrintsTheSamePages) {
    EnsureGuiApplication();
    // The template and its data are kept apart: Modelo builds the one, and Dados puts the same
    // rows into the original and into the one read back.
    struct Case {
        const char* Nome;
        std::function<std::unique_ptr<TReport>()> Modelo;
        std::function<void(TReport&)> Dados;
    };
    const std::vector<Case> casos = {
        {"listing", Listagem,
         [](TReport& r) {
             r.AddDataSet(Itens(70));
             r.AddDataSet(Notas());
         }},
        {"sample slip", Testing::SampleSlip, [](TReport&) {}},
    };
    for (const Case& c : casos) {
        auto original = c.Modelo();
        const std::string texto = Escrito(*original);
        auto lido = ReadTemplate(texto, c.Nome);
        // The text of what was read is the text written: nothing is lost or added on the way.
        EXPECT_EQ(Escrito(*lido), texto) << c.Nome;
        // The data come after the writing, so the text compared above holds the template alone.
        c.Dados(*original);
        c.Dados(*lido);
        // The slip brings its own row set, but a file keeps the fields without the rows, so the
        // report read back borrows the original's set.
        if (std::string(c.Nome) == "sample slip")
            lido->AddDataSet(original->FindDataSet("frDAM"));
        const auto esperado = original->Prepare();
        const auto obtido = lido->Prepare();
        // Two reports without pages would count as the same, so the expected one must be shown to
        // have some.
        ASSERT_FALSE(esperado->Pages.empty()) << c.Nome;
        ExpectSamePages(*esperado, *obtido);
    }

    // The variables come back typed, null included, and the row sets with their fields.
    auto lido = ReadTemplate(Escrito(*Listagem()));
    EXPECT_EQ(lido->Variable("titulo"), TValue("RELAÇÃO DE ITENS <ativos> & \"outros\""));
    EXPECT_EQ(lido->Variable("exercicio"), TValue(2024));
    EXPECT_EQ(lido->Variable("grande"), TValue(std::int64_t{1} << 40));
    EXPECT_EQ(lido->Variable("taxa"), TValue(TDecimal::Parse("12.3450")));
    EXPECT_EQ(lido->Variable("fator"), TValue(0.1));
    EXPECT_EQ(lido->Variable("emissao"), TValue(Platform::Rtl::EncodeDate(2024, 3, 10)));
    EXPECT_EQ(lido->Variable("mostrar"), TValue(true));
    EXPECT_TRUE(lido->Variable("nada").IsNull());
    // Titulo was the first variable set, so the file must keep their order too.
    EXPECT_EQ(lido->Variables().front().Name, "titulo");
    EXPECT_EQ(lido->PreviewOptions.Title, "Listagem de itens");
    EXPECT_FALSE(lido->Page("Page3").Visible);
    auto comDados = Listagem();
    // Three rows are added before writing; the set must come back with its five fields and no row.
    comDados->AddDataSet(Itens(3));
    auto campos = ReadTemplate(Escrito(*comDados))->FindDataSet("frItens");
    ASSERT_TRUE(campos);
    EXPECT_EQ(campos->RowCount(), 0u);
    ASSERT_EQ(campos->FieldCount(), 5u);
    // Index 3 follows the order in which Itens adds the fields: GRUPO, NOME, VALOR, DATA, ATIVO.
    EXPECT_EQ(campos->Field(3).Name, "DATA");
    EXPECT_EQ(campos->Field(3).Kind, TFieldKind::Date);
    EXPECT_EQ(campos->Field(4).Kind, TFieldKind::Boolean);
}

TEST(ReportTemplateFile, BandsPrintWhileAValueHoldsEveryNthLineAndSoManyRowsAPage) {
    EnsureGuiApplication();
    auto modelo = std::make_unique<TReport>("frxRegras");
    modelo->DeclareVariable("ImpCompEntrega", true);
    modelo->Picture = std::make_shared<const Platform::Rtl::TBytes>(Testing::SampleJpeg());
    TReportPage& page = modelo->AddPage("Page1");
    TBand& comprovante = page.AddMasterData("MasterData1", 20, "frItens");
    // The name of a variable is the whole condition: the band prints while ImpCompEntrega is true.
    comprovante.PrintIf = "ImpCompEntrega";
    // Keeps the receipt, a child of this band, printing when the condition leaves the band itself
    // out.
    comprovante.PrintChildIfHidden = true;
    comprovante.StartNewPage = true;
    comprovante.AddText("mComprovante", 0, 0, 100, 6, "Comprovante [NOME]");
    TBand& recibo = comprovante.AddChild("ChildRecibo", 20);
    recibo.AddText("mRecibo", 0, 0, 100, 6, "Recibo [NOME]");
    recibo.AddText("mSoAtivo", 0, 7, 100, 6, "ativo");
    // The object holds no picture and takes the one of the report, so the same bytes are expected
    // in the prepared item.
    recibo.AddPicture("pLogo", 120, 0, 30, 8).ReportPicture = true;
    TBand& ativo = recibo.AddChild("ChildAtivo", 6);
    // The condition reads a field of the current row. ATIVO is false in the odd rows, so four of
    // seven print the line.
    ativo.PrintIf = "not ATIVO";
    ativo.AddText("mInativo", 0, 0, 100, 6, "inativo");
    TReportPage& carne = modelo->AddPage("Page2");
    TBand& parcela = carne.AddMasterData("MasterData2", 30, "frItens");
    // Seven rows at three a page make pages of 3, 3 and 1.
    parcela.RowsPerPage = 3;
    parcela.AddText("mParcela", 0, 0, 100, 6, "Parcela [Line#]");
    TBand& corte = parcela.AddChild("Corte", 5);
    // Leaves the band out on every third line: it prints under rows 1, 2, 4, 5 and 7 and not under
    // 3 and 6.
    corte.SkipEvery = 3;
    corte.AddText("mCorte", 0, 0, 100, 4, "corte");

    // The rules are tried on the template built above and then on the same one written and read
    // back, to show that the file carries them.
    for (const bool deArquivo : {false, true}) {
        // r owns the report that was read and has to outlive the reference below. By the second
        // round the first has already changed modelo, its variable and its visible pages included,
        // so the loop sets all of these anew before it prepares.
        auto r = deArquivo ? ReadTemplate(Escrito(*modelo)) : std::unique_ptr<TReport>();
        TReport& report = deArquivo ? *r : *modelo;
        report.AddDataSet(Itens(7));
        for (const bool comprovantes : {true, false}) {
            report.SetVariable("ImpCompEntrega", comprovantes);
            // With one page of the template hidden, the number of prepared pages speaks for the
            // other alone.
            report.Page("Page2").Visible = false;
            report.Page("Page1").Visible = true;
            auto prepared = report.Prepare();
            // One slip a page either way: the receipt takes over the new page of the band left out.
            ASSERT_EQ(prepared->Pages.size(), 7u) << deArquivo << comprovantes;
            EXPECT_EQ(prepared->FindItems("mComprovante").size(), comprovantes ? 7u : 0u);
            EXPECT_EQ(prepared->FindItems("mRecibo").size(), 7u);
            EXPECT_EQ(prepared->FindItems("mInativo").size(), 4u); // rows 1, 3, 5 and 7
            // Asserted before front() is called, which needs at least one item.
            ASSERT_EQ(prepared->FindItems("pLogo").size(), 7u);
            ASSERT_TRUE(prepared->FindItems("pLogo").front()->Picture);
            EXPECT_EQ(*prepared->FindItems("pLogo").front()->Picture, *report.Picture);
        }
        report.Page("Page1").Visible = false;
        report.Page("Page2").Visible = true;
        auto prepared = report.Prepare();
        // Seven slips three a sheet, the cut line under all but the third of a sheet.
        ASSERT_EQ(prepared->Pages.size(), 3u) << deArquivo;
        for (std::size_t p = 0; p < 3; ++p) {
            // The third sheet holds row 7 alone; 7 is no multiple of 3, so its cut line is
            // printed.
            EXPECT_EQ(prepared->FindText(p, "Parcela").size(), p < 2 ? 3u : 1u) << p;
            EXPECT_EQ(prepared->FindText(p, "corte").size(), p < 2 ? 2u : 1u) << p;
        }
    }
}

TEST(ReportTemplateFile, BrokenFilesAndTemplatesWithCodeAreRefusedWithTheirReason) {
    const std::string inicio = "<?xml version=\"1.0\"?>\n<report name=\"r\" version=\"1\">\n";
    // Opens a page and a band that fim closes again, so a case can put its object straight into a
    // band. The last case cuts off the first 16 characters, the page's tag and its line break, and
    // closes nothing.
    const std::string pagina = "<page name=\"P\">\n<band kind=\"master-data\" name=\"M\" height=\"10\">\n";
    const std::string fim = "</band>\n</page>\n</report>\n";
    struct Case {
        std::string Texto, Motivo;
    };
    // Some cases need a second look. The names t and T count as the same, so case makes no
    // difference. The margins 150 and 70 exceed the page's width together. A left of 1e9 is a
    // valid number and fails on its range, unlike abc.
    for (const Case& c : std::vector<Case>{
             {"", "o texto não é um modelo de relatório"},
             {"isto não é xml", "XML mal formado"},
             {"<?xml version=\"1.0\"?><relatorio/>", "elemento <relatorio>"},
             {"<report name=\"r\" version=\"9\"></report>", "versão 9 do formato"},
             {"<report version=\"1\"></report>", "falta o atributo name em <report>"},
             {inicio + "<paper/></report>", "elemento desconhecido <paper> em <report>"},
             {inicio + pagina + "<text name=\"t\" left=\"abc\"/>" + fim, "left de <text> não é um número"},
             {inicio + pagina + "<text name=\"t\" left=\"1e9\"/>" + fim,
              "left de <text> está fora dos limites"},
             {inicio + pagina + "<text name=\"t\" cor=\"x\"/>" + fim, "atributo desconhecido cor em <text>"},
             {inicio + pagina + "<text name=\"t\" bold=\"sim\"/>" + fim,
              "bold de <text> deve ser true ou false"},
             {inicio + pagina + "<text name=\"t\" h-align=\"middle\"/>" + fim,
              "valor desconhecido do atributo h-align"},
             {inicio + pagina + "<text name=\"t\"/><text name=\"T\"/>" + fim, "Nome repetido"},
             {inicio + pagina + "<picture name=\"img\">***</picture>" + fim, "não está em base 64"},
             {inicio + pagina + "<text name=\"t\" fill=\"red\"/>" + fim, "não é uma cor #RRGGBB"},
             {inicio + pagina + "<band kind=\"page-header\" name=\"H\"/>" + fim, "pertence à página"},
             {inicio + pagina + "<text name=\"t\"><b/></text>" + fim, "não pode conter outros elementos"},
             {inicio + pagina + "solto" + fim, "texto fora de um objeto"},
             {inicio + "<page name=\"P\" margin-left=\"150\" margin-right=\"70\"/></report>",
              "não deixam espaço"},
             {inicio + "<variable name=\"v\" type=\"integer\">doze</variable></report>", "não é um número"},
             {inicio + "<page name=\"P\">" + pagina.substr(16), "XML mal formado"},
         }) {
        try {
            // The file name is passed just for the message; the text itself is given here.
            ReadTemplate(c.Texto, "ImpBoleto.zrt");
            ADD_FAILURE() << "accepted: " << c.Texto;
        } catch (const EReportError& e) {
            const std::string mensagem = e.what();
            // Searching backwards from position 0 can match at the start alone, so 0 means that
            // the message opens with these words.
            EXPECT_EQ(mensagem.rfind("Modelo de relatório inválido em ImpBoleto.zrt, linha ", 0), 0u)
                << mensagem;
            EXPECT_NE(mensagem.find(c.Motivo), std::string::npos) << mensagem;
        }
    }

    // Code attached to a template cannot go into a file.
    TReport comCodigo("frxCodigo");
    TBand& band = comCodigo.AddPage("Page1").AddMasterData("MasterData1", 10, "");
    // A function has no form in a file, so writing has to refuse the template and not drop the
    // code silently.
    band.AddText("mTexto", 0, 0, 10, 5).SetText([](const TPrintContext&) { return std::string("x"); });
    try {
        WriteTemplate(comCodigo);
        ADD_FAILURE() << "written";
    } catch (const EReportError& e) {
        // The whole message is compared, since it must tell the user which object holds the code
        // and at which event.
        EXPECT_EQ(std::string(e.what()),
                  "O relatório frxCodigo tem código em mTexto (OnText) e não pode ser gravado em arquivo");
    }
    band.OnBeforePrint = [](TBandContext&) {};
    EXPECT_THROW(WriteTemplate(comCodigo), EReportError);

    // Files: written, read, and a missing one named.
    const auto pasta = std::filesystem::temp_directory_path() / ("zuv-modelo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string arquivo = (pasta / (std::string("Listagem") + TemplateFileExtension)).string();
    SaveTemplate(*Listagem(), arquivo);
    // Both sides are written out again, as text is simpler to compare than two templates. It
    // relies on Listagem building the same template at every call.
    EXPECT_EQ(Escrito(*LoadTemplate(arquivo)), Escrito(*Listagem()));
    EXPECT_THROW(LoadTemplate((pasta / "nada.zrt").string()), EReportError);
    // The folder "sem" does not exist: saving must report that and not create it or fail without a
    // word.
    EXPECT_THROW(SaveTemplate(*Listagem(), (pasta / "sem" / "x.zrt").string()), EReportError);
    std::filesystem::remove_all(pasta);
}
