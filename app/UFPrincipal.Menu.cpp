// The main window's menu as data: items, captions, permission keys, toolbar buttons and visibility rules.
#include "UFPrincipal.Menu.h"

#include <functional>
#include <stdexcept>

namespace Zuv::App {

// Turns a flat table into a tree of menu items and answers questions about it. TMenuPrincipal's
// constructor reads GMenu from top to bottom and uses each row's depth to choose the parent on
// which it calls Add; a parent owns its children, and a child only points back. Find and
// RestaurarVisibilidade work on the flat list that All gets from Walk, while VisivelAteATopo
// climbs the parent pointers. Pointers handed out stay good until the item or something above it
// is deleted. BotoesToolbar is a separate table that shares only names with the tree.
TMenuItem* TMenuItem::Add(std::string AName, std::string ACaption, int ATag, std::string AKey,
                          bool ADesignVisible) {
    // Made on the heap, so the item's address stays the same when FChildren grows; the
    // constructor's list of parents relies on that.
    auto item = std::make_unique<TMenuItem>();
    item->Name = std::move(AName);
    item->Caption = std::move(ACaption);
    item->Tag = ATag;
    item->Key = std::move(AKey);
    // Both flags start alike. DesignVisible then keeps the value that RestaurarVisibilidade goes
    // back to.
    item->DesignVisible = item->Visible = ADesignVisible;
    // A plain pointer, so the parent must stay at its address as long as the child lives.
    item->FParent = this;
    FChildren.push_back(std::move(item));
    return FChildren.back().get();
}

// Frees the item with its whole submenu, so pointers to them from Add, Find or All must not be
// used afterwards. Later siblings move down one place: removing index 1 of A, B, C puts C at 1, so
// a loop that deletes several should run from last to first. AIndex must lie between 0 and the
// number of children less 1.
void TMenuItem::Delete(int AIndex) {
    FChildren.erase(FChildren.begin() + AIndex);
}

namespace {

// One line per item: its depth (1 = top menu), name, caption, tag, key and whether it is visible at design.
// A caption "-" is a separator, named N1, N2, ... in menu order.
struct RLinha {
    // From one row to the next it may fall by any amount but rise by one at most, because the
    // parent has to be on the path already.
    int Depth;
    // Empty for a separator that gets a number; a filled name is used as it is, even with the
    // caption "-", as in MenuJanelaSeparador.
    const char* Name;
    const char* Caption;
    int Tag;
    const char* Key;
    bool Visible;
};

// A row hangs from the nearest row above it whose depth is one less: MenuRelAlvarasEmitidos (3)
// under MenuRelAlvara (2) under MenuRelatorios (1). Moving a row may therefore change its parent.
// Adding or removing an unnamed separator renumbers those after it, so their names are no lasting
// handle.
const RLinha GMenu[] = {
    {1, "abelas1", "Tabelas", 0, "", true},
    {2, "MenuParametrosEmpresa", "Parâmetros da Empresa", 0, "PAR_EMPRESA", true},
    {2, "MenuParametrosIPTU", "Parâmetros Imóvel / IPTU", 0, "PAR_IPTU_MENU", true},
    {2, "", "-", 0, "", true},
    {2, "MenuTabelaIR", "Tabela de IR", 0, "TAB_IR_MENU", true},
    {2, "MenuTabelaUFIR", "Tabela de UFM", 0, "TAB_UFIR_MENU", true},
    {2, "MenuTabelaINSS", "Tabela de INSS", 0, "TAB_INSS_MENU", true},
    {2, "", "-", 0, "", true},
    {2, "MenuCadastroEconomico", "Cadastro Econômico (Contribuintes)", 0, "TAB_CONTRIB_MENU", true},
    {2, "MenuTomadores", "Tomadores de Serviços", 0, "TAB_TOMADOR_MENU", true},
    {2, "MenuTabelaLocalizacao", "Tabela de Localização", 0, "TAB_LOC_MENU", true},
    {2, "MenuIsencoes", "Cadastro de Isenções", 0, "TAB_ISENCAO_MENU", true},
    {2, "MenuMotivoCancelamento", "Cadastro de Motivo de Cancelamento", 0, "TAB_CAN_MENU", true},
    {2, "MenuTipoAlvara", "Tipo de Alvará", 0, "TAB_TP_ALV_MENU", true},
    {2, "MenuTipoLogradouro", "Tipos de Logradouros", 0, "TAB_TP_LOGR_MENU", true},
    {2, "", "-", 0, "", true},
    {2, "MenuServicos", "Tabela de Serviços", 0, "TAB_SERV_MENU", true},
    {2, "MenuReceitas", "Tabela de Receitas Tributárias", 0, "TAB_REC_MENU", true},
    {2, "MenuNaturezaITBI", "Tabela de Naturezas de ITBI", 0, "TAB_NAT_ITBI_MENU", true},
    {2, "MenuConvenios", "Tabela de Convênios", 0, "TAB_CONV_MENU", true},
    {2, "", "-", 0, "", true},
    {2, "MenuTabelaLogradouros", "Tabela de Logradouros", 0, "TAB_LOGR_MENU", true},
    {2, "MenuTabelaBairros", "Tabela de Bairros", 0, "TAB_BAI_MENU", true},
    {2, "MenuTabelaCNAE", "Tabela do CNAE", 0, "", true},
    {2, "ImportarCNAE1", "Importar CNAE", 0, "", true},
    {2, "MenuListaLCP116", "Lista de Serviços - Lei Comp. 116/2003", 0, "", true},
    {2, "MenuTabelaSELIC", "Tabela SELIC", 0, "TAB_SELIC_MENU", true},
    {2, "", "-", 0, "", true},
    {2, "MenuTabelaCartorios", "Tabela de Cartórios", 0, "TAB_CART_MENU", true},
    {2, "MenuTabelaBancos", "Tabela de Bancos", 0, "TAB_BANC_MENU", true},
    {2, "MenuTabelaModelosCertidaoNegativa", "Tabela de Modelos de Certidão Negativa", 0,
     "TAB_MODELO_CERTIDAO_MENU", true},
    {2, "abelasInternas1", "Tabelas Internas", 1, "", true},
    {3, "abeladeCidades1", "Tabela de Cidades", 1, "", true},
    {3, "abelaInternadeSegmentos1", "Segmentos", 1, "", true},
    {3, "Valores1", "Valores", 1, "", true},
    {3, "NumeraodeNotas1", "Numeração de Notas", 1, "", true},
    {3, "iposdeDAM1", "Tipos de DAM", 1, "", true},

    {1, "Balanos1", "Lançamentos", 0, "", true},
    {2, "MenuNotaFiscal", "Nota Fiscal", 0, "LAN_NF_MENU", true},
    {2, "MenuAlvara", "Alvará", 0, "LAN_ALV_MENU", true},
    {2, "", "-", 0, "", true},
    {2, "MenuImoveis", "Imóveis", 0, "LAN_IMO_MENU", true},
    {2, "MenuITBI", "ITBI", 0, "LAN_ITBI_MENU", true},
    {2, "MenuHabite", "Habite-se", 0, "LAN_HABITE_MENU", true},
    {2, "MenuIPTU", "IPTU", 0, "LAN_IPTU_MENU", true},
    {2, "", "-", 0, "", true},
    {2, "menuDAM", "DAM", 0, "LAN_DAM_MENU", true},
    {2, "", "-", 0, "", true},
    {2, "MenuCertidaoNegativa", "Certidão Negativa de Débitos", 0, "LAN_CERT_MENU", true},
    {2, "MenuDirfAnual", "DIRF Anual", 0, "LAN_DIRF_MENU", true},

    {1, "MenuRelatorios", "Relatórios", 0, "REL", true},
    {2, "MenuRelReceitas", "Receitas Apuradas", 0, "REL_REC_APU", true},
    {2, "MenuRelINSS", "Relação do INSS", 0, "REL_INSS", true},
    {2, "MenuRelIRRF", "Relação do IRRF", 0, "REL_IRRF", true},
    {2, "MenuRelDIRF", "Relatório Auxiliar da DIRF", 0, "REL_DIRF", true},
    {2, "", "-", 0, "", true},
    {2, "MenuRelNotaFiscal", "Notas Fiscais", 0, "REL_NF", true},
    {3, "MenuRelNotaFiscalEmitidas", "Relação de N.F. emitidas", 0, "REL_NF_EMI", true},
    {3, "MenuRelNotaFiscalEmitidasServico", "Relação de N.F. emitidas p/ serviço", 0, "REL_NF_EMI_S", true},
    {3, "MenuRelNotaFiscalEmitidasPrestador", "Relação de N.F. emitidas p/ prestador", 0, "", true},
    {3, "MenuRelNotaFiscalEmitidasTomador", "Relação de N.F. emitidas p/ tomador", 0, "REL_NF_EMI_T", true},
    {3, "MenuRelNotaFiscalEmitidasValor", "Relação de N.F. emitidas p/ valor", 0, "", true},
    {3, "MenuRelNotaFiscalCanceladas", "Relação de N.F. canceladas", 0, "REL_NF_CAN", true},
    {2, "MenuRelAlvara", "Alvarás", 0, "REL_ALV", true},
    {3, "MenuRelAlvarasEmitidos", "Relação de Alvarás Emitidos", 0, "REL_ALV_EMI", true},
    {3, "MenuRelAlvarasCancelados", "Relação de Alvarás Cancelados", 0, "REL_ALV_CAN", true},
    {2, "MenuRelITBI", "ITBI's", 0, "REL_ITBI", true},
    {3, "MenuRelITBIsEmitidos", "Relação de ITBI's Emitidos", 0, "REL_ITBI_EMI", true},
    {3, "MenuRelITBIsCancelados", "Relação de ITBI's Cancelados", 0, "REL_ITBI_CAN", true},
    {2, "MenuRelHabite", "Habite-se", 0, "REL_HABITE", true},
    {3, "MenuRelHabiteEmitidos", "Relação de Habite-se Emitidos", 0, "REL_HABITE_EMI", true},
    {3, "MenuRelHabiteCancelados", "Relação de Habite-se Cancelados", 0, "REL_HABITE_CAN", true},
    {2, "MenuRelDAM", "DAM's", 0, "REL_DAM", true},
    {3, "MenuRelDAMsEmitidos", "Relação de DAM's Emitidos", 0, "REL_DAM_EMI", true},
    {3, "MenuRelDAMsPagos", "Relação de DAM's Pagos", 0, "REL_DAM_PAG", true},
    {3, "MenuRelDAMsCancelados", "Relação de DAM's Cancelados", 0, "REL_DAM_CAN", true},
    {3, "MenuRelDAMsContribuinte", "Relação de DAM's por Contribuinte", 0, "", true},
    {2, "MenuRelIPTU", "IPTU", 0, "", true},
    {3, "MenuRelIPTUImovel", "Relação de DAM's de IPTU", 0, "", true},
    {2, "MenuRelContribuinte", "Contribuinte", 0, "", true},
    {3, "MenuRelContribuinteTipoRegime", "Relação de Contribuintes por Tipo", 0, "", true},
    {3, "MenuRelCadastroEconomico", "Cadastro Econômico", 0, "", true},
    {3, "MenuRelInscricaoMunicipal", "Inscrição Municipal", 0, "", true},
    {2, "", "-", 0, "", true},
    {2, "MenuRelImoveis", "Imóveis", 0, "REL_IMO", true},
    {3, "MenuRelImoveisLogradouros", "Relação de Logradouros", 0, "REL_IMO_LOGR", true},
    {3, "MenuRelImoveisPorFator", "Relação de Imóveis por Fator", 0, "REL_IMO_FAT", true},
    {2, "", "-", 0, "", true},
    {2, "ExportaodeReceitas1", "Exportação de Receitas", 0, "", true},

    {1, "MenuControleAcesso", "Controle de Acesso", 0, "", true},
    {2, "MenuUsuarios", "Usuários", 0, "ACE_USU", true},
    {2, "MenuGrupos", "Grupos", 0, "ACE_GRU", true},
    {2, "MenuPermissoes", "Permissões dos Grupos", 0, "ACE_PER", true},
    {2, "", "-", 0, "", true},
    {2, "MenuAlterarSenha", "Alterar senha de usuário", 1, "", true},
    {2, "", "-", 0, "", true},
    {2, "MenuLogEventos", "Log de Eventos", 0, "ACE_LOG", true},

    {1, "MenuAcessoRestrito", "#Sistema#", -1, "", false},

    {1, "Utilitrios1", "Utilitários", 0, "", true},
    {2, "MenuBaseDados", "Base de Dados", 0, "UTI_DADOS", true},
    {3, "MenuBackupDados", "Fazer Backup", 0, "UTI_DADOS_BAK", true},
    {3, "MenuRestoreDados", "Restaurar Backup", 0, "UTI_DADOS_RES", true},
    {2, "", "-", 0, "", true},
    {2, "MenuAtualizacao", "Verificar atualizações...", 1, "", true},

    {1, "MenuJanela", "Janela", 0, "", false},
    {2, "MenuJanelaFecharTodas", "Fechar todas", 0, "", true},
    {2, "MenuJanelaSeparador", "-", 0, "", false},

    {1, "Ajuda1", "Ajuda", 1, "", true},
    {2, "SiteFenadral1", "Fenadral na Internet", 1, "", true},
    {2, "AcessarreadoCliente1", "Acessar Área do Cliente", 1, "", true},
    {2, "CentraldeDownloads1", "Central de Downloads", 1, "", true},
    {2, "", "-", 0, "", true},
    {2, "SobreoZUV12D1", "Sobre...", 1, "", true},

    {1, "Sair1", "Sair", 1, "", true},
    {2, "TrocarUsurio1", "Trocar Usuário", 0, "", true},
    {2, "", "-", 0, "", true},
    {2, "Sair2", "Sair", 0, "", true},
};

// Puts each item before its submenu: MenuRelAlvara, its two items, then MenuRelITBI. AItem itself
// is left out, and hidden items are included.
void Walk(const TMenuItem& AItem, std::vector<TMenuItem*>& AOut) {
    for (const auto& child : AItem.Children()) {
        AOut.push_back(child.get());
        Walk(*child, AOut);
    }
}

} // namespace

// parents holds the path to the item added last: parents[0] is the root and parents[d] the latest
// item of depth d. Each row cuts the path to its own depth, is added under the last entry left and
// then joins the path.
TMenuPrincipal::TMenuPrincipal() {
    // The root is named but is no entry of the menu: All leaves it out, so Find("MenuPrincipal")
    // gives null.
    FRoot.Name = "MenuPrincipal";
    std::vector<TMenuItem*> parents{&FRoot};
    int separators = 0;
    for (const RLinha& line : GMenu) {
        // After MenuRelAlvarasCancelados (3) the path has four entries; MenuRelITBI (2) cuts it to
        // the root and MenuRelatorios, its parent. A depth of 0 would leave no entry, and a jump
        // from 1 to 3 would put a null pointer at the end, so the table must have neither.
        parents.resize(static_cast<std::size_t>(line.Depth));
        std::string name = line.Name;
        // The counter rises only for unnamed rows: the separator after MenuParametrosIPTU is N1
        // and the one after MenuTabelaINSS is N2.
        if (name.empty())
            name = "N" + std::to_string(++separators);
        TMenuItem* item = parents.back()->Add(name, line.Caption, line.Tag, line.Key, line.Visible);
        parents.push_back(item);
    }
}

// Compares whole names, case included, so "MenuDAM" does not find "menuDAM". Of two equal names
// the first in menu order wins. Callers must be ready for null.
TMenuItem* TMenuPrincipal::Find(const std::string& AName) const {
    for (TMenuItem* item : All())
        if (item->Name == AName)
            return item;
    return nullptr;
}

// A snapshot of borrowed pointers: items added later are missing from it, and deleted ones leave
// dangling entries. The items can be changed through it although the method is const.
std::vector<TMenuItem*> TMenuPrincipal::All() const {
    std::vector<TMenuItem*> items;
    Walk(FRoot, items);
    return items;
}

// Also hides again what is hidden at design, such as MenuJanela, so visibility rules applied
// earlier must be applied anew after this call.
void TMenuPrincipal::RestaurarVisibilidade() {
    for (TMenuItem* item : All())
        item->Visible = item->DesignVisible;
}

// An item counts as visible only if those above it are too. MenuJanelaFecharTodas is itself
// visible, but at design its parent MenuJanela is not, so the result is false. The climb stops at
// the root, whose own Visible is not tested.
bool TMenuPrincipal::VisivelAteATopo(const TMenuItem& AItem) {
    for (const TMenuItem* item = &AItem; item && item->Parent(); item = item->Parent())
        if (!item->Visible)
            return false;
    return true;
}

// Built at the first call and alive to the program's end, so the reference may be kept. The empty
// rows part the groups and carry no name, so a caller must handle them apart. "MenuImoveis" and
// the like can be looked up with Find, but "Atualizar", "TrocarUsuario" and "Sair" are not names
// in GMenu and give null there.
const std::vector<RBotaoToolbar>& BotoesToolbar() {
    static const std::vector<RBotaoToolbar> buttons = {
        {"bt_parametros", "Parâmetros", 0, "MenuParametrosEmpresa"},
        {},
        {"bt_cadastro_economico", "Cadastro Econômico", 14, "MenuCadastroEconomico"},
        {"bt_lancamento_imovel", "Imóveis", 2, "MenuImoveis"},
        {"bt_lancamento_iptu", "IPTU", 13, "MenuIPTU"},
        {},
        {"bt_lancamento_nota_fiscal", "Notas Fiscais", 1, "MenuNotaFiscal"},
        {"bt_lancamento_alvara", "Alvará", 6, "MenuAlvara"},
        {"bt_lancamento_itbi", "ITBI", 10, "MenuITBI"},
        {"bt_lancamento_habite", "Habite-se", 12, "MenuHabite"},
        {"bt_lancamento_dam", "DAM", 7, "menuDAM"},
        {},
        {"bt_backup", "Backup", 8, "MenuBackupDados"},
        {"btAtualizacao", "Atualização", 5, "Atualizar"},
        {"btTrocarUsuario", "Trocar Usuário", 4, "TrocarUsuario"},
        {},
        {"bt_sair", "Sair", 9, "Sair"},
    };
    return buttons;
}

} // namespace Zuv::App
