// The public-accounting data services: opening an accounting exercise with its twelve competences, and each
// user's current exercise and competence.
#pragma once
#include <memory>
#include <string>
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Wox.Entidades.h"

namespace Suite::Wox {

using Vantrel::Persistence::IDataService;
using Vantrel::Persistence::TGenericDataService;

class IExercicioDataService : public virtual IDataService<TExercicio> {
public:
    // The exercise of the year and its twelve open competences, all or nothing. EBusinessException
    // "Exercício %d já existe." when the year has one, and "Exercício %d inválido: informe um ano entre 1900
    // e 2999." for a year outside them; nothing is written then.
    virtual void AbrirNovoExercicio(std::int32_t Ano) = 0;
    virtual bool ExisteExercicio(std::int32_t Ano) = 0;
    // Null when the year has no exercise.
    virtual std::shared_ptr<TExercicio> FindByAno(std::int32_t Ano) = 0;
};

class IUsuarioPreferenciaDataService : public virtual IDataService<TUsuarioPreferencia> {
public:
    // Null when the user has no row.
    virtual std::shared_ptr<TUsuarioPreferencia> Preferencias(const std::string& UsuarioId) = 0;
    // Stores the pair as the user's row (inserted, or both columns overwritten), unchecked; a failed store is
    // rolled back and raised again.
    virtual void AlterarCompetencia(const std::string& UsuarioId, std::int32_t Mes, std::int32_t Ano) = 0;
};

class TExercicioDataService : public TGenericDataService<TExercicio>, public virtual IExercicioDataService {
public:
    using TGenericDataService::TGenericDataService;
    void AbrirNovoExercicio(std::int32_t Ano) override;
    bool ExisteExercicio(std::int32_t Ano) override;
    std::shared_ptr<TExercicio> FindByAno(std::int32_t Ano) override;
};

class TUsuarioPreferenciaDataService : public TGenericDataService<TUsuarioPreferencia>,
                                       public virtual IUsuarioPreferenciaDataService {
public:
    using TGenericDataService::TGenericDataService;
    std::shared_ptr<TUsuarioPreferencia> Preferencias(const std::string& UsuarioId) override;
    void AlterarCompetencia(const std::string& UsuarioId, std::int32_t Mes, std::int32_t Ano) override;
};

// Declares the data services to the class registry.
void RegisterWoxDataServices();

} // namespace Suite::Wox

ZUV_DI_INTERFACE(Suite::Wox::IExercicioDataService, "Wox.DataService.IExercicioDataService",
                 "{2B8BBF85-5937-4953-93D6-92A75ED88874}")
ZUV_DI_INTERFACE(Suite::Wox::IUsuarioPreferenciaDataService, "Wox.DataService.IUsuarioPreferenciaDataService",
                 "{F7F42446-A440-42DA-A75C-4542E2003FA4}")
ZUV_DI_CLASS(Suite::Wox::TExercicioDataService, "Wox.DataService.TExercicioDataService")
ZUV_DI_CLASS(Suite::Wox::TUsuarioPreferenciaDataService, "Wox.DataService.TUsuarioPreferenciaDataService")
