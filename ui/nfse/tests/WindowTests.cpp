// The invoice windows offscreen on a version-58 database: the register window computes the charges of what is
// typed and saves, the list shows its situations, counters and buttons, the print options dialog presets its
// boxes, and the register window with charges and the list leave their screenshots in the build folder
// (screenshots/), from the X server's screen under Xvfb (ctest ui_nfse_screens_xvfb) and from the widget elsewhere.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include "Platform.Widgets.DataGrid.h"
#include "Platform.Widgets.Dialogs.h"
#include "UFCadNotaFiscal.h"
#include "UFCadNotaFiscal.Presenter.h"
#include "UFNotaFiscalDialogos.h"
#include "UFNotasFiscais.h"
#include "UiScreenshot.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Zuv.Nfse.Testing.h"
#include "Zuv.Ui.Nfse.Registration.h"

using namespace Zuv::Ui::Nfse;
using namespace Zuv::Nfse::Testing;

namespace {

QApplication& AplicacaoNfse() {
    static int argc = 1;
    static char nome[] = "ui_nfse_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        Platform::Widgets::InstallMainThreadDispatcher();
        return a;
    }();
    return *app;
}

class NfseScreens : public TNotaFiscalDatabase {
protected:
    void SetUp() override { AplicacaoNfse(); }
    static void Digitar(QLineEdit* AEdit, const char* ATexto) {
        AEdit->setText(QString::fromUtf8(ATexto));
        emit AEdit->editingFinished();
    }
    int NotaDoMes(const char* AStatus, const char* AAdn = "") {
        RNovaNota n;
        n.Status = AStatus;
        n.AdnStatus = AAdn;
        n.QtdEmitida = std::string(AStatus) == "L" ? 0 : 1;
        n.Data = Valor("SELECT CAST(CURRENT_DATE AS VARCHAR(10)) FROM RDB$DATABASE").AsString();
        return NovaNota(n);
    }
};

}

TEST_F(NfseScreens, TheRegisterWindowComputesTheChargesSavesAndLeavesItsScreenshot) {
    Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('01.01', 'Análise e desenvolvimento de "
         "sistemas') MATCHING (CODIGO)");
    Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = '01.01'");
    TFCadNotaFiscal janela;
    RPedidoCadastroNota pedido;
    pedido.Titulo = "Cadastro de Nota Fiscal Avulsa";
    janela.Iniciar(pedido);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_FALSE(janela.ed_tipo_recibo->isEnabled());
    ASSERT_NE(janela.Presenter(), nullptr);
    Digitar(janela.ed_prestador, "502");
    EXPECT_EQ(janela.lb_prestador->text(), QStringLiteral("Empresa Normal Ltda"));
    EXPECT_EQ(janela.ed_servico->text(), QStringLiteral("701"));
    EXPECT_FALSE(janela.ed_lcp116->isVisible());
    Digitar(janela.ed_tomador, "601");
    EXPECT_TRUE(janela.ed_tipo_recibo->isEnabled());
    EXPECT_EQ(janela.lb_orgao_publico->text(), QStringLiteral("SIM"));
    janela.ed_tipo_recibo->setCurrentIndex(1);
    emit janela.ed_tipo_recibo->activated(1);
    janela.ed_servico_descricao->setText(QStringLiteral("Consultoria"));
    janela.ed_servico_unidade->setText(QStringLiteral("un"));
    janela.ed_servico_quantidade->setText(QStringLiteral("2"));
    janela.ed_servico_valor->setText(QStringLiteral("500,00"));
    janela.bt_adicionar_servico->click();
    ASSERT_EQ(janela.gridServicos->rowCount(), 1);
    EXPECT_EQ(janela.gridServicos->item(0, 4)->text(), QStringLiteral("1.000,00"));
    EXPECT_EQ(janela.lbTotalServicos->text(), QStringLiteral("R$ 1.000,00"));
    EXPECT_GT(janela.gridImpostos->Model().rowCount(), 0);
    EXPECT_FALSE(janela.ed_detalhamento_calculo_imposto->toPlainText().isEmpty());
    janela.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "nfse-cadastro").empty());

    Dialogos().PushAnswer(true);   // "Salvar os Dados?"
    janela.btSalvar->click();
    ASSERT_GT(janela.IdSalva(), 0);
    EXPECT_EQ(Status(janela.IdSalva()), "L");
    EXPECT_EQ(Valor("SELECT TIPO_RECIBO FROM TB_NOTA_FISCAL").AsString(), "L");
}

TEST_F(NfseScreens, TheListShowsSituationsCountersAndButtonsAndLeavesItsScreenshot) {
    NotaDoMes("E", "shared");
    NotaDoMes("E");
    NotaDoMes("L");
    const int cancelada = NotaDoMes("C");
    Zuv::Ui::TcxGridManager gerente;
    TFNotasFiscais janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.Grid()->RecordCount(), 4);
    EXPECT_EQ(janela.lb_qtd_notas_emitidas->text(), QStringLiteral("Notas Emitidas = 2"));
    EXPECT_EQ(janela.lb_qtd_notas_lancadas->text(), QStringLiteral("Notas Lançadas = 1"));
    EXPECT_EQ(janela.lb_qtd_notas_canceladas->text(), QStringLiteral("Notas Canceladas = 1"));
    EXPECT_TRUE(janela.btNova->isEnabled());
    ASSERT_TRUE(janela.Grid()->Locate("ID_NOTA_FISCAL", TValue(cancelada)));
    janela.Atualizar();
    EXPECT_EQ(janela.btCancelar->text(), QStringLiteral("Desfazer Cancelamento"));
    EXPECT_FALSE(janela.btEmitir->isEnabled());
    janela.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "nfse-notas").empty());
}

TEST_F(NfseScreens, ThePrintOptionsDialogEmptiesThePaymentOrderOfAPrivateTaker) {
    RNovaNota n;
    n.Tomador = TomadorPrivado;
    ROpcoesEmissaoNota presets;
    presets.NotaId = NovaNota(n);
    presets.TipoRecibo = presets.ImprimirTipoRecibo = "B";
    presets.ImprimirNota = presets.ImprimirOp = true;
    TFImprimirNotaFiscal janela(presets);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.ed_nota->currentText(), QStringLiteral("S"));
    EXPECT_EQ(janela.ed_op->currentText(), QString());
    EXPECT_FALSE(janela.ed_op->isEnabled());
    EXPECT_EQ(janela.ed_dam->currentText(), QStringLiteral("S"));
    janela.btEmitir->click();
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    EXPECT_TRUE(janela.Opcoes().ImprimirNota);
    EXPECT_FALSE(janela.Opcoes().ImprimirOp);
    EXPECT_TRUE(janela.Opcoes().ImprimirDam);
}

TEST(NfseRegistro, TheMainWindowOpensTheScreensByClassName) {
    AplicacaoNfse();
    RegisterNfseUiClasses();
    for (const char* tela : {"TFNotasFiscais", "TFEscolherPeriodoNotasEmitidas", "TFEscolherPeriodoNotasEmitidasTomador",
                             "TFEscolherPeriodoValorNotasEmitidas"})
        EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada(tela)) << tela;
}
