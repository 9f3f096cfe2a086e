// The main window's rules headless: menu visibility per user, the toolbar's and the menu's permission checks,
// the parameters check of the "Lançamentos" commands, the status texts, the close sequence with its backup
// reminder, the keys, and the window-list menu.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <map>
#include <set>
#include "AccessTestSupport.h"
#include "MainWindowTestSupport.h"
#include "DataService.Security.h"
#include "Platform.Rtl.DateTime.h"
#include "UExcecoes.h"
#include "UFPrincipal.Presenter.h"
#include "UAtualizacao.h"
#include "UTcpServicesMonitor.h"
#include "Vantrel.UI.MainMenuController.h"
#include "uGlobalConfig.h"
#include "uUserManager.h"

using namespace Zuv::App;
using Platform::Rtl::EncodeDateTime;

namespace {

using AppTest::TRecordingView;

// Runs the presenter against a recording view, on top of the login fixture's database and users.
// Tests log a user in, call AplicarPermissoesMenu, drive the presenter through Clicar, Botao or
// Fechar, and then read what the view recorded and which boxes were shown.
class MainWindowTest : public AppTest::TLoginFixture {
protected:
    // The base is set up first and torn down last, so the presenter lives entirely within the
    // lifetime of the login fixture.
    void SetUp() override {
        TLoginFixture::SetUp();
        FPresenter = std::make_unique<TPrincipalPresenter>(FView);
        // The function reads FCnpj at the time of the call, so a test can change the company
        // between two commands. An empty value means that the parameters are not configured.
        FPresenter->CnpjEmpresa = [this] { return FCnpj; };
        FPresenter->Criar();
    }
    void TearDown() override {
        // Does nothing when a test has already destroyed the presenter itself, as the one about
        // the internet monitor does.
        FPresenter.reset();
        TLoginFixture::TearDown();
    }
    // A plain user of group FISCAL with the given keys, logged in.
    void LoginComChaves(const std::vector<std::string>& AChaves) {
        // The grants are made before the login. Tests that change them later log in again and
        // reapply the menu before looking at it.
        AddGroup("FISCAL", "N");
        for (const auto& key : AChaves)
            TPermissoesGrupo::Conceder("FISCAL", key);
        AddUser("ANA", "senha1", "FISCAL");
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(Users()->RealizarLogin("ANA", "senha1"));
    }
    // Reads the item's own flag, not that of the menus above it; VisivelAteATopo covers the whole
    // chain. The name must exist in the menu, since the result of Find is used unchecked.
    bool Visivel(const std::string& AItem) { return FPresenter->Menu().Find(AItem)->Visible; }
    // Messages of the boxes shown so far, oldest first. They pile up during a test, so a check
    // after several commands looks at the last one or at the whole list.
    std::vector<std::string> Mensagens() {
        std::vector<std::string> list;
        for (const auto& box : Form()->Shown())
            list.push_back(box.Message);
        return list;
    }

    // Declared before the presenter that is built on it, so it is destroyed after it.
    TRecordingView FView;
    std::unique_ptr<TPrincipalPresenter> FPresenter;
    std::string FCnpj;
};

} // namespace

TEST_F(MainWindowTest, MenuTableHasSixtyFourKeysAndUniqueNames) {
    std::set<std::string> names;
    int keys = 0;
    for (const TMenuItem* item : FPresenter->Menu().All()) {
        // The insertion reports false for a name already in the set. Names have to be unique
        // because Find looks items up by them.
        EXPECT_TRUE(names.insert(item->Name).second) << item->Name;
        // Only items with a permission key are counted, so adding or removing a keyed item means
        // changing the 64 below.
        keys += item->Key.empty() ? 0 : 1;
    }
    EXPECT_EQ(keys, 64);
    EXPECT_EQ(FPresenter->Menu().Find("MenuBackupDados")->Parent()->Name, "MenuBaseDados");
    EXPECT_EQ(FPresenter->Menu().Find("abeladeCidades1")->Parent()->Name, "abelasInternas1");
}

