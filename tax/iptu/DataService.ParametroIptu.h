// The data service of the IPTU fiscal years: the questions about exercises, a new exercise copied from
// another or seeded with initial values, and the deletion of an exercise with its dated rows.
#pragma once
#include <memory>
#include <optional>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Iptu {

// Every statement runs on the connection of the service's data-access object, inside its transaction. An
// exercise that is asked about but not registered is refused with Vantrel::Core::EBusinessException.
class TParametroIptuService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TParametroIptu>,
                              public virtual Zuv::Model::IParametroIptuService {
public:
    using TGenericDataService::TGenericDataService;

    // Filled by the container when it builds the service; resolved at first use otherwise.
    std::shared_ptr<Zuv::Model::IImovelService> ImovelService;

    bool ExercicioEncerrado(Zuv::Model::TDateTime data_exercicio) override;
    bool ExisteDataExercicio(Zuv::Model::TDateTime data) override;
    bool ExisteExercicio() override;
    bool ExisteExercicioAberto() override;
    Zuv::Model::TDateTime PegarUltimoExercício() override;
    // Copies from the latest exercise when there is one, else seeds.
    void ProcessarNovoExercicio(Zuv::Model::TDateTime data_exercicio,
                                Zuv::Model::TDateTime data_referencia) override;
    // CopiarDoExercicio Null seeds the initial values; a date copies the settings, formulas and dated rows of
    // that exercise (due dates and the closed flag are never copied). One transaction: a failing statement
    // rolls the whole exercise back and is raised. A date already registered is refused.
    void ProcessarNovoExercicio(Zuv::Model::TDateTime data_exercicio, Zuv::Model::TDateTime data_referencia,
                                const Zuv::Model::TValue& CopiarDoExercicio) override;
    bool PodeExcluirExercicio(Zuv::Model::TDateTime data_exercicio) override;
    // Deletes the exercise's rule, subtype, location and factor value rows and its parameters row. Refused,
    // nothing deleted, while a batch belongs to the exercise or land-area bands of its date exist (the bands
    // are kept by the parameters row's key).
    void ExcluirExercicio(Zuv::Model::TDateTime data_exercicio) override;
    // The initial values of every land and building factor item, in every exercise's value rows.
    void InserirValoresIniciaisFatoresTerrenoEdificacao() override;

private:
    std::shared_ptr<Zuv::Model::TParametroIptu> FindExercicio(Zuv::Model::TDateTime data);
    Zuv::Model::IImovelService& Imoveis();
    void CopiarTabelasDatadas(Zuv::Model::TDateTime origem, Zuv::Model::TDateTime destino);
    void SemearExercicio(Zuv::Model::TDateTime data);
    // The initial values on the value rows of one date, or of every date.
    void InserirValoresIniciais(std::optional<Zuv::Model::TDateTime> data);
};

} // namespace Zuv::Iptu

ZUV_DI_CLASS(Zuv::Iptu::TParametroIptuService, "DataService.ParametroIptu.TParametroIptuService")
