// The demonstration register screen over the fixture table, shown as a person would see it; the screenshot is
// kept in the build folder (screenshots/). Under Xvfb (the ui_demo_screen_xvfb test) it is taken from the X
// server's screen, elsewhere from the widget itself.
#include <filesystem>
#include <iostream>
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include "UiScreenshot.h"
#include "UiTestSupport.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Server.h"

using namespace Zuv::Ui;
using E = TStateOfVisualComponents;

namespace {

// The window's screenshot in the build's screenshots folder; a failed grab or save fails the test.
std::filesystem::path Screenshot(QWidget& AForm, const std::string& AName) {
    const auto file = Zuv::Ui::Testing::SaveScreenshot(AForm, AName);
    EXPECT_FALSE(file.empty()) << AName;
    std::cout << "screenshot: " << file.string() << '\n';
    return file;
}

} // namespace

TEST(DemoScreen, RegisterScreenScreenshot) {
    UiTest::Application();
    UiTest::ResetTables();
    auto dialogs = UiTest::InstallHeadlessDialogs();
    const char* nomes[] = {"Rua das Acácias",        "Avenida Brasil",    "Travessa do Comércio",
                           "Rua Sete de Setembro",   "Praça da Matriz",   "Rua João Pessoa",
                           "Avenida Getúlio Vargas", "Rua XV de Novembro"};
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
    // On a real X server the window becomes active when the server says so: the keys below go to the focused
    // grid only once it is, and an activation arriving later would move the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QApplication::processEvents();
    ASSERT_EQ(form.Grid()->RecordCount(), 8);
    form.Grid()->Locate("ID", 3);
    QApplication::processEvents();
    EXPECT_EQ(form.edNome->text().toStdString(), "Travessa do Comércio") << "the edit page follows the row";
    form.btEditar()->click();
    QTest::qWait(200);

    const auto file = Screenshot(form, "register-screen");
    EXPECT_GT(std::filesystem::file_size(file), 1000u);

    dialogs->PushAnswer(true);
    form.btCancelar()->click();
}

TEST(DemoScreen, GroupedRegisterScreenScreenshot) {
    UiTest::Application();
    UiTest::ResetTables();
    auto dialogs = UiTest::InstallHeadlessDialogs();
    struct RRua {
        const char* Nome;
        const char* Cep;
    };
    const RRua ruas[] = {{"Rua das Acácias", "88000100"},        {"Avenida Brasil", "88000100"},
                         {"Travessa do Comércio", "88000100"},   {"Rua Sete de Setembro", "88015200"},
                         {"Praça da Matriz", "88015200"},        {"Rua João Pessoa", "88030300"},
                         {"Avenida Getúlio Vargas", "88030300"}, {"Rua XV de Novembro", "88030300"},
                         {"Rua Felipe Schmidt", "88030300"}};
    int id = 0;
    for (const auto& r : ruas)
        UiTest::InsertRua(++id, r.Nome, r.Cep);

    UiTest::TFCadRuaDemo form;
    form.SetDAO(UiTest::NewDAO());
    form.SetClazz(typeid(UiTest::TRuaTeste));
    form.SetTitulo("Cadastro de Logradouros");
    form.SetModo(ModoPadraoFormManager + TModo{E::pnlCadastro});
    // The captions and the mask of the edit page.
    form.Grid()->SetCaption("ID", QStringLiteral("Código"), Platform::Widgets::TGridDisplayMask::Inteiro);
    form.Grid()->SetCaption("NOME", QStringLiteral("Nome do logradouro"));
    form.Grid()->SetCaption("CEP", QStringLiteral("CEP"), Platform::Widgets::TGridDisplayMask::CEP);
    form.resize(900, 600);
    form.show();
    form.activateWindow();
    // On a real X server the window becomes active when the server says so: the keys below go to the focused
    // grid only once it is, and an activation arriving later would move the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QApplication::processEvents();
    ASSERT_TRUE(GridManager().IsRegistered(*form.Grid()));
    cxGridManager().AddSummary(*form.Grid(), {{"ID", TSummaryKind::skCount}});
    // F6 shows the group-by box, F3 the filter row, as their hints say.
    form.Grid()->SetFocus();
    QTest::keyClick(form.Grid()->Table().viewport(), Qt::Key_F6);
    EXPECT_TRUE(form.Grid()->GroupByBoxVisible());
    QTest::keyClick(form.Grid()->Table().viewport(), Qt::Key_F3);
    EXPECT_TRUE(form.Grid()->FilterRowVisible());
    form.Grid()->AgruparPor("CEP");
    QApplication::processEvents();
    auto& model = form.Grid()->Model();
    ASSERT_EQ(model.RowKind(0), Platform::Widgets::TGridRowKind::GroupHeader);
    EXPECT_EQ(model.GroupCaption(0).toStdString(), "- CEP : 88000-100");
    EXPECT_EQ(
        model.Columns()[static_cast<std::size_t>(form.Grid()->ColumnIndex("NOME"))].Caption.toStdString(),
        "Nome do logradouro");
    EXPECT_EQ(model.CellText(4, form.Grid()->ColumnIndex("ID")).toStdString(), "QTD = 3")
        << "the group footer";
    form.Grid()->SetCurrentRow(4);
    QTest::qWait(200);

    EXPECT_GT(std::filesystem::file_size(Screenshot(form, "register-screen-grouped")), 1000u);
    // F6 again hides the box and ungroups, showing the grouped column again.
    form.Grid()->SetFocus();
    QTest::keyClick(form.Grid()->Table().viewport(), Qt::Key_F6);
    EXPECT_FALSE(form.Grid()->GroupByBoxVisible());
    EXPECT_EQ(form.Grid()->GroupedColumnCount(), 0);
    EXPECT_TRUE(form.Grid()->ColumnVisible(form.Grid()->ColumnIndex("CEP")));
}
