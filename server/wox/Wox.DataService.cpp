// The public-accounting data services.
#include "Wox.DataService.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Exceptions.h"

namespace Suite::Wox {

using Platform::Orm::Linq;
using Platform::Rtl::TValue;
using Vantrel::Core::EBusinessException;

namespace {

constexpr std::int32_t SPrimeiroAno = 1900;
constexpr std::int32_t SUltimoAno = 2999;

} // namespace

void TExercicioDataService::AbrirNovoExercicio(std::int32_t Ano) {
    if (Ano < SPrimeiroAno || Ano > SUltimoAno)
        throw EBusinessException(
            Platform::Rtl::Format("Exercício %d inválido: informe um ano entre %d e %d.",
                                  {TValue(Ano), TValue(SPrimeiroAno), TValue(SUltimoAno)}));
    const auto existe = [Ano] {
        return EBusinessException(Platform::Rtl::Format("Exercício %d já existe.", {TValue(Ano)}));
    };
    // The check and the writes run in one transaction that holds a lock on the year, so that of two callers
    // opening one year at once the second waits, then finds the first's exercise and gets the same answer as
    // any later caller.
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    try {
        auto lock = Manager().Connection()->CreateQuery();
        lock->SetSQLText(
            "SELECT 1 AS travado FROM (SELECT pg_advisory_xact_lock(hashtext('wox.exercicio'), :ANO)) t");
        lock->Params().ParamByName("ANO").SetValue(TValue(Ano));
        lock->Open();
        lock->Close();
        if (ExisteExercicio(Ano))
            throw existe();
        auto exercicio = std::make_shared<TExercicio>();
        exercicio->SetAno(Ano);
        exercicio->SetEncerrado(false);
        Save(exercicio);
        for (std::int32_t mes = 1; mes <= 12; ++mes) {
            auto competencia = std::make_shared<TCompetencia>();
            competencia->SetExercicio(exercicio);
            competencia->SetMes(mes);
            competencia->SetEncerrado(false);
            // The exercise in memory lists its competences as a read of it would.
            exercicio->Competencias().Add(competencia);
            Save(competencia);
        }
        transacao.Commit();
    } catch (const Platform::Db::EDatabaseError& e) {
        transacao.Rollback();
        // A year another writer stored past the lock (a session that did not take it) is the same answer.
        if (e.Kind() == Platform::Db::TDatabaseErrorKind::UniqueViolation && ExisteExercicio(Ano))
            throw existe();
        throw;
    }
}

bool TExercicioDataService::ExisteExercicio(std::int32_t Ano) {
    auto criteria = CreateCriteria();
    criteria.Add(Linq().Eq("Ano", TValue(Ano)));
    return Count(criteria) > 0;
}

std::shared_ptr<TExercicio> TExercicioDataService::FindByAno(std::int32_t Ano) {
    auto criteria = CreateCriteria();
    criteria.Add(Linq().Eq("Ano", TValue(Ano)));
    return criteria.UniqueResult();
}

std::shared_ptr<TUsuarioPreferencia>
TUsuarioPreferenciaDataService::Preferencias(const std::string& UsuarioId) {
    return Find(TValue(UsuarioId));
}

void TUsuarioPreferenciaDataService::AlterarCompetencia(const std::string& UsuarioId, std::int32_t Mes,
                                                        std::int32_t Ano) {
    auto preferencia = std::make_shared<TUsuarioPreferencia>();
    preferencia->SetId(UsuarioId);
    preferencia->SetExercicioAtual(Ano);
    preferencia->SetCompetenciaAtual(Mes);
    // The caller learns of a failure: reporting success for a value that was not stored would mislead.
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    Replicate(preferencia);
    Flush();
    transacao.Commit();
}

ZUV_DI_REGISTRATION_FUNCTION(RegisterWoxDataServices) {
    using Vantrel::Persistence::IDAO;
    registry.Add<TExercicioDataService>()
        .Implements<IExercicioDataService, IDataService<TExercicio>, IDAO<TExercicio>>();
    registry.Add<TUsuarioPreferenciaDataService>()
        .Implements<IUsuarioPreferenciaDataService, IDataService<TUsuarioPreferencia>,
                    IDAO<TUsuarioPreferencia>>();
}

} // namespace Suite::Wox
