// The user register's form over TCadUsuariosPresenter: users, their groups, situation and options.
#include "UFCadUsuarios.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include "Entidades.Security.h"
#include "Platform.Db.Query.h"
#include "Platform.Widgets.Controls.h"
#include "Vantrel.UI.Campos.h"
#include "uGlobalConfig.h"
#include "uUserManager.h"

namespace Zuv::Ui {

using Platform::Widgets::SetTag;
using Vantrel::Core::TDialogUtils;

// Presents the user register on two pages and moves values between the widgets, the field record
// and the user row. Campos() reads the widgets and MostrarCampos() writes them, and the presenter
// does the conversions and checks between the two. The group list is read from the database when
// the form is first shown, and its ticks stand for the user's groups. On a save, the check may
// change the next-access choice on screen, and filling the row then reads the screen again, so the
// widgets are the link between those two steps.
TFCadUsuarios::TFCadUsuarios(QWidget* AParent,
                             std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection)
    : TFVantrelUIBaseCadastro(QStringLiteral("FCadUsuarios"), "select * from tb_acesso_usuarios", AParent,
                              std::move(AConnection)) {
    Presenter().SetDesignCaption("Cadastro de Usuários");
    setWindowTitle(QStringLiteral("Cadastro de Usuários"));
    SetClazz(typeid(Zuv::Model::TUsuario));
    Grid()->DefineColumns({{"USUARIO", "USUÁRIO", TGridFieldKind::Texto},
                           {"NOME", "NOME", TGridFieldKind::Texto},
                           {"SITUACAO", "SITUAÇÃO", TGridFieldKind::Texto}});

    auto* form = new QFormLayout(TabSheet1());
    ed_usuario = NovoCampoMaiusculo(TabSheet1(), QStringLiteral("ed_usuario"), 20);
    SetTag(ed_usuario, 1);
    ed_nome = NovoCampoMaiusculo(TabSheet1(), QStringLiteral("ed_nome"), 70);
    SetTag(ed_nome, 1);
    ed_senha1 = new Platform::Widgets::TEdit(TabSheet1());
    ed_senha1->setObjectName(QStringLiteral("ed_senha1"));
    ed_senha2 = new Platform::Widgets::TEdit(TabSheet1());
    ed_senha2->setObjectName(QStringLiteral("ed_senha2"));
    // Both fields share the same limit, so a long password is cut at 40 characters in each and the
    // two can still match.
    for (auto* e : {ed_senha1, ed_senha2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(40);
    }
    ed_grupos = new QListWidget(TabSheet1());
    ed_grupos->setObjectName(QStringLiteral("ed_grupos"));
    // Two columns of codes, in order.
    ed_grupos->setFlow(QListView::TopToBottom);
    ed_grupos->setWrapping(true);
    ed_grupos->setResizeMode(QListView::Adjust);
    // The list sorts its items by text, and Campos() collects the ticked codes in that order.
    ed_grupos->setSortingEnabled(true);
    ed_grupos->setMinimumHeight(90);
    ed_situacao = NovaEscolha(TabSheet1(), QStringLiteral("ed_situacao"), {"A - Ativo", "I - Inativo"});
    SetTag(ed_situacao, 1);
    edEmail = new QLineEdit(TabSheet1());
    edEmail->setObjectName(QStringLiteral("edEmail"));
    edEmail->setMaxLength(100);
    // Limits what can be typed, not whether the address is complete: "maria" passes without a
    // domain, while a blank or a second "@" is refused.
    edEmail->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9._%+\\-]*@?[A-Za-z0-9.\\-]*")), edEmail));
    // The mask is for display; the presenter strips the text to its digits before it goes into the
    // row.
    edTelefone = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkTelefone, TabSheet1());
    edTelefone->setObjectName(QStringLiteral("edTelefone"));
    form->addRow(QStringLiteral("Usuário:"), ed_usuario);
    form->addRow(QStringLiteral("Nome:"), ed_nome);
    form->addRow(QStringLiteral("Senha:"), ed_senha1);
    form->addRow(QStringLiteral("Confirmação:"), ed_senha2);
    form->addRow(QStringLiteral("Grupos:"), ed_grupos);
    form->addRow(QStringLiteral("Situação:"), ed_situacao);
    form->addRow(QStringLiteral("E-mail:"), edEmail);
    form->addRow(QStringLiteral("Telefone:"), edTelefone);

