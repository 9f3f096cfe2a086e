// The print options of an issued document as the desktop asks for them: which window, the document, its
// preset, and the three answers. The desktop installs the dialog at start; the services read it at every
// issue.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace Zuv::Documents {

struct RPedidoImpressao {
    std::string Janela; // the dialog's class name: "TFImprimirAlvara", "TFImprimirITBI", "TFImprimirHabite"
    int IdDocumento = 0;
    bool MostrarDocumento = true; // the preset of the document's own choice ("S" or "N")
};

struct ROpcoesImpressao {
    bool ImprimirDocumento = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;
};

// No answer when the user closed the dialog without issuing.
using TDialogoImpressao = std::function<std::optional<ROpcoesImpressao>(const RPedidoImpressao&)>;

// Replaces the dialog; an empty one removes it.
void SetDialogoImpressao(TDialogoImpressao ADialogo);
// EBusinessException when no dialog is installed.
std::optional<ROpcoesImpressao> PedirOpcoesImpressao(const RPedidoImpressao& APedido);

} // namespace Zuv::Documents
