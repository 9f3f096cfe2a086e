// The IPTU report module: the booklet and the payment slips of issued assessments in their three print
// models, with their launchers (TFuncoesImovel forwards to them) and the templates registered in the
// catalogue.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Report.Prepared.h"
#include "Platform.Rtl.Variant.h"

namespace Zuv::Reports {

// A screen's filter over the printed assessments: a statement whose ID_LANCAMENTO column names the
// assessments to print, its values bound (empty statement: no filter); and the screen's order as column names
// with their direction, each of which must be a column of the slip rows (others are left out).
struct RFiltroIptu {
    std::string Sql;
    std::vector<std::pair<std::string, Platform::Rtl::TValue>> Params;
    std::vector<std::pair<std::string, bool>> Ordem; // column, descending
};

class TdmIPTU {
public:
    TdmIPTU() = delete;

    // The slip-lines dialog of a batch, shown before the booklet: true when the lines were saved
    // ("Imprimir"). The windows' module installs it; without one the booklet prints with the stored lines.
    static void SetDialogoLinhas(std::function<bool(int ALoteId)> ADialogo);

    // "LAN_IPTU_LANC_IMP_CARN": the booklet of a batch (or of one assessment of it when id_lancamento > 0): a
    // page per assessment with its notification, then its slips from the highest installment down to the
    // single quota. Nothing when the dialog is cancelled.
    static Platform::Report::TPreparedReportPtr ImprimirCarne(int id_lote, int id_lancamento,
                                                              const RFiltroIptu& AFiltro = {});
    // "LAN_IPTU_LANC_IMP_CARN": the slips of the batches; QtdDamFolha 0 four a page, 1 three a page (a page
    // per cartographic location with AQuebrarPagina), 2 the folded single-quota mailer (a page per
    // assessment; the two flags are not used). Another model shows nothing (null).
    static Platform::Report::TPreparedReportPtr ImprimirDAMsIPTU(const std::vector<int>& Lotes,
                                                                 bool ImprimirSomenteCotaUnica,
                                                                 bool QuebrarPagina, int QtdDamFolha,
                                                                 const RFiltroIptu& AFiltro = {});
};

// The IPTU templates into the catalogue (from RegisterReportsClasses).
void RegisterIptuTemplates();

} // namespace Zuv::Reports
