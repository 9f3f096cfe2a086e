// The ITBI and occupancy certificate print options offscreen: their captions and presets, the answers of an
// untouched dialog, the document services' print request answered through the form manager, and the occupancy
// certificate's screenshot (under Xvfb from the X server's screen, ctest ui_documents_screen_xvfb).
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include "UFImprimirAlvara.h"
#include "UFImprimirHabite.h"
#include "UFImprimirITBI.h"
#include "UiCaptions.h"
#include "UiScreenshot.h"
#include "Vantrel.UI.Campos.h"
#include "Zuv.Documents.Impressao.h"
#include "Zuv.Ui.Documents.Registration.h"

using namespace Zuv::Ui::Documents;

namespace {

// Same rule as in the other test files linked into this program: reuse the application if there is
// one, else create it from static arguments, to which Qt keeps references.
QApplication& AplicacaoDocumentos() {
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// What differs between the print dialogs: class name, object name of the document choice, its
// caption and the button's text. Criar returns the common base, so one test body serves them all.
struct RDialogo {
    const char* Janela;
    const char* Campo;
    const char* Legenda;
    const char* Botao;
    std::function<std::unique_ptr<TFImprimirDocumento>()> Criar;
};

// A fresh table at each call. The dots in the captions are part of the text and are compared
// exactly.
std::vector<RDialogo> Dialogos() {
    return {{"TFImprimirAlvara", "ed_alvara", "Alvará............:", "Emitir Alvará",
             [] { return std::make_unique<TFImprimirAlvara>(); }},
            {"TFImprimirITBI", "ed_itbi", "Declaração de ITBI:", "Emitir ITBI",
             [] { return std::make_unique<TFImprimirITBI>(); }},
            {"TFImprimirHabite", "ed_habite", "Habite-se.........:", "Emitir Habite-se",
             [] { return std::make_unique<TFImprimirHabite>(); }}};
}

class ImprimirDocumentosWindow : public ::testing::Test {
protected:
    void SetUp() override { AplicacaoDocumentos(); }
};

} // namespace

TEST_F(ImprimirDocumentosWindow, EachDocumentNamesItsChoiceAndButtonAndAnUntouchedDialogPrintsBothPages) {
    for (const auto& d : Dialogos()) {
        SCOPED_TRACE(d.Janela);
        auto dialogo = d.Criar();
        EXPECT_EQ(dialogo->windowTitle(), QString::fromUtf8("Opções de Impressão"));
        EXPECT_EQ(dialogo->ed_documento->objectName(), QString::fromLatin1(d.Campo));
        EXPECT_EQ(dialogo->btEmitir->text(), QString::fromUtf8(d.Botao));
        // The caption is looked for among all the dialog's labels by its exact text, so the test
        // does not depend on the label's object name.
        bool legenda = false;
        for (auto* label : dialogo->findChildren<QLabel*>())
            legenda = legenda || label->text() == QString::fromUtf8(d.Legenda);
        EXPECT_TRUE(legenda);
        dialogo->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogo.get()));
        // Nothing was chosen before this click, so the answers below are the defaults: document
        // and slip both printed, the slip not on a separate sheet.
        QTest::mouseClick(dialogo->btEmitir, Qt::LeftButton);
        EXPECT_EQ(dialogo->result(), QDialog::Accepted);
        EXPECT_TRUE(dialogo->ImprimirDocumento);
        EXPECT_TRUE(dialogo->ImprimirDam);
        EXPECT_FALSE(dialogo->DamFolhaSeparada);
    }
    // The document's own names reach the same answers.
    TFImprimirITBI itbi;
    // Set through the ITBI's own name and read through the base's: both must reach one value, just
    // as ed_itbi and ed_documento must be the same widget.
    itbi.ImprimirItbi = true;
    EXPECT_TRUE(itbi.ImprimirDocumento);
    EXPECT_EQ(itbi.ed_itbi, itbi.ed_documento);
    TFImprimirHabite habite;
    EXPECT_EQ(habite.ed_habite, habite.ed_documento);
}

