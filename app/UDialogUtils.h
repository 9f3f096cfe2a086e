// The desktop's message and question boxes, shown by the dialog form that the user interface installs.
#pragma once
#include <string>
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::App {

enum class TBotao { bSim, bNao };

class TDialogUtils {
public:
    TDialogUtils() = delete;
    // Warning "Atenção", error "Erro", information "Informação", each with OK; other types show nothing.
    static void ShowMessage(const std::string& mensagem, Vantrel::Core::TMsgDlgType tipo);
    // Yes/No with the question icon; No starts selected for bNao. True for Yes.
    static bool JanelaSimNao(const std::string& titulo, const std::string& mensagem, TBotao BotaoSelecionado);
};

class TFuncoesGUID {
public:
    TFuncoesGUID() = delete;
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal; empty when none can be made.
    static std::string GenerateGUID();
};

} // namespace Zuv::App