// One presenter goes through all four passes, so each starts from the visibility the previous one
// left. That catches an application of permissions that only shows or only hides items.
TEST_F(MainWindowTest, MenuVisibilityFollowsTheLoggedUser) {
    struct RCase {
        const char* Item;
        // UmaChave and DepoisDoSistema describe the same single key reached from different states,
        // once from a user with no key and once from the system user. They agree in every row: the
        // result must not depend on who was logged in before.
        bool Sistema, SemPermissao, UmaChave, DepoisDoSistema;
    };
    const std::vector<RCase> cases = {
        {"abelas1", true, true, true, true},
        {"MenuParametrosEmpresa", true, false, false, false},
        {"MenuNotaFiscal", true, false, true, true},
        {"MenuAlvara", true, false, false, false},
        {"MenuRelatorios", true, false, false, false},
        {"MenuControleAcesso", true, true, true, true},
        {"MenuAlterarSenha", true, true, true, true},
        {"MenuUsuarios", true, false, false, false},
        {"MenuAcessoRestrito", true, false, false, false},
        {"MenuJanela", true, false, false, false},
        {"MenuTabelaCNAE", true, true, true, true},
        // Kept by the support staff: the menu offers it only to whom it opens.
        {"ImportarCNAE1", true, false, false, false},
        {"MenuRelNotaFiscalEmitidasPrestador", true, true, true, true},
        {"abeladeCidades1", true, true, true, true},
        {"MenuAtualizacao", true, true, true, true},
        {"Ajuda1", true, true, true, true},
        {"Sair2", true, true, true, true},
    };
    // Sets the user directly, without a password or a user row.
    Users()->SetUsuarioLogado("#SUPORTE");
    FPresenter->AplicarPermissoesMenu();
    for (const auto& c : cases)
        EXPECT_EQ(Visivel(c.Item), c.Sistema) << "system user: " << c.Item;

    // From the system user to a plain one: nothing the system user saw stays shown.
    LoginComChaves({"LAN_NF_MENU"});
    FPresenter->AplicarPermissoesMenu();
    for (const auto& c : cases)
        EXPECT_EQ(Visivel(c.Item), c.DepoisDoSistema) << "after the system user: " << c.Item;

    // The key is taken away and given back around a new login and a new application, so that the
    // one item depending on it, MenuNotaFiscal, goes off and comes on again.
    TPermissoesGrupo::Revogar("FISCAL", "LAN_NF_MENU");
    ASSERT_TRUE(Users()->RealizarLogin("ANA", "senha1"));
    FPresenter->AplicarPermissoesMenu();
    for (const auto& c : cases)
        EXPECT_EQ(Visivel(c.Item), c.SemPermissao) << "no permission: " << c.Item;

    TPermissoesGrupo::Conceder("FISCAL", "LAN_NF_MENU");
    ASSERT_TRUE(Users()->RealizarLogin("ANA", "senha1"));
    FPresenter->AplicarPermissoesMenu();
    for (const auto& c : cases)
        EXPECT_EQ(Visivel(c.Item), c.UmaChave) << "one key: " << c.Item;
}

// A menu in which the user may run nothing is not drawn as an empty drop-down; one command in it brings it
// back, and a sub-menu goes the same way inside its menu.
TEST_F(MainWindowTest, MenuWithoutAnyPermittedCommandIsHidden) {
    struct RCase {
        std::vector<std::string> Chaves;
        bool Lancamentos, Relatorios, RelAlvara;
    };
    // Each round revokes all of these before granting its own keys. A key used in a case but
    // absent from this list would stay granted in the rounds after it.
    const std::vector<std::string> todas = {"LAN_ALV_MENU", "REL", "REL_ALV", "REL_ALV_EMI", "REL_REC_APU"};
    // Creates the group and the user once; the rounds only change the group's grants and log in
    // again.
    LoginComChaves({});
    for (const auto& c : std::vector<RCase>{{{}, false, false, false},
                                            {{"LAN_ALV_MENU"}, true, false, false},
                                            // "Alvarás" without either of its reports is empty: it goes.
                                            {{"REL", "REL_ALV"}, false, true, false},
                                            {{"REL", "REL_ALV", "REL_ALV_EMI"}, false, true, true},
                                            {{"REL", "REL_REC_APU"}, false, true, false}}) {
        for (const auto& chave : todas)
            TPermissoesGrupo::Revogar("FISCAL", chave);
        for (const auto& chave : c.Chaves)
            TPermissoesGrupo::Conceder("FISCAL", chave);
        ASSERT_TRUE(Users()->RealizarLogin("ANA", "senha1"));
        FPresenter->AplicarPermissoesMenu();
        // The last key names the round in failure messages, which works because the last keys
        // differ from one round to the next.
        const std::string caso = c.Chaves.empty() ? std::string("(none)") : c.Chaves.back();
        EXPECT_EQ(Visivel("Balanos1"), c.Lancamentos) << caso;
        EXPECT_EQ(Visivel("MenuRelatorios"), c.Relatorios) << caso;
        EXPECT_EQ(Visivel("MenuRelAlvara"), c.RelAlvara) << caso;
        // What the window draws: no menu without a command under it, at any depth.
        for (const TMenuItem* item : FPresenter->Menu().All()) {
            // Skips commands without children, menus that are not drawn because they or a menu
            // above them are hidden, and the window list, whose entries come from open windows and
            // not from permissions.
            if (item->Count() == 0 || !TMenuPrincipal::VisivelAteATopo(*item) || item->Name == "MenuJanela")
                continue;
            bool algum = false;
            // A separator does not count as content: a menu left with nothing but separators would
            // still be an empty drop-down.
            for (const auto& filho : item->Children())
                algum = algum || (filho->Visible && !filho->IsSeparator());
            EXPECT_TRUE(algum) << caso << ": " << item->Name;
        }
    }
    // The system user sees both menus although no grant was made for them in the last round.
    Users()->SetUsuarioLogado("#SUPORTE");
    FPresenter->AplicarPermissoesMenu();
    EXPECT_TRUE(Visivel("Balanos1"));
    EXPECT_TRUE(Visivel("MenuRelAlvara"));
}

