// The invoice windows offscreen on a version-58 database: the register window computes the charges of what is
// typed and saves, its lookups open their registers' search windows and its debt question the slip list, the
// list shows its situations, counters, buttons and bands, the print options dialog presets its boxes, the report
// filter's lookup opens its register, and the register window with charges and the list leave their screenshots in the build folder
// (screenshots/), from the X server's screen under Xvfb (ctest ui_nfse_screens_xvfb) and from the widget elsewhere.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.DataGrid.h"
#include "Platform.Widgets.GridBands.h"
#include "Platform.Widgets.Pages.h"
#include "Platform.Widgets.Dialogs.h"
#include "UFCadNotaFiscal.h"
#include "UFCadNotaFiscal.Presenter.h"
#include "UFNotaFiscalDialogos.h"
#include "UFNotasFiscais.h"
#include "UFCadContribuintes.h"
#include "UFCadRegistro.h"
#include "UFCadTomadores.h"
#include "UiScreenshot.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Base.Cadastro.h"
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
    void SetUp() override {
        AplicacaoNfse();
        // The lookups read on the test's database.
        FNovoDaoAnterior = Zuv::Ui::ButtonEditManager().NovoDAO;
        Zuv::Ui::ButtonEditManager().NovoDAO = [this] {
            return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao());
        };
    }
    void TearDown() override {
        Zuv::Ui::ButtonEditManager().NovoDAO = FNovoDaoAnterior;
        Zuv::Ui::ButtonEditManager().AoAbrirPopup = nullptr;
    }
    std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> FNovoDaoAnterior;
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
    // The banded header: the bands in the list's order over their shown columns.
    std::vector<std::string> bandas;
    for (const auto& celula : janela.Bandas()->Cells())
        bandas.push_back(celula.Caption.toStdString());
    EXPECT_EQ(bandas, (std::vector<std::string>{"NOTA FISCAL", "PRESTADOR DE SERVIÇO", "SERVIÇO", "TOMADOR DO SERVIÇO",
                                                "ISSQN", "IMPOSTO DE RENDA", "INSS", "TAXA DE EXPEDIENTE"}));
    EXPECT_EQ(janela.Bandas()->BandOf("INSS_COMPLEMENTO"), QStringLiteral("INSS"));
    // The invoice's own hidden fields stay hidden after the reloads, the current row still reads them.
    for (const char* oculta : {"STATUS", "ID_NOTA_FISCAL", "TIPO_RECIBO", "CANCELAMENTO_MOTIVO", "ISS_ID", "TAXA_ID"})
        EXPECT_FALSE(janela.Grid()->ColumnVisible(janela.Grid()->ColumnIndex(oculta))) << oculta;
    EXPECT_TRUE(janela.Grid()->ColumnVisible(janela.Grid()->ColumnIndex("INSS_COMPLEMENTO")));
    EXPECT_EQ(janela.Grid()->Model().Columns()[static_cast<std::size_t>(janela.Grid()->ColumnIndex("ID_TOMADOR"))]
                  .Caption,
              QStringLiteral("CÓDIGO"));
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

namespace {

struct RCasoBusca {
    const char* Editor;
    const char* Titulo;
    bool (*DaTela)(Zuv::Ui::TFVantrelUIBaseCadastro&);
    std::type_index Classe;
    Platform::Rtl::TValue Escolhido;
    QString Rotulo;
};

template <class F>
bool Tela(Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
    return dynamic_cast<F*>(&AForm) != nullptr;
}

}

