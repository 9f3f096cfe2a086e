// The business permit's data service: its payment slip (type 2), issue, cancellation, status, print counter
// and the permit list's counters.
#pragma once
#include "DataService.Documento.h"
#include "Platform.Di.Types.h"

namespace Zuv::Documents {

// Puts the permit's interface on top of the shared document template: the public methods are the
// interface's names for the base's protected steps, and the protected overrides are what those
// steps call back. The class holds no state of its own.
class TAlvaraService : public TDocumentoService<Zuv::Model::TAlvara, Zuv::Model::IAlvaraService> {
public:
    TAlvaraService();
    // The default constructor comes through here with a null DAO, which is handed on to the base
    // as it is.
    explicit TAlvaraService(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO);

    void EmitirAlvara(int _id_alvara, bool _imprimir_alvara, bool _imprimir_dam,
                      bool _vias_dam_separadas) override;
    void SalvarDAM(int _id_alvara) override;
    bool CancelarAlvara(int _id_alvara) override;
    void IncrementarQtdEmissoes(int id_alvara) override;
    void AlterarStatus(const std::string& status, int _id_alvara) override;
    int getQtdAlvarasEmitidos(const std::string& _sql) override;
    int getQtdAlvarasLancados(const std::string& _sql) override;
    int getQtdAlvarasCancelados(const std::string& _sql) override;

protected:
    void PreencherDam(Zuv::Model::TAlvara& ADocumento, Zuv::Model::TDam& ADam) override;
    // Runs before the issue is committed, so an exception thrown here undoes the counters and the
    // status.
    void Imprimir(Zuv::Model::IDocumentPrinter& AImpressora, int AId, bool AImprimirDocumento,
                  bool AImprimirDam, bool AViasDamSeparadas) override;
};

} // namespace Zuv::Documents

ZUV_DI_CLASS(Zuv::Documents::TAlvaraService, "DataService.Alvara.TAlvaraService")
