// The access screens on the offscreen platform over the shell's test database: the user register (the list
// hidden from ordinary users, the password and group rules, the digests), the group register (one
// administrative group), the group permissions tree (a branch granted and revoked, the rows' digests that the
// login accepts), the connection settings window, and the screens the form manager opens by class name.
#include <gtest/gtest.h>
#include <filesystem>
#include <set>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include "AccessTestSupport.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Widgets.Controls.h"
#include "UArquivoINI.h"
#include "UFCadGrupos.h"
#include "UFCadUsuarios.h"
#include "UFConfiguracaoConexaoCliente.h"
#include "UFPermissoesGrupos.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Zuv.Ui.Registration.h"
#include "DataService.Security.h"
#include "UExcecoes.h"
#include "Vantrel.UI.Campos.h"
#include "uAccessControl.h"
#include "uInstallationSettings.h"
#include "uGlobalConfig.h"

using namespace Zuv::Ui;
using Zuv::App::GlobalAccessControl;

namespace {

// Returns the one QApplication of the test process. The static initializer runs on the first call
// only; later calls get the same object, and an application that already exists is reused instead
// of building a second one, which Qt does not allow.
QApplication& Application() {
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // are static rather than locals that would dangle after the first call.
    static int argc = 1;
    static char name[] = "ui_access_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        // Inside the initializer, so it runs once per process and only after the application
        // object exists.
        InstalarGridManager();
        return a;
    }();
    return *app;
}

// Adds the Qt side to the login fixture: an application object, a way to open register screens,
// and helpers that read back what a screen showed or stored.
class AccessTest : public AppTest::TLoginFixture {
protected:
    void SetUp() override {
        // The application comes before the base SetUp, so whatever that creates already finds a
        // QApplication.
        Application();
        AppTest::TLoginFixture::SetUp();
    }
    // The register screen as the form manager opens it.
    template <class F> std::unique_ptr<F> Abrir() {
        // The DAO and the mode are set before show(), so the screen has both when it first
        // appears. processEvents() then delivers the pending show events, and the caller owns the
        // form: it is destroyed when the pointer leaves scope.
        auto form = std::make_unique<F>();
        form->SetDAO(Zuv::App::GlobalConfig().GenericDAO());
        form->SetModo(ModoPadraoFormManager);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // Texts of the messages shown so far, oldest first, so back() is the latest. The list must not
    // be empty when back() is called, which is why the tests use it right after an action that has
    // to show something.
    std::vector<std::string> Mensagens() const {
        std::vector<std::string> messages;
        for (const auto& s : Form()->Shown())
            messages.push_back(s.Message);
        return messages;
    }
    static std::vector<std::string> Usuarios(TFCadUsuarios& AForm) {
        std::vector<std::string> names;
        // The remaining rows are fetched first; otherwise the comparison could cover just the part
        // of the result loaded so far.
        AForm.Grid()->Model().FetchAll();
        for (const auto& row : AForm.Grid()->Model().Rows())
            names.push_back(row[static_cast<std::size_t>(AForm.Grid()->ColumnIndex("USUARIO"))].AsString());
        return names;
    }
    // Ticks the items whose text equals the code exactly. An unknown code ticks nothing and
    // reports nothing; the mistake shows later, when the stored groups are compared.
    static void Marcar(QListWidget* AList, const std::string& ACode) {
        for (int i = 0; i < AList->count(); ++i)
            if (AList->item(i)->text().toStdString() == ACode)
                AList->item(i)->setCheckState(Qt::Checked);
    }
    // Every permission row of the group, with its digest checked as the login checks it.
    std::set<std::string> ItensVerificados(const std::string& AGrupo) {
        auto connection = AppTest::ConnectDatabase();
        auto q = connection->CreateQuery();
        // The loop reads the fields by position, so the order of this select list matters: 0 id, 1
        // grupo, 2 item, 3 hash.
        q->SetSQLText("select id, grupo, item, hash from tb_acesso_permissoes where grupo = :G");
        q->Params().ParamByName("G").SetValue(AGrupo);
        q->Open();
        std::set<std::string> items;
        for (; !q->Eof(); q->Next()) {
            // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not
            // compile in a function that returns a set. A wrong digest is therefore reported with
            // its item and the loop goes on.
            EXPECT_EQ(q->Fields()[3].AsString(),
                      GlobalAccessControl()->CalcularHashPermissao(
                          q->Fields()[0].AsInteger(), q->Fields()[1].AsString(), q->Fields()[2].AsString()))
                << q->Fields()[2].AsString();
            // A set drops duplicates, so this result cannot show that a key was written twice; a
            // test of that has to count the rows.
            items.insert(q->Fields()[2].AsString());
        }
        return items;
    }
};

} // namespace

