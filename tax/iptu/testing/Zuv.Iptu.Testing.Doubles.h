// The doubles of the neighbouring subsystems' services that the IPTU code calls: the revenue service's UFM
// and the payment-slip operations of the IPTU assessments, on the real tables of the test database.
#pragma once
#include <memory>
#include "DataService.Interfaces.h"
#include "Platform.Db.Connection.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Iptu::Testing {

// The UFM of the TB_UFIR row in force on the date, read on the set connection or, without one, on the calling
// thread's connection from the container. Everything else is not used by the IPTU code.
class TReceitaServiceTeste : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TReceita>,
                             public Zuv::Model::IReceitaService {
public:
    TReceitaServiceTeste();
    static void SetConexao(std::shared_ptr<Platform::Db::IDBConnection> AConexao);
    // When set, the UFM fails as the database would.
    static void SetFalhar(bool AFalhar);

    Zuv::Model::TDecimal getValorUFIR(Zuv::Model::TDateTime data) override;
    std::string getNome(int) override;
    Zuv::Model::TDecimal getValorTetoINSS(Zuv::Model::TDateTime) override;
    Zuv::Model::TDecimal getValorAliquotaINSS(Zuv::Model::TDateTime) override;
    Zuv::Model::TDecimal getValorDeducaoSimplificada(Zuv::Model::TDateTime) override;
    Zuv::Model::TDecimal getValorAliquotaIRPJ(Zuv::Model::TDateTime) override;
    Zuv::Model::TDecimal getValorAliquotaIRPF(Zuv::Model::TDateTime, const Zuv::Model::TDecimal&) override;
    Zuv::Model::TDecimal getValorDeducaoIRPF(Zuv::Model::TDateTime, const Zuv::Model::TDecimal&) override;
    std::string getMotivoNaoCobrancaINSS(Zuv::Model::TDateTime) override;
    std::string getMotivoNaoCobrancaIRPF(Zuv::Model::TDateTime, const Zuv::Model::TDecimal&) override;
    std::string getMotivoNaoCobrancaIRPJ(Zuv::Model::TDateTime) override;
    bool ExisteReceita(std::optional<int>, const std::string&) override;
    bool ExisteTabelaIR(Zuv::Model::TDateTime, int) override;
    bool ExisteTabelaINSS(Zuv::Model::TDateTime, int) override;
    bool ExisteTabelaUFIR(Zuv::Model::TDateTime, int) override;
};

// The slip operations the IPTU services call, as the slip service's contract states them, on TB_DAM of the
// calling thread's connection; the others raise ENotImplemented.
class TDamServiceTeste : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TDam>,
                         public Zuv::Model::IDamService {
public:
    bool ExisteDAM(int id_documento, int id_tipo_dam) override;
    int QtdDAM(int id_documento, int id_tipo_dam) override;
    bool DAMPago(int id_documento, int id_tipo_dam) override;
    void CancelarDAM(int id_documento, int id_tipo_dam, const std::string& motivo) override;
    void CancelarDAMsIPTU(int id_lote_iptu, const std::string& motivo) override;
    int QtdDAMsPagosIPTULote(int id_lote_iptu) override;

    void MostrarDAMsIPTU() override;
    void MostrarDAMsIPTU(const std::string&, int) override;
    void IncrementarQtdEmissoes(int, int) override;
    void IncrementarQtdEmissoes(int) override;
    void AlterarVencimentoGerandoNovoDAM(int&, Zuv::Model::TDateTime, const Zuv::Model::TDecimal&,
                                         const Zuv::Model::TDecimal&, const Zuv::Model::TDecimal&,
                                         bool) override;
    void CancelarDAM(int, const std::string&) override;
    void DesfazerCancelamentoDAM(int, const std::string&) override;
    void DesfazerCancelamentoDAM(int, int, const std::string&) override;
    bool PossuiReceita(const std::shared_ptr<Zuv::Model::TDam>&) override;
    void ImprimirDAM(int, bool) override;
    int getQtdDAMsPagos(const std::string&) override;
    int getQtdDAMsEmitidos(const std::string&) override;
    int getQtdDAMsLancados(const std::string&) override;
    int getQtdDAMsCancelados(const std::string&) override;
    void ExportarReceitasTributarias(Zuv::Model::TDateTime, Zuv::Model::TDateTime) override;
    std::string PixQRCodeStatus(int) override;
    void PixGerarQRCode(int) override;
    void PixGerarQRCode(int, int) override;
    void PixCancelarQRCode(int) override;
    bool PixDarBaixaQRCode(int) override;
};

// Binds both, and a desktop application controller, in the container when nothing else was bound there.
void RegistrarDuplos();

} // namespace Zuv::Iptu::Testing