// Covers three forms of refusal: the toolbar shows a message for a hidden item, a click without
// the key raises EPermissionDenied, and ImportarCNAE1 answers with a message of its own.
TEST_F(MainWindowTest, ToolbarRefusesHiddenItemsAndClicksCheckTheKeyAgain) {
    LoginComChaves({"LAN_NF_MENU"});
    FPresenter->AplicarPermissoesMenu();
    // With the company configured, the missing permission is the only thing that can stop the
    // commands below.
    FCnpj = "12345678000195";
    FPresenter->Botao("MenuAlvara");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Sem Permissão."});
    EXPECT_TRUE(FView.Opened.empty());
    FPresenter->Botao("MenuNotaFiscal");
    EXPECT_EQ(FView.Opened, std::vector<std::string>{"TFNotasFiscais"});
    // A click on an item whose key the user lacks (a menu drawn for a previous user) is refused as well.
    EXPECT_THROW(FPresenter->Clicar("MenuTabelaIR"), EPermissionDenied);
    FPresenter->Clicar("ImportarCNAE1");
    EXPECT_EQ(Mensagens().back(), "Sem Permissão.");
    // Still the one window opened by MenuNotaFiscal: neither refused click added another.
    EXPECT_EQ(FView.Opened.size(), 1u);
}

TEST_F(MainWindowTest, EveryLancamentoChecksTheCnpjFirst) {
    Users()->SetUsuarioLogado("#SUPORTE");
    FPresenter->AplicarPermissoesMenu();
    const std::vector<std::pair<std::string, std::string>> items = {
        {"MenuNotaFiscal", "TFNotasFiscais"},
        {"MenuAlvara", "TFAlvaras"},
        {"MenuImoveis", "TFImoveis"},
        {"MenuITBI", "TFITBIs"},
        {"MenuHabite", "TFHabites"},
        {"MenuIPTU", "TFIPTUs"},
        {"menuDAM", "TFDAMs"},
        {"MenuCertidaoNegativa", "TFCertidoesNegativas"},
        {"MenuDirfAnual", "TFDirfAnual"}};
    // Runs the nine commands by both routes, a menu click and ExecutarItemMenu. Each is tried
    // first without a CNPJ, where nothing may open, and then with one, where exactly its own
    // window must open.
    for (const bool viaToolbar : {false, true})
        for (const auto& [item, form] : items) {
            // The view keeps adding to Opened, so it is emptied before each command; otherwise
            // windows from earlier rounds would fail the comparison.
            FView.Opened.clear();
            FCnpj = "";
            viaToolbar ? FPresenter->ExecutarItemMenu(item) : FPresenter->Clicar(item);
            EXPECT_TRUE(FView.Opened.empty()) << item;
            EXPECT_EQ(Mensagens().back(), "É necessário configurar os parâmetros da empresa!") << item;
            FCnpj = "12345678000195";
            viaToolbar ? FPresenter->ExecutarItemMenu(item) : FPresenter->Clicar(item);
            EXPECT_EQ(FView.Opened, std::vector<std::string>{form}) << item;
        }
    // "Tabelas" commands open without the parameters.
    FView.Opened.clear();
    // The loop left a CNPJ set, so it has to be emptied again for this part to prove anything.
    FCnpj = "";
    FPresenter->Clicar("MenuTabelaIR");
    FPresenter->Clicar("MenuTabelaCNAE");
    FPresenter->Clicar("Valores1");
    // The part after the slash is how the window was opened. MenuTabelaCNAE opens as "busca" even
    // for the system user, unlike the table in the next test.
    EXPECT_EQ(FView.Opened,
              (std::vector<std::string>{"TFCadIR/TAB_IR", "TFCadTICNAE/busca", "TFCadTIValores"}));
}

