// The permit's print options offscreen: the values on show, the Enter order over the real widgets, what the
// combos accept, the answers after "Emitir Alvará", and the dialog opened by class name through the form
// manager.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "UFImprimirAlvara.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.UI.FormManager.h"
#include "Zuv.Ui.Documents.Registration.h"

using Zuv::Ui::Documents::TFImprimirAlvara;

namespace {

QApplication& Aplicacao() {
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

class ImprimirAlvaraWindow : public ::testing::Test {
protected:
    void SetUp() override { Aplicacao(); }
    // Shows the dialog and waits until it is the active window, so that focus and keys act as for a person.
    static void Mostrar(TFImprimirAlvara& ADialogo) {
        ADialogo.show();
        ADialogo.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ADialogo));
    }
    static QWidget* Foco(TFImprimirAlvara&) { return QApplication::focusWidget(); }
    static std::string Letra(const QComboBox* ACombo) { return Zuv::Ui::CodigoEscolhido(ACombo); }
};

} // namespace

TEST_F(ImprimirAlvaraWindow, OnShowTheCallersChoiceStaysTheSlipBecomesYesAndEnterWalksToTheButton) {
    struct Case {
        std::string Preset;
        QString Alvara; // as shown
    };
    for (const Case& c :
         {Case{"", "S - Sim"}, Case{"N", QString::fromUtf8("N - Não")}, Case{"S", "S - Sim"}}) {
        TFImprimirAlvara dialogo;
        dialogo.Preselecionar(c.Preset);
        Zuv::Ui::EscolherCodigo(dialogo.ed_dam, "N");
        Mostrar(dialogo);
        EXPECT_EQ(dialogo.windowTitle(), QString::fromUtf8("Opções de Impressão"));
        EXPECT_EQ(dialogo.ed_alvara->currentText(), c.Alvara) << c.Preset;
        EXPECT_EQ(dialogo.ed_dam->currentText(), QStringLiteral("S - Sim"));
        std::vector<QWidget*> caminho{Foco(dialogo)};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            caminho.push_back(Foco(dialogo));
        }
        EXPECT_EQ(caminho, (std::vector<QWidget*>{dialogo.ed_alvara, dialogo.ed_dam, dialogo.ck_vias_dam,
                                                  dialogo.btEmitir}));
        // Enter moved the focus only: nothing was emitted on the way.
        EXPECT_TRUE(dialogo.isVisible());
        EXPECT_TRUE(dialogo.btEmitir->isEnabled());
    }
    // With the slip choice disabled, Enter on the permit choice goes straight to the button.
    TFImprimirAlvara dialogo;
    dialogo.ed_dam->setEnabled(false);
    Mostrar(dialogo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(Foco(dialogo), dialogo.btEmitir);
}

// The choices show their whole item and keep its letter: "s" and "n" typed choose their item, any other key
// nothing.
TEST_F(ImprimirAlvaraWindow, TheCombosShowTheirItemsAndKeepOnlyTheLetterSOrN) {
    TFImprimirAlvara dialogo;
    Mostrar(dialogo);
    for (QComboBox* combo : {dialogo.ed_alvara, dialogo.ed_dam}) {
        EXPECT_FALSE(combo->isEditable());
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("S - Sim"));
        EXPECT_EQ(combo->itemText(1), QString::fromUtf8("N - Não"));
    }
    struct Case {
        Qt::Key Tecla;
        std::string Letra;
        QString Mostrado;
    };
    dialogo.ed_alvara->setFocus();
    for (const Case& c : {Case{Qt::Key_N, "N", QString::fromUtf8("N - Não")},
                          Case{Qt::Key_X, "N", QString::fromUtf8("N - Não")}, Case{Qt::Key_S, "S", "S - Sim"},
                          Case{Qt::Key_1, "S", "S - Sim"}}) {
        QTest::keyClick(dialogo.ed_alvara, c.Tecla);
        EXPECT_EQ(Letra(dialogo.ed_alvara), c.Letra) << c.Letra;
        EXPECT_EQ(dialogo.ed_alvara->currentText(), c.Mostrado);
    }
}

