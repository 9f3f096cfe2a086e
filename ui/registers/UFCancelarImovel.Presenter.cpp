// The property cancellation dialog's logic, free of Qt: the reason's code must be given and name a reason.
#include "UFCancelarImovel.Presenter.h"
#include <algorithm>
#include "Platform.Rtl.Text.h"
#include "Zuv.Registers.Regras.h"

namespace Zuv::Ui::Registers {

TCancelarImovelPresenter::TCancelarImovelPresenter(std::function<bool(int)> AMotivoExiste)
    : FMotivoExiste(std::move(AMotivoExiste)) {}

std::optional<std::string> TCancelarImovelPresenter::Ok(const std::string& ATexto) {
    FMotivo = 0;
    const std::string texto = Platform::Rtl::Trim(ATexto);
    if (texto.empty())
        return std::string(MensagemVazio);
    // A code that names no reason would cancel the property without one: refused like an unknown lookup code.
    if (texto.size() > 7 || !Zuv::Registers::TRegrasCadastro::SomenteDigitos(texto))
        return std::string(MensagemNaoEncontrado);
    const int codigo = std::stoi(texto);
    if (!FMotivoExiste || !FMotivoExiste(codigo))
        return std::string(MensagemNaoEncontrado);
    FMotivo = codigo;
    return std::nullopt;
}

} // namespace Zuv::Ui::Registers
