// The print options of an issued document, asked through the dialog the desktop installs at start.
#include "Zuv.Documents.Impressao.h"
#include <mutex>
#include "Vantrel.Exceptions.h"

namespace Zuv::Documents {

namespace {

std::mutex GDialogoDocumentosLock;
TDialogoImpressao GDialogoDocumentos;

} // namespace

void SetDialogoImpressao(TDialogoImpressao ADialogo) {
    std::lock_guard lock(GDialogoDocumentosLock);
    GDialogoDocumentos = std::move(ADialogo);
}

std::optional<ROpcoesImpressao> PedirOpcoesImpressao(const RPedidoImpressao& APedido) {
    TDialogoImpressao dialogo;
    {
        std::lock_guard lock(GDialogoDocumentosLock);
        dialogo = GDialogoDocumentos;
    }
    if (!dialogo)
        throw Vantrel::Core::EBusinessException("O diálogo de impressão " + APedido.Janela +
                                                " não está disponível.");
    return dialogo(APedido);
}

} // namespace Zuv::Documents
