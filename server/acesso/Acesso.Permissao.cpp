// The permission trees and their two catalogues, built bottom-up in the order users see them.
#include "Acesso.Permissao.h"

#include <functional>
#include <initializer_list>

namespace Suite::Acesso {

namespace {

using TNodes = std::vector<std::shared_ptr<TPermissao>>;

// The length test must come first: with a text shorter than the suffix the unsigned subtraction
// would wrap round and compare would throw.
bool EndsWith(const std::string& AText, const std::string& ASuffix) {
    return AText.size() >= ASuffix.size() &&
           AText.compare(AText.size() - ASuffix.size(), ASuffix.size(), ASuffix) == 0;
}

// The description of a leaf that follows the common rule of its suffix.
std::string CommonDescription(const std::string& AKey) {
    // No suffix here is the ending of another, so the order of the rules does not matter; a new
    // one such as "_X_DEL" would have to stand before "_DEL".
    static const std::pair<const char*, const char*> rules[] = {
        {"_MENU", "Visualizar Menu"}, {"_INS", "Inserir"},  {"_EDI", "Editar"},         {"_DEL", "Excluir"},
        {"_DUP", "Duplicar"},         {"_CAN", "Cancelar"}, {"_EMI", "Emitir/Imprimir"}};
    for (const auto& [suffix, text] : rules)
        if (EndsWith(AKey, suffix))
            return text;
    // A key that matches no rule gets an empty description and no error, so such leaves need the
    // overload of L that takes the text.
    return {};
}

// Builds one catalogue through the root's own Add, so every node inherits its ownership setting.
class TBuilder {
public:
    // Keeps only a reference to the root, so the builder must not outlive it; the catalogue
    // constructors use it as a local.
    explicit TBuilder(const TPermissao& ARoot) : FRoot(ARoot) {}
    // A leaf with the description of its suffix.
    std::shared_ptr<TPermissao> L(const std::string& AKey) const {
        // Add only creates the node. Neither L nor G attaches anything to the root, and a node
        // left out of a child list is simply dropped.
        return FRoot.Add(AKey, CommonDescription(AKey));
    }
    std::shared_ptr<TPermissao> L(const std::string& AKey, const std::string& ADescricao) const {
        return FRoot.Add(AKey, ADescricao);
    }
    std::shared_ptr<TPermissao> G(const std::string& AKey, const std::string& ADescricao,
                                  TNodes AChildren) const {
        return FRoot.Add(AKey, ADescricao, std::move(AChildren));
    }
    // The leaves of the given suffixes, each with its common description.
    TNodes Leaves(const std::string& APrefix, std::initializer_list<const char*> ASuffixes) const {
        TNodes nodes;
        for (const char* suffix : ASuffixes)
            nodes.push_back(L(APrefix + suffix));
        return nodes;
    }
    // A register table: _MENU, _INS, _EDI and _DEL.
    std::shared_ptr<TPermissao> Tabela(const std::string& AKey, const std::string& ADescricao) const {
        // The suffix is joined to the key as it is written: "TAB_UFIR" gives "TAB_UFIR_MENU",
        // while "tab.ir" gives "tab.ir_MENU".
        return G(AKey, ADescricao, Leaves(AKey, {"_MENU", "_INS", "_EDI", "_DEL"}));
    }
    // An issued document: _MENU, _INS, _EDI, _DUP, _CAN and the given tail.
    TNodes Lancamento(const std::string& AKey, TNodes ATail) const {
        // Returns the children only, and the caller wraps them in a group with the same key.
        // "LAN_NF" with its one-leaf tail gives LAN_NF_MENU, _INS, _EDI, _DUP, _CAN and _EMI, in
        // that order.
        TNodes nodes = Leaves(AKey, {"_MENU", "_INS", "_EDI", "_DUP", "_CAN"});
        nodes.insert(nodes.end(), ATail.begin(), ATail.end());
        return nodes;
    }

private:
    const TPermissao& FRoot;
};

} // namespace

// Despite the name, this does not insert anything into the present node, which is const here. It
// returns a loose node that copies only the ownership setting, and the caller has to place it in a
// child list.
std::shared_ptr<TPermissao> TPermissao::Add(const std::string& APermissao,
                                            const std::string& ADescricao) const {
    auto node = std::make_shared<TPermissao>(FOwnsObjects);
    node->FPermissao = APermissao;
    node->FDescricao = ADescricao;
    return node;
}

// The children are handed over complete, which is why the catalogues are built from the leaves up.
std::shared_ptr<TPermissao> TPermissao::Add(const std::string& APermissao, const std::string& ADescricao,
                                            std::vector<std::shared_ptr<TPermissao>> APermissoes) const {
    auto node = Add(APermissao, ADescricao);
    node->FPermissoes = std::move(APermissoes);
    return node;
}

// Searches depth first, this node before its children, and compares keys exactly, letter case
// included. If a key occurred twice, the first in display order would win. The bare pointer is
// valid only while the tree holds the node.
TPermissao* TPermissao::Find(const std::string& APermissao) {
    if (FPermissao == APermissao)
        return this;
    for (const auto& child : FPermissoes)
        if (TPermissao* found = child ? child->Find(APermissao) : nullptr)
            return found;
    return nullptr;
}

// Also true for the key of a group and for the root's own key, not just for leaves.
bool TPermissao::Exists(const std::string& APermissao) const {
    return GetPermission(APermissao) != nullptr;
}

std::shared_ptr<const TPermissao> TPermissao::GetPermission(const std::string& APermissao) const {
    // The node itself has no owner to share, so it answers through a handle that does not own it.
    if (FPermissao == APermissao)
        return std::shared_ptr<const TPermissao>(std::shared_ptr<const TPermissao>{}, this);
    for (const auto& child : FPermissoes) {
        if (!child)
            continue;
        // The child is compared here, before the recursion, so that the tree's own shared pointer
        // is returned and keeps the node alive. Left to the recursive call, the child would answer
        // for itself with a handle that does not own it.
        if (child->FPermissao == APermissao)
            return child;
        if (auto found = child->GetPermission(APermissao))
            return found;
    }
    return nullptr;
}

// An unknown key and a node without a description both give an empty string; Exists tells them
// apart.
std::string TPermissao::Description(const std::string& APermissao) const {
    auto node = GetPermission(APermissao);
    return node ? node->FDescricao : std::string();
}

// Marks the one node found, without touching its parents or children. An unknown key is ignored
// silently, so keys that are no longer in the catalogue do no harm here.
void TPermissao::Selecionar(const std::string& APermissao) {
    if (TPermissao* node = Find(APermissao))
        node->FSelecionado = true;
}

// Lists each node before its children, groups and the root included. For TAcessoPermissao the list
// starts "acesso", "acesso.par", "acesso.par.empresa", "acesso.par.empresa.listar".
std::vector<std::string> TPermissao::getAllPermissions() const {
    std::vector<std::string> keys;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(const TPermissao&)> walk = [&](const TPermissao& node) {
        keys.push_back(node.FPermissao);
        for (const auto& child : node.FPermissoes)
            if (child)
                walk(*child);
    };
    walk(*this);
    return keys;
}

// The base constructor runs first with the ownership setting, so the nodes the builder makes from
// this root can copy it. The finished tree has 33 keys: the root, 6 under "acesso.par" (two groups
// and four leaves) and 26 under "acesso.tab" (the group and five tables of five keys each).
TAcessoPermissao::TAcessoPermissao(bool AOwnsObjects) : TPermissao(AOwnsObjects) {
    SetPermissao("acesso");
    SetDescricao("Central do Usuário");
    const TBuilder b(*this);
    // Stands in for TBuilder::Tabela, whose underscore suffixes do not fit this catalogue's dotted
    // keys. "acesso.tab.perfil" gets ".listar", ".incluir", ".editar" and ".deletar", the last one
    // shown as "excluir".
    auto tabela = [&](const std::string& AKey, const std::string& ADescricao) {
        return b.G(AKey, ADescricao,
                   {b.L(AKey + ".listar", "listar"), b.L(AKey + ".incluir", "incluir"),
                    b.L(AKey + ".editar", "editar"), b.L(AKey + ".deletar", "excluir")});
    };
    // Has the same four key endings as a table, but is written out because its descriptions speak
    // of exercises and parameters.
    auto par = b.G("acesso.par", "Parâmetros",
                   {b.G("acesso.par.empresa", "Parâmetros da Empresa",
                        {b.L("acesso.par.empresa.listar", "listar"),
                         b.L("acesso.par.empresa.incluir", "abrir novo exercício"),
                         b.L("acesso.par.empresa.editar", "editar parâmetros/valores"),
                         b.L("acesso.par.empresa.deletar", "excluir exercício")})});
    auto tab = b.G("acesso.tab", "tabelas",
                   {tabela("acesso.tab.emplic", "Tabela de Empresas Licenciadas"),
                    tabela("acesso.tab.perfil", "Tabela de Perfis"),
                    tabela("acesso.tab.usuario", "Tabela de Usuários"),
                    tabela("acesso.tab.usuariocred", "Tabela de Usuários Credenciados"),
                    tabela("acesso.tab.usuariosolic", "Tabela de Solicitação de Usuários")});
    // Only here do the finished groups join the root; the order of these two calls is the order in
    // which they are listed.
    Permissoes().push_back(par);
    Permissoes().push_back(tab);
}

// The keys mix two styles, dotted lower case ("par.iptu.listar") and upper case with underscores
// ("LAN_NF_EMI"), and do not start with the root's "zuv". Since lookups compare exactly, a key
// must be used just as it is spelt here, and bringing the styles into line would break whatever
// refers to the old spelling.
TZuvPermissao::TZuvPermissao(bool AOwnsObjects) : TPermissao(AOwnsObjects) {
    SetPermissao("zuv");
    SetDescricao("Fenadral");
    const TBuilder b(*this);

    // "par.empresa" is a single leaf here, unlike "acesso.par.empresa" in the other catalogue,
    // which is a group with four leaves.
    auto par =
        b.G("par", "Parâmetros",
            {b.L("par.empresa", "Parâmetros da Empresa"),
             b.G("par.iptu", "Parâmetros de Imóvel/IPTU",
                 {b.L("par.iptu.listar", "Visualizar Menu"), b.L("par.iptu.incluir", "Abrir Novo Exercício"),
                  b.L("par.iptu.editar", "Editar Parâmetros/Valores"),
                  b.L("par.iptu.deletar", "Excluir Exercício"),
                  b.L("par.iptu.imprimir", "Imprimir Parâmetros de IPTU")})});

    // Built apart because this table has a fifth leaf for printing, and Tabela makes exactly four.
    TNodes logradouros = b.Leaves("TAB_LOGR", {"_MENU", "_INS", "_EDI", "_DEL"});
    logradouros.push_back(b.L("TAB_LOGR_IMP", "Imprimir"));
    // "TAB_CAN" ends like a cancel permission but is a table: the suffix rules apply only to
    // leaves made without a text, so its group keeps the description given here and its leaves are
    // TAB_CAN_MENU and so on.
    auto tab = b.G(
        "tab", "Tabelas",
        {b.Tabela("tab.ir", "Tabela de IR"), b.Tabela("TAB_UFIR", "Tabela de UFIR"),
         b.Tabela("TAB_INSS", "Tabela de INSS"),
         b.Tabela("TAB_CONTRIB", "Cadastro Econômico (Contribuintes)"),
         b.Tabela("TAB_TOMADOR", "Tomadores de Serviço"), b.Tabela("TAB_LOC", "Tabela de Localização"),
         b.Tabela("TAB_ISENCAO", "Cadastro de Isenções"),
         b.Tabela("TAB_CAN", "Cadastro de Motivo de Cancelamento"), b.Tabela("TAB_TP_ALV", "Tipo de Alvará"),
         b.Tabela("TAB_TP_LOGR", "Tipos de Logradouros"),
         b.Tabela("TAB_REC", "Tabela de Receitas Tributárias"), b.Tabela("TAB_SERV", "Tabela de Serviços"),
         b.Tabela("TAB_NAT_ITBI", "Tabela de Naturezas de ITBI"), b.Tabela("TAB_CONV", "Tabela de Convênios"),
         b.G("TAB_LOGR", "Tabela de Logradouros", logradouros), b.Tabela("TAB_BAI", "Tabela de Bairros"),
         b.Tabela("TAB_SELIC", "Tabela SELIC"), b.Tabela("TAB_CART", "Tabela de Cartórios"),
         b.Tabela("TAB_BANC", "Tabela de Bancos")});

    // Lancamento serves the groups that share the five common leaves; IPTU, CERT and DIRF list
    // their own. A text given explicitly takes the place of the suffix rule: LAN_IPTU_LOTE_CAN
    // reads "Excluir Lote", not "Cancelar". The tail may hold groups as well as leaves, as
    // LAN_DAM_RET shows, one level deeper than its neighbours.
    auto lan =
        b.G("LAN", "Lançamentos",
            {b.G("LAN_NF", "Nota Fiscal", b.Lancamento("LAN_NF", {b.L("LAN_NF_EMI")})),
             b.G("LAN_ALV", "Alvará", b.Lancamento("LAN_ALV", {b.L("LAN_ALV_EMI")})),
             b.G("LAN_IMO", "Imóveis",
                 b.Lancamento("LAN_IMO", {b.L("LAN_IMO_BCI", "Imprimir BCI"),
                                          b.L("LAN_IMO_ISE", "Imprimir Requisição de Isenção de IPTU/TSU")})),
             b.G("LAN_ITBI", "ITBI", b.Lancamento("LAN_ITBI", {b.L("LAN_ITBI_EMI")})),
             b.G("LAN_HABITE", "Habite-se", b.Lancamento("LAN_HABITE", {b.L("LAN_HABITE_EMI")})),
             b.G("LAN_DAM", "DAM",
                 b.Lancamento("LAN_DAM", {b.L("LAN_DAM_VENC", "Alterar Vencimento"), b.L("LAN_DAM_EMI"),
                                          b.L("LAN_DAM_BAI", "Baixar"),
                                          b.G("LAN_DAM_RET", "Retorno Bancário",
                                              {b.L("LAN_DAM_RET_IMP", "Importar Novo Arquivo"),
                                               b.L("LAN_DAM_RET_EDI", "Editar Retorno"),
                                               b.L("LAN_DAM_RET_DEL", "Excluir Retorno")})})),
             b.G("LAN_IPTU", "IPTU",
                 {b.L("LAN_IPTU_MENU"), b.L("LAN_IPTU_LOTE_INS", "Novo Lote"),
                  b.L("LAN_IPTU_LOTE_EDI", "Editar Lote"), b.L("LAN_IPTU_LOTE_CAN", "Excluir Lote"),
                  b.L("LAN_IPTU_LANC_PROC", "Processar Lançamentos"),
                  b.L("LAN_IPTU_LANC_EMI", "Emitir Lançamentos"), b.L("LAN_IPTU_LANC_VER", "Ver Lançamento"),
                  b.L("LAN_IPTU_LANC_CAN_PRO", "Cancelar Lançamento"),
                  b.L("LAN_IPTU_LANC_CAN_EMI", "Cancelar Emissão"),
                  b.L("LAN_IPTU_IMP_PREV", "Imprimir Relatório Prévio"),
                  b.L("LAN_IPTU_LOTE_IMP_IMOB", "Imprimir Cadastro Imobiliário"),
                  b.L("LAN_IPTU_LOTE_IMP_PROP", "Imprimir Relatório por Proprietário"),
                  b.L("LAN_IPTU_LANC_IMP_CARN", "Imprimir Carnê de IPTU"),
                  b.L("LAN_IPTU_LANC_IMP_MEMO", "Imprimir Memória de Cálculo do IPTU"),
                  b.L("LAN_IPTU_LOTE_IMP_PROT", "Imprimir Protocolo de Entrega de DAMs"),
                  b.L("LAN_IPTU_LOTE_IMP_BAIX", "Imprimir Relatório de Baixas")}),
             b.G("LAN_CERT", "Certidão Negativa de Débitos",
                 {b.L("LAN_CERT_MENU"), b.L("LAN_CERT_INS", "Nova Certidão"),
                  b.L("LAN_CERT_EMI", "Imprimir Certidão")}),
             b.G("LAN_DIRF", "DIRF Anual",
                 {b.L("LAN_DIRF_MENU"), b.L("LAN_DIRF_EXP", "Exportar para Arquivo da DIRF")})});

    // Every leaf here carries its own text, because the common rules would mislabel it: REL_NF_EMI
    // would read "Emitir/Imprimir" instead of naming the report, and REL_NF_EMI_S would match no
    // rule and stay blank.
    auto rel =
        b.G("REL", "Relatórios",
            {b.L("REL_REC_APU", "Receitas Apuradas"), b.L("REL_INSS", "Relação do INSS"),
             b.L("REL_IRRF", "Relação do IRRF"), b.L("REL_DIRF", "Relatório Auxiliar da DIRF"),
             b.G("REL_NF", "Notas Fiscais",
                 {b.L("REL_NF_EMI", "Relação de N.F. Emitidas"),
                  b.L("REL_NF_EMI_S", "Relação de N.F. Emitidas p/ Serviço"),
                  b.L("REL_NF_EMI_P", "Relação de N.F. Emitidas p/ Prestador"),
                  b.L("REL_NF_EMI_T", "Relação de N.F. Emitidas p/ Tomador"),
                  b.L("REL_NF_CAN", "Relação de N.F. Canceladas")}),
             b.G("REL_ALV", "Alvarás",
                 {b.L("REL_ALV_EMI", "Relação de Alvarás Emitidos"),
                  b.L("REL_ALV_CAN", "Relação de Alvarás Cancelados")}),
             b.G("REL_ITBI", "ITBIs",
                 {b.L("REL_ITBI_EMI", "Relação de ITBIs Emitidos"),
                  b.L("REL_ITBI_CAN", "Relação de ITBIs Cancelados")}),
             b.G("REL_HABITE", "Habite-se",
                 {b.L("REL_HABITE_EMI", "Relação de Habite-se Emitidos"),
                  b.L("REL_HABITE_CAN", "Relação de Habite-se Cancelados")}),
             b.G("REL_DAM", "DAMs",
                 {b.L("REL_DAM_EMI", "Relação de DAMs Emitidos"), b.L("REL_DAM_PAG", "Relação de DAMs Pagos"),
                  b.L("REL_DAM_CAN", "Relação de DAMs Cancelados")}),
             b.G("REL_IMO", "Imóveis",
                 {b.L("REL_IMO_LOGR", "Relação de Logradouros"), b.L("REL_IMO_BAIR", "Relação de Bairros"),
                  b.L("REL_IMO_FAT", "Relação de Imóveis por Fator")})});

    // None of these endings, nor those under UTI, is in the suffix table, so each leaf needs its
    // text.
    auto ace = b.G("ACE", "Controle de Acesso",
                   {b.L("ACE_USU", "Usuários"), b.L("ACE_GRU", "Grupos"),
                    b.L("ACE_PER", "Permissões dos Grupos"), b.L("ACE_LOG", "Log de Eventos")});
    auto uti = b.G("UTI", "Utilitários",
                   {b.G("UTI_DADOS", "Base de Dados",
                        {b.L("UTI_DADOS_BAK", "Fazer Backup"), b.L("UTI_DADOS_RES", "Restaurar Backup")})});

    // This order fixes both the display and the sequence of getAllPermissions. The braces copy the
    // shared pointers, so the root's list and the local variables refer to the same nodes until
    // the constructor ends.
    for (auto& group : {par, tab, lan, rel, ace, uti})
        Permissoes().push_back(group);
}

} // namespace Suite::Acesso