TEST_F(ImprimirAlvaraWindow, EmitirGivesTheThreeAnswersAndDisablesItself) {
    struct Case {
        QString Alvara, Dam;
        bool Vias;
    };
    for (const Case& c : {Case{"S", "S", true}, Case{"N", "S", false}, Case{"S", "N", false}}) {
        TFImprimirAlvara dialogo;
        Mostrar(dialogo);
        Zuv::Ui::EscolherCodigo(dialogo.ed_alvara, c.Alvara.toStdString());
        Zuv::Ui::EscolherCodigo(dialogo.ed_dam, c.Dam.toStdString());
        dialogo.ck_vias_dam->setChecked(c.Vias);
        dialogo.btEmitir->setFocus();
        QTest::keyClick(dialogo.btEmitir, Qt::Key_Return);
        EXPECT_EQ(dialogo.result(), QDialog::Accepted);
        EXPECT_FALSE(dialogo.btEmitir->isEnabled());
        EXPECT_EQ(dialogo.ImprimirAlvara, c.Alvara == "S");
        EXPECT_EQ(dialogo.ImprimirDam, c.Dam == "S");
        EXPECT_EQ(dialogo.DamFolhaSeparada, c.Vias);
    }
    TFImprimirAlvara dialogo;
    Mostrar(dialogo);
    QTest::mouseClick(dialogo.btCancelar, Qt::LeftButton);
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);
    EXPECT_FALSE(dialogo.ImprimirAlvara || dialogo.ImprimirDam || dialogo.DamFolhaSeparada);
}

TEST_F(ImprimirAlvaraWindow, OpensByClassNameWithTheCallersPresetAndGivesItsAnswersBack) {
    Zuv::Ui::Documents::RegisterDocumentsUiClasses();
    auto& manager = Zuv::Ui::FormManager();
    ASSERT_TRUE(manager.TelaRegistrada("TFImprimirAlvara"));
    Zuv::Ui::TFormCadastroEntry entry;
    QString mostrado;
    entry.BeforeShowProc = [&mostrado](const Zuv::Ui::TBeforeShowArgs& AArgs) {
        auto* dialogo = qobject_cast<TFImprimirAlvara*>(AArgs.Form());
        ASSERT_TRUE(dialogo);
        dialogo->Preselecionar("N");
        // Once the modal run shows it: the preset read, the separate sheets ticked, then "Emitir Alvará".
        QTimer::singleShot(0, dialogo, [dialogo, &mostrado] {
            mostrado = dialogo->ed_alvara->currentText();
            dialogo->ck_vias_dam->setChecked(true);
            QTest::mouseClick(dialogo->btEmitir, Qt::LeftButton);
        });
    };
    struct RRespostas {
        int Resultado = -1;
        bool Alvara = true, Dam = false, Vias = false;
    } respostas;
    entry.AfterCloseProc = [&respostas](const Zuv::Ui::TAfterCloseArgs& AArgs) {
        auto* dialogo = qobject_cast<TFImprimirAlvara*>(AArgs.Form());
        ASSERT_TRUE(dialogo);
        respostas = {dialogo->result(), dialogo->ImprimirAlvara, dialogo->ImprimirDam,
                     dialogo->DamFolhaSeparada};
    };
    EXPECT_EQ(manager.AbrirTela("TFImprimirAlvara", entry), nullptr);
    EXPECT_EQ(mostrado, QString::fromUtf8("N - Não"));
    EXPECT_EQ(respostas.Resultado, QDialog::Accepted);
    EXPECT_FALSE(respostas.Alvara);
    EXPECT_TRUE(respostas.Dam);
    EXPECT_TRUE(respostas.Vias);
}
