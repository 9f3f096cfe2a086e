// The printer of the desktop's documents over the document templates and the launch sequence.
#pragma once
#include "DataService.DocumentPrinter.h"

namespace Zuv::Reports {

// Each operation launches its template with the document's key and flags on the calling thread's connection,
// so it reads what the caller's open transaction wrote; the caller checks permissions and changes the data.
// Slip barcodes that are not 44 digits and Pix payloads beyond 500 characters raise before anything is shown.
// The certificate is the one print that checks its own key, "LAN_CERT_EMI" (EPermissionDenied before anything
// is read); one whose result is "P" (debts found) is refused with the warning "Não é possível imprimir
// certidão positiva de débitos." and nothing is printed.
class TDocumentPrinter : public Zuv::Model::IDocumentPrinter {
public:
    void ImprimirNotaFiscal(int AIdNotaFiscal, bool AImprimirNota, bool AImprimirOP, bool AImprimirDAM,
                            bool AViasDAMSeparadas, const std::string& ATipoRecibo,
                            const Zuv::Model::TDocumentOutput& AOutput) override;
    void ImprimirDAM(int AIdDam, bool AViasDAMSeparadas, const Zuv::Model::TDocumentOutput& AOutput) override;
    void ImprimirAlvara(int AIdAlvara, bool AImprimirAlvara, bool AImprimirDAM, bool AViasDAMSeparadas,
                        const Zuv::Model::TDocumentOutput& AOutput) override;
    void ImprimirITBI(int AIdItbi, bool AImprimirITBI, bool AImprimirDAM, bool AViasDAMSeparadas,
                      const Zuv::Model::TDocumentOutput& AOutput) override;
    void ImprimirHabite(int AIdHabite, bool AImprimirHabite, bool AImprimirDAM, bool AViasDAMSeparadas,
                        const Zuv::Model::TDocumentOutput& AOutput) override;
    void ImprimirCertidaoNegativa(int AIdCertidao, const Zuv::Model::TDocumentOutput& AOutput) override;
    void ImprimirBCI(int AIdImovel, const Zuv::Model::TDocumentOutput& AOutput) override;
    void ImprimirRequerimentoIsencao(int AIdImovel, const Zuv::Model::TDocumentOutput& AOutput) override;
    void ImprimirInscricaoMunicipal(int AIdContribuinte, const Zuv::Model::TDocumentOutput& AOutput) override;
};

} // namespace Zuv::Reports

ZUV_DI_CLASS(Zuv::Reports::TDocumentPrinter, "Zuv.Reports.DocumentPrinter.TDocumentPrinter")
