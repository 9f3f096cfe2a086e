// The DIRF export window offscreen on a database of the current schema: its controls, the taker's lookup, the
// checks' order and focus through the real widgets, an export from the button, the stored responsible person
// shown again; and its screenshot in the build folder (under Xvfb from the X server's screen, ctest
// ui_dirf_screen_xvfb).
#include <gtest/gtest.h>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include "DirfSeed.h"
#include "Platform.Di.Container.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Dialogs.h"
#include "UFDirfAnual.h"
#include "UiCaptions.h"
#include "UiLookups.h"
#include "UiScreenshot.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Zuv.Ui.Dirf.Registration.h"

using namespace Zuv::Ui::Dirf;
using namespace DirfTest;

namespace {

QApplication& AplicacaoDirf() {
    static int argc = 1;
    static char nome[] = "ui_dirf_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        Platform::Widgets::InstallMainThreadDispatcher();
        Zuv::Ui::InstalarGridManager();
        return a;
    }();
    return *app;
}

class TJanelaDirf : public ::testing::Test, public TDirfDatabase {
protected:
    void SetUp() override {
        AplicacaoDirf();
        Pasta = std::filesystem::temp_directory_path() / ("zuv-dirf-janela-" + std::to_string(::getpid()));
        std::filesystem::remove_all(Pasta);
        NovoDAOAnterior = Zuv::Ui::ButtonEditManager().NovoDAO;
        Zuv::Ui::ButtonEditManager().NovoDAO = [this] {
            return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Db.Connect());
        };
    }
    void TearDown() override {
        Zuv::Ui::ButtonEditManager().NovoDAO = NovoDAOAnterior;
        std::filesystem::remove_all(Pasta);
    }
    RDirfAmbiente Ambiente(const std::string& AUsuario = "ANA") {
        RDirfAmbiente a;
        a.Usuario = AUsuario;
        a.Conexao = Db.Connect();
        a.VerificarPermissao = [](const std::string&) {};
        a.DataHoraServidor = [] { return Platform::Rtl::EncodeDateTime(2025, 2, 27, 14, 30, 15, 0); };
        a.PastaSaida = (Pasta / "dirf").string() + "/";
        return a;
    }
    std::vector<std::string> Mensagens() {
        std::vector<std::string> m;
        for (const auto& box : Dialogos->Shown())
            m.push_back(box.Message);
        return m;
    }
    void Preencher(TFDirfAnual& AJanela) {
        AJanela.ed_tomador->setText(QString::number(TomadorPublico));
        AJanela.ed_responsavel_cpf->SetDigits("12345678909");
        AJanela.ed_responsavel_nome->clear();
        QTest::keyClicks(AJanela.ed_responsavel_nome, "maria souza");
        AJanela.ed_responsavel_ddd->setText("11");
        AJanela.ed_responsavel_telefone->setText("912345678");
    }

    std::filesystem::path Pasta;
    std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> NovoDAOAnterior;
};

} // namespace

