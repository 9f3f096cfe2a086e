// The hooks the program installs for the IPTU services, and the reason box of their cancellations.
#include "Zuv.Iptu.Shell.h"
#include <mutex>
#include "Platform.Rtl.Text.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Iptu {

namespace {

// Holds the functions the program lends to the IPTU services, one process-wide set behind a mutex,
// and forwards calls to them. The setters replace a hook under the lock; the callers copy the hook
// under the lock, release it and only then run the copy. A missing permission check, user or
// window raises EInvalidOperation, while a missing error-text hook falls back on the exception's
// own message. The hooks must therefore be installed before a service first asks for them.
struct THooks {
    std::mutex Lock;
    std::function<void(const std::string&)> VerificarPermissao;
    std::function<std::string()> UsuarioLogado;
    std::function<std::string(const std::exception&)> MensagemErro;
    std::map<std::string, TAbrirFormCadastro> Forms;
};

// A function-local static is built at the first call, with thread-safe initialization, so a hook
// may be set even from another file's static initializer.
THooks& Hooks() {
    static THooks hooks;
    return hooks;
}

} // namespace

void TIptuShell::SetVerificarPermissao(std::function<void(const std::string&)> AHook) {
    std::lock_guard lock(Hooks().Lock);
    Hooks().VerificarPermissao = std::move(AHook);
}

void TIptuShell::SetUsuarioLogado(std::function<std::string()> AHook) {
    std::lock_guard lock(Hooks().Lock);
    Hooks().UsuarioLogado = std::move(AHook);
}

void TIptuShell::SetMensagemErro(std::function<std::string(const std::exception&)> AHook) {
    std::lock_guard lock(Hooks().Lock);
    Hooks().MensagemErro = std::move(AHook);
}

std::string TIptuShell::MensagemErro(const std::exception& AErro) {
    std::function<std::string(const std::exception&)> hook;
    {
        std::lock_guard lock(Hooks().Lock);
        // Copied, not referenced: another thread may replace the hook while this one is still
        // running it.
        hook = Hooks().MensagemErro;
    }
    if (!hook)
        return AErro.what();
    try {
        return hook(AErro);
    } catch (const std::exception&) {
        // A hook that fails must not hide the error being reported, so the original message is
        // given and the hook's own exception is dropped.
        return AErro.what();
    }
}

void TIptuShell::RegistrarFormCadastro(const std::string& AForm, TAbrirFormCadastro AAbrir) {
    std::lock_guard lock(Hooks().Lock);
    if (AAbrir)
        Hooks().Forms[AForm] = std::move(AAbrir);
    else
        Hooks().Forms.erase(AForm);
}

void TIptuShell::VerificarPermissao(const std::string& AChave) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(Hooks().Lock);
        hook = Hooks().VerificarPermissao;
    }
    if (!hook)
        throw Platform::Rtl::EInvalidOperation("No permission check installed for the IPTU services");
    // Permission is granted by returning normally; a refusal is the hook's exception, which passes
    // through to the caller unchanged.
    hook(AChave);
}

std::string TIptuShell::UsuarioLogado() {
    std::function<std::string()> hook;
    {
        std::lock_guard lock(Hooks().Lock);
        hook = Hooks().UsuarioLogado;
    }
    if (!hook)
        throw Platform::Rtl::EInvalidOperation("No logged user installed for the IPTU services");
    return hook();
}

void TIptuShell::AbrirFormCadastro(const std::string& AForm, const RFormCadastroPedido& APedido) {
    TAbrirFormCadastro abrir;
    {
        std::lock_guard lock(Hooks().Lock);
        // find, not operator[], which would leave an empty entry behind for each unknown name.
        if (auto it = Hooks().Forms.find(AForm); it != Hooks().Forms.end())
            abrir = it->second;
    }
    if (!abrir)
        throw Platform::Rtl::EInvalidOperation("The form " + AForm + " is not registered");
    // Runs with the lock released, because a modal window stays here until it closes and may call
    // these functions again; the mutex is not recursive.
    abrir(APedido);
}

std::optional<std::string> TIptuShell::PedirMotivo(const std::string& ATitulo) {
    std::string motivo = Vantrel::Core::TDialogUtils::InputBox(ATitulo, SInformeMotivo, "");
    // The limit counts characters, not bytes, after trimming: " erro de área " leaves 12
    // characters (13 bytes in UTF-8) and is refused.
    if (Platform::Rtl::Utf8Length(Platform::Rtl::Trim(motivo)) < 15) {
        Vantrel::Core::TDialogUtils::ShowMessage(SMotivoCurto, Vantrel::Core::TMsgDlgType::mtError);
        return std::nullopt;
    }
    return motivo;
}

} // namespace Zuv::Iptu
