// What the IPTU services need of the layers above them: the shell's permission check and logged user, and the
// register windows that the form manager opens by name. The program installs the hooks at start; the reason
// for a cancellation is asked through the framework's dialog form.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Persistence.Interfaces.h"

namespace Zuv::Iptu {

// A register window asked for by name: what the form manager's registration procedure fills.
struct RFormCadastroPedido {
    std::string Titulo;
    // The names of the form manager's mode members, as it declares them ("modoEdicao", "pnlBotoes",
    // "btnNovoVisible", ...).
    std::vector<std::string> Modo;
    bool Modal = false;
    // The entity the window edits, already attached to DAO's manager as an existing object.
    Platform::Orm::TObjectRef Entity;
    std::shared_ptr<Vantrel::Persistence::IDAO<>> DAO;
    // Public fields of the window set before it shows, by name ("Comando", "ManterSequencial").
    std::map<std::string, Platform::Rtl::TValue> Campos;
    // Run once the window has closed, however it closed.
    std::function<void()> AoFechar;
};

// Opens the window of a request; a modal window returns once it has closed.
using TAbrirFormCadastro = std::function<void(const RFormCadastroPedido&)>;

class TIptuShell {
public:
    TIptuShell() = delete;

    // Raises the access control's refusal when the logged user lacks the key.
    static void SetVerificarPermissao(std::function<void(const std::string& AChave)> AHook);
    // The login of the logged user, written into the status and user columns.
    static void SetUsuarioLogado(std::function<std::string()> AHook);
    // A window under its class name ("TFCadImovel"); an empty opener removes it.
    static void RegistrarFormCadastro(const std::string& AForm, TAbrirFormCadastro AAbrir);
    // What the clerk reads of an error a run met: the program installs its exception handler's Portuguese
    // text for the failures from below (database, disk, network); without one, the error's own message.
    static void SetMensagemErro(std::function<std::string(const std::exception& AErro)> AHook);
    static std::string MensagemErro(const std::exception& AErro);

    // Platform::Rtl::EInvalidOperation while the program has installed no hook.
    static void VerificarPermissao(const std::string& AChave);
    static std::string UsuarioLogado();
    // Platform::Rtl::EInvalidOperation for a window nobody registered.
    static void AbrirFormCadastro(const std::string& AForm, const RFormCadastroPedido& APedido);

    // Asks a cancellation's reason in an input box (empty default) and answers it as typed; trimmed of blanks
    // it must hold at least 15 characters, else the error box "O motivo deve conter, no mínimo, 15
    // caracteres!" is shown and there is no answer (cancel gives an empty text, refused the same way).
    static std::optional<std::string> PedirMotivo(const std::string& ATitulo);
};

inline constexpr const char* SMotivoCurto = "O motivo deve conter, no mínimo, 15 caracteres!";
inline constexpr const char* SInformeMotivo = "Informe o motivo do cancelamento: ";

} // namespace Zuv::Iptu
