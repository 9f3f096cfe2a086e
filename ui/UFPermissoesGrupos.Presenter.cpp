// The rules of the group permissions window, free of widgets: a group's marks on the tree and the grants.
#include "UFPermissoesGrupos.Presenter.h"
#include <algorithm>
#include "DataService.Security.h"
#include "Entidades.Security.h"
#include "Platform.Db.Query.h"
#include "uGlobalConfig.h"
#include "uPermissoes.h"

namespace Zuv::Ui {

namespace {

// Turns the permission catalogue and one group's stored grants into a tree with check marks, and
// writes each change of a mark back. Arvore copies the catalogue from its root entry into plain
// nodes, Concedidas reads the group's keys, and Marcas joins the two into a map from key to mark,
// working upwards from the leaves. MarcaAlterada then sends a single key to Conceder or Revogar
// and records that something changed.
RNoPermissao NoDe(const Vantrel::Core::RPermissionAttributes& A) {
    RNoPermissao no{A.Name, A.Description, {}};
    if (A.Permissions)
        for (const auto& child : *A.Permissions)
            no.Filhos.push_back(NoDe(child));
    return no;
}

TMarca MarcarNo(const RNoPermissao& ANo, const std::set<std::string>& AConcedidas,
                std::map<std::string, TMarca>& AMarcas) {
    TMarca marca;
    if (ANo.Filhos.empty()) {
        marca = AConcedidas.count(ANo.Nome) ? TMarca::Marcado : TMarca::Desmarcado;
    } else {
        bool todos = true, algum = false;
        for (const auto& filho : ANo.Filhos) {
            const TMarca m = MarcarNo(filho, AConcedidas, AMarcas);
            todos = todos && m == TMarca::Marcado;
            algum = algum || m != TMarca::Desmarcado;
        }
        marca = todos ? TMarca::Marcado : algum ? TMarca::Parcial : TMarca::Desmarcado;
    }
    // Keyed by name, so a key that occurs twice in the tree keeps the mark of the node finished
    // last.
    AMarcas[ANo.Nome] = marca;
    return marca;
}

} // namespace

TPermissoesGruposPresenter::TPermissoesGruposPresenter(
    std::shared_ptr<Zuv::App::IAccessControl> AAccessControl)
    : FAccessControl(std::move(AAccessControl)) {
    Conceder = [](const std::string& AGrupo, const std::string& AItem) {
        Zuv::App::TPermissoesGrupo::Conceder(AGrupo, AItem);
    };
    Revogar = [](const std::string& AGrupo, const std::string& AItem) {
        Zuv::App::TPermissoesGrupo::Revogar(AGrupo, AItem);
    };
}

std::shared_ptr<Zuv::App::IAccessControl> TPermissoesGruposPresenter::Access() const {
    return FAccessControl ? FAccessControl : Zuv::App::GlobalAccessControl();
}

std::vector<RGrupoPermissao> TPermissoesGruposPresenter::CarregarGrupos() const {
    std::vector<RGrupoPermissao> grupos;
    for (const auto& g : Zuv::App::GlobalConfig().GenericDAO<Zuv::Model::TGrupo>(false)->FindAll())
        grupos.push_back({g->Grupo(), g->Nome()});
    std::sort(grupos.begin(), grupos.end(),
              [](const RGrupoPermissao& A, const RGrupoPermissao& B) { return A.Legenda() < B.Legenda(); });
    return grupos;
}

RNoPermissao TPermissoesGruposPresenter::Arvore() const {
    std::shared_ptr<Vantrel::Core::IPermissionTree> tree;
    Access()->DicionarioPermissoes(tree);
    // The root is the tree's first entry, the product's catalogue.
    const std::string raiz = Zuv::App::TPermissionTree::Catalogo().Name;
    Vantrel::Core::RPermissionAttributes root;
    // A missing tree or root entry gives a node with an empty Nome, which Marcas answers with an
    // empty map.
    if (!tree || !tree->TryGetValue(raiz, root))
        return {};
    return NoDe(root);
}

std::set<std::string> TPermissoesGruposPresenter::Concedidas(const std::string& AGrupo) const {
    auto query = Zuv::App::GlobalDBConnection()->CreateQuery();
    query->SetSQLText("select item from tb_acesso_permissoes where grupo = :GRUPO");
    query->Params().ParamByName("GRUPO").SetValue(AGrupo);
    query->Open();
    std::set<std::string> items;
    for (; !query->Eof(); query->Next())
        items.insert(query->Fields()[0].AsString());
    return items;
}

std::map<std::string, TMarca> TPermissoesGruposPresenter::Marcas(const RNoPermissao& ARaiz,
                                                                 const std::set<std::string>& AConcedidas) {
    std::map<std::string, TMarca> marcas;
    if (!ARaiz.Nome.empty())
        MarcarNo(ARaiz, AConcedidas, marcas);
    return marcas;
}

void TPermissoesGruposPresenter::MarcaAlterada(const std::string& AGrupo, const std::string& AItem,
                                               TMarca AMarca) {
    if (AGrupo.empty() || AItem.empty())
        return;
    // Parcial counts as a grant, so a branch's own key is written even when just some of its
    // children are marked.
    if (AMarca == TMarca::Desmarcado)
        Revogar(AGrupo, AItem);
    else
        Conceder(AGrupo, AItem);
    // Reached after the writer returns: an exception from it leaves the flag as it was.
    FAlterado = true;
}

} // namespace Zuv::Ui