TEST_F(TJanelaDirf, ControlsLookupAndTheChecksThroughTheWidgets) {
    TFDirfAnual janela(nullptr, Ambiente());
    janela.show();
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("DIRF Anual"));
    ASSERT_EQ(janela.ed_ano_referencia->count(), 11);
    EXPECT_EQ(janela.ed_ano_referencia->currentText(), QStringLiteral("2025"));
    EXPECT_EQ(janela.ed_ano_referencia->itemText(10), QStringLiteral("2015"));
    EXPECT_TRUE(janela.rb_informar_somente_com_imposto_retido->isChecked());
    EXPECT_FALSE(janela.rb_informar_somente_cpf->isVisible());
    EXPECT_FALSE(janela.panel_progresso->isVisible());
    EXPECT_TRUE(janela.ed_responsavel_nome->text().isEmpty());

    // The lookup: a public body shows its name and CNPJ; another taker is not found.
    janela.ed_tomador->setText(QString::number(TomadorPublico));
    EXPECT_EQ(janela.lb_tomador->text(), QStringLiteral("MUNICÍPIO DE EXEMPLO"));
    EXPECT_EQ(janela.lb_cnpj->text(), QStringLiteral("11.222.333/0001-81"));
    janela.ed_tomador->setText(QString::number(TomadorPrivado));
    EXPECT_TRUE(janela.lb_tomador->text().isEmpty());
    EXPECT_TRUE(janela.lb_cnpj->text().isEmpty());
    Zuv::Ui::ButtonEditManager().EditExit(janela.ed_tomador);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Tomador não encontrado!"});

    // The key filters and the name in upper case.
    janela.ed_responsavel_ddd->clear();
    QTest::keyClicks(janela.ed_responsavel_ddd, "4a7b9");
    EXPECT_EQ(janela.ed_responsavel_ddd->text(), QStringLiteral("47"));
    QTest::keyClicks(janela.ed_responsavel_telefone, "9-8765x43210");
    EXPECT_EQ(janela.ed_responsavel_telefone->text(), QStringLiteral("987654321"));
    QTest::keyClicks(janela.ed_responsavel_nome, "jose");
    EXPECT_EQ(janela.ed_responsavel_nome->text(), QStringLiteral("JOSE"));

    // The checks in order, each with its focus: no taker, then the untouched CPF mask.
    janela.ed_tomador->clear();
    Dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
    janela.bt_exportar->click();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Escolha o declarante!"});
    EXPECT_EQ(janela.focusWidget(), janela.ed_tomador);
    janela.ed_tomador->setText(QString::number(TomadorPublico));
    janela.bt_exportar->click();
    EXPECT_EQ(Mensagens().back(), "CPF inválido!");
    EXPECT_EQ(janela.focusWidget(), janela.ed_responsavel_cpf);
    janela.ed_responsavel_cpf->SetDigits("12345678909");
    janela.ed_responsavel_nome->clear();
    janela.bt_exportar->click();
    EXPECT_EQ(Mensagens().back(), "Preencha o nome!");
    EXPECT_EQ(janela.focusWidget(), janela.ed_responsavel_nome);
    EXPECT_TRUE(janela.bt_exportar->isEnabled());
}

TEST_F(TJanelaDirf, ExportFromTheButtonAndTheStoredPersonOnTheNextOpening) {
    Nota(Pessoa, TomadorPublico, "2024-02-05", "E", "2500.00", "275.00", "37.50");
    std::string escolhido;
    {
        TFDirfAnual janela(nullptr, Ambiente("BETO"));
        janela.show();
        Preencher(janela);
        bool desabilitado = false, fechou = true;
        janela.DialogoSalvar = [&](const std::string& APasta,
                                   const std::string& ANome) -> std::optional<std::string> {
            desabilitado = !janela.bt_exportar->isEnabled() && !janela.ed_tomador->isEnabled();
            // Nothing is freed under a running export.
            fechou = janela.close();
            escolhido = APasta + ANome;
            return escolhido;
        };
        janela.bt_exportar->click();
        EXPECT_TRUE(desabilitado);
        EXPECT_FALSE(fechou);
        EXPECT_TRUE(janela.isVisible());
        EXPECT_TRUE(janela.bt_exportar->isEnabled());
        EXPECT_FALSE(janela.panel_progresso->isVisible());
        EXPECT_EQ(Mensagens(),
                  std::vector<std::string>{"Arquivo gerado com sucesso!\rCaminho: " + escolhido});
    }
    EXPECT_EQ(std::filesystem::path(escolhido).filename(), "dirf2025_20250227_143015.txt");
    ASSERT_TRUE(std::filesystem::exists(escolhido));

    TFDirfAnual outra(nullptr, Ambiente("BETO"));
    outra.show();
    EXPECT_EQ(outra.ed_responsavel_cpf->Digits(), QStringLiteral("12345678909"));
    EXPECT_EQ(outra.ed_responsavel_nome->text(), QStringLiteral("MARIA SOUZA"));
    EXPECT_EQ(outra.ed_responsavel_ddd->text(), QStringLiteral("11"));
    EXPECT_EQ(outra.ed_responsavel_telefone->text(), QStringLiteral("912345678"));
    // Another user's window opens empty.
    TFDirfAnual terceira(nullptr, Ambiente("CARLA"));
    terceira.show();
    EXPECT_TRUE(terceira.ed_responsavel_nome->text().isEmpty());
}

