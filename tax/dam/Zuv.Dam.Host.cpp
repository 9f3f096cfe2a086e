// The host through which the payment-slip services reach the desktop shell above them.
#include "Zuv.Dam.Host.h"
#include <mutex>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Dam {

namespace {

std::mutex& HostLock() {
    static std::mutex lock;
    return lock;
}

// Call this only while holding HostLock, as SetDamHost and DamHost do; the reference itself
// protects nothing.
TDamHost& Host() {
    static TDamHost host;
    return host;
}

} // namespace

void SetDamHost(TDamHost AHost) {
    std::lock_guard lock(HostLock());
    Host() = std::move(AHost);
}

// The answer is a copy, so callers run the callbacks after the lock is released. A callback that
// used the host under this non-recursive mutex would deadlock.
TDamHost DamHost() {
    std::lock_guard lock(HostLock());
    return Host();
}

void VerificarPermissao(const std::string& AChave) {
    const auto host = DamHost();
    // Returning normally means the permission is granted; refusal is always an exception.
    if (!host.VerificarPermissao)
        throw Platform::Rtl::EInvalidOperation("Controle de acesso não instalado: permissão " + AChave +
                                               " negada.");
    host.VerificarPermissao(AChave);
}

std::string UsuarioLogado() {
    const auto host = DamHost();
    return host.UsuarioLogado ? host.UsuarioLogado() : std::string();
}

RPixConfiguracao PixConfiguracao() {
    const auto host = DamHost();
    if (!host.PixConfiguracao)
        throw Platform::Rtl::EInvalidOperation("O serviço Pix não está configurado nesta instalação.");
    RPixConfiguracao configuracao = host.PixConfiguracao();
    // Blanks alone count as missing, but the settings are returned as the host gave them,
    // untrimmed.
    if (Platform::Rtl::Trim(configuracao.BaseUrl).empty() || Platform::Rtl::Trim(configuracao.Token).empty())
        throw Platform::Rtl::EInvalidOperation(
            "O endereço e o token do serviço Pix devem ser definidos nas configurações da instalação.");
    return configuracao;
}

} // namespace Zuv::Dam
