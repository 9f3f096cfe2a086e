// The desktop's permission tree: every permission key of the product with its description.
#include "uPermissoes.h"

#include <functional>

namespace Zuv::App {

namespace {

using Vantrel::Core::RPermissionAttributes;
using TNodes = std::vector<RPermissionAttributes>;

// The description of a key whose suffix says what it allows.
std::string CommonDescription(const std::string& AKey) {
    // None of these suffixes is the ending of another, so a key can match only one row and the
    // order of the rows does not matter.
    static const std::pair<const char*, const char*> suffixes[] = {
        {"_MENU", "Visualizar Menu"}, {"_INS", "Inserir"},  {"_EDI", "Editar"},         {"_DEL", "Excluir"},
        {"_DUP", "Duplicar"},         {"_CAN", "Cancelar"}, {"_EMI", "Emitir/Imprimir"}};
    for (const auto& [suffix, description] : suffixes) {
        const std::string s(suffix);
        // The key must be longer than the suffix, which keeps the subtraction from wrapping round
        // and leaves a bare suffix undescribed. For "LAN_DAM_EMI", 11 characters against 4, the
        // comparison starts at position 7 and finds "_EMI".
        if (AKey.size() > s.size() && AKey.compare(AKey.size() - s.size(), s.size(), s) == 0)
            return description;
    }
    // A key with another ending gets an empty description, which is why keys such as
    // "LAN_DAM_VENC" are built with Node and their own text.
    return {};
}

// An empty child list is stored as a null pointer, so a leaf made here has null Permissions and
// never an empty vector. Walk relies on testing that pointer before it goes down.
RPermissionAttributes Node(std::string AKey, std::string ADescription, TNodes AChildren = {}) {
    return RPermissionAttributes::Create(std::move(AKey), std::move(ADescription),
                                         AChildren.empty() ? nullptr
                                                           : std::make_shared<TNodes>(std::move(AChildren)));
}

// A leaf described by its suffix.
RPermissionAttributes Leaf(const std::string& AKey) {
    return Node(AKey, CommonDescription(AKey));
}

// A node whose leaves are its prefix followed by each suffix.
RPermissionAttributes Suffixed(const std::string& APrefix, const std::string& ADescription,
                               std::initializer_list<const char*> ASuffixes, TNodes AExtra = {}) {
    // The leaves keep the order of ASuffixes and the extras follow them. That order is also the
    // one in which Walk meets them.
    TNodes leaves;
    for (const char* suffix : ASuffixes)
        leaves.push_back(Leaf(APrefix + suffix));
    for (auto& extra : AExtra)
        leaves.push_back(std::move(extra));
    // The prefix becomes a key of its own besides its leaves: "TAB_IR" is a node that can be found
    // just like "TAB_IR_MENU".
    return Node(APrefix, ADescription, std::move(leaves));
}

// Gives a table four leaves: menu, insert, edit and delete. AExtra adds keys that only one table
// needs, as "TAB_LOGR_IMP" does for "TAB_LOGR", which ends up with five.
RPermissionAttributes Cadastro(const std::string& APrefix, const std::string& ADescription,
                               TNodes AExtra = {}) {
    return Suffixed(APrefix, ADescription, {"_MENU", "_INS", "_EDI", "_DEL"}, std::move(AExtra));
}

// Gives six leaves, with duplicate, cancel and print where Cadastro has delete. A suffix added
// here must also be in CommonDescription, or its leaf has no description.
RPermissionAttributes Lancamento(const std::string& APrefix, const std::string& ADescription) {
    return Suffixed(APrefix, ADescription, {"_MENU", "_INS", "_EDI", "_DUP", "_CAN", "_EMI"});
}

// Pre-order from ANode; stops when AVisit answers true.
bool Walk(const RPermissionAttributes& ANode,
          const std::function<bool(const RPermissionAttributes&)>& AVisit) {
    // The node is visited before its children, and a true answer is passed up through every level
    // of the recursion, so no later sibling is visited.
    if (AVisit(ANode))
        return true;
    if (ANode.Permissions)
        for (const auto& child : *ANode.Permissions)
            if (Walk(child, AVisit))
                return true;
    return false;
}

} // namespace

// Builds a new tree on each call. Keys must stay unique over the whole tree, since FindNode stops
// at the first match and would never reach a second node of the same name. Letter case counts too:
// the areas "par" and "tab" are in lower case, the others in upper case.
RPermissionAttributes TPermissionTree::Catalogo() {
    // The parameters and the income-tax table carry the keys the desktop's screens and menu check, so that a
    // group can be granted them on the group permissions window.
    RPermissionAttributes par = Node(
        "par", "Parâmetros",
        {Node("PAR_EMPRESA", "Parâmetros da Empresa"),
         Node("PAR_IPTU", "Parâmetros de Imóvel/IPTU",
              {Node("PAR_IPTU_MENU", "Visualizar Menu"), Node("PAR_IPTU_INS", "Abrir Novo Exercício"),
               Node("PAR_IPTU_EDI", "Editar Parâmetros/Valores"), Node("PAR_IPTU_DEL", "Excluir Exercício"),
               Node("PAR_IPTU_IMP", "Imprimir Parâmetros de IPTU")})});
    RPermissionAttributes tab =
        Node("tab", "Tabelas",
             {Cadastro("TAB_IR", "Tabela de IR"),
              Cadastro("TAB_UFIR", "Tabela de UFIR"),
              Cadastro("TAB_INSS", "Tabela de INSS"),
              Cadastro("TAB_CONTRIB", "Cadastro Econômico (Contribuintes)"),
              Cadastro("TAB_TOMADOR", "Tomadores de Serviço"),
              Cadastro("TAB_LOC", "Tabela de Localização"),
              Cadastro("TAB_ISENCAO", "Cadastro de Isenções"),
              Cadastro("TAB_CAN", "Cadastro de Motivo de Cancelamento"),
              Cadastro("TAB_TP_ALV", "Tipo de Alvará"),
              Cadastro("TAB_TP_LOGR", "Tipos de Logradouros"),
              Cadastro("TAB_REC", "Tabela de Receitas Tributárias"),
              Cadastro("TAB_SERV", "Tabela de Serviços"),
              Cadastro("TAB_NAT_ITBI", "Tabela de Naturezas de ITBI"),
              Cadastro("TAB_CONV", "Tabela de Convênios"),
              Cadastro("TAB_LOGR", "Tabela de Logradouros", {Node("TAB_LOGR_IMP", "Imprimir")}),
              Cadastro("TAB_BAI", "Tabela de Bairros"),
              Cadastro("TAB_SELIC", "Tabela SELIC"),
              Cadastro("TAB_CART", "Tabela de Cartórios"),
              Cadastro("TAB_BANC", "Tabela de Bancos"),
              Cadastro("TAB_MODELO_CERTIDAO", "Tabela de Modelos de Certidão Negativa")});
    // "LAN_IMO" calls Suffixed directly because it has no "_EMI" leaf: its printing is split into
    // two keys of its own. "LAN_DAM" is written out leaf by leaf because "LAN_DAM_VENC" stands
    // between the cancel and print keys, a place Suffixed could not give it, as it puts extras
    // last.
    RPermissionAttributes lan = Node(
        "LAN", "Lançamentos",
        {Lancamento("LAN_NF", "Nota Fiscal"), Lancamento("LAN_ALV", "Alvará"),
         Suffixed("LAN_IMO", "Imóveis", {"_MENU", "_INS", "_EDI", "_DUP", "_CAN"},
                  {Node("LAN_IMO_BCI", "Imprimir BCI"),
                   Node("LAN_IMO_ISE", "Imprimir Requisição de Isenção de IPTU/TSU")}),
         Lancamento("LAN_ITBI", "ITBI"), Lancamento("LAN_HABITE", "Habite-se"),
         Node(
             "LAN_DAM", "DAM",
             {Leaf("LAN_DAM_MENU"), Leaf("LAN_DAM_INS"), Leaf("LAN_DAM_EDI"), Leaf("LAN_DAM_DUP"),
              Leaf("LAN_DAM_CAN"), Node("LAN_DAM_VENC", "Alterar Vencimento"), Leaf("LAN_DAM_EMI"),
              Node("LAN_DAM_BAI", "Baixar"),
              Node("LAN_DAM_RET", "Retorno Bancário",
                   {Node("LAN_DAM_RET_IMP", "Importar Novo Arquivo"),
                    Node("LAN_DAM_RET_EDI", "Editar Retorno"), Node("LAN_DAM_RET_DEL", "Excluir Retorno")})}),
         Node("LAN_IPTU", "IPTU",
              {Leaf("LAN_IPTU_MENU"), Node("LAN_IPTU_LOTE_INS", "Novo Lote"),
               Node("LAN_IPTU_LOTE_EDI", "Editar Lote"), Node("LAN_IPTU_LOTE_CAN", "Excluir Lote"),
               Node("LAN_IPTU_LANC_PROC", "Processar Lançamentos"),
               Node("LAN_IPTU_LANC_EMI", "Emitir Lançamentos"), Node("LAN_IPTU_LANC_VER", "Ver Lançamento"),
               Node("LAN_IPTU_LANC_CAN_PRO", "Cancelar Lançamento"),
               Node("LAN_IPTU_LANC_CAN_EMI", "Cancelar Emissão"),
               Node("LAN_IPTU_IMP_PREV", "Imprimir Relatório Prévio"),
               Node("LAN_IPTU_LOTE_IMP_IMOB", "Imprimir Cadastro Imobiliário"),
               Node("LAN_IPTU_LOTE_IMP_PROP", "Imprimir Relatório por Proprietário"),
               Node("LAN_IPTU_LANC_IMP_CARN", "Imprimir Carnê de IPTU"),
               Node("LAN_IPTU_LANC_IMP_MEMO", "Imprimir Memória de Cálculo do IPTU"),
               Node("LAN_IPTU_LOTE_IMP_PROT", "Imprimir Protocolo de Entrega de DAMs"),
               Node("LAN_IPTU_LOTE_IMP_BAIX", "Imprimir Relatório de Baixas")}),
         Node("LAN_CERT", "Certidão Negativa de Débitos",
              {Leaf("LAN_CERT_MENU"), Node("LAN_CERT_INS", "Nova Certidão"),
               Node("LAN_CERT_EMI", "Imprimir Certidão")}),
         Node("LAN_DIRF", "DIRF Anual",
              {Leaf("LAN_DIRF_MENU"), Node("LAN_DIRF_EXP", "Exportar para Arquivo da DIRF")})});
    // The report keys are built with Node although many end in "_EMI" or "_CAN". Leaf would
    // describe "REL_NF_EMI" as "Emitir/Imprimir" instead of naming the report.
    RPermissionAttributes rel = Node(
        "REL", "Relatórios",
        {Node("REL_REC_APU", "Receitas Apuradas"), Node("REL_INSS", "Relação do INSS"),
         Node("REL_IRRF", "Relação do IRRF"), Node("REL_DIRF", "Relatório Auxiliar da DIRF"),
         Node("REL_NF", "Notas Fiscais",
              {Node("REL_NF_EMI", "Relação de N.F. Emitidas"),
               Node("REL_NF_EMI_S", "Relação de N.F. Emitidas p/ Serviço"),
               Node("REL_NF_EMI_P", "Relação de N.F. Emitidas p/ Prestador"),
               Node("REL_NF_EMI_T", "Relação de N.F. Emitidas p/ Tomador"),
               Node("REL_NF_CAN", "Relação de N.F. Canceladas")}),
         Node("REL_ALV", "Alvarás",
              {Node("REL_ALV_EMI", "Relação de Alvarás Emitidos"),
               Node("REL_ALV_CAN", "Relação de Alvarás Cancelados")}),
         Node("REL_ITBI", "ITBIs",
              {Node("REL_ITBI_EMI", "Relação de ITBIs Emitidos"),
               Node("REL_ITBI_CAN", "Relação de ITBIs Cancelados")}),
         Node("REL_HABITE", "Habite-se",
              {Node("REL_HABITE_EMI", "Relação de Habite-se Emitidos"),
               Node("REL_HABITE_CAN", "Relação de Habite-se Cancelados")}),
         Node("REL_DAM", "DAMs",
              {Node("REL_DAM_EMI", "Relação de DAMs Emitidos"), Node("REL_DAM_PAG", "Relação de DAMs Pagos"),
               Node("REL_DAM_CAN", "Relação de DAMs Cancelados")}),
         Node("REL_IMO", "Imóveis",
              {Node("REL_IMO_LOGR", "Relação de Logradouros"), Node("REL_IMO_BAIR", "Relação de Bairros"),
               Node("REL_IMO_FAT", "Relação de Imóveis por Fator")})});
    // TUserManager::ChaveControleAcesso repeats "ACE", "ACE_USU", "ACE_GRU" and "ACE_PER" as
    // literals to let administrators in. Renaming one of them here means changing it there as
    // well.
    RPermissionAttributes ace =
        Node("ACE", "Controle de Acesso",
             {Node("ACE_USU", "Usuários"), Node("ACE_GRU", "Grupos"),
              Node("ACE_PER", "Permissões dos Grupos"), Node("ACE_LOG", "Log de Eventos")});
    RPermissionAttributes uti =
        Node("UTI", "Utilitários",
             {Node("UTI_DADOS", "Base de Dados",
                   {Node("UTI_DADOS_BAK", "Fazer Backup"), Node("UTI_DADOS_RES", "Restaurar Backup")})});
    // The areas are listed in the order in which a walk from the root meets them.
    return Node("zuv", "Fenadral", {par, tab, lan, rel, ace, uti});
}

TPermissionTree::TPermissionTree() {
    RPermissionAttributes root = Catalogo();
    // The entry is filed under the root's own name, so the dictionary key and the name in the tree
    // are both "zuv". Count is 1 after construction, however many nodes hang below.
    const std::string key = root.Name;
    Add(key, root);
}

// Replacing a value keeps the entry's position, so adding "zuv" again swaps the whole tree while
// it stays the root. A new key goes to the end, where the tree searches, which start from the
// first entry alone, do not look.
void TPermissionTree::Add(const std::string& AKey, const Vantrel::Core::RPermissionAttributes& AValue) {
    for (auto& entry : FEntries)
        if (entry.first == AKey) {
            entry.second = AValue;
            return;
        }
    FEntries.emplace_back(AKey, AValue);
}

// Looks at the dictionary entries and not into the tree: after construction "zuv" is found, but
// "TAB_IR" is not. On a miss AValue keeps what the caller had in it.
bool TPermissionTree::TryGetValue(const std::string& AKey,
                                  Vantrel::Core::RPermissionAttributes& AValue) const {
    for (const auto& entry : FEntries)
        if (entry.first == AKey) {
            AValue = entry.second;
            return true;
        }
    return false;
}

// Has the same reach as TryGetValue. To ask whether a permission key is anywhere in the tree, use
// Exists.
bool TPermissionTree::ContainsKey(const std::string& AKey) const {
    Vantrel::Core::RPermissionAttributes ignored;
    return TryGetValue(AKey, ignored);
}

// The pointer leads into the stored tree and is not a copy. Add may replace the entry or move the
// vector's storage, so the pointer must not be kept across a call to it.
const Vantrel::Core::RPermissionAttributes* TPermissionTree::FindNode(const std::string& AName) const {
    if (FEntries.empty())
        return nullptr;
    const RPermissionAttributes* found = nullptr;
    Walk(FEntries.front().second, [&](const RPermissionAttributes& node) {
        if (node.Name != AName)
            return false;
        // Taking the address is valid after the walk because Walk passes references to the stored
        // nodes themselves.
        found = &node;
        return true;
    });
    return found;
}

bool TPermissionTree::Exists(const std::string& AName) const {
    return FindNode(AName) != nullptr;
}

// An empty answer can mean an unknown name or a node without a description; Exists tells the two
// apart.
std::string TPermissionTree::Description(const std::string& AName) const {
    const RPermissionAttributes* node = FindNode(AName);
    return node ? node->Description : std::string();
}

// A list passed in is emptied and refilled in place, so anyone else holding the same vector sees
// the new content. A null pointer gets a new vector, and the caller never gets null back.
void TPermissionTree::GetAllPermissions(std::shared_ptr<std::vector<std::string>>& AList) const {
    if (!AList)
        AList = std::make_shared<std::vector<std::string>>();
    AList->clear();
    if (FEntries.empty())
        return;
    // Answering false each time makes the walk cover the whole tree. The root and the grouping
    // nodes are listed too: the result begins "zuv", "par", "PAR_EMPRESA", "PAR_IPTU",
    // "PAR_IPTU_MENU".
    Walk(FEntries.front().second, [&](const RPermissionAttributes& node) {
        AList->push_back(node.Name);
        return false;
    });
}

} // namespace Zuv::App