// The same item is clicked twice with only the user changed in between, without reapplying the
// menu. The mode is therefore chosen at the click, from the user logged in at that moment.
TEST_F(MainWindowTest, InternalTablesAreSearchOnlyForPlainUsers) {
    LoginComChaves({});
    FPresenter->AplicarPermissoesMenu();
    FPresenter->Clicar("NumeraodeNotas1");
    Users()->SetUsuarioLogado("#SUPORTE");
    FPresenter->Clicar("NumeraodeNotas1");
    EXPECT_EQ(FView.Opened, (std::vector<std::string>{"TFCadTINotaNumeracao/busca", "TFCadTINotaNumeracao"}));
}

TEST_F(MainWindowTest, StatusTexts) {
    EXPECT_EQ(TPrincipalPresenter::TextoVersao(7), "Versão: 1.46.5  (58)   Build 7");
    EXPECT_EQ(TPrincipalPresenter::TextoUltimoBackup(std::nullopt), "Último Backup: Nenhum");
    EXPECT_EQ(TPrincipalPresenter::TextoUltimoBackup(EncodeDateTime(2015, 3, 4, 9, 35, 10, 0)),
              "Último Backup: 04/03/2015 09:35h");
    // The thousands point appears only when needed: 1234 becomes "1.234" and 15 stays "15".
    EXPECT_EQ(TPrincipalPresenter::TextoInternet(1234), "Internet (1.234ms)");
    EXPECT_EQ(TPrincipalPresenter::TextoInternet(15), "Internet (15ms)");
    // The fraction is cut off, not rounded: 1234.9 gives 1.234, where rounding would give 1.235.
    EXPECT_EQ(TPrincipalPresenter::TextoVelocidade(1234.9), "1.234 KB/s");
    // The long form writes the day without a leading zero, "3 de março", while the short dates
    // above pad it, as in "04/03/2015".
    EXPECT_EQ(TPrincipalPresenter::TextoDataExtenso(Platform::Rtl::EncodeDate(2024, 3, 3)),
              "domingo, 3 de março de 2024");
    Users()->SetUsuarioLogado("#SUPORTE");
    FPresenter->AtualizarBarraStatus();
    // The brackets stay in the text even when there is nothing to put between them.
    EXPECT_EQ(FView.Panes[TPainel::spUsuario], "Usuário: #SUPORTE ()");
    EXPECT_EQ(FView.Panes[TPainel::spResolucao], "Resolução da Tela: [1280x800]");
    EXPECT_EQ(FView.Panes[TPainel::spDataUltimoBackup], "Último Backup: Nenhum");
    // A find that may match only at position 0 works as a "starts with" test; the database version
    // after the prefix is left open.
    EXPECT_EQ(FView.Panes[TPainel::spVersaoBanco].rfind("BD: ", 0), 0u);
}

TEST_F(MainWindowTest, CloseReminderAfterThirtyWholeMinutes) {
    // A fixed present time makes the limits and the texts exact, whatever the clock says when the
    // test runs.
    const auto agora = EncodeDateTime(2024, 3, 3, 14, 0, 0, 0);
    // Gives the time that many minutes and seconds before agora. For 30 and 59 that is 1859
    // seconds back, 13:29:01; for 31 and 0 it is 13:29:00.
    auto antes = [&](int AMinutos, int ASegundos) {
        return Platform::Rtl::IncMilliSecond(agora, -(AMinutos * 60 + ASegundos) * 1000LL);
    };
    // Only whole minutes count: 30 minutes and 59 seconds are taken as 30 and bring no reminder,
    // while the 31 of the next check do.
    EXPECT_EQ(TPrincipalPresenter::LembreteBackup(antes(30, 59), agora), "");
    EXPECT_EQ(TPrincipalPresenter::LembreteBackup(antes(31, 0), agora),
              "Seu último backup foi no dia 03/03/2024 às 13:29h.");
    EXPECT_EQ(TPrincipalPresenter::LembreteBackup(std::nullopt, agora),
              "Não foi encontrado registro do último backup da base de dados!");
    // A row in the future counts by its distance too.
    EXPECT_EQ(TPrincipalPresenter::LembreteBackup(Platform::Rtl::IncMilliSecond(agora, 40 * 60000LL), agora),
              "Seu último backup foi no dia 03/03/2024 às 14:40h.");
}

