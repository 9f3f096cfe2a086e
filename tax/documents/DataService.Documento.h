// The base of the issued documents' data services (business permit, ITBI, occupancy certificate): the
// document's payment slip, the issue with its print options and printed document, the cancellation with its
// open slips, the status and print counter, and the list counters by status. Each document names what differs
// in a description and in three hooks.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "DataService.Interfaces.h"
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Model {
class IDocumentPrinter;
class TDam;
} // namespace Zuv::Model

namespace Zuv::Documents {

using Platform::Rtl::TDateTime;

// What tells one document from another.
struct RDescricaoDocumento {
    int TipoDam;         // the slip type of the document's slip (ID_TIPO_DAM)
    const char* Prefixo; // of the permission keys: "LAN_ALV" gives "LAN_ALV_EMI" and "LAN_ALV_CAN"
    const char* Palavra; // the document's word in titles and messages: "Alvará", "ITBI", "Habite-se"
    const char* Tabela;  // the document's table and key column, whose row the slip's writer locks
    const char* Chave;
    const char* Janela; // the print-options dialog
    bool UsaPreset;     // false: the dialog always opens with the document's choice "S"
};

template <class T, class I>
class TDocumentoService : public Vantrel::Persistence::TGenericDataService<T>, public virtual I {
public:
    // Permission <prefix>_EMI, then the print options; on their answer, the issue.
    void DialogoEmissao(int AId, bool AMostrarDocumento) override;

protected:
    TDocumentoService(const RDescricaoDocumento& ADescricao,
                      std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO);

    // Permission <prefix>_EMI; the slip when the document has none, its Pix QR code; then in one transaction
    // the document's and the open slips' print counters, the issue hook, status "E" and the document printed
    // (read inside that transaction, shown once it is committed). An unknown document raises before anything
    // changes.
    void Emitir(int AId, bool AImprimirDocumento, bool AImprimirDam, bool AViasDamSeparadas);
    // Writes the document's slip unless it has one of its type, whatever its status. The test and the insert
    // run in one transaction that first locks the document's row, so two stations never write two slips. An
    // unknown document: nothing. A document without calculation base: ENullConvertException, nothing written.
    void SalvarDAMDocumento(int AId);
    // Permission <prefix>_CAN; the reason asked (refused with fewer than 15 characters once blanks and
    // control characters are trimmed, kept as typed); a paid slip refuses; else in one transaction the open
    // slips cancelled with the reason, the cancel hook, status "C", the reason and the server's date.
    bool Cancelar(int AId, const std::function<void(T&)>& AAoCancelar);
    void IncrementarQtd(int AId);
    void Alterar(const std::string& AStatus, int AId);
    // Rows of the list's statement in the status; 0 for an empty statement.
    int Contar(const std::string& ASql, const char* AStatus);

    // The document, or EBusinessException "<word> <id> não encontrado.".
    std::shared_ptr<T> Documento(int AId);
    TDateTime DataServidor();
    TDateTime DataHoraServidor();

    // The slip's entry date, taxpayer and property code from the document.
    virtual void PreencherDam(T& ADocumento, Zuv::Model::TDam& ADam) = 0;
    // Inside the transaction, after the counters and before the status.
    virtual void AoEmitir(T&) {}
    virtual void Imprimir(Zuv::Model::IDocumentPrinter& AImpressora, int AId, bool AImprimirDocumento,
                          bool AImprimirDam, bool AViasDamSeparadas) = 0;

private:
    // Writes the loaded documents' changes, nested in the caller's transaction when there is one.
    void Gravar();

    RDescricaoDocumento FDescricao;
};

} // namespace Zuv::Documents
