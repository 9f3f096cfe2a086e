// What the NFS-e web API client takes from the installation: the base addresses of the API and of its
// authorisation server, and the product code and program version it names itself with.
#pragma once
#include <functional>
#include <string>
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Nfse::Api {

// The settings are missing or incomplete; the message says which, in Portuguese.
ZUV_DECLARE_EXCEPTION(ENfseApiSettings, Platform::Rtl::Exception)

struct TVantrelApiSettings {
    // Absolute address of the API, ending in "/" (https, or plain http on this machine's loopback).
    std::string ApiBaseUrl;
    // The authorisation server's base address; tokens are asked at "<AuthBaseUrl>/oauth/token".
    std::string AuthBaseUrl;
    std::string CodigoProduto;
    std::string VersaoPrograma;
};

using TVantrelApiSettingsProvider = std::function<TVantrelApiSettings()>;

// Installed by the application at start (the installation's settings sit above this module); asked at every
// use. An empty provider removes it.
void SetVantrelApiSettingsProvider(TVantrelApiSettingsProvider AProvider);

// The installed settings. ENfseApiSettings when none are installed or a value is empty.
TVantrelApiSettings VantrelApiSettings();

// The application's name in the documents it sends: "<product code> (<version>)".
std::string VersaoAplicativo(const TVantrelApiSettings& ASettings);

} // namespace Zuv::Nfse::Api