// Follows Fechar through its two questions, closing and then backing up, and checks the result,
// the log rows, the last box and the call to the wizard together.
TEST_F(MainWindowTest, CloseSequenceWritesWarningThenRefusalWhenNoBackupIsMade) {
    Users()->SetUsuarioLogado("#SUPORTE");
    FPresenter->AplicarPermissoesMenu();
    struct RCase {
        const char* Name;
        int MinutosAtras; // -1: no backup row
        // The first answer is for the closing question, the second for the backup offer. {true,
        // true} opens the wizard, which makes no backup here, so the window stays open; {true,
        // false} refuses the backup and closes; {false} stops before any warning is logged.
        std::vector<bool> Answers;
        bool Fecha;
        std::vector<std::string> Rows;
        // Title of the last box shown. An old backup and a missing one differ by the exclamation
        // mark.
        const char* Titulo;
    };
    const std::vector<RCase> cases = {
        {"recent backup", 10, {true}, true, {}, "Confirmação"},
        {"old backup, wizard cancelled", 120, {true, true}, false, {"AVISO", "RECUSA"}, "Alerta de backup"},
        {"old backup, answered no", 120, {true, false}, true, {"AVISO", "RECUSA"}, "Alerta de backup"},
        {"no backup, wizard cancelled", -1, {true, true}, false, {"AVISO", "RECUSA"}, "Alerta de backup!"},
        {"question answered no", 120, {false}, false, {}, "Confirmação"},
    };
    for (const auto& c : cases) {
        // The last backup is looked up in the log, so rows from the previous case would change
        // this one.
        AppTest::ClearLogRows();
        if (c.MinutosAtras >= 0) {
            // The row is written with the current time and then moved back by the update. The
            // update has no condition, which works because the log was emptied just before and
            // holds only this row.
            GlobalConfig().LogManager()->LogSync(false, "BACKUP", "OK", "feito");
            AppTest::Execute("update log_geral set data_hora = dateadd(-" + std::to_string(c.MinutosAtras) +
                             " minute to current_timestamp)");
        }
        // A new form for each case, so that neither unused answers nor boxes already shown carry
        // over into the next.
        auto form = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
        for (bool answer : c.Answers)
            form->PushAnswer(answer);
        Vantrel::Core::TDialogUtils::SetDialogForm(form);
        FView.Calls.clear();
        EXPECT_EQ(FPresenter->Fechar(), c.Fecha) << c.Name;
        std::vector<std::string> rows;
        // Leaves out the "OK" row the test wrote itself, so that only the rows written by Fechar
        // are compared, in their order.
        for (const auto& row : AppTest::LogRows())
            if (row.Subtipo != "OK")
                rows.push_back(row.Subtipo);
        EXPECT_EQ(rows, c.Rows) << c.Name;
        EXPECT_EQ(form->Shown().back().Title, c.Titulo) << c.Name;
        // The wizard is expected exactly when there is a second answer and it is yes.
        const bool wizard = c.Answers.size() == 2 && c.Answers[1];
        EXPECT_EQ(FView.Calls, wizard ? std::vector<std::string>{"backup"} : std::vector<std::string>{})
            << c.Name;
    }
}

// A backup made from the toolbar's button shows in the status bar at once, not after the program starts
// again.
TEST_F(MainWindowTest, TheLastBackupPaneFollowsABackupFromTheToolbar) {
    Users()->SetUsuarioLogado("#SUPORTE");
    FPresenter->AplicarPermissoesMenu();
    // With an empty log the pane starts at "Nenhum", so the later text can only come from the
    // backup made below.
    AppTest::ClearLogRows();
    FPresenter->AtualizarBarraStatus();
    ASSERT_EQ(FView.Panes[TPainel::spDataUltimoBackup], "Último Backup: Nenhum");
    // Runs while the view is showing the backup wizard and plays the part of a user who completes
    // it, by writing the log row a backup leaves.
    FView.DuranteAssistente = [] {
        GlobalConfig().LogManager()->LogSync(false, "BACKUP", "OK", "feito");
        // A fixed time lets the pane be compared as exact text.
        AppTest::Execute("update log_geral set data_hora = timestamp '2026-03-04 09:35:00'");
    };
    FPresenter->Botao("MenuBackupDados");
    FView.DuranteAssistente = nullptr;
    EXPECT_EQ(FView.Calls, std::vector<std::string>{"backup"});
    // The test does not call AtualizarBarraStatus after the button, so the refresh has to come
    // from Botao itself.
    EXPECT_EQ(FView.Panes[TPainel::spDataUltimoBackup], "Último Backup: 04/03/2026 09:35h");
}

