// The edit state and the screen modes with which every register screen is opened.
#pragma once
#include <cstdint>
#include <initializer_list>

namespace Zuv::Ui {

// The edit state of a register screen.
enum class TState { edit = 0, insert = 1, browse = 2 };

// Modes, panel flags and button flags; TModo is a set of them.
enum class TStateOfVisualComponents {
    modoCadastro,
    modoBusca,
    modoSomenteBusca,
    modoPopup,
    modoInsercao,
    modoEdicao,
    modoVisualizacao,
    pnlGrid,
    pnlBotoes,
    pnlCadastro,
    pnlPopup,
    btnNovoVisible,
    btnNovoEnabled,
    btnEditarVisible,
    btnEditarEnabled,
    btnCancelarVisible,
    btnCancelarEnabled,
    btnDeletarVisible,
    btnDeletarEnabled,
    btnSalvarVisible,
    btnSalvarEnabled,
    btnImprimirVisible,
    btnImprimirEnabled,
};

// A set of TStateOfVisualComponents (bit n is the member of ordinal n); empty means that no mode was given.
class TModo {
public:
    using E = TStateOfVisualComponents;
    constexpr TModo() = default;
    constexpr TModo(std::initializer_list<E> AMembers) {
        for (E m : AMembers)
            FBits |= Bit(m);
    }
    constexpr bool Contains(E AMember) const { return (FBits & Bit(AMember)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TModo& Include(E AMember) {
        FBits |= Bit(AMember);
        return *this;
    }
    constexpr TModo& Exclude(E AMember) {
        FBits &= ~Bit(AMember);
        return *this;
    }
    constexpr TModo operator+(TModo AOther) const { return FromBits(FBits | AOther.FBits); }
    constexpr std::uint32_t Bits() const { return FBits; }
    static constexpr TModo FromBits(std::uint32_t ABits) {
        TModo m;
        m.FBits = ABits;
        return m;
    }
    friend constexpr bool operator==(TModo a, TModo b) { return a.FBits == b.FBits; }

private:
    static constexpr std::uint32_t Bit(E AMember) {
        return std::uint32_t{1} << static_cast<unsigned>(AMember);
    }
    std::uint32_t FBits = 0;
};

// The twelve button members.
inline constexpr TModo TodosOsBotoes{
    TStateOfVisualComponents::btnNovoVisible,     TStateOfVisualComponents::btnNovoEnabled,
    TStateOfVisualComponents::btnEditarVisible,   TStateOfVisualComponents::btnEditarEnabled,
    TStateOfVisualComponents::btnCancelarVisible, TStateOfVisualComponents::btnCancelarEnabled,
    TStateOfVisualComponents::btnDeletarVisible,  TStateOfVisualComponents::btnDeletarEnabled,
    TStateOfVisualComponents::btnSalvarVisible,   TStateOfVisualComponents::btnSalvarEnabled,
    TStateOfVisualComponents::btnImprimirVisible, TStateOfVisualComponents::btnImprimirEnabled};

// The form manager's modes for a register request that gives none.
inline constexpr TModo ModoPadraoFormManager =
    TModo{TStateOfVisualComponents::modoCadastro, TStateOfVisualComponents::pnlGrid,
          TStateOfVisualComponents::pnlBotoes} +
    TodosOsBotoes;

// A lookup's dialog when its registration gives no mode (Editar and Deletar shown, never enabled).
inline constexpr TModo ModoPadraoLookup{
    TStateOfVisualComponents::modoBusca,          TStateOfVisualComponents::pnlGrid,
    TStateOfVisualComponents::pnlBotoes,          TStateOfVisualComponents::btnNovoVisible,
    TStateOfVisualComponents::btnNovoEnabled,     TStateOfVisualComponents::btnEditarVisible,
    TStateOfVisualComponents::btnCancelarVisible, TStateOfVisualComponents::btnCancelarEnabled,
    TStateOfVisualComponents::btnDeletarVisible,  TStateOfVisualComponents::btnSalvarVisible,
    TStateOfVisualComponents::btnSalvarEnabled,   TStateOfVisualComponents::btnImprimirVisible,
    TStateOfVisualComponents::btnImprimirEnabled};

// A lookup's drop-down.
inline constexpr TModo ModoPopupLookup{TStateOfVisualComponents::modoPopup, TStateOfVisualComponents::pnlGrid,
                                       TStateOfVisualComponents::pnlPopup};

} // namespace Zuv::Ui
