// Prepares a 2,000-row listing (page header with page k of n, column header, four columns, a total) and
// writes it to PDF through the report engine, beside the same lines painted straight onto a QPdfWriter with
// the same font and page breaks; prints the best of five rounds of each and the ratio.
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include "Platform.Report.Export.h"
#include "Platform.Report.Fonts.h"
#include "Platform.Report.Template.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"

using namespace Platform::Report;
using Platform::Rtl::TDecimal;

namespace {

// One row set, built once outside the timings, feeds both contenders: Listing wraps it in a report
// template that is prepared and then exported, while Bare reads the same cells by column position
// and paints them itself. Best times each contender as a whole, and main splits the engine's time
// further into preparing and exporting. Both write into a folder named after the process id, whose
// files are measured before the folder is removed.
constexpr int Rows = 2000;
// Millimetres on an A4 sheet. RowHeight and HeaderHeight shape both layouts, but Top, Bottom and
// Left reach only Bare, so changing those moves its page breaks and not the engine's.
constexpr double RowHeight = 5, HeaderHeight = 12, Top = 10, Bottom = 287, Left = 10;

// Cells are appended in the order the fields are added; Bare relies on it, reading columns 0 to 3
// by number.
std::shared_ptr<TRowSet> Data() {
    auto rows = std::make_shared<TRowSet>("frDados");
    rows->AddField("ID", TFieldKind::Integer)
        .AddField("NOME", TFieldKind::Text)
        .AddField("DATA", TFieldKind::Date)
        .AddField("VALOR", TFieldKind::Decimal);
    // The day offset wraps at 365: row 1 falls on 2 January, row 364 on 31 December, and row 365
    // is back on 1 January.
    for (int i = 1; i <= Rows; ++i)
        rows->AppendRow({TValue(std::int64_t{i}),
                         TValue("Contribuinte número " + std::to_string(i) + " da Conceição"),
                         TValue(Platform::Rtl::IncDay(Platform::Rtl::EncodeDate(2026, 1, 1), i % 365)),
                         TValue(TDecimal::FromUnscaled(i * 137, 2))});
    return rows;
}

// The parts find each other by name: the data band names the row set "frDados", and the sum names
// the band "MasterData1" and is printed through "[Total]". Renaming one means renaming its
// partner.
std::unique_ptr<TReport> Listing(std::shared_ptr<TRowSet> ARows) {
    auto report = std::make_unique<TReport>("frxBench");
    report->AddDataSet(std::move(ARows));
    TReportPage& page = report->AddPage("Page1");
    TBand& header = page.AddBand(TBandKind::PageHeader, "PageHeader1", HeaderHeight);
    header.AddText("mTitulo", 0, 0, 140, 5, "RELAÇÃO DE CONTRIBUINTES").SetFont(10, true);
    header.AddText("mPagina", 140, 0, 50, 5, "Página: [Page#] de [TotalPages#]").Align(THAlign::Right);
    header.AddText("mColunas", 0, 6, 190, 5, "Código   Nome   Data   Valor");
    // The four column widths, 20 + 100 + 30 + 40, fill the same 190 mm as the header lines.
    TBand& data = page.AddMasterData("MasterData1", RowHeight, "frDados");
    data.AddText("mId", 0, 0, 20, RowHeight, "[ID|000000]");
    data.AddText("mNome", 20, 0, 100, RowHeight, "[NOME]");
    data.AddText("mData", 120, 0, 30, RowHeight, "[DATA|dd/mm/yyyy]");
    data.AddText("mValor", 150, 0, 40, RowHeight, "[VALOR|%2.2n]").Align(THAlign::Right);
    page.AddBand(TBandKind::ReportSummary, "ReportSummary1", 6)
        .AddText("mTotal", 0, 0, 190, 5, "TOTAL ===> [Total|%2.2n]")
        .Align(THAlign::Right);
    report->AddSum("Total", "MasterData1", "VALOR");
    return report;
}

// The same page layout painted by hand: the header on every page, one line per row, the total at the end.
void Bare(const TRowSet& ARows, const std::string& APath) {
    QPdfWriter writer(QString::fromStdString(APath));
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Dots per millimetre: 1200 / 25.4 is about 47.2, so a 5 mm row is about 236 dots. The
    // resolution has to be set before this and before the metrics are taken.
    const double k = writer.resolution() / 25.4;
    // Declared after the writer, so it is destroyed first and finishes the PDF before Bare
    // returns, inside the measured time.
    QPainter painter(&writer);
    QFont font("DejaVu Sans");
    font.setPointSizeF(9);
    QFont bold = font;
    bold.setBold(true);
    bold.setPointSizeF(10);
    const QFontMetricsF metrics(font, &writer);
    const int perPage = static_cast<int>((Bottom - Top - HeaderHeight) / RowHeight);
    // Rounded up, and needed before painting because page 1 already prints the count: 265 mm / 5
    // gives 53 rows a page, and 2,000 rows give 38 pages.
    const int pages = (ARows.RowCount() + perPage - 1) / perPage;
    TDecimal total;
    double y = Bottom;
    int page = 0;
    // Takes millimetres from the sheet's corner; drawText expects a baseline, so the ascent is
    // added to make AY the top of the line.
    const auto text = [&](double AX, double AY, const std::string& AText) {
        painter.drawText(QPointF(AX * k, AY * k + metrics.ascent()), QString::fromStdString(AText));
    };
    for (std::size_t r = 0; r < ARows.RowCount(); ++r) {
        // Starting y at Bottom makes the first row open page 1. A row ending exactly at 287 still
        // fits, which gives the 53 rows counted above.
        if (y + RowHeight > Bottom) {
            // The writer already starts on its first page, so asking for one here would leave a
            // blank sheet in front.
            if (page > 0)
                writer.newPage();
            ++page;
            painter.setFont(bold);
            text(Left, Top, "RELAÇÃO DE CONTRIBUINTES");
            painter.setFont(font);
            text(Left + 150, Top, "Página: " + std::to_string(page) + " de " + std::to_string(pages));
            text(Left, Top + 6, "Código   Nome   Data   Valor");
            y = Top + HeaderHeight;
        }
        const TDecimal valor = ARows.Value(r, 3).AsDecimal();
        total += valor;
        char id[16];
        std::snprintf(id, sizeof id, "%06lld", static_cast<long long>(ARows.Value(r, 0).AsInt64()));
        text(Left, y, id);
        text(Left + 20, y, ARows.Value(r, 1).AsString());
        text(Left + 120, y, Platform::Rtl::FormatDateTime("dd/mm/yyyy", ARows.Value(r, 2).AsDateTime()));
        text(Left + 150, y, Platform::Rtl::FormatFloat("#,0.00", valor));
        y += RowHeight;
    }
    // The last page holds 39 rows, so the total lands at 217 mm, well above Bottom.
    text(Left + 150, y, "TOTAL ===> " + Platform::Rtl::FormatFloat("#,0.00", total));
}

double Best(const std::function<void()>& AWork) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        AWork();
        best = std::min(
            best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main() {
    // Qt needs a QGuiApplication before fonts are used or text is painted.
    EnsureGuiApplication();
    const auto folder =
        std::filesystem::temp_directory_path() / ("zuv-bench-report-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto rows = Data();
    std::size_t pages = 0;
    double prepare = 1e300, write = 1e300;
    const double ours = Best([&] {
        const auto start = std::chrono::steady_clock::now();
        // Building the template, and destroying it at the end of this statement, both count as
        // preparing.
        auto prepared = Listing(rows)->Prepare();
        const auto laid = std::chrono::steady_clock::now();
        ExportPdf(*prepared, (folder / "engine.pdf").string());
        const auto done = std::chrono::steady_clock::now();
        pages = prepared->Pages.size();
        // The two minima are kept separately and may come from different rounds, so they need not
        // add up to the best total.
        prepare = std::min(prepare, std::chrono::duration<double, std::milli>(laid - start).count());
        write = std::min(write, std::chrono::duration<double, std::milli>(done - laid).count());
    });
    const double bare = Best([&] { Bare(*rows, (folder / "bare.pdf").string()); });
    std::printf("report engine, %d rows, %zu pages: %.1f ms (prepare %.1f ms, PDF %.1f ms), %ju bytes\n",
                Rows, pages, ours, prepare, write,
                static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "engine.pdf")));
    std::printf("bare QPdfWriter painting: %.1f ms, %ju bytes\n", bare,
                static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "bare.pdf")));
    std::printf("ratio engine / bare: %.2f\n", ours / bare);
    std::filesystem::remove_all(folder);
    return 0;
}
