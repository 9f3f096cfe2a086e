// The property cancellation dialog's logic, free of Qt: the reason's code must be given and must name a
// reason.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace Zuv::Ui::Registers {

class TCancelarImovelPresenter {
public:
    static constexpr const char* MensagemVazio = "Informe o motivo do cancelamento!";
    static constexpr const char* MensagemNaoEncontrado = "Motivo de Cancelamento não encontrado!";

    // Whether a reason has the key.
    explicit TCancelarImovelPresenter(std::function<bool(int)> AMotivoExiste);
    // "OK" with the reason edit's text: the message of a refusal (blank, not a number, no such reason), or
    // none and the reason's key in Motivo().
    std::optional<std::string> Ok(const std::string& ATexto);
    int Motivo() const { return FMotivo; }

private:
    std::function<bool(int)> FMotivoExiste;
    int FMotivo = 0;
};

} // namespace Zuv::Ui::Registers
