// The permission trees the access module describes to the profiles of each tenant: the node class and the two
// fixed catalogues, the access module's own keys and the taxation product's.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Suite::Acesso {

class TPermissao {
public:
    explicit TPermissao(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
    virtual ~TPermissao() = default;

    const std::string& Permissao() const { return FPermissao; }
    void SetPermissao(const std::string& Value) { FPermissao = Value; }
    const std::string& Descricao() const { return FDescricao; }
    void SetDescricao(const std::string& Value) { FDescricao = Value; }
    bool Selecionado() const { return FSelecionado; }
    void SetSelecionado(bool Value) { FSelecionado = Value; }
    // The children in insertion order.
    std::vector<std::shared_ptr<TPermissao>>& Permissoes() { return FPermissoes; }
    const std::vector<std::shared_ptr<TPermissao>>& Permissoes() const { return FPermissoes; }
    // Whether the child list holds its children for the tree (nodes made by Add inherit it).
    bool OwnsObjects() const { return FOwnsObjects; }

    // A new node that is attached to nothing: the caller places it.
    std::shared_ptr<TPermissao> Add(const std::string& APermissao, const std::string& ADescricao) const;
    std::shared_ptr<TPermissao> Add(const std::string& APermissao, const std::string& ADescricao,
                                    std::vector<std::shared_ptr<TPermissao>> APermissoes) const;

    // Keys compare exactly; the node itself counts.
    bool Exists(const std::string& APermissao) const;
    // Depth first: the node itself, then each child's subtree in order; null when absent.
    std::shared_ptr<const TPermissao> GetPermission(const std::string& APermissao) const;
    // Empty when absent.
    std::string Description(const std::string& APermissao) const;
    // Does nothing when absent.
    void Selecionar(const std::string& APermissao);
    // Every key of the subtree in depth-first pre-order, the node's own first.
    std::vector<std::string> getAllPermissions() const;

private:
    TPermissao* Find(const std::string& APermissao);
    std::string FPermissao;
    std::string FDescricao;
    bool FSelecionado = false;
    std::vector<std::shared_ptr<TPermissao>> FPermissoes;
    bool FOwnsObjects;
};

// The keys of the access module's own web screens (32 nodes).
class TAcessoPermissao : public TPermissao {
public:
    explicit TAcessoPermissao(bool AOwnsObjects = true);
};

// The keys of the taxation product, as its desktop checks them (217 nodes).
class TZuvPermissao : public TPermissao {
public:
    explicit TZuvPermissao(bool AOwnsObjects = true);
};

} // namespace Suite::Acesso