    // The account options have a page of their own, but Campos() and MostrarCampos() handle them
    // along with the first page's fields.
    QWidget* opcoes = AddPage(QStringLiteral("Opções de Conta"));
    auto* form2 = new QFormLayout(opcoes);
    ed_proximo_acesso = NovaEscolha(opcoes, QStringLiteral("ed_proximo_acesso"), {"S - Sim", "N - Não"});
    ed_alterar_senha = NovaEscolha(opcoes, QStringLiteral("ed_alterar_senha"), {"S - Sim", "N - Não"});
    SetTag(ed_proximo_acesso, 1);
    SetTag(ed_alterar_senha, 1);
    form2->addRow(new QLabel(QStringLiteral("O usuário deverá alterar a senha no próximo acesso:"), opcoes));
    form2->addRow(ed_proximo_acesso);
    form2->addRow(new QLabel(QStringLiteral("O usuário poderá alterar a sua senha"), opcoes));
    form2->addRow(ed_alterar_senha);

    // The order and the fixed condition are both given to the presenter before FormCreate().
    Presenter().AddOrder("USUARIO", TOrderDirection::odAscending);
    // Ordinary users do not see the system users.
    Presenter().SENTENCA_WHERE =
        TCadUsuariosPresenter::SentencaWhere(Zuv::App::TUserManager::UsuarioSistema(UsuarioLogado()));
    FormCreate();
}

// Without an access control or a logged user the name is empty, and the refusal to delete the
// logged user then applies to nobody.
std::string TFCadUsuarios::UsuarioLogado() const {
    auto access = Zuv::App::GlobalAccessControl();
    auto user = access ? access->UsuarioLogado() : nullptr;
    return user ? user->getUsuario() : std::string();
}

void TFCadUsuarios::showEvent(QShowEvent* AEvent) {
    if (!FGruposCarregados) {
        // Set before the load, so a load that fails is not tried again each time the form is
        // shown.
        FGruposCarregados = true;
        Guarded([this] { CarregarGrupos(); });
    }
    // The base class handles the event last, once the group items that MostrarCampos() ticks have
    // been loaded.
    TFVantrelUIBaseCadastro::showEvent(AEvent);
}

void TFCadUsuarios::CarregarGrupos() {
    // Lets the load be repeated without doubling the items; ticks already made are lost.
    ed_grupos->clear();
    // The form's own connection is preferred, and the global one serves when the presenter has no
    // DAO.
    auto connection = Presenter().DAO() ? Presenter().DAO()->Connection() : Zuv::App::GlobalDBConnection();
    auto query = connection->CreateQuery();
    query->SetSQLText("select grupo from tb_acesso_grupos order by grupo");
    query->Open();
    for (; !query->Eof(); query->Next()) {
        // Passing the list to the constructor both inserts the item and makes the list its owner,
        // so it is not deleted here.
        auto* item = new QListWidgetItem(QString::fromStdString(query->Fields()[0].AsString()), ed_grupos);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Needed even for an unticked group: Qt draws the check box only once the item has a check
        // state.
        item->setCheckState(Qt::Unchecked);
    }
}

RUsuarioCampos TFCadUsuarios::Campos() const {
    RUsuarioCampos c;
    c.Usuario = ed_usuario->text().toStdString();
    c.Nome = ed_nome->text().toStdString();
    c.Senha1 = ed_senha1->text().toStdString();
    c.Senha2 = ed_senha2->text().toStdString();
    c.Email = edEmail->text().toStdString();
    c.Telefone = edTelefone->text().toStdString();
    c.Situacao = CodigoEscolhido(ed_situacao);
    // Only ticked items count, so a user with no tick gets an empty group list.
    for (int i = 0; i < ed_grupos->count(); ++i)
        if (ed_grupos->item(i)->checkState() == Qt::Checked)
            c.Grupos.push_back(ed_grupos->item(i)->text().toStdString());
    c.ProximoAcesso = CodigoEscolhido(ed_proximo_acesso);
    c.AlterarSenha = CodigoEscolhido(ed_alterar_senha);
    return c;
}

