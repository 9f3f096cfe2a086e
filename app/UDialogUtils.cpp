// The desktop's message and question boxes, shown by the dialog form that the user interface installs.
#include "UDialogUtils.h"

#include "Platform.Rtl.Guid.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::App {

// Forwards the desktop's message and question boxes to the core dialog class of the same name, and
// produces GUID texts. It keeps no state between calls.
void TDialogUtils::ShowMessage(const std::string& mensagem, Vantrel::Core::TMsgDlgType tipo) {
    Vantrel::Core::TDialogUtils::ShowMessage(mensagem, tipo);
}

bool TDialogUtils::JanelaSimNao(const std::string& titulo, const std::string& mensagem,
                                TBotao BotaoSelecionado) {
    // Just bNao preselects No; every other value preselects Yes.
    return Vantrel::Core::TDialogUtils::Confirmation(titulo, mensagem,
                                                     BotaoSelecionado == TBotao::bNao
                                                         ? Vantrel::Core::TDialogButton::bNo
                                                         : Vantrel::Core::TDialogButton::bYes);
}

std::string TFuncoesGUID::GenerateGUID() {
    try {
        return Platform::Rtl::UpperCase(Platform::Rtl::GUIDToString(Platform::Rtl::CreateGUID()));
    } catch (const std::exception&) {
        // A failure comes back as an empty text and not as an exception, so a caller that needs an
        // identifier must test for empty first.
        return {};
    }
}

} // namespace Zuv::App
