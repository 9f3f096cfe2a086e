// The lookups of a window on registers without rows: each leads to its register and closes with Esc.
#include "UiLookups.h"
#include <mutex>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include "Platform.Db.Connection.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UiCaptions.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.Utils.Dialog.h"
#include "uShellInterfaces.h"

namespace Zuv::Ui::Testing {

namespace {

using E = TStateOfVisualComponents;

// Perguntou compares the whole message with this text, so the two must agree to the letter,
// accents and punctuation included.
const char* const Oferta = "O cadastro ainda não tem nenhum registro. Deseja abri-lo para incluir um novo?";

// Deferred deletions are sent by hand because processEvents may leave them pending when no event
// loop is running. The checks that a list has closed depend on this: a QPointer turns null only
// once its form is really deleted.
void Assentar() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The key as the clerk presses it: to the focused control of the window (its key preview reads it there).
void Tecla(QWidget& AJanela, Qt::Key AKey) {
    // The events are sent straight to the control, so the window need not be the active one. Both
    // go out before Assentar runs, so a deletion that the press puts off waits until the release
    // is delivered.
    QWidget* alvo = AJanela.focusWidget() ? AJanela.focusWidget() : &AJanela;
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier);
    QApplication::sendEvent(alvo, &press);
    QApplication::sendEvent(alvo, &release);
    Assentar();
}

// What a modal register showed and how it closed.
struct RModal {
    std::string Classe;
    TModo Modo;
    bool Novo = false;
    bool FechouComEsc = false, FechouComBotao = false;
    std::vector<std::string> DicasCortadas;
};

// Takes the place of a modal run: it shows the form without blocking, tries both ways of closing
// it and returns, so the click that opened the register can go on. The form is left hidden, not
// deleted.
RModal Examinar(TFVantrelUIBaseCadastro& AForm) {
    RModal r;
    r.Classe = AForm.NomeClasse();
    AForm.show();
    Assentar();
    // The mode and the button are read while the form is shown, since a button in a hidden form is
    // not visible either.
    r.Modo = AForm.Presenter().Modo();
    r.Novo = AForm.btNovo()->isVisible() && AForm.btNovo()->isEnabled();
    // Only cuts whose text starts with a key hint are kept: "[F8] Novo" counts, "Modo Cadastro
    // [F8]" does not.
    for (const auto& corte : CutCaptions(AForm))
        if (corte.Text.startsWith(QStringLiteral("[F")) || corte.Text.startsWith(QStringLiteral("[Alt")))
            r.DicasCortadas.push_back(corte.Text.toStdString());
    Tecla(AForm, Qt::Key_Escape);
    r.FechouComEsc = !AForm.isVisible();
    // A screen that Esc left open is taken away here, so that the walk goes on.
    AForm.hide();
    // Shown again so that the second way of closing is tried on a visible form, whatever Esc did.
    AForm.show();
    Assentar();
    // The window's close button.
    r.FechouComBotao = AForm.close() && !AForm.isVisible();
    AForm.hide();
    return r;
}

std::string Nome(const QWidget& AEdit) {
    return AEdit.objectName().toStdString();
}

// ADesde is the number of dialogs shown before the click: with 3 shown earlier the search starts
// at index 3, so an offer made to a former edit does not count.
bool Perguntou(const Vantrel::Core::THeadlessDialogForm& ADialogos, std::size_t ADesde) {
    const auto shown = ADialogos.Shown();
    for (std::size_t i = ADesde; i < shown.size(); ++i)
        if (shown[i].IsQuestion && shown[i].Message == Oferta)
            return true;
    return false;
}

void ConferirModal(const std::string& AEditor, const std::string& AComo, const std::vector<RModal>& AModais,
                   bool AComNovo, std::vector<std::string>& AFalhas) {
    // Exactly one register must have opened. With none or several there is no single one to judge,
    // so the count is the only failure added.
    if (AModais.size() != 1) {
        AFalhas.push_back(AEditor + ": " + AComo + " abriu " + std::to_string(AModais.size()) + " cadastros");
        return;
    }
    const RModal& m = AModais.front();
    const std::string onde = AEditor + " (" + m.Classe + ", " + AComo + "): ";
    // The checks below add up, so one register can bring several failures. "Novo" is asked for
    // only when the offer to add a row was accepted.
    if (m.Modo.Contains(E::modoPopup))
        AFalhas.push_back(onde + "o cadastro abriu no modo da lista suspensa");
    if (AComNovo && !m.Novo)
        AFalhas.push_back(onde + "sem \"Novo\"");
    if (!m.FechouComEsc)
        AFalhas.push_back(onde + "Esc não fechou a janela");
    if (!m.FechouComBotao)
        AFalhas.push_back(onde + "o botão de fechar não fechou a janela");
    for (const auto& dica : m.DicasCortadas)
        AFalhas.push_back(onde + "dica cortada: " + dica);
}

// Every permission granted, no user logged in.
class TControleAcessoLiberado : public App::IAccessControl {
public:
    // The pointer passed by reference is left as the caller had it, here and in
    // DicionarioPermissoes and GroupManager.
    void UserManager(std::shared_ptr<App::IUserManager>&) override {}
    void DicionarioPermissoes(std::shared_ptr<Vantrel::Core::IPermissionTree>&) override {}
    std::shared_ptr<Vantrel::Core::IUser> UsuarioLogado() override { return nullptr; }
    void GroupManager(std::shared_ptr<App::IGroupManager>&) override {}
    bool AlterarSenha(const std::string&, const std::string&) override { return false; }
    std::string CalcularHashUsuario(const std::shared_ptr<Vantrel::Core::IUser>&) override { return {}; }
    std::string CalcularHashUsuario(const std::string&, const std::string&, const std::string&,
                                    const std::string&, const std::string&, const std::string&,
                                    const std::string&, const std::string&) override {
        return {};
    }
    std::string CalcularHashGrupo(const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    std::string CalcularHashPermissao(int, const std::string&, const std::string&) override { return {}; }
    // Returns for whatever permission is named and throws nothing, so no check is refused.
    void VerificarPermissao(const std::string&) override {}
    int QtdUsuariosLogados() override { return 0; }
};

} // namespace

namespace {

// Holds the function that yields the connection in use. The factory in the container calls it each
// time it runs, so the connection can change without a new registration.
std::function<std::shared_ptr<Platform::Db::IDBConnection>()>& ConexaoAtual() {
    static std::function<std::shared_ptr<Platform::Db::IDBConnection>()> conexao;
    return conexao;
}

} // namespace

TConexaoNoConteiner::TConexaoNoConteiner(std::shared_ptr<Platform::Db::IDBConnection> AConexao) {
    // Set by every object, while the registration below happens once. The function holds a share
    // of the connection, which keeps it alive until the function is replaced.
    ConexaoAtual() = [AConexao] { return AConexao; };
    // Static like the flag, so that later objects also learn whether the registration was made
    // here. If someone else had registered a connection first, it stays false and that
    // registration is left in place.
    static bool nossa = false;
    static std::once_flag once;
    std::call_once(once, [] {
        auto& container = Platform::Di::GlobalContainer();
        if (container.IsRegistered<Platform::Db::IDBConnection>())
            return;
        container.RegisterFactory<Platform::Db::IDBConnection>([] { return ConexaoAtual()(); });
        container.Build();
        nossa = true;
    });
    FRegistrada = nossa;
}

// Puts a function that throws in place of the connection and so gives up its share of it. The
// function is common to all objects: destroying one also cuts off another still alive, so they
// should follow one another.
TConexaoNoConteiner::~TConexaoNoConteiner() {
    ConexaoAtual() = []() -> std::shared_ptr<Platform::Db::IDBConnection> {
        throw Platform::Rtl::Exception("Nenhuma conexão registrada");
    };
}

void RegistrarControleAcessoLiberado() {
    auto& container = Platform::Di::GlobalContainer();
    // An access control registered earlier stays in force, and a repeated call does nothing.
    if (container.IsRegistered<App::IAccessControl>())
        return;
    const auto controle = std::make_shared<TControleAcessoLiberado>();
    container.RegisterFactory<App::IAccessControl>(
        [controle]() -> std::shared_ptr<App::IAccessControl> { return controle; });
    container.Build();
}

RPesquisasVazias VerificarPesquisasVazias(QWidget& AJanela, Vantrel::Core::THeadlessDialogForm& ADialogos,
                                          TButtonEditManager* AManager) {
    RPesquisasVazias resultado;
    // Without a manager of its own the caller gets the global one. Both hooks are replaced during
    // the walk, so their former values are kept here.
    TButtonEditManager& manager = AManager ? *AManager : ButtonEditManager();
    const auto modalAnterior = manager.MostrarModal;
    const auto popupAnterior = manager.AoAbrirPopup;
    std::vector<RModal> modais;
    QPointer<TFVantrelUIBaseCadastro> popup;
    manager.MostrarModal = [&modais](TFVantrelUIBaseCadastro& AForm) { modais.push_back(Examinar(AForm)); };
    manager.AoAbrirPopup = [&popup](TFVantrelUIBaseCadastro& AForm) { popup = &AForm; };
    auto& falhas = resultado.Falhas;
    for (auto* edit : AJanela.findChildren<Platform::Widgets::TButtonEdit*>()) {
        if (!manager.Registrado(edit) || !edit->OnButtonClick)
            continue;
        const std::string nome = Nome(*edit);
        // Only lookups on empty registers are tried. One with rows is listed by name and its
        // button is not clicked.
        if (!manager.CadastroVazio(edit)) {
            resultado.ComRegistros.push_back(nome);
            continue;
        }
        const bool abrePopup = manager.Parametros(edit).AbrirPopup;
        const QString antes = edit->text();

        // The offer, answered yes: the register with "Novo".
        modais.clear();
        // Count and answer come before the click, because the question is asked and answered while
        // the click is running.
        auto desde = ADialogos.Shown().size();
        ADialogos.PushAnswer(true);
        edit->OnButtonClick(0);
        Assentar();
        if (!Perguntou(ADialogos, desde))
            falhas.push_back(nome + ": o botão não ofereceu abrir o cadastro vazio");
        ConferirModal(nome, "oferta aceita", modais, true, falhas);
        if (!modais.empty())
            resultado.Verificadas.push_back(nome + ": " + modais.front().Classe);

        // Answered no: the search itself, which closes with Esc.
        modais.clear();
        // Cleared with the list of modals, so that nothing from the accepted offer is taken for a
        // result of the refused one.
        popup = nullptr;
        desde = ADialogos.Shown().size();
        ADialogos.PushAnswer(false);
        edit->OnButtonClick(0);
        Assentar();
        if (!Perguntou(ADialogos, desde))
            falhas.push_back(nome + ": o botão não ofereceu abrir o cadastro vazio (segunda vez)");
        if (abrePopup) {
            if (!popup) {
                falhas.push_back(nome + ": a lista suspensa não abriu");
            } else {
                Tecla(*popup, Qt::Key_Escape);
                // Both must hold: the manager no longer counts a list as open, and the form itself
                // has been deleted.
                if (manager.PopupAberto() || popup)
                    falhas.push_back(nome + ": Esc não fechou a lista suspensa");
                // A list that Esc left open is closed through the manager, so that the next click
                // starts without one.
                if (popup)
                    manager.ButtonEditOnFormPopupClose({}, {}, nullptr);
                // "Modo Cadastro [F8]": the register, once the list has closed.
                ADialogos.PushAnswer(false);
                edit->OnButtonClick(0);
                Assentar();
                if (!popup) {
                    falhas.push_back(nome + ": a lista suspensa não abriu (segunda vez)");
                } else {
                    // Emptied just before the click, so that only the register this button opens
                    // is counted.
                    modais.clear();
                    popup->btModoCadastro()->click();
                    Assentar();
                    if (manager.PopupAberto())
                        falhas.push_back(nome + ": \"Modo Cadastro [F8]\" não fechou a lista suspensa");
                    ConferirModal(nome, "Modo Cadastro [F8]", modais, false, falhas);
                }
            }
        } else {
            // Without a drop-down list the search is itself a modal register, already examined by
            // the hook during the second click.
            ConferirModal(nome, "pesquisa", modais, false, falhas);
        }
        // Nothing was chosen in any round, so the field must hold the text it had before the first
        // click.
        if (edit->text() != antes)
            falhas.push_back(nome + ": o campo mudou sem escolha (" + edit->text().toStdString() + ")");
    }
    if (manager.PopupAberto())
        manager.ButtonEditOnFormPopupClose({}, {}, nullptr);
    // The replaced hooks refer to local variables of this function, so they must be gone before it
    // returns.
    manager.MostrarModal = modalAnterior;
    manager.AoAbrirPopup = popupAnterior;
    return resultado;
}

// Failures come first, one to a line, then the two lists, as in "verificadas: [edCliente:
// TFCliente]" and "com registros: [edCidade]". Both headings are written even when their lists are
// empty.
std::string Descrever(const RPesquisasVazias& AResultado) {
    std::string texto;
    for (const auto& f : AResultado.Falhas)
        texto += f + "\n";
    texto += "verificadas:";
    for (const auto& v : AResultado.Verificadas)
        texto += " [" + v + "]";
    texto += "\ncom registros:";
    for (const auto& v : AResultado.ComRegistros)
        texto += " [" + v + "]";
    return texto;
}

} // namespace Zuv::Ui::Testing