void TFCadUsuarios::MostrarCampos(const RUsuarioCampos& c) {
    ed_usuario->setText(QString::fromStdString(c.Usuario));
    ed_nome->setText(QString::fromStdString(c.Nome));
    // The row holds only a digest, which cannot be shown as a password. Empty fields also tell the
    // next save to keep that digest.
    ed_senha1->clear();
    ed_senha2->clear();
    edEmail->setText(QString::fromStdString(c.Email));
    // Takes the bare digits held by the row and lets the mask format them, whereas Campos() reads
    // the formatted text.
    edTelefone->SetDigits(QString::fromStdString(c.Telefone));
    EscolherCodigo(ed_situacao, c.Situacao);
    EscolherCodigo(ed_proximo_acesso, c.ProximoAcesso);
    EscolherCodigo(ed_alterar_senha, c.AlterarSenha);
    for (int i = 0; i < ed_grupos->count(); ++i) {
        const std::string code = ed_grupos->item(i)->text().toStdString();
        // Ticks are both set and removed here, otherwise the groups of the user shown before would
        // remain marked.
        const bool ticked = std::find(c.Grupos.begin(), c.Grupos.end(), code) != c.Grupos.end();
        ed_grupos->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void TFCadUsuarios::PreencherObjeto() {
    auto user = ObjetoAs<Zuv::Model::TUsuario>();
    if (!user)
        return;
    // Has to run before the fields are shown again, since that empties the passwords it needs for
    // the digest. If the filling is repeated, the empty fields leave the new digest in place.
    FRegras.PreencherObjeto(Campos(), *user);
    // The password fields are emptied and the group checks drawn again from the row.
    MostrarCampos(TCadUsuariosPresenter::PreencherCampos(*user));
}

void TFCadUsuarios::PreencherCampos() {
    if (auto user = ObjetoAs<Zuv::Model::TUsuario>())
        MostrarCampos(TCadUsuariosPresenter::PreencherCampos(*user));
}

bool TFCadUsuarios::ValidarAntesDeSalvar() {
    auto user = ObjetoAs<Zuv::Model::TUsuario>();
    // A working copy, because AntesDeGravar() below may change it.
    RUsuarioCampos campos = Campos();
    // A missing object counts as having no password, so a new user must be given one.
    const auto r = TCadUsuariosPresenter::Validar(campos, user && !user->Senha().empty(),
                                                  Zuv::App::TUserManager::UsuarioSistema(UsuarioLogado()));
    // Messages come in the order of the checks. An ordinary user who types "A#B" and two different
    // passwords gets two of them.
    for (const auto& [tipo, mensagem] : r.Mensagens)
        TDialogUtils::ShowMessage(mensagem, tipo);
    // Both fields are emptied after a mismatch, so the password is typed afresh twice.
    if (r.LimparSenhas) {
        ed_senha1->clear();
        ed_senha2->clear();
    }
    switch (r.Foco) {
    case TCampoUsuario::Usuario:
        setarFoco(ed_usuario);
        break;
    case TCampoUsuario::Nome:
        setarFoco(ed_nome);
        break;
    case TCampoUsuario::Senha1:
        setarFoco(ed_senha1);
        break;
    case TCampoUsuario::Nenhum:
        break;
    }
    // Stops before the next-access option is touched, so a refused save leaves that choice as the
    // user made it.
    if (!r.Ok)
        return false;
    TCadUsuariosPresenter::AntesDeGravar(campos, UsuarioLogado());
    // The change was made in the copy only. Without putting it back in the combo,
    // PreencherObjeto(), which reads the widgets again, would store the old choice.
    EscolherCodigo(ed_proximo_acesso, campos.ProximoAcesso);
    return true;
}

bool TFCadUsuarios::PodeDeletar() {
    // The name comes from the row selected in the list, not from the fields, which may show
    // something else.
    auto selected = Presenter().CarregarObjetoSelecionado().As<Zuv::Model::TUsuario>();
    // With nothing selected there is no user to protect, so this check does not object.
    if (!selected)
        return true;
    if (const auto bloqueio =
            TCadUsuariosPresenter::BloqueioExclusao(selected->Usuario(), selected->Nome(), UsuarioLogado())) {
        TDialogUtils::ShowMessage(*bloqueio, Vantrel::Core::TMsgDlgType::mtWarning);
        return false;
    }
    return true;
}

void TFCadUsuarios::DepoisDeNovo() {
    // The name is locked during an edit, so a new record has to open it again before it can take
    // the focus.
    ed_usuario->setEnabled(true);
    ed_usuario->setFocus();
    // A new user starts active, must change the password at the next access and is allowed to
    // change it.
    EscolherCodigo(ed_situacao, "A");
    EscolherCodigo(ed_proximo_acesso, "S");
    EscolherCodigo(ed_alterar_senha, "S");
}

void TFCadUsuarios::DepoisDeEditar() {
    // The key cannot change.
    ed_usuario->setEnabled(false);
    // The focus goes to the first field that can still be changed.
    setarFoco(ed_nome);
}

} // namespace Zuv::Ui

#include "moc_UFCadUsuarios.cpp"
