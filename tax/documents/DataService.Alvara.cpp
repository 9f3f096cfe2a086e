// The business permit's data service: its slip (type 2), issue, cancellation, status and counters.
#include "DataService.Alvara.h"

#include "DataService.DocumentPrinter.h"
#include "Entidades.Zuv.h"

namespace Zuv::Documents {

namespace {

// Fits the permit to the shared document flow. The description below tells the base class which
// slip type, permission prefix, table, key and dialog belong to the permit, and the public methods
// pass their arguments to the base's protected steps. Control comes back through two overrides:
// PreencherDam while a slip is being built, and Imprimir inside the issue transaction.
const RDescricaoDocumento SDescricaoAlvara{2,           "LAN_ALV",          "Alvará", "TB_ALVARA",
                                           "ID_ALVARA", "TFImprimirAlvara", true};

}

TAlvaraService::TAlvaraService() : TAlvaraService(nullptr) {}

TAlvaraService::TAlvaraService(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO)
    : TDocumentoService(SDescricaoAlvara, std::move(ADAO)) {}

void TAlvaraService::EmitirAlvara(int _id_alvara, bool _imprimir_alvara, bool _imprimir_dam,
                                  bool _vias_dam_separadas) {
    Emitir(_id_alvara, _imprimir_alvara, _imprimir_dam, _vias_dam_separadas);
}

void TAlvaraService::SalvarDAM(int _id_alvara) {
    SalvarDAMDocumento(_id_alvara);
}

bool TAlvaraService::CancelarAlvara(int _id_alvara) {
    // The null function means the permit adds no step of its own to the cancellation; Cancelar
    // tests it before calling. False comes back for a short reason or a paid slip, while a failure
    // raises.
    return Cancelar(_id_alvara, nullptr);
}

void TAlvaraService::IncrementarQtdEmissoes(int id_alvara) {
    IncrementarQtd(id_alvara);
}

void TAlvaraService::AlterarStatus(const std::string& status, int _id_alvara) {
    Alterar(status, _id_alvara);
}

int TAlvaraService::getQtdAlvarasEmitidos(const std::string& _sql) {
    // The statement is wrapped as a subquery and filtered from outside, so its select list must
    // expose a column named status.
    return Contar(_sql, "E");
}
int TAlvaraService::getQtdAlvarasLancados(const std::string& _sql) {
    return Contar(_sql, "L");
}
int TAlvaraService::getQtdAlvarasCancelados(const std::string& _sql) {
    return Contar(_sql, "C");
}

// Called by SalvarDAMDocumento before the slip is first saved. The base fills the due dates,
// values and revenue lines itself, so only what it cannot read generically is set here.
void TAlvaraService::PreencherDam(Zuv::Model::TAlvara& ADocumento, Zuv::Model::TDam& ADam) {
    ADam.SetDataLancamento(ADocumento.DataLancamento());
    ADam.SetContribuinte(ADocumento.Contribuinte());
}

void TAlvaraService::Imprimir(Zuv::Model::IDocumentPrinter& AImpressora, int AId, bool AImprimirDocumento,
                              bool AImprimirDam, bool AViasDamSeparadas) {
    AImpressora.ImprimirAlvara(AId, AImprimirDocumento, AImprimirDam, AViasDamSeparadas,
                               Zuv::Model::TDocumentOutput::Preview());
}

} // namespace Zuv::Documents
