// The frame every listing shares: logos, the municipality block, the title, the print block (user, time, page
// k of n) and the footer with the maker's address and the product line.
#pragma once
#include <string>
#include "Platform.Report.Template.h"

namespace Zuv::Reports {

struct TOpcoesMoldura {
    // The report's title line, with placeholders ("Relatório de Notas Emitidas: [data1|dd/mm/yyyy] - ...").
    std::string Titulo;
    // The header block printed once, in the report title, instead of at the top of every page.
    bool BlocoNoTitulo = false;
    // "* Valores expressos em reais" under the title (the period listings).
    bool NotaValores = false;
};

// The bands the frame added, for the listing to add its own items to.
struct TMolduraListagem {
    Platform::Report::TBand* Cabecalho = nullptr; // the page header, or the report title
    Platform::Report::TBand* Rodape = nullptr;    // the page footer
};

// Adds the frame to a design page of the template and declares the variables "usuario" and "data_hora_atual".
// Objects: "logomarca1" (left) and "logomarca2" (right), "mEstado" ("ESTADO " + UF_DESCRICAO), "mMunicipio",
// "mCNPJ" (under "99.999.999/9999-99;0"), "mEndereco", "mCidade", "mTitulo", "mNotaValores", "mUsuario",
// "mImpressoEm" ("dd/mm/yyyy" " às " "HH:nn" "h"), "mPagina", and in the footer "mSite" (the maker's address
// as a link) and "mProduto" ("ZUV12D - Fenadral").
TMolduraListagem AplicarMolduraListagem(Platform::Report::TReport& AReport,
                                        Platform::Report::TReportPage& APage, const TOpcoesMoldura& AOpcoes);

// The maker's web address of the footers: a setting of the installation, with this program's default.
class TConfiguracaoRelatorios {
public:
    TConfiguracaoRelatorios() = delete;
    static std::string SiteFabricante();
    static void SetSiteFabricante(std::string AEndereco);
};

} // namespace Zuv::Reports