TEST_F(NfseScreens, TheLookupsOpenTheirRegistersSearchWindowsAndTheChoiceReachesTheInvoice) {
    Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('07.02', 'Execução de obras') MATCHING (CODIGO)");
    Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = NULL");
    TFCadNotaFiscal janela;
    janela.Iniciar(RPedidoCadastroNota{});
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    Zuv::Ui::TFVantrelUIBaseCadastro* aberta = nullptr;
    Zuv::Ui::ButtonEditManager().AoAbrirPopup = [&](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) { aberta = &AForm; };
    namespace R = Zuv::Ui::Registers;
    namespace M = Zuv::Model;
    const std::vector<RCasoBusca> casos = {
        {"ed_prestador", "Escolha o Prestador do Serviço", &Tela<R::TFCadContribuintes>, typeid(M::TContribuinte),
         TValue(PrestadorJ), QStringLiteral("Empresa Normal Ltda")},
        {"ed_servico", "Escolha o Serviço do Prestador do Serviço", &Tela<R::TFCadServicos>, typeid(M::TServico),
         TValue(IdServicoNota), QString()},
        {"ed_lcp116", "Escolha o Serviço da Lei Complementar 116/2003", &Tela<R::TFCadTILCP116>, typeid(M::TLcp116),
         TValue(std::string("07.02")), QStringLiteral("07.02 - Execução de obras")},
        {"ed_tomador", "Escolha o Tomador do Serviço", &Tela<R::TFCadTomadores>, typeid(M::TTomador),
         TValue(TomadorPrivado), QString()},
    };
    auto dao = Zuv::Ui::ButtonEditManager().NovoDAO();
    bool porTecla = false;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Editor);
        auto* edit = janela.findChild<Platform::Widgets::TButtonEdit*>(QString::fromLatin1(caso.Editor));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        aberta = nullptr;
        // F8 in the field opens the search window as the button does (every other case uses the button).
        if ((porTecla = !porTecla)) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_F8);
        } else {
            edit->ClickButton();
        }
        ASSERT_NE(aberta, nullptr);
        EXPECT_TRUE(caso.DaTela(*aberta));
        EXPECT_EQ(aberta->windowTitle().toStdString(), caso.Titulo);
        // The record chosen in the search window: its code in the field, the invoice told.
        auto escolhido = dao->Manager().Find(caso.Classe, caso.Escolhido);
        ASSERT_TRUE(escolhido.Assigned());
        aberta->SetObjeto(escolhido);
        aberta->Presenter().Escolheu = true;
        aberta->Presenter().FormClose();
        QApplication::processEvents();
        EXPECT_EQ(edit->text().toStdString(), caso.Escolhido.AsString());
        if (!caso.Rotulo.isEmpty()) {
            EXPECT_EQ(janela.findChild<QLabel*>(QString::fromLatin1(caso.Editor).replace("ed_", "lb_"))->text(),
                      caso.Rotulo);
        }
    }
    // The choices reached the invoice: its provider, the service's construction-work item, a private taker.
    ASSERT_NE(janela.Presenter()->Edicao().Prestador, nullptr);
    EXPECT_EQ(janela.Presenter()->Edicao().Prestador->IdContribuinte(), PrestadorJ);
    EXPECT_TRUE(janela.Presenter()->AbaObraVisivel());
    ASSERT_NE(janela.Presenter()->Edicao().Tomador, nullptr);
    EXPECT_EQ(janela.Presenter()->Edicao().Tomador->IdTomador(), TomadorPrivado);
    EXPECT_FALSE(janela.ed_tipo_recibo->isEnabled());
    EXPECT_EQ(janela.lb_orgao_publico->text(), QStringLiteral("NÃO"));

    // A code that names nothing: the binder's message when the field is left, the invoice without taker.
    Mensagens();
    janela.ed_tomador->setText(QStringLiteral("9999"));
    janela.ed_tomador->OnExit();
    EXPECT_EQ(janela.Presenter()->Edicao().Tomador, nullptr);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informação: Tomador não encontrado!"});
}

TEST_F(NfseScreens, TwoOpenRegisterWindowsKeepTheirOwnLookups) {
    TFCadNotaFiscal primeira, segunda;
    primeira.Iniciar(RPedidoCadastroNota{});
    segunda.Iniciar(RPedidoCadastroNota{});
    primeira.show();
    segunda.show();
    QApplication::processEvents();
    primeira.ed_tomador->setText(QString::number(TomadorPublico));
    segunda.ed_tomador->setText(QString::number(TomadorPrivado));
    EXPECT_EQ(primeira.lb_orgao_publico->text(), QStringLiteral("SIM"));
    EXPECT_EQ(segunda.lb_orgao_publico->text(), QStringLiteral("NÃO"));
    EXPECT_EQ(primeira.Presenter()->Edicao().Tomador->IdTomador(), TomadorPublico);
}

