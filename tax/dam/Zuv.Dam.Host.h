// What the payment-slip services need of the desktop shell, which sits above them: the permission check, the
// logged user, the Pix service's installation settings, the save dialog and the IPTU slips list. The program
// installs it at start.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace Zuv::Dam {

// The Pix service's installation settings: its base address (ending in "/pix/") and its bearer token. Both
// come from the installation's settings file, never from the program or the database.
struct RPixConfiguracao {
    std::string BaseUrl;
    std::string Token;
    // Connect and total time-outs of every call.
    long TimeoutConexaoSegundos = 15;
    long TimeoutSegundos = 60;
};

struct TDamHost {
    // Raises the access control's permission error when the logged user lacks the key.
    std::function<void(const std::string& AChave)> VerificarPermissao;
    // The logged user's login name.
    std::function<std::string()> UsuarioLogado;
    std::function<RPixConfiguracao()> PixConfiguracao;
    // A save dialog (title, filter "Texto (*.csv)|*.csv", default extension, proposed name); empty when the
    // user cancels it.
    std::function<std::optional<std::string>(const std::string& ATitulo, const std::string& AFiltro,
                                             const std::string& AExtensao, const std::string& ANomeProposto)>
        EscolherArquivoSalvar;
    // Opens the IPTU slips list for a batch ("ID_LOTE") or a property ("ID_IMOVEL").
    std::function<void(const std::string& ATipo, int AId)> MostrarDAMsIPTU;
};

// Replaces the host; the services read it at every use.
void SetDamHost(TDamHost AHost);
TDamHost DamHost();

// The host's permission check. Without a host every permission is refused: an access control that was never
// installed must not let anything through.
void VerificarPermissao(const std::string& AChave);
// The host's user name; "" without a host.
std::string UsuarioLogado();
// The host's Pix settings; EInvalidOperation when none are installed or the address or token is empty.
RPixConfiguracao PixConfiguracao();

} // namespace Zuv::Dam
