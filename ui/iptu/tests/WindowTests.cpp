// The parameters and batch windows offscreen on a database of the current schema: each opens on its data, and
// the parameters window's save reaches the database; both leave their screenshots in the build folder
// (screenshots/), from the X server's screen under Xvfb (ctest ui_iptu_screens_xvfb) and from the widget elsewhere.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include "Platform.Widgets.Dialogs.h"
#include "UFIPTUs.h"
#include "UFParametrosImovelIPTU.h"
#include "UiScreenshot.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.h"
#include "Zuv.Ui.Iptu.Registration.h"
#include "Vantrel.UI.FormManager.h"

using namespace Zuv::Ui::Iptu;
using Zuv::Iptu::Testing::RImovelTeste;
using Zuv::Iptu::Testing::TIptuAmbiente;

namespace {

QApplication& AplicacaoIptu() {
    static int argc = 1;
    static char nome[] = "ui_iptu_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        Platform::Widgets::InstallMainThreadDispatcher();
        return a;
    }();
    return *app;
}

class IptuScreens : public ::testing::Test {
protected:
    void SetUp() override { AplicacaoIptu(); }
    TIptuAmbiente Amb;
};

TEST_F(IptuScreens, TheParametersWindowShowsTheExerciseSavesItAndLeavesItsScreenshot) {
    Amb.CriarExercicio2024();
    auto* janela = new TFParametrosImovelIPTU;
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    EXPECT_EQ(janela->Editor("ed_vencimento_cota_unica")->text(), QStringLiteral("10/03/2024"));
    EXPECT_TRUE(janela->Abas()->isTabEnabled(0));
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*janela, "iptu-parametros").empty());
    auto* desconto = janela->Editor("ed_desconto_cota_unica");
    desconto->setText(QStringLiteral("15,00"));
    emit desconto->textEdited(desconto->text());
    QPointer<TFParametrosImovelIPTU> guarda(janela);
    janela->findChild<QPushButton*>(QStringLiteral("btSalvar"))->click();
    QApplication::processEvents();
    EXPECT_EQ(Zuv::Iptu::Sql::Valor(*Amb.Conexao(), "SELECT DESCONTO_COTA_UNICA FROM TB_PARAMETROS_IMOVEL_IPTU").AsString(),
              "15.00");
    EXPECT_EQ(Amb.Dialogos().Shown().back().Message, "Configurações salvas!");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guarda.isNull());
}

TEST_F(IptuScreens, TheBatchWindowListsBatchesAndAssessmentsAndLeavesItsScreenshot) {
    Amb.CriarExercicio2024();
    for (int q = 1; q <= 3; ++q) {
        RImovelTeste i;
        i.Quadra = q;
        Amb.NovoImovel(i);
    }
    Amb.NovoLote();
    Zuv::Ui::TcxGridManager gerente;
    TFIPTUs janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.GridLotes()->RecordCount(), 1);
    EXPECT_EQ(janela.GridLancamentos()->RecordCount(), 3);
    EXPECT_EQ(janela.Contadores[0]->text(), QStringLiteral("Novo = 3"));
    EXPECT_TRUE(janela.btProcessar->isEnabled());
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "iptu-lotes").empty());
}

TEST(IptuRegistro, TheMainWindowOpensTheScreensByClassName) {
    AplicacaoIptu();
    RegisterIptuUiClasses();
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFParametrosImovelIPTU"));
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFIPTUs"));
}

} // namespace