TEST_F(NfseScreens, ALookupOfAnMdiChildKeepsItsBindingBesideAnotherChildsEditorOfTheSameName) {
    QWidget principal;
    principal.setObjectName(QStringLiteral("FPrincipal"));
    auto* host = new Platform::Widgets::TMdiHost(&principal);
    (new QVBoxLayout(&principal))->addWidget(host);
    auto* janela = new TFCadNotaFiscal;
    janela->Iniciar(RPedidoCadastroNota{});
    host->AddChild(janela);
    auto* outra = new QWidget;
    outra->setObjectName(QStringLiteral("FOutra"));
    auto* edit = new Platform::Widgets::TButtonEdit(outra);
    edit->setObjectName(QStringLiteral("ed_tomador"));
    auto* rotulo = new QLabel(outra);
    host->AddChild(outra);
    principal.resize(1200, 900);
    principal.show();
    QApplication::processEvents();
    Zuv::Ui::ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TTomador, Zuv::Ui::Registers::TFCadTomadores>(
        edit, rotulo, "Nome", "Tomadores", "Tomador não encontrado!", Zuv::Ui::ModoPadraoLookup, true);
    janela->ed_tomador->setText(QString::number(TomadorPublico));
    EXPECT_EQ(janela->lb_orgao_publico->text(), QStringLiteral("SIM"));
    EXPECT_EQ(rotulo->text(), QString());
    edit->setText(QString::number(TomadorPrivado));
    EXPECT_FALSE(rotulo->text().isEmpty());
    EXPECT_EQ(janela->Presenter()->Edicao().Tomador->IdTomador(), TomadorPublico);
    EXPECT_EQ(janela->lb_orgao_publico->text(), QStringLiteral("SIM"));
}

