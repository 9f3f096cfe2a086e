// The register windows keep their keys after a dialog closed over them: a message box of the window, and the
// permit's tax-line editor cancelled while its unknown revenue code was being told, after which no control of
// the window has the focus. F4 still saves.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "Entidades.Zuv.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UFCadAlvara.h"
#include "UFCadContribuintes.h"
#include "UFCadDAM.h"
#include "UFCadHabite.h"
#include "UFCadITBI.h"
#include "UFCadReceitas.h"
#include "UFCadRegistro.h"
#include "UFCadTomadores.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Dialogs.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Documents.Impostos.h"
#include "Zuv.Ui.Registers.Tributarios.h"

namespace {

using EModo = Zuv::Ui::TStateOfVisualComponents;
using TTela = std::unique_ptr<Zuv::Ui::TFVantrelUIBaseCadastro>;

QApplication& AplicacaoTeclas() {
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// Closes every modal dialog as it opens, as the clerk's OK does; the real boxes of the program are shown.
class TDialogosReais {
public:
    explicit TDialogosReais(Zuv::Documents::Testing::TDocumentosDatabase& ABase,
                            Vantrel::Core::THeadlessDialogForm& AHeadless)
        : FHeadless(AHeadless) {
        (void)ABase;
        Vantrel::Core::TDialogUtils::SetDialogForm(std::make_shared<Zuv::Ui::TQtDialogForm>());
        QObject::connect(&FFechar, &QTimer::timeout, [this] {
            if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++Fechados;
                dialogo->reject();
            }
        });
        FFechar.start(20);
    }
    ~TDialogosReais() {
        FFechar.stop();
        Vantrel::Core::TDialogUtils::SetDialogForm(
            std::shared_ptr<Vantrel::Core::IDialogForm>(std::shared_ptr<void>(), &FHeadless));
    }
    int Fechados = 0;

private:
    Vantrel::Core::THeadlessDialogForm& FHeadless;
    QTimer FFechar;
};

class TeclasDepoisDeDialogos : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    TeclasDepoisDeDialogos() {
        AplicacaoTeclas();
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
    }
    ~TeclasDepoisDeDialogos() override { Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior); }

    std::function<std::shared_ptr<Platform::Db::IDBConnection>()> Provedor() {
        return [this] { return Conexao(); };
    }
    // A window in insert mode with its buttons, shown and active, as the list's "Novo" opens it.
    template <class F> TTela Abrir() {
        auto form = std::make_unique<F>(nullptr, Provedor());
        form->SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
            true, Conexao(), Zuv::Model::Testing::ModelExplorer()));
        form->SetModo({EModo::modoInsercao, EModo::pnlCadastro, EModo::pnlBotoes, EModo::btnSalvarVisible,
                       EModo::btnSalvarEnabled, EModo::btnCancelarVisible, EModo::btnCancelarEnabled});
        form->Presenter().SetVerificarPermissao([](const std::string&) {});
        if constexpr (std::is_base_of_v<Zuv::Ui::Registers::TFCadRegistro, F>) {
            form->Regras().Servicos().UsuarioSistema = [] { return true; };
            form->Regras().Servicos().CidadeMunicipio = [] {
                return std::optional<Zuv::Ui::Registers::RCidadeMunicipio>();
            };
        }
        form->resize(1000, 700);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    // F4 as the window system gives it: to the focused control, else to the active window, else to the window
    // the dialog was over.
    static void F4(QWidget* AJanela) {
        QWidget* alvo = QApplication::focusWidget()    ? QApplication::focusWidget()
                        : QApplication::activeWindow() ? QApplication::activeWindow()
                                                       : AJanela;
        QTest::keyClick(alvo, Qt::Key_F4);
    }
    // Whether the save ran: its question, or a check that came before it.
    bool SalvarRodou(std::size_t AAntes) {
        const auto caixas = Dialogos().Shown();
        return caixas.size() > AAntes;
    }

    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
};

} // namespace

