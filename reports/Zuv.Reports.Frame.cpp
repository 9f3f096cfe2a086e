// The shared listing frame and the footer's address setting.
#include "Zuv.Reports.Frame.h"

#include <mutex>
#include "Platform.Rtl.Text.h"

namespace Zuv::Reports {

using namespace Platform::Report;

namespace {

// Draws the header and footer bands that listings share and holds the web address shown in the
// footer. AplicarMolduraListagem declares two variables, lays out the bands from the page's
// printable width and returns pointers to them so the listing can add items. Parameter fields and
// variables are only named here; their values arrive when the report is launched and printed. The
// address is process-wide state, read and replaced under this mutex.
std::mutex& SiteLock() {
    static std::mutex lock;
    return lock;
}

// Callers hold SiteLock() while they use this reference; SiteFabricante returns a copy, so nothing
// outside the lock refers to the shared string.
std::string& Site() {
    static std::string site = "https://fenadral.example";
    return site;
}

// The parts that have a value, joined by the separators (an empty part takes its separator with it).
std::string Juntar(const TPrintContext& AContext,
                   std::initializer_list<std::pair<const char*, const char*>> AParts) {
    std::string out;
    for (const auto& [separator, field] : AParts) {
        const std::string value = Platform::Rtl::Trim(AContext.Field(field).AsString());
        if (value.empty())
            continue;
        // The separator is written only when something precedes it. With "Rua A", an empty number
        // and "Centro", the address becomes "Rua A - Centro"; with the street empty and number
        // "12", it becomes "12 - Centro".
        out += (out.empty() ? "" : separator) + value;
    }
    return out;
}

} // namespace

std::string TConfiguracaoRelatorios::SiteFabricante() {
    std::lock_guard lock(SiteLock());
    return Site();
}

void TConfiguracaoRelatorios::SetSiteFabricante(std::string AEndereco) {
    std::lock_guard lock(SiteLock());
    Site() = std::move(AEndereco);
}

TMolduraListagem AplicarMolduraListagem(TReport& AReport, TReportPage& APage, const TOpcoesMoldura& AOpcoes) {
    // TReportLaunch::Executar sets both variables under these same names before it prepares the
    // report, so renaming one here means renaming it there too.
    AReport.DeclareVariable("usuario", TValue(""));
    AReport.DeclareVariable("data_hora_atual");
    const double width = APage.PrintableWidth();
    const double block = 48; // the print block at the right edge
    const double logo = 22;
    TBand& header = APage.AddBand(AOpcoes.BlocoNoTitulo ? TBandKind::ReportTitle : TBandKind::PageHeader,
                                  AOpcoes.BlocoNoTitulo ? "ReportTitleMoldura" : "PageHeaderMoldura",
                                  AOpcoes.NotaValores ? 40 : 36);
    header.AddPicture("logomarca1", 0, 0, logo, logo);
    header.AddPicture("logomarca2", width - block - logo - 2, 0, logo, logo);
    // The centre column takes what the two logos, the print block and the gaps leave. For a
    // printable width of 190, middle is 190 - 48 - 44 - 8 = 90, so the texts run from 25 to 115,
    // the second logo from 118 to 140 and the print block from 142 to 190. The width must exceed
    // 100, or nothing remains for the texts.
    const double left = logo + 3, middle = width - block - 2 * logo - 8;
    header.AddText("mEstado", left, 0, middle, 5, "ESTADO [frParametros.UF_DESCRICAO]").SetFont(9, true);
    header.AddText("mMunicipio", left, 5, middle, 5, "[frParametros.NOME]").SetFont(10, true);
    header.AddText("mCNPJ", left, 10, middle, 4.5, "CNPJ: [frParametros.CNPJ|99.999.999/9999-99;0]")
        .SetFont(8);
    // A function rather than a template text, because placeholders would leave the separators
    // standing beside empty fields.
    header.AddText("mEndereco", left, 14.5, middle, 4.5).SetFont(8).SetText([](const TPrintContext& c) {
        return Juntar(c, {{"", "frParametros.ENDERECO"},
                          {", ", "frParametros.ENDERECO_NUMERO"},
                          {" - ", "frParametros.BAIRRO"}});
    });
    header.AddText("mCidade", left, 19, middle, 4.5).SetFont(8).SetText([](const TPrintContext& c) {
        return Juntar(c, {{"", "frParametros.CIDADE"}, {" - ", "frParametros.UF"}});
    });
    header.AddText("mUsuario", width - block, 0, block, 4.5, "Usuário: [usuario]").SetFont(7);
    header
        .AddText("mImpressoEm", width - block, 4.5, block, 4.5,
                 "Impresso em: [data_hora_atual|dd/mm/yyyy] às [data_hora_atual|HH:nn]h")
        .SetFont(7);
    header.AddText("mPagina", width - block, 9, block, 4.5, "Página: [Page#] de [TotalPages#]").SetFont(7);
    header.AddText("mTitulo", 0, 25, width, 6, AOpcoes.Titulo).SetFont(10, true).Align(THAlign::Center);
    header.AddLine("lnMoldura", 0, AOpcoes.NotaValores ? 38 : 34, width, 0);
    if (AOpcoes.NotaValores)
        header.AddText("mNotaValores", 0, 31, width, 4.5, "* Valores expressos em reais")
            .SetFont(7, false, true);

    TBand& footer = APage.AddBand(TBandKind::PageFooter, "PageFooterMoldura", 7);
    footer.AddLine("lnRodape", 0, 0.5, width, 0);
    // The address is read while the template is being built, so a later SetSiteFabricante shows
    // only in frames applied after it.
    footer
        .AddHyperlink("mSite", 0, 1, width / 2, 5, TConfiguracaoRelatorios::SiteFabricante(),
                      TConfiguracaoRelatorios::SiteFabricante())
        .SetFont(7);
    footer.AddText("mProduto", width / 2, 1, width / 2, 5, "ZUV12D - Fenadral")
        .SetFont(7)
        .Align(THAlign::Right);
    return {&header, &footer};
}

} // namespace Zuv::Reports