TEST_F(NfseScreens, AProviderWithDebtsOpensTheSlipListByItsClassName) {
    Exec("INSERT INTO TB_DAM (ID_DAM, DATA_LANCAMENTO, DATA_VENCIMENTO, ID_DOCUMENTO, ID_TIPO_DAM, ID_CONTRIBUINTE, "
         "PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, VALOR_TOTAL, VALOR_PARCELA, REC1_ID, "
         "REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, STATUS, QTD_IMPRESSAO, PIX) VALUES (9901, "
         "'2020-01-01', '2020-01-10', 1, 1, ?, 0, 1, 10, 100, 10, 10, 801, 'I', 10, 5, 10, 'L', 1, 'N')",
         {TValue(PrestadorJ)});
    // The slip list as the main window would open it: an MDI child whose request sets it up before it shows.
    struct RAberta {
        QVariant Contribuinte, Vencimento, ConsultaDebito;
    };
    // (Shared with the opener, which stays registered after the test.)
    auto vistas = std::make_shared<std::vector<RAberta>>();
    auto& abertas = *vistas;
    Zuv::Ui::FormManager().RegistrarTela(
        "TFDAMs", [vistas](Zuv::Ui::TFormManager&, const Zuv::Ui::TFormCadastroEntry& AEntry) -> QWidget* {
            QWidget lista;
            if (AEntry.BeforeShowProc)
                AEntry.BeforeShowProc(Zuv::Ui::TBeforeShowArgs(&lista));
            vistas->push_back({lista.property("id_contribuinte"), lista.property("data_vencimento"),
                               lista.property("consulta_debito")});
            return nullptr;
        });
    TFCadNotaFiscal janela;
    janela.Iniciar(RPedidoCadastroNota{});
    janela.show();
    QApplication::processEvents();
    const std::string hoje = Platform::Rtl::FormatDateTime(
        "dd/mm/yyyy", Valor("SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime());
    // Declined: nothing opens; accepted: the list of that provider's debts at the server's date.
    for (const bool sim : {false, true}) {
        Dialogos().PushAnswer(sim);
        janela.ed_prestador->setText(QString::number(PrestadorJ));
        janela.ed_prestador->OnExit();
    }
    ASSERT_EQ(abertas.size(), 1u);
    EXPECT_EQ(abertas[0].Contribuinte.toInt(), PrestadorJ);
    EXPECT_EQ(abertas[0].Vencimento.toString().toStdString(), hoje);
    EXPECT_TRUE(abertas[0].ConsultaDebito.toBool());
    // A provider without debts asks nothing.
    Mensagens();
    janela.ed_prestador->setText(QString::number(PrestadorF));
    janela.ed_prestador->OnExit();
    EXPECT_TRUE(Mensagens().empty());
    EXPECT_EQ(abertas.size(), 1u);
}

TEST_F(NfseScreens, TheLinkToTheChargesNotAddedTurnsBlueUnderlinedWithAHandUnderTheMouse) {
    TFCadNotaFiscal janela;
    janela.Iniciar(RPedidoCadastroNota{});
    auto* link = janela.lbImpostosNaoAdicionados;
    for (const bool sobre : {true, false, true, false}) {
        QEvent evento(sobre ? QEvent::Enter : QEvent::Leave);
        QApplication::sendEvent(link, &evento);
        EXPECT_EQ(link->cursor().shape(), sobre ? Qt::PointingHandCursor : Qt::ArrowCursor);
        EXPECT_EQ(link->styleSheet().contains(QStringLiteral("underline")), sobre);
        EXPECT_EQ(link->styleSheet().contains(QStringLiteral("rgb(0, 0, 255)")), sobre);
        EXPECT_EQ(link->styleSheet().contains(QStringLiteral("rgb(255, 0, 0)")), !sobre);
    }
}

TEST_F(NfseScreens, TheReportFiltersLookupShowsTheNameAndOpensItsRegistersSearchWindow) {
    struct Caso {
        TQuebraRelatorio Quebra;
        int Codigo;
        QString Nome;
        std::string Titulo;
        bool (*DaTela)(Zuv::Ui::TFVantrelUIBaseCadastro&);
    };
    namespace R = Zuv::Ui::Registers;
    const std::vector<Caso> casos{
        {TQuebraRelatorio::qrTomador, TomadorPublico, QStringLiteral("Prefeitura Municipal"),
         "Escolha o Tomador do Serviço", &Tela<R::TFCadTomadores>},
        {TQuebraRelatorio::qrPrestador, PrestadorJ, QStringLiteral("Empresa Normal Ltda"),
         "Escolha o Prestador do Serviço", &Tela<R::TFCadContribuintes>}};
    Zuv::Ui::TFVantrelUIBaseCadastro* aberta = nullptr;
    Zuv::Ui::ButtonEditManager().AoAbrirPopup = [&](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) { aberta = &AForm; };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Titulo);
        TFEscolherPeriodoNotasEmitidas janela(c.Quebra);
        janela.show();
        QApplication::processEvents();
        janela.ed_quebra->setText(QString::number(c.Codigo));
        EXPECT_EQ(janela.lb_quebra->text(), c.Nome);
        // A code nobody has: the message when the field is left.
        Mensagens();
        janela.ed_quebra->setText(QStringLiteral("9999"));
        janela.ed_quebra->OnExit();
        EXPECT_EQ(janela.lb_quebra->text(), QString());
        EXPECT_EQ(Mensagens().size(), 1u);
        for (const bool tecla : {false, true}) {
            aberta = nullptr;
            if (tecla)
                QTest::keyClick(janela.ed_quebra, Qt::Key_F8);
            else
                janela.ed_quebra->ClickButton();
            ASSERT_NE(aberta, nullptr);
            EXPECT_TRUE(c.DaTela(*aberta));
            EXPECT_EQ(aberta->windowTitle().toStdString(), c.Titulo);
            aberta->Presenter().FormClose();
            QApplication::processEvents();
        }
    }
}
