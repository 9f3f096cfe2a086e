// The launchers of a property's two documents, each behind its permission key: the registration card (frxBCI,
// "LAN_IMO_BCI") and the IPTU exemption request (frxIsencao, "LAN_IMO_ISE"). A refused key raises
// Zuv::App::EPermissionDenied before anything is read; the document opens in the preview.
#pragma once

namespace Zuv::Reports {

class TFuncoesImovel {
public:
    TFuncoesImovel() = delete;
    static void ImprimirBCI(int id_imovel);
    static void ImprimirRequerimentoIsencao(int id_imovel);
};

}