// The taker's lookup on a register without rows: its button offers to open the takers' register, which opens
// with "Novo" and closes with Esc and with its close button, and the drop-down itself closes with Esc.
TEST_F(TJanelaDirf, EveryLookupOfAnEmptyRegisterOfTheWindowOffersItAndItsWindowCloses) {
    const Zuv::Ui::Testing::TConexaoNoConteiner conteiner(Db.Connect());
    ASSERT_TRUE(conteiner.Registrada());
    Zuv::Ui::Testing::RegistrarControleAcessoLiberado();
    for (const char* sql : {"DELETE FROM TB_NOTA_FISCAL", "DELETE FROM TB_TOMADOR"})
        Zuv::Migrations::Testing::Exec(*Db.Connection(), sql);
    TFDirfAnual janela(nullptr, Ambiente());
    janela.show();
    QApplication::processEvents();
    const auto resultado = Zuv::Ui::Testing::VerificarPesquisasVazias(janela, *Dialogos);
    EXPECT_TRUE(resultado.Falhas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
    EXPECT_EQ(resultado.Verificadas.size(), 1u) << Zuv::Ui::Testing::Descrever(resultado);
}

// The taker's button drops the takers' register down over the public bodies only, with the register's own
// permission prefix; the row picked there becomes the window's taker.
TEST_F(TJanelaDirf, TheTakerButtonOpensTheTakersRegisterOverThePublicBodies) {
    // The search window reads on the calling thread's connection, as the program's container gives it.
    const Zuv::Ui::Testing::TConexaoNoConteiner conteiner(Db.Connect());
    ASSERT_TRUE(conteiner.Registrada());
    TFDirfAnual janela(nullptr, Ambiente());
    janela.show();
    janela.ed_tomador->ClickButton();
    QApplication::processEvents();
    auto* popup = Zuv::Ui::ButtonEditManager().PopupAberto();
    ASSERT_NE(popup, nullptr) << (Mensagens().empty() ? "" : Mensagens().back());
    EXPECT_EQ(popup->NomeClasse(), "TFCadTomadores");
    EXPECT_EQ(popup->Presenter().PermissaoRadical(), "TAB_TOMADOR");
    EXPECT_EQ(popup->Presenter().SENTENCA_WHERE, "(orgao_publico = 'S')");
    ASSERT_EQ(popup->Grid()->RecordCount(), 1);
    popup->Presenter().GridDblClick();
    QApplication::processEvents();
    EXPECT_EQ(janela.ed_tomador->text(), QString::number(TomadorPublico));
    EXPECT_EQ(janela.lb_tomador->text(), QStringLiteral("MUNICÍPIO DE EXEMPLO"));
    EXPECT_EQ(janela.lb_cnpj->text(), QStringLiteral("11.222.333/0001-81"));
}

TEST_F(TJanelaDirf, TheMainWindowOpensItByClassName) {
    RegisterDirfUiClasses();
    RegisterDirfUiClasses();
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFDirfAnual"));
}

// At the size it opens at, with a declarant, a person and the progress shown, every caption and field is
// whole.
TEST_F(TJanelaDirf, TheWindowShowsEveryCaptionAndFieldWhole) {
    TFDirfAnual janela(nullptr, Ambiente());
    janela.show();
    Preencher(janela);
    QApplication::processEvents();
    ASSERT_EQ(janela.lb_tomador->text(), QStringLiteral("MUNICÍPIO DE EXEMPLO"));
    janela.panel_progresso->setVisible(true);
    const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(janela);
    EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
}

using DirfAnualScreen = TJanelaDirf;

TEST_F(DirfAnualScreen, LeavesItsScreenshot) {
    TFDirfAnual janela(nullptr, Ambiente());
    janela.show();
    Preencher(janela);
    janela.move(40, 40);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&janela));
    QApplication::processEvents();
    const auto arquivo = Zuv::Ui::Testing::SaveScreenshot(janela, "dirf_anual");
    ASSERT_FALSE(arquivo.empty());
    EXPECT_GT(std::filesystem::file_size(arquivo), 1000u);
    std::cout << "screenshot: " << arquivo.string() << '\n';
}
