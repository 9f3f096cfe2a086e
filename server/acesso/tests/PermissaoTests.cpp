// The permission trees and the two fixed catalogues.
#include <gtest/gtest.h>

#include <set>
#include "Acesso.Permissao.h"

namespace {

using namespace Suite::Acesso;

// Expected sizes include the root, so adding or removing a single node in either catalogue means
// updating its count here, and the first, second or last key if the change falls at those
// positions.
TEST(PermissaoCatalogues, SizesOrderAndUniqueKeys) {
    struct Case {
        std::shared_ptr<TPermissao> Tree;
        std::size_t Nodes;
        std::string First, Second, Last;
    };
    for (const auto& c :
         std::vector<Case>{{std::make_shared<TAcessoPermissao>(true), 33, "acesso", "acesso.par",
                            "acesso.tab.usuariosolic.deletar"},
                           {std::make_shared<TZuvPermissao>(true), 217, "zuv", "par", "UTI_DADOS_RES"}}) {
        const auto keys = c.Tree->getAllPermissions();
        EXPECT_EQ(keys.size(), c.Nodes) << c.First;
        // Must be an ASSERT: with fewer than two keys, the reads of keys[1] and back() below would
        // be out of range.
        ASSERT_GE(keys.size(), 2u);
        EXPECT_EQ(keys.front(), c.First);
        EXPECT_EQ(keys[1], c.Second);
        EXPECT_EQ(keys.back(), c.Last);
        // The set collapses repeats, so the sizes match only when no key occurs twice. Lookups
        // return one node per key and rely on this.
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "a key is unique";
    }
    // Pins depth-first order, parent before children. The root has two children, so a
    // level-by-level walk would put the second one third, where "acesso.par.empresa" is expected.
    const auto acesso = TAcessoPermissao(true).getAllPermissions();
    EXPECT_EQ(std::vector<std::string>(acesso.begin(), acesso.begin() + 4),
              (std::vector<std::string>{"acesso", "acesso.par", "acesso.par.empresa",
                                        "acesso.par.empresa.listar"}));
}

TEST(PermissaoCatalogues, LookupsByExactKey) {
    TAcessoPermissao acesso(true);
    TZuvPermissao zuv(true);
    struct Case {
        const TPermissao* Tree;
        std::string Key;
        bool Exists;
        std::string Description;
        // Direct children only: the root "acesso" expects 2, although its whole tree has 33 nodes.
        std::size_t Children;
    };
    // Matching is case-sensitive and keys mix styles: "tab.ir_INS" is found, "TAB_IR_INS" is not.
    // The empty key is absent here because this root is named "zuv".
    for (const auto& c :
         std::vector<Case>{{&acesso, "acesso", true, "Central do Usuário", 2},
                           {&acesso, "ACESSO", false, "", 0},
                           {&acesso, "acesso.par.empresa.incluir", true, "abrir novo exercício", 0},
                           {&acesso, "acesso.tab.perfil", true, "Tabela de Perfis", 4},
                           {&zuv, "LAN_DAM_VENC", true, "Alterar Vencimento", 0},
                           {&zuv, "LAN_DAM_RET", true, "Retorno Bancário", 3},
                           {&zuv, "LAN_NF_DUP", true, "Duplicar", 0},
                           {&zuv, "LAN_NF_EMI", true, "Emitir/Imprimir", 0},
                           {&zuv, "TAB_LOGR_IMP", true, "Imprimir", 0},
                           {&zuv, "TAB_LOGR", true, "Tabela de Logradouros", 5},
                           {&zuv, "tab.ir_INS", true, "Inserir", 0},
                           {&zuv, "TAB_IR_INS", false, "", 0},
                           {&zuv, "par.empresa", true, "Parâmetros da Empresa", 0},
                           {&zuv, "par.iptu.imprimir", true, "Imprimir Parâmetros de IPTU", 0},
                           {&zuv, "LAN_IPTU", true, "IPTU", 16},
                           {&zuv, "REL_IMO_BAIR", true, "Relação de Bairros", 0},
                           {&zuv, "", false, "", 0},
                           {&zuv, "NAO_EXISTE", false, "", 0}}) {
        EXPECT_EQ(c.Tree->Exists(c.Key), c.Exists) << c.Key;
        // An unknown key must yield an empty description rather than throw.
        EXPECT_EQ(c.Tree->Description(c.Key), c.Description) << c.Key;
        auto node = c.Tree->GetPermission(c.Key);
        EXPECT_EQ(node != nullptr, c.Exists) << c.Key;
        if (node) {
            EXPECT_EQ(node->Permissoes().size(), c.Children) << c.Key;
        }
    }
}

TEST(PermissaoTree, SelecionarMarksOnlyTheNamedNode) {
    TZuvPermissao zuv(true);
    zuv.Selecionar("LAN_DAM_BAI");
    // An unknown key must be ignored, leaving the earlier mark as the only one.
    zuv.Selecionar("NAO_EXISTE");
    // Counting over the whole tree catches a mark that spreads to a parent or child, which
    // checking the named node alone would miss.
    int selected = 0;
    for (const auto& key : zuv.getAllPermissions())
        selected += zuv.GetPermission(key)->Selecionado() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(zuv.GetPermission("LAN_DAM_BAI")->Selecionado());
}

// Children are created first and passed to their parent's Add. The root's false flag reaches grupo
// through Add.
TEST(PermissaoTree, AddMakesDetachedNodesThatInheritOwnership) {
    TPermissao raiz(false);
    auto folha = raiz.Add("a.b", "folha");
    auto grupo = raiz.Add("a", "grupo", {folha});
    EXPECT_TRUE(raiz.Permissoes().empty()) << "Add attaches nothing";
    EXPECT_FALSE(grupo->OwnsObjects());
    EXPECT_EQ(grupo->Permissoes().front(), folha);
    // Linking is a separate step through the mutable child list; without it the walk below would
    // yield only the root's key.
    raiz.Permissoes().push_back(grupo);
    // A served tree has an empty root key, so its keys begin with an empty text.
    EXPECT_EQ(raiz.getAllPermissions(), (std::vector<std::string>{"", "a", "a.b"}));
    // The root itself takes part in lookups, even with an empty key.
    EXPECT_TRUE(raiz.Exists(""));
}

} // namespace
