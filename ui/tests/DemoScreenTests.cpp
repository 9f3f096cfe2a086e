// The demonstration register screen over the fixture table, shown as a person would see it; the screenshot is
// kept in the build folder (screenshots/). Under Xvfb (the ui_demo_screen_xvfb test) it is taken from the X
// server's screen, elsewhere from the widget itself.
#include <filesystem>
#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include "UiTestSupport.h"
#include "Vantrel.UI.Grid.Server.h"

using namespace Zuv::Ui;
using E = TStateOfVisualComponents;

TEST(DemoScreen, RegisterScreenScreenshot) {
    UiTest::Application();
    UiTest::ResetTables();
    auto dialogs = UiTest::InstallHeadlessDialogs();
    const char* nomes[] = {"Rua das Acácias", "Avenida Brasil", "Travessa do Comércio", "Rua Sete de Setembro",
                           "Praça da Matriz", "Rua João Pessoa", "Avenida Getúlio Vargas", "Rua XV de Novembro"};
    for (int i = 0; i < 8; ++i)
        UiTest::InsertRua(i + 1, nomes[i], std::to_string(88000100 + i * 7));

    UiTest::TFCadRuaDemo form;
    form.SetDAO(UiTest::NewDAO());
    form.SetClazz(typeid(UiTest::TRuaTeste));
    form.SetTitulo("Cadastro de Logradouros");
    form.SetModo(ModoPadraoFormManager + TModo{E::pnlCadastro});
    form.resize(900, 560);
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(form.Grid()->RecordCount(), 8);
    form.Grid()->Locate("ID", 3);
    QApplication::processEvents();
    EXPECT_EQ(form.edNome->text().toStdString(), "Travessa do Comércio") << "the edit page follows the row";
    form.btEditar()->click();
    QTest::qWait(200);

    const char* dir = std::getenv("ZUV_SCREENSHOT_DIR");
    const std::filesystem::path folder = dir && *dir ? dir : ZUV_SCREENSHOT_DEFAULT_DIR;
    std::filesystem::create_directories(folder);
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    QPixmap shot;
    if (x11) {
        QScreen* screen = form.screen();
        ASSERT_NE(screen, nullptr);
        const QRect frame = form.frameGeometry();
        shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        shot = form.grab();
    }
    const auto file = folder / (x11 ? "register-screen-xvfb.png" : "register-screen-offscreen.png");
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::cout << "screenshot: " << file.string() << '\n';

    dialogs->PushAnswer(true);
    form.btCancelar()->click();
}
