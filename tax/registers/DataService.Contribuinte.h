// The data service of the taxpayer register: lookups by CPF/CNPJ, the active count of a list, and the
// deletion of a taxpayer with its detail rows.
#pragma once
#include <string>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Registers {

class TContribuinteService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TContribuinte>,
                             public virtual Zuv::Model::IContribuinteService {
public:
    using TGenericDataService::TGenericDataService;

    // The code of the active registration situation.
    static constexpr const char* SituacaoAtiva = "02";

    // ASql is one of the program's own listing statements with a column "status"; its rows in the active
    // situation are counted, so the count follows the list's filter.
    int GetQtdContribuintesAtivos(const std::string& ASql) override;
    bool ExisteContribuinte(const std::string& ACpfCnpj, int AId) override;
    // "" when no taxpayer holds the number.
    std::string GetNomeContribuinte(const std::string& ACpfCnpj) override;
    // 0 when no taxpayer holds the number.
    int GetIdContribuinte(const std::string& ACpfCnpj) override;
    // In one transaction: the taxpayer with its situation history, CNAE lines and representatives. Refused
    // with ERestrictionInDeleteOperation, nothing deleted, while a payment slip, document, invoice, property
    // or IPTU assessment still refers to the taxpayer; EBusinessException when no taxpayer has the key.
    void DeletarContribuinte(int AIdContribuinte) override;
};

} // namespace Zuv::Registers

ZUV_DI_CLASS(Zuv::Registers::TContribuinteService, "DataService.Contribuinte.TContribuinteService")
