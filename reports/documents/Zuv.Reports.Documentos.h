// The printed documents of the desktop: their templates in the report catalogue and the settings they print.
//
// Templates (with their data steps' arguments): "frxNotaFiscal" (id_nota_fiscal, imprimir_nota, imprimir_op,
// imprimir_dam, vias_dam_separadas, tipo_recibo), "frxDAM" (id_dam, vias_dam_separadas), "frxITBI" (id_itbi,
// imprimir_itbi, imprimir_dam, vias_dam_separadas), "frxHabite" (id_habite, ...), "frxAlvara" (id_alvara,
// ...), "frxCertidaoNegativa" (id_certidao), "frxBCI" and "frxIsencao" (id_imovel), "frxInscricaoMunicipal"
// (id_contribuinte). Each reads its rows on the launch's connection, inside whatever transaction is open
// there.
#pragma once
#include <string>

namespace Zuv::Reports {

// Registers the document templates in the report catalogue; RegisterReportsClasses calls it.
void RegisterDocumentTemplates();

// The address of the national NFS-e portal whose public query page the invoice's QR code names: scheme and
// host
// ("https://www.nfse.gov.br" by default), a setting of the installation; "/consultapublica?tpc=1&chave=" and
// the access key follow it.
class TConfiguracaoDocumentos {
public:
    TConfiguracaoDocumentos() = delete;
    static std::string PortalNfse();
    static void SetPortalNfse(std::string AEndereco);
};

} // namespace Zuv::Reports
