// The occupancy certificate's data service: its numbering (the key generator TB_HABITE_PK), its payment slip
// (type 6), issue, cancellation, status, print counter and the list's counters.
#pragma once
#include "DataService.Documento.h"
#include "Platform.Di.Types.h"

namespace Zuv::Documents {

class THabiteService : public TDocumentoService<Zuv::Model::THabite, Zuv::Model::IHabiteService> {
public:
    THabiteService();
    explicit THabiteService(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO);

    void EmitirHabite(int _id_habite, bool _imprimir_habite, bool _imprimir_dam,
                      bool _vias_dam_separadas) override;
    void SalvarDAM(int _id_habite) override;
    bool CancelarHabite(int _id_habite) override;
    void IncrementarQtdEmissoes(int id_habite) override;
    void AlterarStatus(const std::string& status, int id_habite) override;
    // The generator moves outside every transaction: the value set holds when a later save fails. The next
    // certificate saved gets prox_numero + 1.
    void setIdAtual(int prox_numero) override;
    // The last number handed out; nothing is drawn.
    int getIdAtual() override;
    // At least 1 and above every stored certificate's number.
    bool ProxNumeroValido(int prox_numero) override;
    int getQtdHabitesEmitidos(const std::string& _sql) override;
    int getQtdHabitesLancados(const std::string& _sql) override;
    int getQtdHabitesCancelados(const std::string& _sql) override;

protected:
    void PreencherDam(Zuv::Model::THabite& ADocumento, Zuv::Model::TDam& ADam) override;
    void Imprimir(Zuv::Model::IDocumentPrinter& AImpressora, int AId, bool AImprimirDocumento,
                  bool AImprimirDam, bool AViasDamSeparadas) override;
};

} // namespace Zuv::Documents

ZUV_DI_CLASS(Zuv::Documents::THabiteService, "DataService.Habite.THabiteService")
