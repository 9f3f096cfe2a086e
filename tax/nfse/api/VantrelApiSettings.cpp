// What the NFS-e web API client takes from the installation: its addresses, product code and version.
#include "VantrelApiSettings.h"

#include <mutex>

namespace Zuv::Nfse::Api {

namespace {

// Holds one process-wide settings provider and hands out its answer once the four texts are filled
// in. Nothing is cached: every read calls the provider anew, and the first empty value, in the
// order checked, is the one ENfseApiSettings names.
std::mutex GProviderLock;
TVantrelApiSettingsProvider GProvider;

void Exigir(const std::string& AValue, const char* AName) {
    if (AValue.empty())
        throw ENfseApiSettings(
            std::string("Configuração da API de NFS-e incompleta: \"") + AName +
            "\" não informado nas configurações da instalação. Acrescente a chave \"" + AName +
            "\" à seção [Instalacao] do arquivo \"instalacao.ini\" da pasta de dados do "
            "programa (o README, em \"Endereços da NFS-e nacional\", diz os valores) e abra o "
            "programa de novo.");
}

} // namespace

void SetVantrelApiSettingsProvider(TVantrelApiSettingsProvider AProvider) {
    std::lock_guard lock(GProviderLock);
    GProvider = std::move(AProvider);
}

TVantrelApiSettings VantrelApiSettings() {
    TVantrelApiSettingsProvider provider;
    {
        // The provider is copied under the lock and called outside it, so a slow provider holds up
        // no other caller and one that installs another provider does not deadlock.
        std::lock_guard lock(GProviderLock);
        provider = GProvider;
    }
    if (!provider)
        throw ENfseApiSettings("Configuração da API de NFS-e não instalada.");
    TVantrelApiSettings settings = provider();
    Exigir(settings.ApiBaseUrl, "NfseApiUrl");
    Exigir(settings.AuthBaseUrl, "NfseAuthUrl");
    Exigir(settings.CodigoProduto, "CodigoProduto");
    Exigir(settings.VersaoPrograma, "VersaoPrograma");
    return settings;
}

std::string VersaoAplicativo(const TVantrelApiSettings& ASettings) {
    // CodigoProduto "ZUV12D" with VersaoPrograma "1.46.5" gives "ZUV12D (1.46.5)".
    return ASettings.CodigoProduto + " (" + ASettings.VersaoPrograma + ")";
}

} // namespace Zuv::Nfse::Api
