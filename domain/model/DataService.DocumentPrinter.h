// The printing of the desktop's documents: one operation per document, taking its key, its print options and
// where the document goes. The issuing operations of the domain services reach it through the container; the
// report module implements it over the document templates.
#pragma once
#include <string>
#include "Platform.Di.Types.h"

namespace Zuv::Model {

// Where a printed document goes: the preview (a tab of the main window, not modal; the call returns while it
// is open) or a PDF file, written without asking.
struct TDocumentOutput {
    enum class TKind { Preview, PdfFile };
    TKind Kind = TKind::Preview;
    std::string PdfPath;

    static TDocumentOutput Preview() { return {}; }
    static TDocumentOutput PdfFile(std::string APath) { return {TKind::PdfFile, std::move(APath)}; }
};

// Every operation reads the document's rows on the calling thread's connection, fills the template (logos,
// packed revenue lines, visibility of barcode and Pix code, copies of the slip) and sends it to the output.
// The caller has checked the permission and done its own data changes (print counts, status) in its
// transaction; errors of the database or the report engine reach the caller. A slip prints in three copies,
// each on a page of its own when AViasDAMSeparadas.
class IDocumentPrinter {
public:
    virtual ~IDocumentPrinter() = default;
    // The service invoice (frxNotaFiscal): the invoice, payment order and slip pages by the flags; the
    // payment order's receipt kind ("B" gross, otherwise net).
    virtual void ImprimirNotaFiscal(int AIdNotaFiscal, bool AImprimirNota, bool AImprimirOP,
                                    bool AImprimirDAM, bool AViasDAMSeparadas, const std::string& ATipoRecibo,
                                    const TDocumentOutput& AOutput) = 0;
    // The single payment slip (frxDAM).
    virtual void ImprimirDAM(int AIdDam, bool AViasDAMSeparadas, const TDocumentOutput& AOutput) = 0;
    // The business permit (frxAlvara), the transfer-tax declaration (frxITBI) and the occupancy permit
    // (frxHabite), each with its slip page.
    virtual void ImprimirAlvara(int AIdAlvara, bool AImprimirAlvara, bool AImprimirDAM,
                                bool AViasDAMSeparadas, const TDocumentOutput& AOutput) = 0;
    virtual void ImprimirITBI(int AIdItbi, bool AImprimirITBI, bool AImprimirDAM, bool AViasDAMSeparadas,
                              const TDocumentOutput& AOutput) = 0;
    virtual void ImprimirHabite(int AIdHabite, bool AImprimirHabite, bool AImprimirDAM,
                                bool AViasDAMSeparadas, const TDocumentOutput& AOutput) = 0;
    // The tax clearance certificate (frxCertidaoNegativa); this print checks its own key, "LAN_CERT_EMI".
    virtual void ImprimirCertidaoNegativa(int AIdCertidao, const TDocumentOutput& AOutput) = 0;
    // The property registration card (frxBCI) and the IPTU exemption request (frxIsencao) of a property.
    virtual void ImprimirBCI(int AIdImovel, const TDocumentOutput& AOutput) = 0;
    virtual void ImprimirRequerimentoIsencao(int AIdImovel, const TDocumentOutput& AOutput) = 0;
    // The municipal registration certificate (frxInscricaoMunicipal) of a taxpayer.
    virtual void ImprimirInscricaoMunicipal(int AIdContribuinte, const TDocumentOutput& AOutput) = 0;
};

} // namespace Zuv::Model

ZUV_DI_INTERFACE(Zuv::Model::IDocumentPrinter, "DataService.DocumentPrinter.IDocumentPrinter",
                 "{F96A14F2-A5B1-402E-827E-1CDC5E35E731}")
