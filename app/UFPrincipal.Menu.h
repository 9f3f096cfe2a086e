// The main window's menu as data: every item with its name, caption, tag, permission key and visibility, the
// toolbar buttons that run menu items, and the visibility rules of the logged user. The Qt window mirrors
// this model; the rules run and are tested without it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zuv::App {

class TMenuItem {
public:
    std::string Name;
    std::string Caption;
    int Tag = 0;
    std::string Key;
    bool DesignVisible = true;
    bool Visible = true;
    bool Checked = false;
    // A window entry of the "Janela" menu points at its window (opaque to the model).
    const void* Janela = nullptr;

    bool IsSeparator() const { return Caption == "-"; }
    TMenuItem* Parent() const { return FParent; }
    const std::vector<std::unique_ptr<TMenuItem>>& Children() const { return FChildren; }
    int Count() const { return static_cast<int>(FChildren.size()); }
    TMenuItem* Child(int AIndex) const { return FChildren.at(static_cast<std::size_t>(AIndex)).get(); }

    TMenuItem* Add(std::string AName, std::string ACaption, int ATag = 0, std::string AKey = {},
                   bool ADesignVisible = true);
    void Delete(int AIndex);

private:
    TMenuItem* FParent = nullptr;
    std::vector<std::unique_ptr<TMenuItem>> FChildren;
};

// MenuPrincipal: the top items in order.
class TMenuPrincipal {
public:
    TMenuPrincipal();

    TMenuItem& Root() { return FRoot; }
    const TMenuItem& Root() const { return FRoot; }
    // Null when no item has that name.
    TMenuItem* Find(const std::string& AName) const;
    // Every item below the root, depth first.
    std::vector<TMenuItem*> All() const;
    // Every item back to its design visibility.
    void RestaurarVisibilidade();
    // The item and all its parents visible.
    static bool VisivelAteATopo(const TMenuItem& AItem);

private:
    TMenuItem FRoot;
};

// The toolbar in order; an empty Name is a spacer. Action is a menu item's name, or "Atualizar",
// "TrocarUsuario", "Sair".
struct RBotaoToolbar {
    std::string Name;
    std::string Caption;
    int Glyph = -1;
    std::string Action;
};
const std::vector<RBotaoToolbar>& BotoesToolbar();

// The web addresses of the "Ajuda" menu.
struct REnderecosAjuda {
    static constexpr const char* Site = "https://www.fenadral.com.br/";
    static constexpr const char* AreaCliente = "https://www.fenadral.com.br/area-do-cliente";
    static constexpr const char* Downloads = "https://www.fenadral.com.br/downloads";
};

} // namespace Zuv::App
