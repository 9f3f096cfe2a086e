// The payroll upload service (contract IJuxSyncService, model "JuxSync"): one call per kind of record, the
// employer company found by its CNPJ, every item inserted or updated by its natural key in one transaction,
// one answer line per item.
#pragma once
#include <string>
#include <vector>
#include "JuxSync.Entidades.DTO.h"
#include "JuxSync.Entidades.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.XData.Serializer.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::JuxSync {

// A record the upload cannot store (unknown company, employee or pay item); the REST answer is 500 with this
// message.
ZUV_DECLARE_EXCEPTION(EJuxSyncException, Platform::Rtl::Exception)

class TJuxSyncService : public Vantrel::XData::TVantrelXDataService {
public:
    using TJson = Vantrel::XData::TJsonValue;
    using TSerializer = Vantrel::XData::TXDataSerializer;
    using TRespostas = std::vector<TJuxSyncResponse>;

    // Each list is the call's JSON array of items, read with the request's serializer.
    TRespostas EnviarLogs(const std::string& Cnpj, const TJson& Logs, const TSerializer& ASerializer);
    TRespostas EnviarFiliais(const std::string& Cnpj, const TJson& Filiais, const TSerializer& ASerializer);
    TRespostas EnviarLotacoes(const std::string& Cnpj, const TJson& Lotacoes, const TSerializer& ASerializer);
    TRespostas EnviarCargos(const std::string& Cnpj, const TJson& Cargos, const TSerializer& ASerializer);
    TRespostas EnviarVerbas(const std::string& Cnpj, const TJson& Verbas, const TSerializer& ASerializer);
    TRespostas EnviarLocais(const std::string& Cnpj, const TJson& Locais, const TSerializer& ASerializer);
    TRespostas EnviarConvenios(const std::string& Cnpj, const TJson& Convenios,
                               const TSerializer& ASerializer);
    TRespostas EnviarSindicatos(const std::string& Cnpj, const TJson& Sindicatos,
                                const TSerializer& ASerializer);
    TRespostas EnviarFuncionarios(const std::string& Cnpj, const std::string& Competencia,
                                  std::int32_t Periodo, bool PeriodoFim, const TJson& Funcionarios,
                                  const TSerializer& ASerializer);
    TRespostas EnviarDependentes(const std::string& Cnpj, const TJson& Dependentes,
                                 const TSerializer& ASerializer);
    TRespostas EnviarParcelamentos(const std::string& Cnpj, const TJson& Parcelamentos,
                                   const TSerializer& ASerializer);

private:
    struct TUpload;
    template <class T>
    TRespostas EnviarCadastros(const std::string& ACnpj, const TJson& AItens, const TSerializer& ASerializer,
                               const char* ARecord);
};

// Declares IJuxSyncService; calling it again does nothing.
void RegisterJuxSyncService();

// The payroll tables' sets but the employee's: each the generic REST data service under its set's name.
class TJuxSyncEmpresaService final : public Vantrel::XData::TAbstractRestDataService<TJuxSyncEmpresa> {};
class TJuxSyncFilialService final : public Vantrel::XData::TAbstractRestDataService<TJuxSyncFilial> {};
class TJuxSyncLotacaoService final : public Vantrel::XData::TAbstractRestDataService<TJuxSyncLotacao> {};
class TJuxSyncCargoService final : public Vantrel::XData::TAbstractRestDataService<TJuxSyncCargo> {};
class TJuxSyncVerbaService final : public Vantrel::XData::TAbstractRestDataService<TJuxSyncVerba> {};
class TJuxSyncLocalTrabalhoService final
    : public Vantrel::XData::TAbstractRestDataService<TJuxSyncLocalTrabalho> {};
class TJuxSyncConvenioBancoService final
    : public Vantrel::XData::TAbstractRestDataService<TJuxSyncConvenioBanco> {};
class TJuxSyncSindicatoService final : public Vantrel::XData::TAbstractRestDataService<TJuxSyncSindicato> {};
class TJuxSyncFuncionarioFinanceiroService final
    : public Vantrel::XData::TAbstractRestDataService<TJuxSyncFuncionarioFinanceiro> {};
class TJuxSyncFuncionarioDependenteService final
    : public Vantrel::XData::TAbstractRestDataService<TJuxSyncFuncionarioDependente> {};
class TJuxSyncFuncionarioParcelamentoService final
    : public Vantrel::XData::TAbstractRestDataService<TJuxSyncFuncionarioParcelamento> {};
class TJuxSyncLogService final : public Vantrel::XData::TAbstractRestDataService<TJuxSyncLog> {};

// The employee set: Get answers the employee with its dependants, instalment deductions and monthly pay items
// read through the request's manager and written in the answer.
class TJuxSyncFuncionarioService : public Vantrel::XData::TAbstractRestDataService<TJuxSyncFuncionario> {
public:
    std::shared_ptr<TJuxSyncFuncionario> Get(const Vantrel::XData::TValue& Id) override;
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 std::optional<Vantrel::XData::TEntitySetPermissions> APermissions);
};

} // namespace Suite::JuxSync
