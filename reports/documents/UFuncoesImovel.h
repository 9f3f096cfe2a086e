// The launchers of a property's two documents, each behind its permission key: the registration card (frxBCI,
// "LAN_IMO_BCI") and the IPTU exemption request (frxIsencao, "LAN_IMO_ISE"). A refused key raises
// Zuv::App::EPermissionDenied before anything is read; the document opens in the preview.
#pragma once
#include "Platform.Rtl.DateTime.h"

namespace Zuv::Reports {

class TFuncoesImovel {
public:
    TFuncoesImovel() = delete;
    static void ImprimirBCI(int id_imovel);
    static void ImprimirRequerimentoIsencao(int id_imovel);

    // The listings of an IPTU batch, each behind its key: the delivery receipt list
    // ("LAN_IPTU_LOTE_IMP_PROT"), the property register and the exempt properties ("LAN_IPTU_LOTE_IMP_IMOB"),
    // the owners
    // ("LAN_IPTU_LOTE_IMP_PROP") and the settlement roll ("LAN_IPTU_LOTE_IMP_BAIX"). The exempt listing of a
    // batch without exempt assessments warns and prints nothing; an unknown batch raises EBusinessException.
    static void ImprimirProtocoloEntrega(int id_lote);
    static void ImprimirCadastroImobiliario(int id_lote);
    static void ImprimirRelatorioProprietario(int id_lote);
    static void ImprimirImoveisIsentos(int id_lote);
    static void ImprimirRelatorioBaixas(int id_lote);
    // The calculation record of an assessment ("LAN_IPTU_LANC_IMP_MEMO"), the parameters of the fiscal year
    // of that date ("PAR_IPTU_IMP") and its preview report ("LAN_IPTU_IMP_PREV").
    static void ImprimirMemoriaCalculoIPTU(int id_lancamento);
    static void ImprimirParametrosIPTU(Platform::Rtl::TDateTime data);
    static void ImprimirRelatorioPrevio(Platform::Rtl::TDateTime data);
};

} // namespace Zuv::Reports