TEST_F(MainWindowTest, KeysOfTheWholeProgram) {
    // Key 80 is swallowed only with the first flag set and the other two clear. The next three
    // checks change one argument each, and each change lets the key through.
    EXPECT_TRUE(TPrincipalPresenter::AtalhoEngolido(80, true, false, false));
    EXPECT_FALSE(TPrincipalPresenter::AtalhoEngolido(80, true, true, false));
    EXPECT_FALSE(TPrincipalPresenter::AtalhoEngolido(80, true, false, true));
    EXPECT_FALSE(TPrincipalPresenter::AtalhoEngolido(81, true, false, false));
    EXPECT_TRUE(TPrincipalPresenter::CtrlTabEngolido(9, true));
    EXPECT_FALSE(TPrincipalPresenter::CtrlTabEngolido(9, false));
    // With a window open, Esc is not taken and the program stays open; with none left it closes
    // the program.
    FView.Janelas = 1;
    EXPECT_FALSE(FPresenter->TeclaEsc());
    EXPECT_FALSE(FView.Closed);
    FView.Janelas = 0;
    EXPECT_TRUE(FPresenter->TeclaEsc());
    EXPECT_TRUE(FView.Closed);
}

TEST_F(MainWindowTest, UserChangeAndRestoreAreRefusedWithWindowsOpen) {
    Users()->SetUsuarioLogado("#SUPORTE");
    FPresenter->AplicarPermissoesMenu();
    // Both commands look at the number of open windows first and answer with their own message.
    FView.Janelas = 2;
    FPresenter->Clicar("TrocarUsurio1");
    FPresenter->Clicar("MenuRestoreDados");
    EXPECT_EQ(Mensagens(),
              (std::vector<std::string>{"Feche todas as abas para poder trocar de usuário!",
                                        "Feche todas as abas para poder realizar a restauração dos dados!"}));
    FView.Janelas = 0;
    // A cancelled login ends the program.
    FPresenter->Clicar("TrocarUsurio1");
    // Comparing the whole list also shows that the two refused commands asked nothing of the view.
    EXPECT_EQ(FView.Calls, std::vector<std::string>{"terminar"});
}

// Uses the menu and its controller alone, with no presenter, database or user.
TEST(WindowList, EntriesAreNumberedCheckedAndRemoved) {
    TMenuPrincipal menu;
    TMainMenuController controller;
    TMenuItem* janela = menu.Find("MenuJanela");
    controller.RegisterMenuJanela(janela);
    std::vector<const void*> trazidas;
    // Records which window the controller asks to bring to the front.
    controller.OnTrazer = [&](const void* AForm) { trazidas.push_back(AForm); };
    // Only the addresses matter: they serve as four distinct window identities, and the controller
    // handles them as plain pointers.
    int a = 0, b = 0, c = 0, d = 0;
    auto captions = [&] {
        std::vector<std::string> list;
        // Window entries start at index 2, after two fixed children. An asterisk marks the checked
        // entry, so one comparison covers order, numbers and check mark.
        for (int i = 2; i < janela->Count(); ++i)
            list.push_back(janela->Child(i)->Caption + (janela->Child(i)->Checked ? "*" : ""));
        return list;
    };
    EXPECT_FALSE(janela->Visible);
    controller.AdicionarJanela(&a, "Alvarás");
    EXPECT_TRUE(janela->Visible);
    EXPECT_TRUE(janela->Child(1)->Visible);
    EXPECT_EQ(janela->Child(2)->Tag, 5646);
    controller.AdicionarJanela(&b, "Imóveis");
    controller.AdicionarJanela(&c, "DAM");
    EXPECT_EQ(captions(), (std::vector<std::string>{"1. Alvarás", "2. Imóveis", "3. DAM*"}));
    // Moves the check mark without changing the order or the numbers. Until then it was on the
    // window added last.
    controller.JanelaAtivada(&b);
    EXPECT_EQ(captions(), (std::vector<std::string>{"1. Alvarás", "2. Imóveis*", "3. DAM"}));
    controller.RemoverJanela(&a);
    // The new window becomes the third entry and is numbered by that position, although "3. DAM"
    // is already there.
    controller.AdicionarJanela(&d, "ITBI");
    // Numbers are not renumbered: the new entry repeats the 3 that is still on the menu.
    EXPECT_EQ(captions(), (std::vector<std::string>{"2. Imóveis", "3. DAM", "3. ITBI*"}));
    // Index 3 is the second window entry, DAM. The call both returns its address and reports it
    // through OnTrazer.
    EXPECT_EQ(controller.TrazerJanela(*janela->Child(3)), &c);
    EXPECT_EQ(trazidas, std::vector<const void*>{&c});
    // Removing the last window hides the menu again together with the fixed child at index 1,
    // which had appeared with the first window.
    for (void* form : {static_cast<void*>(&b), static_cast<void*>(&c), static_cast<void*>(&d)})
        controller.RemoverJanela(form);
    EXPECT_FALSE(janela->Visible);
    EXPECT_FALSE(janela->Child(1)->Visible);
}