// PedirOpcoesImpressao runs the dialog modally and returns only after it closes, so the test
// cannot act on it in sequence. A timer callback started beforehand plays the user from inside the
// modal loop.
TEST_F(ImprimirDocumentosWindow, TheServicesRequestOpensTheDialogWithItsPresetAndReturnsTheAnswers) {
    RegisterDocumentsUiClasses();
    struct Case {
        const char* Janela;
        bool Mostrar;
        QString Documento, Dam;
        bool Emitir;
    };
    // From the slip list an ITBI opens with "N" for the declaration, from its own list with "S"; the
    // occupancy certificate always asks with "S".
    for (const Case& c :
         {Case{"TFImprimirITBI", false, "N", "S", true}, Case{"TFImprimirITBI", true, "S", "S", true},
          Case{"TFImprimirHabite", true, "S", "S", true}, Case{"TFImprimirAlvara", false, "N", "S", true},
          Case{"TFImprimirITBI", true, "S", "S", false}}) {
        SCOPED_TRACE(std::string(c.Janela) + (c.Mostrar ? " S" : " N"));
        QString documento, dam;
        // Proves that the callback really met the dialog; without it, a request that returned with
        // no dialog could pass for a cancelled one.
        bool fechado = false;
        // Once the modal run shows the dialog: its values read, then "Emitir" or "Cancelar".
        std::function<void()> responder = [&] {
            // The callback may run before the dialog is the active modal window. In that case it
            // tries again after 10 ms instead of reading a null pointer.
            auto* dialogo = qobject_cast<TFImprimirDocumento*>(QApplication::activeModalWidget());
            if (!dialogo) {
                QTimer::singleShot(10, responder);
                return;
            }
            // The codes are read before the click, while the dialog still shows its preset. For
            // code N the text on show must begin with "N - ", the first four characters of "N -
            // Não".
            documento = QString::fromStdString(Zuv::Ui::CodigoEscolhido(dialogo->ed_documento));
            dam = QString::fromStdString(Zuv::Ui::CodigoEscolhido(dialogo->ed_dam));
            // Each choice shows its whole item.
            EXPECT_EQ(dialogo->ed_documento->currentText().left(4), documento + QStringLiteral(" - "));
            dialogo->ck_vias_dam->setChecked(true);
            QTest::mouseClick(c.Emitir ? dialogo->btEmitir : dialogo->btCancelar, Qt::LeftButton);
            fechado = true;
        };
        // Must be scheduled before the request, which blocks until the dialog is answered.
        QTimer::singleShot(0, responder);
        const auto opcoes = Zuv::Documents::PedirOpcoesImpressao({c.Janela, 7, c.Mostrar});
        EXPECT_TRUE(fechado);
        EXPECT_EQ(documento, c.Documento);
        EXPECT_EQ(dam, c.Dam);
        // Cancelling gives no options at all rather than options set to false; the last case
        // checks that. ASSERT keeps the two sides in step before the answers are read.
        ASSERT_EQ(opcoes.has_value(), c.Emitir);
        if (opcoes) {
            // The document's answer follows the preset, since the callback leaves that choice
            // alone. The separate sheet is true because the callback ticked its box.
            EXPECT_EQ(opcoes->ImprimirDocumento, c.Documento == "S");
            EXPECT_TRUE(opcoes->ImprimirDam);
            EXPECT_TRUE(opcoes->DamFolhaSeparada);
        }
    }
}

// The print options keep their size: the window system gets one least and greatest size, which a resize does
// not pass; every caption and item is shown whole.
TEST_F(ImprimirDocumentosWindow, ThePrintOptionsCannotBeResizedAndShowEveryCaptionWhole) {
    // The factory is copied into the lambda because the table returned by Dialogos() is a
    // temporary that ends with the loop, while these functions are called after it.
    std::vector<std::pair<std::string, std::function<std::unique_ptr<QDialog>()>>> janelas;
    for (const auto& d : Dialogos())
        janelas.emplace_back(d.Janela, [criar = d.Criar]() -> std::unique_ptr<QDialog> { return criar(); });
    for (const auto& [nome, criar] : janelas) {
        SCOPED_TRACE(nome);
        auto dialogo = criar();
        // The cast holds because the entries come from Dialogos(), whose factories all return a
        // TFImprimirDocumento.
        auto* impressao = static_cast<TFImprimirDocumento*>(dialogo.get());
        impressao->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(impressao));
        // The longer item chosen in both choices.
        Zuv::Ui::EscolherCodigo(impressao->ed_documento, "N");
        Zuv::Ui::EscolherCodigo(impressao->ed_dam, "N");
        QApplication::processEvents();
        const QSize tamanho = dialogo->size();
        // Equal least and greatest sizes fix the window. Asking for 200 by 150 pixels more must
        // then leave it as it was.
        EXPECT_EQ(dialogo->minimumSize(), dialogo->maximumSize());
        EXPECT_EQ(dialogo->minimumSize(), tamanho);
        dialogo->resize(tamanho + QSize(200, 150));
        QApplication::processEvents();
        EXPECT_EQ(dialogo->size(), tamanho);
        const auto cortes = Zuv::Ui::Testing::CutCaptions(*dialogo);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
        EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*dialogo, "opcoes_" + nome).empty());
        dialogo->close();
    }
}

// A plain TEST without the fixture, so it has to see to the application itself before building the
// dialog.
TEST(ImprimirHabiteScreen, LeavesItsScreenshot) {
    AplicacaoDocumentos();
    TFImprimirHabite dialogo;
    dialogo.show();
    dialogo.move(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    QApplication::processEvents();
    const auto arquivo = Zuv::Ui::Testing::SaveScreenshot(dialogo, "imprimir_habite");
    ASSERT_FALSE(arquivo.empty());
    // A coarse check that an image was written and not an empty or truncated file; it says nothing
    // about what the picture shows.
    EXPECT_GT(std::filesystem::file_size(arquivo), 1000u);
    std::cout << "screenshot: " << arquivo.string() << '\n';
}
