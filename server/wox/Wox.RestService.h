// The public-accounting REST services: the exercises with the opening of a new one, and the caller's own
// exercise and competence.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Vantrel.XData.Server.Service.h"
#include "Wox.DataService.h"

namespace Suite::Wox {

using TPermissionMark = std::optional<Vantrel::XData::TEntitySetPermissions>;

class TExercicioService : public Vantrel::XData::TAbstractRestDataService<TExercicio, IExercicioDataService> {
public:
    Platform::Orm::TCriteria<> List() override;
    std::shared_ptr<TExercicio> Get(const Platform::Rtl::TValue& Id) override;
    // The exercise and its twelve competences; 400 with the business message when refused.
    void AbrirNovoExercicio(std::int32_t Ano);
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TPermissionMark APermissions);
};

// The monthly periods, the budget-law data, the budget bodies and units, the parameters and the creditors:
// each the generic REST data service under its set's name.
class TCompetenciaService final : public Vantrel::XData::TAbstractRestDataService<TCompetencia> {};
class TOrcamentoService final : public Vantrel::XData::TAbstractRestDataService<TOrcamento> {};
class TOrgaoOrcamentarioService final : public Vantrel::XData::TAbstractRestDataService<TOrgaoOrcamentario> {
};
class TUnidadeOrcamentariaService final
    : public Vantrel::XData::TAbstractRestDataService<TUnidadeOrcamentaria> {};
class TParametroService final : public Vantrel::XData::TAbstractRestDataService<TParametro> {};
class TCredorService final : public Vantrel::XData::TAbstractRestDataService<TCredor> {};

// The caller's own preference, the user being the token's.
class TUsuarioPreferenciaService {
public:
    // Null when the user never chose a competence.
    std::shared_ptr<TUsuarioPreferencia> MinhasPreferencias();
    void AlterarCompetencia(std::int32_t Mes, std::int32_t Ano);
};

// Declares IUsuarioPreferenciaService (model "Wox").
void RegisterUsuarioPreferenciaService();

} // namespace Suite::Wox