// Destroys the window while the monitor thread still has reports waiting for the main thread. If
// Destruir waited for a thread that in turn waited for its report to be handled, the test would
// hang here.
TEST_F(MainWindowTest, ClosingEndsTheMonitorWhileItsReportsWaitForTheMainThread) {
    Users()->SetUsuarioLogado("#SUPORTE");
    // A recent backup, so that showing starts no automatic one.
    GlobalConfig().LogManager()->LogSync(false, "BACKUP", "OK", "feito");
    // The main thread's queue is served only inside RunUntil; between those calls the reports stay
    // queued, which is the state this test needs.
    AppTest::TMainLoop loop;
    // Each return of the internet starts an update check; this site answers at once, without the network.
    TAtualizacao::RConfig config;
    config.Site = "http://127.0.0.1:1";
    config.Pasta = AppTest::AppFolder();
    config.VersaoAtual = "1.46.5";
    auto updater = std::make_shared<TAtualizacao>(config);
    // Installs this updater for the whole process, so it is taken out again at the end for the
    // sake of later tests.
    TAtualizacao::SetInstance(updater);
    // A local listener for the monitor to reach. Nothing accepts the connections: the system
    // completes them into the backlog, which is enough for a TCP probe to succeed.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 64), 0);
    // The port chosen by bind is known only by asking the socket for its address; it is then
    // converted from network byte order.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    // Replaces the way the presenter creates its monitor, and so has to be set before Mostrar. The
    // port is captured by value because the function runs later.
    FPresenter->NovoMonitor = [port] {
        return std::make_unique<TThreadMonitorarInternet>(RHostMonitorado{"127.0.0.1", port},
                                                          RHostMonitorado{"127.0.0.1", port}, NewTcpProbe(),
                                                          GetTickCount32, 10);
    };
    FPresenter->Mostrar(true);
    // Reports pile up on the main thread's queue, which nobody serves while the window ends.
    loop.RunUntil([&] { return FView.Panes[TPainel::spStatusInternet].rfind("Internet (", 0) == 0; });
    // Called with reports still queued, and followed at once by the destruction of the presenter,
    // so nothing run later may touch either.
    FPresenter->Destruir();
    FPresenter.reset();
    // What was still queued finds the window gone and does nothing.
    loop.RunUntil([&] { return updater->Idle(); });
    // The error shows that the update check really ran to its end, even though the window that
    // started it was gone.
    EXPECT_TRUE(updater->Error());
    TAtualizacao::SetInstance(nullptr);
    ::close(listener);
}

