// The rules of the group permissions window, free of widgets: the groups of the selector, the permission tree
// with the marks of one group (a leaf marked when the group holds its key; a branch marked when all its
// direct children are, unmarked when none is marked or partly marked, partly marked otherwise), and the grant
// or revocation of a node's key whenever its mark changes, each written at once.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Zuv::App {
class IAccessControl;
}

namespace Zuv::Ui {

struct RNoPermissao {
    std::string Nome;
    std::string Descricao;
    std::vector<RNoPermissao> Filhos;
};

enum class TMarca { Desmarcado, Parcial, Marcado };

struct RGrupoPermissao {
    std::string Grupo;
    std::string Nome;
    // "NOME (GRUPO)", as the selector lists it.
    std::string Legenda() const { return Nome + " (" + Grupo + ")"; }
};

class TPermissoesGruposPresenter {
public:
    static constexpr const char* MensagemFechar =
        "As alterações realizadas só terão efeito após o próximo login.";

    // Null: the global access control (its permission tree); the grants go through the security service.
    explicit TPermissoesGruposPresenter(std::shared_ptr<Zuv::App::IAccessControl> AAccessControl = nullptr);

    // Every group row, ordered by the selector's caption.
    std::vector<RGrupoPermissao> CarregarGrupos() const;
    // The permission tree from its root entry.
    RNoPermissao Arvore() const;
    // The keys the group holds.
    std::set<std::string> Concedidas(const std::string& AGrupo) const;
    // The mark of every node of the tree for the keys held.
    static std::map<std::string, TMarca> Marcas(const RNoPermissao& ARaiz,
                                                const std::set<std::string>& AConcedidas);
    // A node's mark changed: marked or partly marked grants its key to the group, unmarked revokes it.
    void MarcaAlterada(const std::string& AGrupo, const std::string& AItem, TMarca AMarca);
    bool Alterado() const { return FAlterado; }

    // The writers of the grants (default: the security service's, one transaction each).
    std::function<void(const std::string&, const std::string&)> Conceder;
    std::function<void(const std::string&, const std::string&)> Revogar;

private:
    std::shared_ptr<Zuv::App::IAccessControl> Access() const;
    std::shared_ptr<Zuv::App::IAccessControl> FAccessControl;
    bool FAlterado = false;
};

} // namespace Zuv::Ui
