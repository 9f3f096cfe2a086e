// The occupancy certificate's data service: numbering, its slip (type 6), issue, cancellation, counters.
#include "DataService.Habite.h"

#include "DataService.DocumentPrinter.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"

namespace Zuv::Documents {

using Platform::Rtl::TValue;
using Vantrel::Persistence::TFireDacQuery;

namespace {

const RDescricaoDocumento SDescricaoHabite{6,           "LAN_HABITE",       "Habite-se", "TB_HABITE",
                                           "ID_HABITE", "TFImprimirHabite", false};

}

THabiteService::THabiteService() : THabiteService(nullptr) {}

THabiteService::THabiteService(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO)
    : TDocumentoService(SDescricaoHabite, std::move(ADAO)) {}

void THabiteService::EmitirHabite(int _id_habite, bool _imprimir_habite, bool _imprimir_dam,
                                  bool _vias_dam_separadas) {
    Emitir(_id_habite, _imprimir_habite, _imprimir_dam, _vias_dam_separadas);
}

void THabiteService::SalvarDAM(int _id_habite) {
    SalvarDAMDocumento(_id_habite);
}

bool THabiteService::CancelarHabite(int _id_habite) {
    return Cancelar(_id_habite, nullptr);
}

void THabiteService::IncrementarQtdEmissoes(int id_habite) {
    IncrementarQtd(id_habite);
}

void THabiteService::AlterarStatus(const std::string& status, int id_habite) {
    Alterar(status, id_habite);
}

void THabiteService::setIdAtual(int prox_numero) {
    // GEN_ID with the difference to the current value sets the generator on every server version. Alone it
    // runs in a short transaction of its own; inside a caller's transaction it gets a nested handle whose
    // commit does nothing, and the value holds all the same: generators stand outside transactions, so a
    // later rollback of the caller's work keeps it.
    auto transacao = Connection()->BeginTransaction();
    auto query = TFireDacQuery::New(Connection());
    query->SetSQL(
        {"select gen_id(tb_habite_pk, cast(:n as bigint) - gen_id(tb_habite_pk, 0)) from rdb$database"});
    query->setParamValue("n", TValue(prox_numero));
    query->Open();
    transacao->Commit();
}

int THabiteService::getIdAtual() {
    auto query = TFireDacQuery::New(Connection());
    query->SetSQL({"select gen_id(tb_habite_pk, 0) from rdb$database"});
    query->Open();
    return query->getDataset().Fields()[0].AsInteger();
}

bool THabiteService::ProxNumeroValido(int prox_numero) {
    if (prox_numero < 1)
        return false;
    auto query = TFireDacQuery::New(Connection());
    query->SetSQL({"select max(id_habite) from tb_habite"});
    query->Open();
    auto& dados = query->getDataset();
    return dados.IsEmpty() || dados.Fields()[0].IsNull() || prox_numero > dados.Fields()[0].AsInteger();
}

int THabiteService::getQtdHabitesEmitidos(const std::string& _sql) {
    return Contar(_sql, "E");
}
int THabiteService::getQtdHabitesLancados(const std::string& _sql) {
    return Contar(_sql, "L");
}
int THabiteService::getQtdHabitesCancelados(const std::string& _sql) {
    return Contar(_sql, "C");
}

void THabiteService::PreencherDam(Zuv::Model::THabite& ADocumento, Zuv::Model::TDam& ADam) {
    ADam.SetDataLancamento(ADocumento.DataEmissao());
    ADam.SetContribuinte(ADocumento.Contribuinte());
}

void THabiteService::Imprimir(Zuv::Model::IDocumentPrinter& AImpressora, int AId, bool AImprimirDocumento,
                              bool AImprimirDam, bool AViasDamSeparadas) {
    AImpressora.ImprimirHabite(AId, AImprimirDocumento, AImprimirDam, AViasDamSeparadas,
                               Zuv::Model::TDocumentOutput::Preview());
}

} // namespace Zuv::Documents