TEST_F(AccessTest, TheUserListHidesSystemUsersFromOrdinaryUsers) {
    AddGroup("CAIXA", "N");
    AddUser("#SUPORTE", "x", "");
    AddUser("ANA", "a", "CAIXA");
    AddUser("RUI", "r", "CAIXA");
    Users()->SetUsuarioLogado("ANA");
    {
        // The block destroys this form before the logged user changes, so the second list comes
        // from a screen opened wholly under the other user.
        auto form = Abrir<TFCadUsuarios>();
        EXPECT_EQ(Usuarios(*form), (std::vector<std::string>{"ANA", "RUI"}));
        EXPECT_EQ(form->windowTitle().toStdString(), "Cadastro de Usuários");
        EXPECT_EQ(form->Grid()->Model().Columns()[0].Caption.toStdString(), "USUÁRIO");
        // The other fields of the result are hidden columns; the default order shows in the header.
        ASSERT_GE(form->Grid()->ColumnIndex("GRUPOS"), 3);
        EXPECT_FALSE(form->Grid()->ColumnVisible(form->Grid()->ColumnIndex("GRUPOS")));
        // The display text of the header is the caption plus the ascending mark, while Caption,
        // compared above, stays without it.
        EXPECT_EQ(
            form->Grid()->Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
            "USUÁRIO \u25B2");
    }
    Users()->SetUsuarioLogado("#SUPORTE");
    auto form = Abrir<TFCadUsuarios>();
    EXPECT_EQ(Usuarios(*form), (std::vector<std::string>{"#SUPORTE", "ANA", "RUI"}));
}