TEST_F(MainWindowTest, TheFirstAdministratorSeesEveryKeyedItemAndEveryKeyIsInTheTree) {
    std::shared_ptr<Vantrel::Core::IPermissionTree> tree;
    // Fills the pointer passed in with the full tree of permissions, against which the menu's keys
    // are checked.
    GlobalAccessControl()->DicionarioPermissoes(tree);
    for (const TMenuItem* item : FPresenter->Menu().All()) {
        if (!item->Key.empty()) {
            EXPECT_TRUE(tree->Exists(item->Key)) << item->Name << ": " << item->Key;
        }
    }
    // The keys the registers' and the parameters' screens check, and those the schema's steps grant.
    for (const char* key :
         {"PAR_EMPRESA", "PAR_IPTU_INS", "PAR_IPTU_EDI", "PAR_IPTU_DEL", "PAR_IPTU_IMP", "TAB_IR_INS",
          "TAB_IR_EDI", "TAB_IR_DEL", "TAB_MODELO_CERTIDAO", "TAB_MODELO_CERTIDAO_INS",
          "TAB_MODELO_CERTIDAO_EDI", "TAB_MODELO_CERTIDAO_DEL", "LAN_IPTU_LOTE_EDI", "LAN_DIRF_EXP"})
        EXPECT_TRUE(tree->Exists(key)) << key;

    // The administrator is created by the service and not with AddUser, and the test makes no
    // grants of its own: whatever the menu shows comes from what the service set up.
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IUsuarioService>()->CadastrarNovoUsuarioAdmin(
        "ADMIN", "", "", "senha1");
    ASSERT_TRUE(Users()->RealizarLogin("ADMIN", "senha1"));
    FPresenter->AplicarPermissoesMenu();
    for (const TMenuItem* item : FPresenter->Menu().All()) {
        // Items without a key are left out here, since no permission decides them.
        if (!item->Key.empty()) {
            EXPECT_TRUE(Visivel(item->Name)) << item->Name;
        }
    }
    // A visible item inside a hidden menu could not be reached, so the whole chain above one deep
    // item is checked as well.
    EXPECT_TRUE(TMenuPrincipal::VisivelAteATopo(*FPresenter->Menu().Find("MenuRelImoveisPorFator")));
    // MenuNotaFiscal also needs the company's CNPJ; without it the button would show a message and
    // break the last check.
    FCnpj = "12345678000195";
    for (const char* button : {"MenuNotaFiscal", "MenuUsuarios", "MenuPermissoes"})
        FPresenter->Botao(button);
    // An empty list means that none of the three buttons was refused.
    EXPECT_EQ(Mensagens(), std::vector<std::string>{});
}

// No key is granted to either group. The only difference between the two users is the "S" or "N"
// of their group, which marks administrators.
TEST_F(MainWindowTest, AnAdministratorReachesTheAccessScreensWhateverTheGrants) {
    AddGroup("CHEFIA", "S");
    AddGroup("FISCAL", "N");
    AddUser("CHEFE", "senha1", "CHEFIA");
    AddUser("ANA", "senha1", "FISCAL");
    ASSERT_TRUE(Users()->RealizarLogin("CHEFE", "senha1"));
    FPresenter->AplicarPermissoesMenu();
    for (const char* item : {"MenuUsuarios", "MenuGrupos", "MenuPermissoes"})
        EXPECT_TRUE(Visivel(item)) << item;
    // Being an administrator opens the three access screens only; these two items still need their
    // keys.
    EXPECT_FALSE(Visivel("MenuLogEventos"));
    EXPECT_FALSE(Visivel("MenuNotaFiscal"));
    // The check made by the screens has to agree with the menu, both here and in the refusal for
    // ANA below.
    EXPECT_NO_THROW(GlobalAccessControl()->VerificarPermissao("ACE_PER"));

    // The same presenter goes from the administrator to a plain user, so the three items have to
    // be hidden again and not just left alone.
    ASSERT_TRUE(Users()->RealizarLogin("ANA", "senha1"));
    FPresenter->AplicarPermissoesMenu();
    for (const char* item : {"MenuUsuarios", "MenuGrupos", "MenuPermissoes"})
        EXPECT_FALSE(Visivel(item)) << item;
    EXPECT_THROW(GlobalAccessControl()->VerificarPermissao("ACE_PER"), EPermissionDenied);
}

// The login window of a user change closed without a login ends the program at once: a "Deseja fechar o
// sistema?" answered "Não" would leave it running with the previous user's menus for nobody.
TEST_F(MainWindowTest, AUserChangeWithoutLoginEndsTheProgramWithoutAsking) {
    Users()->SetUsuarioLogado("#SUPORTE");
    FPresenter->AplicarPermissoesMenu();
    FView.Calls.clear();
    // The recording view provides no login, which counts as the login window being closed.
    FPresenter->Botao("TrocarUsuario");
    EXPECT_EQ(FView.Calls, std::vector<std::string>{"terminar"});
    // Taken before closing, so that only boxes shown by Fechar make a difference.
    const std::size_t antes = Form()->Shown().size();
    // Normally Fechar starts with the "Confirmação" question. After the failed user change it
    // agrees at once.
    EXPECT_TRUE(FPresenter->Fechar());
    EXPECT_EQ(Form()->Shown().size(), antes) << "no question, no backup reminder";
}
