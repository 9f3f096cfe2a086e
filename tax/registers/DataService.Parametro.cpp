// The municipality parameters row's data service: the row read fresh and its protected NFS-e secret.
#include "DataService.Parametro.h"

#include "Entidades.Zuv.h"
#include "Zuv.Registers.Segredos.h"

namespace Zuv::Registers {

std::shared_ptr<Zuv::Model::TParametro> TParametroService::getParametroFromDB() {
    // One row at most, so that a second row never makes the mapper raise its results-not-unique error.
    auto parametro = CreateCriteria().Take(1).UniqueResult();
    if (parametro)
        Refresh(parametro);
    return parametro;
}

std::string TParametroService::ClientSecret(const Zuv::Model::TParametro& AParametro) {
    return TProtecaoSegredo::Reveal(AParametro.NfseAdnApiClientSecret(), ColunaClientSecret);
}

void TParametroService::SetClientSecret(Zuv::Model::TParametro& AParametro, const std::string& ASecret) {
    AParametro.SetNfseAdnApiClientSecret(
        TProtecaoSegredo::Protect(ASecret, ColunaClientSecret, TamanhoClientSecret));
}

} // namespace Zuv::Registers