TEST_F(AccessTest, ANewUserNeedsAConfirmedPasswordAndGetsItsDigests) {
    AddGroup("CAIXA", "N");
    AddGroup("FISCAL", "N");
    AddUser("ANA", "a", "CAIXA");
    Users()->SetUsuarioLogado("ANA");
    auto form = Abrir<TFCadUsuarios>();
    // Fatal, because the ticks made further down need both groups in the list.
    ASSERT_EQ(form->ed_grupos->count(), 2);
    form->btNovo()->click();
    EXPECT_TRUE(form->ed_usuario->isEnabled());
    EXPECT_EQ(CodigoEscolhido(form->ed_situacao), "A");
    EXPECT_EQ(CodigoEscolhido(form->ed_proximo_acesso), "S");
    // keyClicks sends one key event per character, so the change to upper case is tested along the
    // path of real typing.
    QTest::keyClicks(form->ed_usuario, QStringLiteral("joao"));
    EXPECT_EQ(form->ed_usuario->text().toStdString(), "JOAO") << "typed in upper case";
    form->ed_nome->setText(QStringLiteral("JOAO DA SILVA"));
    form->edTelefone->SetDigits(QStringLiteral("48999998888"));
    form->edEmail->setText(QStringLiteral("  joao@prefeitura.example "));
    // Ticked in the order FISCAL, CAIXA, yet the row is expected to hold "CAIXA|FISCAL": the
    // stored order does not follow the order of ticking.
    Marcar(form->ed_grupos, "FISCAL");
    Marcar(form->ed_grupos, "CAIXA");

    // No password: refused before the question.
    form->btSalvar()->click();
    EXPECT_EQ(Mensagens().back(), "É necessário informar uma senha para o usuário!");
    EXPECT_EQ(form->focusWidget(), form->ed_senha1);
    // Passwords that differ: refused, both emptied.
    form->ed_senha1->setText(QStringLiteral("um"));
    form->ed_senha2->setText(QStringLiteral("dois"));
    form->btSalvar()->click();
    EXPECT_EQ(Mensagens().back(), "As senhas não conferem!");
    EXPECT_TRUE(form->ed_senha1->text().isEmpty());
    EXPECT_TRUE(form->ed_senha2->text().isEmpty());
    // Counted after both refusals, so it proves that neither of them left a row behind.
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_usuarios where usuario = 'JOAO'"), 0);

    // Typed with blanks around it, the password is kept as typed.
    form->ed_senha1->setText(QStringLiteral(" segredo "));
    form->ed_senha2->setText(QStringLiteral(" segredo "));
    // Queues the "yes" for the confirmation question. It has to come before the click, because the
    // save asks and finishes inside click(). The refused saves above queue nothing, since they
    // stop before the question.
    Form()->PushAnswer(true);
    form->btSalvar()->click();
    ASSERT_EQ(Scalar("select count(*) from tb_acesso_usuarios where usuario = 'JOAO'"), 1)
        << Mensagens().back();
    // The digest is taken over " segredo " with its blanks. The e-mail, also typed with blanks
    // around it, is expected without them.
    EXPECT_EQ(Text("select senha from tb_acesso_usuarios where usuario = 'JOAO'"),
              Zuv::App::TAccessControl::HashSenha(" segredo "));
    EXPECT_EQ(Text("select grupos from tb_acesso_usuarios where usuario = 'JOAO'"), "CAIXA|FISCAL");
    EXPECT_EQ(Text("select fone from tb_acesso_usuarios where usuario = 'JOAO'"), "48999998888");
    EXPECT_EQ(Text("select email from tb_acesso_usuarios where usuario = 'JOAO'"), "joao@prefeitura.example");
    EXPECT_EQ(Text("select proximo_acesso from tb_acesso_usuarios where usuario = 'JOAO'"), "S")
        << "a password set for another user is changed at that user's next login";
    EXPECT_TRUE(form->ed_senha1->text().isEmpty());
    // The row digest is the one the login checks.
    auto dao = Zuv::App::GlobalConfig().GenericDAO<Zuv::Model::TUsuario>();
    // Read back through the DAO, so the digest is recomputed from the values as stored and not
    // from what the form still holds.
    auto stored = dao->Find(Platform::Rtl::TValue("JOAO"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Hash(), GlobalAccessControl()->CalcularHashUsuario(stored));
    EXPECT_TRUE(Users()->RealizarLogin("ANA", "a")) << "the logged user still logs in";
}

TEST_F(AccessTest, EditingKeepsTheStoredPasswordAndOnesOwnPasswordIsNotForcedToChange) {
    AddGroup("CAIXA", "N");
    AddUser("ANA", "a", "CAIXA");
    AddUser("RUI", "r", "CAIXA");
    Users()->SetUsuarioLogado("ANA");
    auto form = Abrir<TFCadUsuarios>();
    // Kept to compare after the edit: the password fields stay empty there, and the stored digest
    // must come out unchanged.
    const std::string before = Text("select senha from tb_acesso_usuarios where usuario = 'RUI'");
    // Locate moves the grid to the row, and the edit button works on the current row. If it
    // failed, the steps below would change another user, so the check is fatal.
    ASSERT_TRUE(form->Grid()->Locate("USUARIO", Platform::Rtl::TValue("RUI")));
    form->btEditar()->click();
    EXPECT_FALSE(form->ed_usuario->isEnabled()) << "the key cannot change";
    EXPECT_EQ(form->ed_usuario->text().toStdString(), "RUI");
    form->ed_nome->setText(QStringLiteral("RUI NOVO"));
    Form()->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(Text("select nome from tb_acesso_usuarios where usuario = 'RUI'"), "RUI NOVO");
    EXPECT_EQ(Text("select senha from tb_acesso_usuarios where usuario = 'RUI'"), before);
    // Still "N": an edit that sets no password does not ask for a change at the next login.
    EXPECT_EQ(Text("select proximo_acesso from tb_acesso_usuarios where usuario = 'RUI'"), "N");

    // One's own password: no forced change.
    ASSERT_TRUE(form->Grid()->Locate("USUARIO", Platform::Rtl::TValue("ANA")));
    form->btEditar()->click();
    form->ed_senha1->setText(QStringLiteral("nova"));
    form->ed_senha2->setText(QStringLiteral("nova"));
    Form()->PushAnswer(true);
    form->btSalvar()->click();
    // The same step for another user, as with JOAO in the test above, stores "S"; here the edited
    // user is the logged one, so the flag stays "N".
    EXPECT_EQ(Text("select proximo_acesso from tb_acesso_usuarios where usuario = 'ANA'"), "N");
    EXPECT_TRUE(Users()->RealizarLogin("ANA", "nova"));

    // Unticking every group stores an empty GRUPOS; the login then refuses that user.
    ASSERT_TRUE(form->Grid()->Locate("USUARIO", Platform::Rtl::TValue("RUI")));
    form->btEditar()->click();
    for (int i = 0; i < form->ed_grupos->count(); ++i)
        form->ed_grupos->item(i)->setCheckState(Qt::Unchecked);
    Form()->PushAnswer(true);
    form->btSalvar()->click();
    // coalesce makes a null and an empty string read alike, so the check holds whichever of the
    // two is stored.
    EXPECT_EQ(Text("select coalesce(grupos, '') from tb_acesso_usuarios where usuario = 'RUI'"), "");
    // "r" is still RUI's password, as his stored digest was not changed, so the refusal comes from
    // the missing groups and not from a wrong password.
    EXPECT_THROW(Users()->RealizarLogin("RUI", "r"), Zuv::App::EUserNotHaveGroup);

    // The logged user is never deleted.
    Users()->SetUsuarioLogado("ANA");
    ASSERT_TRUE(form->Grid()->Locate("USUARIO", Platform::Rtl::TValue("ANA")));
    form->btDeletar()->click();
    EXPECT_EQ(Mensagens().back(), "O usuário \"NOME DE ANA\"não pode ser excluído, pois ele está sendo usado "
                                  "no momento. Para apagá-lo, "
                                  "entre com outro usuário que tenha privilégios administrativos.");
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_usuarios where usuario = 'ANA'"), 1);
}

TEST_F(AccessTest, OnlyOneAdministrativeGroup) {
    AddGroup("ADMIN", "S");
    Users()->SetUsuarioLogado("#SUPORTE");
    auto form = Abrir<TFCadGrupos>();
    form->btNovo()->click();
    form->ed_grupo->setText(QStringLiteral("OUTRO"));
    form->ed_nome->setText(QStringLiteral("OUTRO GRUPO"));
    EscolherCodigo(form->ed_administrativo, "S");
    form->btSalvar()->click();
    // ADMIN already holds "S", so a second group with "S" is refused with the presenter's own
    // message and the focus goes to the field to correct.
    EXPECT_EQ(Mensagens().back(), TCadGruposPresenter::MensagemAdministrativo);
    EXPECT_EQ(form->focusWidget(), form->ed_administrativo);
    // The form is still in its insert after the refusal: changing this one field is enough for the
    // next save to pass.
    EscolherCodigo(form->ed_administrativo, "N");
    Form()->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(Text("select administrativo from tb_acesso_grupos where grupo = 'OUTRO'"), "N");
    EXPECT_EQ(Text("select hash from tb_acesso_grupos where grupo = 'OUTRO'"),
              GlobalAccessControl()->CalcularHashGrupo("OUTRO", "OUTRO GRUPO", "N"));
    // The only administrative group itself may be saved as such.
    ASSERT_TRUE(form->Grid()->Locate("GRUPO", Platform::Rtl::TValue("ADMIN")));
    form->btEditar()->click();
    EXPECT_FALSE(form->ed_grupo->isEnabled());
    form->ed_nome->setText(QStringLiteral("ADMINISTRADORES DO SISTEMA"));
    // ADMIN is saved with "S" while an administrative group exists, namely itself. The rule must
    // leave the edited group out of its search, or this group could never be edited.
    Form()->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(Text("select nome from tb_acesso_grupos where grupo = 'ADMIN'"), "ADMINISTRADORES DO SISTEMA");
}

TEST_F(AccessTest, ABranchIsGrantedAndRevokedWithDigestsTheLoginAccepts) {
    AddGroup("ADMIN", "S");
    AddGroup("CAIXA", "N");
    AddUser("MARIA", "segredo", "CAIXA");
    TFPermissoesGrupos form;
    form.show();
    QApplication::processEvents();
    // Two entries, ADMIN at 0 and CAIXA at 1; the indexes given to EscolherGrupo below rely on
    // this order.
    ASSERT_EQ(form.cb_grupos->count(), 2);
    EXPECT_EQ(form.cb_grupos->itemText(1).toStdString(), "Grupo CAIXA (CAIXA)");
    form.EscolherGrupo(1);
    ASSERT_EQ(form.GrupoEscolhido(), "CAIXA");
    ASSERT_EQ(form.arvore->topLevelItemCount(), 1);
    QTreeWidgetItem* ace = form.Item("ACE");
    ASSERT_NE(ace, nullptr);
    EXPECT_EQ(ace->text(0).toStdString(), "Controle de Acesso");
    EXPECT_TRUE(form.arvore->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(ItensVerificados("CAIXA").empty()) << "loading the tree writes nothing";

    // Ticking a branch grants it, its keys and the partly ticked root.
    ace->setCheckState(0, Qt::Checked);
    const std::set<std::string> branch = {"ACE", "ACE_USU", "ACE_GRU", "ACE_PER", "ACE_LOG"};
    std::set<std::string> expected = branch;
    expected.insert("zuv");
    EXPECT_EQ(ItensVerificados("CAIXA"), expected);
    // Only one area below the root is ticked, so the root is partial, yet it has a row of its own:
    // a partial mark also counts as granted.
    EXPECT_EQ(form.Item("zuv")->checkState(0), Qt::PartiallyChecked);
    EXPECT_TRUE(ItensVerificados("ADMIN").empty());
    // The login loads them: the digests verify.
    ASSERT_TRUE(Users()->RealizarLogin("MARIA", "segredo"));
    const auto keys = Users()->PermissoesUsuarioLogado();
    ASSERT_TRUE(keys);
    for (const auto& k : branch)
        EXPECT_NE(std::find(keys->begin(), keys->end(), k), keys->end()) << k;

    // The marks come back from the rows: a branch with one key is partly ticked.
    form.Item("ACE_LOG")->setCheckState(0, Qt::Unchecked);
    form.EscolherGrupo(0);
    form.EscolherGrupo(1);
    EXPECT_EQ(form.Item("ACE")->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(form.Item("ACE_USU")->checkState(0), Qt::Checked);
    EXPECT_EQ(form.Item("ACE_LOG")->checkState(0), Qt::Unchecked);

    // Unticking the branch revokes it with its keys (and the root, left unticked).
    form.Item("ACE")->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(ItensVerificados("CAIXA").empty());
    EXPECT_TRUE(form.Presenter().Alterado());
    // Changes were made, as Alterado() has just confirmed, and closing the window then shows the
    // closing message.
    form.close();
    EXPECT_EQ(Mensagens().back(), TPermissoesGruposPresenter::MensagemFechar);
}

TEST_F(AccessTest, GrantingAHeldKeyWritesNoSecondRowAndRevokingAMissingOneDoesNothing) {
    AddGroup("CAIXA", "N");
    TPermissoesGruposPresenter presenter;
    // The presenter is called directly, without a window. The first call writes the row; the
    // second, with a partial mark, is also a grant and must find the key already held.
    presenter.MarcaAlterada("CAIXA", "UTI_DADOS_BAK", TMarca::Marcado);
    presenter.MarcaAlterada("CAIXA", "UTI_DADOS_BAK", TMarca::Parcial);
    // Counts rows in SQL because ItensVerificados returns a set, in which a second row for the
    // same key would not show.
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_permissoes where grupo = 'CAIXA'"), 1);
    presenter.MarcaAlterada("CAIXA", "UTI_DADOS_RES", TMarca::Desmarcado);
    EXPECT_EQ(ItensVerificados("CAIXA"), (std::set<std::string>{"UTI_DADOS_BAK"}));
    // Marks of a nested branch: a node with one child fully ticked and one not is partly ticked.
    const RNoPermissao uti{"UTI",
                           "Utilitários",
                           {{"UTI_DADOS", "Base", {{"UTI_DADOS_BAK", "B", {}}, {"UTI_DADOS_RES", "R", {}}}},
                            {"UTI_OUTRO", "Outro", {{"UTI_OUTRO_1", "1", {}}}}}};
    // Only the leaf UTI_OUTRO_1 is held. UTI_OUTRO has all its children ticked, so it is ticked;
    // UTI_DADOS has none, so it is not; UTI has one of each, so it is partial. The marks come from
    // the leaves: no branch code is in the held set.
    auto marcas = TPermissoesGruposPresenter::Marcas(uti, {"UTI_OUTRO_1"});
    EXPECT_EQ(marcas["UTI_OUTRO"], TMarca::Marcado);
    EXPECT_EQ(marcas["UTI_DADOS"], TMarca::Desmarcado);
    EXPECT_EQ(marcas["UTI"], TMarca::Parcial);
    // All three leaves are held, so both branches are ticked and the root with them.
    marcas = TPermissoesGruposPresenter::Marcas(uti, {"UTI_OUTRO_1", "UTI_DADOS_BAK", "UTI_DADOS_RES"});
    EXPECT_EQ(marcas["UTI"], TMarca::Marcado);
}

TEST_F(AccessTest, TheConnectionSettingsWindowEditsConfigIni) {
    Platform::Db::Testing::TTempFolder dir("zuv-conexao");
    // The window gets this path explicitly, so the test works on a file in its temporary folder.
    const std::string file = (dir.Path() / "config.ini").string();
    // A file of defaults: the switch ticked and the three fields disabled.
    {
        Zuv::App::TArquivoINI ini(file);
        // With user and password empty the window treats the file as using the defaults: it ticks
        // the switch and shows the default values in the disabled fields.
        ini.User.clear();
        ini.Password.clear();
        ini.Salvar();
    }
    TFConfiguracaoConexaoCliente form(nullptr, file);
    const std::string senhaPadrao = Zuv::App::TInstallationSettings::Instance()->SenhaPadraoBanco();
    EXPECT_TRUE(form.ck_padrao->isChecked());
    EXPECT_FALSE(form.ed_usuario->isEnabled());
    EXPECT_FALSE(form.ed_porta->isEnabled());
    EXPECT_EQ(form.ed_usuario->text().toStdString(), "SYSDBA");
    EXPECT_EQ(form.ed_senha->text().toStdString(), senhaPadrao);
    EXPECT_EQ(form.ed_porta->text().toStdString(), "3055");
    form.show();
    EXPECT_EQ(form.lb_ip->text().left(10).toStdString(), "IP local: ");

    form.ck_padrao->setChecked(false);
    EXPECT_TRUE(form.ed_usuario->isEnabled());
    form.ed_usuario->setText(QStringLiteral("ZUV"));
    form.ed_senha->setText(QStringLiteral("s3nh@"));
    form.ed_porta->clear();
    // Typed key by key so that the field can reject the letter: "30a51" leaves "3051".
    QTest::keyClicks(form.ed_porta, QStringLiteral("30a51"));
    EXPECT_EQ(form.ed_porta->text().toStdString(), "3051") << "digits only";
    // Replaces the folder choice with a fixed answer, so the click returns at once instead of
    // waiting for someone to pick a folder. The title passed in is checked on the way.
    form.EscolherPasta = [](const std::string& ATitulo, const std::string&) {
        EXPECT_EQ(ATitulo, "Selecione a pasta contendo os arquivos de banco de dados");
        return std::string("/srv/bases");
    };
    form.bt_pasta->click();
    EXPECT_EQ(form.ed_pasta->text().toStdString(), "/srv/bases");
    // One empty required field is enough for the refusal: the message appears and the window stays
    // open, keeping the other values for the second attempt.
    form.ed_servidor->clear();
    form.bt_salvar->click();
    EXPECT_EQ(Mensagens().back(), TConfiguracaoConexaoPresenter::MensagemIncompleto);
    EXPECT_TRUE(form.isVisible());
    form.ed_servidor->setText(QStringLiteral("servidor.local"));
    form.bt_salvar->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // A new object reads the file from disk, so these checks see what was written and not the
    // window's state.
    Zuv::App::TArquivoINI saved(file);
    EXPECT_EQ(saved.HostName, "servidor.local");
    EXPECT_EQ(saved.Folder, "/srv/bases");
    EXPECT_EQ(saved.User, "ZUV");
    EXPECT_EQ(saved.Password, "s3nh@");
    EXPECT_EQ(saved.Port, 3051);
    // Ticking the switch again fills the defaults.
    TFConfiguracaoConexaoCliente again(nullptr, file);
    // The file now holds its own user, password and port, so the window opens with the switch
    // unticked.
    EXPECT_FALSE(again.ck_padrao->isChecked());
    again.ck_padrao->setChecked(true);
    EXPECT_EQ(again.ed_usuario->text().toStdString(), "SYSDBA");
    EXPECT_EQ(again.ed_porta->text().toStdString(), "3055");
}

TEST_F(AccessTest, TheFormManagerOpensTheScreensByClassName) {
    RegisterUiClasses();
    // Registering a second time must do no harm: the class names still have to be found
    // afterwards.
    RegisterUiClasses();
    auto& manager = FormManager();
    for (const char* name :
         {"TFCadUsuarios", "TFCadGrupos", "TFPermissoesGrupos", "TFConfiguracaoConexaoCliente"})
        EXPECT_TRUE(manager.TelaRegistrada(name)) << name;
    Users()->SetUsuarioLogado("#SUPORTE");
    // Carries what the opener hands to the screen: the DAO and the permission prefix, which the
    // presenter is expected to return unchanged below.
    TFormCadastroEntry entry;
    entry.DAO = Zuv::App::GlobalConfig().GenericDAO();
    entry.PermissaoRadical = "ACE_USU";
    // QPointer does not own the widget; it turns null by itself when the widget is destroyed, so
    // no dangling pointer is left after the delete below.
    QPointer<QWidget> form = manager.AbrirTela("TFCadUsuarios", entry);
    ASSERT_TRUE(form);
    auto* usuarios = qobject_cast<TFCadUsuarios*>(form.data());
    ASSERT_NE(usuarios, nullptr);
    EXPECT_EQ(usuarios->Presenter().PermissaoRadical(), "ACE_USU");
    EXPECT_TRUE(manager.IsAttached(form));
    delete form.data();
    EXPECT_THROW(manager.AbrirTela("TFNaoExiste"), Platform::Rtl::Exception);
}

// Under Xvfb (ctest ui_access_screens_xvfb) the window is taken from the X server's screen.
TEST_F(AccessTest, AccessScreenshotGroupPermissions) {
    AddGroup("ADMIN", "S");
    AddGroup("CAIXA", "N");
    // The grants are written before the window loads the group, so the marks come from the table.
    // ACE gets two of its four keys and ends partial; both keys of UTI_DADOS are granted, and UTI
    // ends fully ticked.
    for (const char* key : {"ACE_USU", "ACE_GRU", "UTI", "UTI_DADOS", "UTI_DADOS_BAK", "UTI_DADOS_RES"})
        Zuv::App::TPermissoesGrupo::Conceder("CAIXA", key);
    TFPermissoesGrupos form;
    form.resize(620, 600);
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    form.EscolherGrupo(1);
    // The areas closed but the two with grants.
    form.arvore->collapseAll();
    // Every ancestor has to be expanded as well, since an open node under a closed parent stays
    // out of sight.
    for (const char* key : {"zuv", "ACE", "UTI", "UTI_DADOS"})
        form.arvore->expandItem(form.Item(key));
    // Keeps the event loop running for 200 ms, so the window is mapped and painted before the
    // picture is taken.
    QTest::qWait(200);
    const char* dir = std::getenv("ZUV_SCREENSHOT_DIR");
    // An unset variable and an empty one both fall back to the folder compiled in.
    const std::filesystem::path folder = dir && *dir ? dir : ZUV_SCREENSHOT_DEFAULT_DIR;
    std::filesystem::create_directories(folder);
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    // On X11, window 0 means the whole screen, cut to the frame's rectangle, so the picture
    // includes what the window system draws around the form. Elsewhere grab() renders the widget
    // itself, without a frame.
    QPixmap shot =
        x11 ? form.screen()->grabWindow(0, form.frameGeometry().x(), form.frameGeometry().y(),
                                        form.frameGeometry().width(), form.frameGeometry().height())
            : form.grab();
    // Separate names, so a run on one platform does not overwrite the picture of the other.
    const auto file = folder / (x11 ? "group-permissions-xvfb.png" : "group-permissions-offscreen.png");
    // A failed capture gives a null pixmap; stopping here reports that instead of a failed save.
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
    EXPECT_EQ(form.Item("UTI")->checkState(0), Qt::Checked);
    EXPECT_EQ(form.Item("ACE")->checkState(0), Qt::PartiallyChecked);
    std::cout << "screenshot: " << file.string() << '\n';
}