TEST_F(TeclasDepoisDeDialogos, EveryRegisterWindowSavesWithF4AfterAMessageBoxClosedOverIt) {
    std::vector<std::pair<std::string, std::function<TTela()>>> telas = {
        {"TFCadAlvara", [this] { return Abrir<Zuv::Ui::Documents::TFCadAlvara>(); }},
        {"TFCadITBI", [this] { return Abrir<Zuv::Ui::Documents::TFCadITBI>(); }},
        {"TFCadHabite", [this] { return Abrir<Zuv::Ui::Documents::TFCadHabite>(); }},
        {"TFCadDAM", [this] { return Abrir<Zuv::Ui::Dam::TFCadDAM>(); }},
        {"TFCadReceitas", [this] { return Abrir<Zuv::Ui::Registers::TFCadReceitas>(); }},
        {"TFCadTomadores", [this] { return Abrir<Zuv::Ui::Registers::TFCadTomadores>(); }},
        {"TFCadContribuintes", [this] { return Abrir<Zuv::Ui::Registers::TFCadContribuintes>(); }},
#define ZUV_TELA_CADASTRO(F, E) {#F, [this] { return Abrir<Zuv::Ui::Registers::F>(); }},
#include "Zuv.Ui.Registers.Telas.inc"
#undef ZUV_TELA_CADASTRO
    };
    int semSalvar = 0;
    for (const auto& [classe, abrir] : telas) {
        SCOPED_TRACE(classe);
        TTela form = abrir();
        ASSERT_NE(form->Presenter().State(), Zuv::Ui::TState::browse);
        // The reference tables are not the clerk's to change: no save, no F4.
        if (!form->btSalvar()->isEnabled()) {
            ++semSalvar;
            Dialogos().PushAnswer(true);
            form->close();
            continue;
        }
        {
            TDialogosReais reais(*this, Dialogos());
            Vantrel::Core::TDialogUtils::ShowMessage("Aviso da janela.",
                                                     Vantrel::Core::TMsgDlgType::mtInformation);
            QApplication::processEvents();
            EXPECT_EQ(reais.Fechados, 1);
        }
        const auto antes = Dialogos().Shown().size();
        Dialogos().PushAnswer(false);
        F4(form.get());
        EXPECT_TRUE(SalvarRodou(antes)) << "F4 reached nothing";
        Dialogos().PushAnswer(true);
        form->close();
        QApplication::processEvents();
    }
    EXPECT_LE(semSalvar, 5);
}

// The permit's tax-line editor: an unknown revenue code told as "Cancelar" is clicked, the editor closes
// under the box; F4 then still saves, and the focus is on the tax lines again.
TEST_F(TeclasDepoisDeDialogos, ThePermitSavesWithF4AfterTheTaxLineEditorIsCancelledOverItsMessage) {
    TTela form = Abrir<Zuv::Ui::Documents::TFCadAlvara>();
    auto* alvara = static_cast<Zuv::Ui::Documents::TFCadAlvara*>(form.get());
    auto* painel = alvara->Impostos;
    QTest::mouseClick(painel->btInserirImposto, Qt::LeftButton);
    ASSERT_TRUE(painel->EditorAberto());
    QTest::keyClicks(painel->ed_imposto, QStringLiteral("999"));
    {
        TDialogosReais reais(*this, Dialogos());
        QTest::mouseClick(painel->btCancelarImposto, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(reais.Fechados, 1) << "\"Receita não encontrada!\"";
    }
    ASSERT_FALSE(painel->EditorAberto());
    const auto antes = Dialogos().Shown().size();
    Dialogos().PushAnswer(false);
    F4(form.get());
    EXPECT_TRUE(SalvarRodou(antes)) << "F4 reached nothing";
    ASSERT_NE(form->focusWidget(), nullptr);
    EXPECT_TRUE(form->focusWidget()->isVisible());
    EXPECT_FALSE(painel->ed_imposto->hasFocus());
    Dialogos().PushAnswer(true);
    form->close();
    QApplication::processEvents();
}
