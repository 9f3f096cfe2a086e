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
#include <QTimer>
#include <QFocusEvent>
#include <QStatusBar>
#include <QTableWidget>
#include "Platform.Widgets.Dialogs.h"
#include "ContribuintesTeste.h"
#include "Entidades.Zuv.h"
#include "UFBuscaImovel.h"
#include "UFCadImovel.h"
#include "Platform.Widgets.Pages.h"
#include "UFEscolherPeriodoIPTU.h"
#include "UFIPTULancamento.h"
#include "UFIPTUs.h"
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "UFParametrosImovelIPTU.h"
#include "UExcecoesManager.h"
#include "UiScreenshot.h"
#include "UFFiltroSimples.h"
#include <QListWidget>
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.h"
#include "Zuv.Ui.Iptu.Registration.h"
#include "Zuv.Ui.Iptu.Relatorios.h"
#include "UFuncoesRelatorios.h"
#include "documents/UFuncoesImovel.h"
#include "Vantrel.UI.FormManager.h"

using namespace Zuv::Ui::Iptu;
using Zuv::Iptu::Testing::RImovelTeste;
using Zuv::Iptu::Testing::TIptuAmbiente;
using Platform::Rtl::TValue;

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

    // The situation cells take their status's colours: an inconsistent assessment yellow, an exempt one fuchsia,
    // a new one and the batch blue.
    const auto ids = Zuv::Iptu::Sql::Coluna(*Amb.Conexao(), "SELECT ID_LANCAMENTO FROM TB_IPTU_LANCAMENTOS ORDER BY ID_LANCAMENTO");
    ASSERT_EQ(ids.size(), 3u);
    Zuv::Iptu::Sql::Executar(*Amb.Conexao(), "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'I' WHERE ID_LANCAMENTO = :ID", {{"ID", ids[0]}});
    Zuv::Iptu::Sql::Executar(*Amb.Conexao(), "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'Z' WHERE ID_LANCAMENTO = :ID", {{"ID", ids[1]}});
    janela.Presenter().RecarregarLancamentos();
    Platform::Widgets::TGridCellStyle lote, inconsistente, isento, novo;
    janela.GridLotes()->OnGetContentStyle("STATUS_DESCRICAO", 0, lote);
    janela.GridLancamentos()->OnGetContentStyle("STATUS_DESCRICAO", 0, inconsistente);
    janela.GridLancamentos()->OnGetContentStyle("STATUS_DESCRICAO", 1, isento);
    janela.GridLancamentos()->OnGetContentStyle("STATUS_DESCRICAO", 2, novo);
    EXPECT_EQ(lote.Fill, QColor(0, 128, 192));
    EXPECT_EQ(inconsistente.Fill, QColor(255, 255, 0));
    EXPECT_EQ(isento.Fill, QColor(255, 0, 255));
    EXPECT_EQ(novo.Fill, QColor(0, 128, 192));
    EXPECT_EQ(novo.Text, QColor(Qt::white));
}

TEST_F(IptuScreens, CtrlLFiltersTheAssessmentsByTheChosenSearch) {
    Amb.CriarExercicio2024();
    std::vector<int> imoveis;
    for (int q = 1; q <= 3; ++q) {
        RImovelTeste i;
        i.Quadra = q;
        imoveis.push_back(Amb.NovoImovel(i));
    }
    Amb.NovoLote();
    Zuv::Ui::TcxGridManager gerente;
    TFIPTUs janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    ASSERT_EQ(janela.GridLancamentos()->RecordCount(), 3);
    QStringList itens;
    std::function<void()> responder = [&] {
        auto* dialogo = qobject_cast<Zuv::Ui::TFFiltroSimples*>(QApplication::activeModalWidget());
        if (!dialogo) {
            QTimer::singleShot(10, responder);
            return;
        }
        for (int i = 0; i < dialogo->ListaCampos()->count(); ++i)
            itens << dialogo->ListaCampos()->item(i)->text();
        dialogo->ListaCampos()->setCurrentRow(1);
        dialogo->EscolherCampo();
        auto* valor = qobject_cast<QLineEdit*>(dialogo->Editor());
        ASSERT_NE(valor, nullptr);
        valor->setText(QString::number(imoveis[1]));
        dialogo->Aplicar();
        if (QApplication::activeModalWidget() == dialogo)
            dialogo->reject();
    };
    QTimer::singleShot(0, responder);
    QTest::keyClick(&janela, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Situação"), QStringLiteral("Código do Imóvel"),
                                  QStringLiteral("Localização Cartográfica"), QStringLiteral("Nome do Proprietário"),
                                  QStringLiteral("Logradouro")}));
    ASSERT_EQ(janela.GridLancamentos()->RecordCount(), 1);
    EXPECT_EQ(janela.GridLancamentos()->FieldValue("ID_IMOVEL").AsInteger(), imoveis[1]);
}

TEST(IptuRegistro, TheMainWindowOpensTheScreensByClassName) {
    AplicacaoIptu();
    RegisterIptuUiClasses();
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFParametrosImovelIPTU"));
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFIPTUs"));
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFEscolherPeriodoIPTU"));
}

} // namespace

namespace {

class IptuJanelas : public ::testing::Test {
protected:
    void SetUp() override { AplicacaoIptu(); }
    TIptuAmbiente Amb;
    void Executar(const std::string& ASql, const Zuv::Iptu::Sql::TParametros& AParams = {}) {
        Zuv::Iptu::Sql::Executar(*Amb.Conexao(), ASql, AParams);
    }
    std::string Mensagem() {
        const auto caixas = Amb.Dialogos().Shown();
        return caixas.empty() ? std::string() : caixas.back().Message;
    }
};

TEST_F(IptuJanelas, TheAssessmentWindowShowsItsCalculationsAndFollowsTheEmissionCancelling) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    const int lote = Amb.NovoLote();
    const int id = Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS "
                                                           "WHERE ID_LOTE = :L", {{"L", TValue(lote)}});
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'E', IPTU_VALOR = 1203.99, IPTU_FORMULA = 'Result := VVI * 0.01;', "
             "IPTU_VARIAVEIS = 'VVI = 20399.44', TLP_VALOR = 9 WHERE ID_LANCAMENTO = :ID", {{"ID", TValue(id)}});
    Amb.NovoDam(id, "L");
    TFIPTULancamento janela(id);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.lb_status->text(), QStringLiteral("EMITIDO"));
    EXPECT_EQ(janela.lb_id_lancamento->text(), QString::fromStdString(Contador(id)));
    EXPECT_EQ(janela.btCancelar->text(), QStringLiteral("Cancelar Emissão"));
    EXPECT_FALSE(janela.btProcessar->isEnabled());
    EXPECT_FALSE(janela.btEmitir->isEnabled());
    EXPECT_TRUE(janela.btImprimirCarne->isEnabled());
    ASSERT_EQ(janela.Calculos()->count(), 8);
    EXPECT_EQ(janela.Calculos()->tabText(0), QStringLiteral("IPTU"));
    EXPECT_EQ(janela.Calculos()->tabText(7), QStringLiteral("TLP"));
    EXPECT_EQ(janela.Valor(0)->text(), QStringLiteral("1.203,99"));
    EXPECT_EQ(janela.Formula(0)->text(), QStringLiteral("Result := VVI * 0.01;"));
    EXPECT_EQ(janela.Variaveis(0)->toPlainText(), QStringLiteral("VVI = 20399.44"));
    EXPECT_EQ(janela.Valor(7)->text(), QStringLiteral("9,00"));

    // The emission cancelling: question, reason; the window shows the assessment processed again.
    Amb.Dialogos().PushAnswer(true);
    Amb.Dialogos().PushInput("Emitido com a data errada");
    janela.btCancelar->click();
    EXPECT_EQ(janela.lb_status->text(), QStringLiteral("PROCESSADO"));
    EXPECT_EQ(janela.btCancelar->text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(janela.btEmitir->isEnabled());
    EXPECT_FALSE(janela.btImprimirCarne->isEnabled());

    // Cancelled: every action off but closing and the tool row.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'C' WHERE ID_LANCAMENTO = :ID", {{"ID", TValue(id)}});
    janela.Presenter().Carregar();
    janela.Mostrar();
    for (auto* b : {janela.btProcessar, janela.btEmitir, janela.btImprimirCarne, janela.btCancelar})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (auto* b : {janela.btFechar, janela.btBCI, janela.btVisualizarImovel, janela.btExtratoIPTU, janela.btMemoriaCalculo})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(IptuJanelas, AnAssessmentThatNoLongerExistsIsToldAndTheWindowCloses) {
    Amb.CriarExercicio2024();
    TFIPTULancamento janela(987654);
    janela.show();
    QApplication::processEvents();
    EXPECT_EQ(Mensagem(), "O lançamento 987654 não existe mais!");
    EXPECT_FALSE(janela.isVisible());
}

TEST_F(IptuJanelas, ThePropertySearchListsTheCurrentVersionsWithTheirDocumentsAndSituation) {
    Amb.CriarExercicio2024();
    RImovelTeste a;
    a.Codigo = 501;
    Amb.NovoImovel(a);
    a.Sequencial = 2;
    a.Comando = "C";
    Amb.NovoImovel(a);
    RImovelTeste b;
    b.Codigo = 502;
    b.Quadra = 2;
    const int idB = Amb.NovoImovel(b);
    RImovelTeste c;
    c.Codigo = 503;
    c.Quadra = 3;
    const int idC = Amb.NovoImovel(c);
    Executar("UPDATE TB_IMOVEL SET PROPRIETARIO_TIPO = 'J', PROPRIETARIO_CPF_CNPJ = '11222333000181' WHERE ID = :ID",
             {{"ID", TValue(idB)}});
    Executar("UPDATE TB_IMOVEL SET PROPRIETARIO_CPF_CNPJ = '52998224725' WHERE ID = :ID", {{"ID", TValue(idC)}});
    TFBuscaImovel busca;
    busca.SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true));
    busca.SetModo(Zuv::Ui::ModoPadraoLookup);
    busca.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&busca));
    auto* grid = busca.Grid();
    ASSERT_EQ(grid->RecordCount(), 3);
    const auto& colunas = grid->Model().Columns();
    auto valor = [&](int ALinha, const std::string& ACampo) {
        for (std::size_t i = 0; i < colunas.size(); ++i)
            if (colunas[i].FieldName == ACampo) {
                const auto& v = grid->Model().Rows()[static_cast<std::size_t>(ALinha)][i];
                return v.IsNull() ? std::string() : v.AsString();
            }
        return std::string("?");
    };
    // Location order; the cancelled property once, in its latest version.
    EXPECT_EQ(valor(0, "CODIGO"), "501");
    EXPECT_EQ(valor(0, "SEQUENCIAL"), "2");
    EXPECT_EQ(valor(0, "STATUS_DESCRICAO"), "CANCELADO");
    EXPECT_EQ(valor(0, "PROPRIETARIO_CPF_CNPJ"), "");
    EXPECT_EQ(valor(1, "STATUS_DESCRICAO"), "ATIVO");
    EXPECT_EQ(valor(1, "PROPRIETARIO_CPF_CNPJ"), "11.222.333/0001-81");
    EXPECT_EQ(valor(2, "PROPRIETARIO_CPF_CNPJ"), "529.982.247-25");
    EXPECT_EQ(valor(1, "LOCALIZACAO_CARTOGRAFICA"), "0001.0001.0002.0001.0001");
    Platform::Widgets::TGridCellStyle cancelado, ativo;
    grid->OnGetContentStyle("STATUS_DESCRICAO", 0, cancelado);
    grid->OnGetContentStyle("STATUS_DESCRICAO", 1, ativo);
    EXPECT_EQ(cancelado.Fill, QColor(Qt::red));
    EXPECT_EQ(ativo.Fill, QColor(0, 128, 0));
    EXPECT_EQ(ativo.Text, QColor(Qt::white));
}

TEST_F(IptuJanelas, TheSlipReportFilterChecksInOrderSwapsThePeriodAndFindsTheProperty) {
    Amb.CriarExercicio2024();
    RImovelTeste i;
    i.Codigo = 777;
    Amb.NovoImovel(i);
    TFEscolherPeriodoIPTU dialogo;
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    // No report type: both lookups open.
    EXPECT_TRUE(dialogo.ed_cod_imovel->isEnabled());
    EXPECT_TRUE(dialogo.ed_cod_contribuinte->isEnabled());
    dialogo.Ok();
    EXPECT_EQ(Mensagem(), "Preencha os campos!");
    dialogo.ed_data1->setText(QStringLiteral("31/12/2024"));
    dialogo.ed_data2->setText(QStringLiteral("01/01/2024"));
    dialogo.Ok();
    EXPECT_EQ(Mensagem(), "Preencha o campo situação!");
    dialogo.cb_situacao->setCurrentIndex(1);
    dialogo.rb_imovel->setChecked(true);
    EXPECT_FALSE(dialogo.ed_cod_contribuinte->isEnabled());
    EXPECT_FALSE(dialogo.gb_contribuinte->isEnabled());
    dialogo.Ok();
    EXPECT_EQ(Mensagem(), "Escolha um Imóvel!");
    EXPECT_FALSE(dialogo.result() == QDialog::Accepted);
    dialogo.ed_cod_imovel->setText(QStringLiteral("777"));
    EXPECT_FALSE(dialogo.lb_rua->text().isEmpty());
    EXPECT_EQ(dialogo.lb_proprietario->text(), QStringLiteral("PROPRIETÁRIO DE TESTE"));
    dialogo.Ok();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    const auto& p = dialogo.Presenter();
    EXPECT_EQ(p.data1, Platform::Rtl::EncodeDate(2024, 1, 1));
    EXPECT_EQ(p.data2, Platform::Rtl::EncodeDate(2024, 12, 31));
    EXPECT_EQ(p.status_dam, "P");
    EXPECT_EQ(p.imovel, "777");
    EXPECT_EQ(p.contribuinte, "");
    // A code that names no property leaves the labels empty.
    dialogo.ed_cod_imovel->setText(QStringLiteral("778"));
    EXPECT_TRUE(dialogo.lb_rua->text().isEmpty());
    EXPECT_TRUE(dialogo.lb_proprietario->text().isEmpty());
}

} // namespace

namespace {

// The property window the data service opened (the form manager shows it as a window of its own here).
TFCadImovel* JanelaImovelAberta() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* j = qobject_cast<TFCadImovel*>(w); j && j->isVisible())
            return j;
    return nullptr;
}

// An error that a window's handler caught and sent to the crash report fails the test with its text, instead of
// going unseen (no report window is installed in the tests).
class TRelatorioErroFalha : public Zuv::App::ICrashReportDialog {
public:
    void ApplySettings(const Zuv::App::RCrashReportSettings&) override {}
    void ShowCrashReport(const std::string& AMessage, const std::string& AReport) override {
        ADD_FAILURE() << AMessage << "\n" << AReport;
    }
};

class IptuCadImovel : public ::testing::Test {
protected:
    void SetUp() override {
        AplicacaoIptu();
        Zuv::App::TTratamentoExcecoes::SetCrashReportDialog(std::make_shared<TRelatorioErroFalha>());
        Zuv::Ui::Iptu::Testing::RegistrarContribuintes();
        RegisterIptuUiClasses();
        Amb.CriarExercicio2024();
        Id = Amb.NovoImovel();
        Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel> dao(true, Amb.Conexao());
        Imovel = dao.Find(TValue(Id));
    }
    // A window a failed test left open goes with it, so that the next test finds only its own.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFCadImovel*>(w))
                delete w;
        Zuv::App::TTratamentoExcecoes::SetCrashReportDialog(nullptr);
    }
    int Versoes() {
        return Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT COUNT(*) FROM TB_IMOVEL WHERE CODIGO = :C",
                                       {{"C", TValue(Imovel->Codigo())}});
    }
    void Escolher(TFCadImovel& AJanela, const char* ALista, int AIndice) {
        auto* c = qobject_cast<QComboBox*>(AJanela.Controle(ALista));
        c->setCurrentIndex(AIndice);
        emit c->activated(AIndice);
    }
    // The building's areas and floors, as typed.
    static void DigitarEdificacao(TFCadImovel& AJanela) {
        for (const auto& [campo, valor] : {std::pair{"ed_area_unidade", "80,00"}, std::pair{"ed_area_total_edificacao", "90,00"},
                                              std::pair{"ed_qtd_pavimentos", "1"}}) {
            auto* e = qobject_cast<QLineEdit*>(AJanela.Controle(campo));
            e->setText(QString::fromLatin1(valor));
            emit e->textEdited(e->text());
        }
    }
    // Shown once its edit page is the active one.
    static bool NaTela(TFCadImovel& AJanela, const QWidget* AControle) {
        for (const QWidget* w = AControle; w && w != &AJanela; w = w->parentWidget())
            if (w->isHidden() && AJanela.PageControlCadastro()->indexOf(const_cast<QWidget*>(w)) < 0)
                return false;
        return true;
    }
    // What the fixture house leaves empty among the required fields gets the first item or a plain value, as
    // typed; a rule that a choice runs may require more, so this goes round until nothing is left.
    void PreencherObrigatorios(TFCadImovel& AJanela) {
        for (int volta = 0; volta < 4; ++volta) {
            bool mudou = false;
            for (QWidget* w : AJanela.findChildren<QWidget*>()) {
                if (Platform::Widgets::Tag(w) != 1 || !w->isEnabled() || !NaTela(AJanela, w))
                    continue;
                if (auto* c = qobject_cast<QComboBox*>(w); c && c->currentIndex() < 0 && c->count() > 0) {
                    // The second item where there is one: the first of the heritage list is public property,
                    // which would make the property exempt.
                    const int item = c->count() > 1 ? 1 : 0;
                    c->setCurrentIndex(item);
                    emit c->activated(item);
                    mudou = true;
                } else if (auto* m = qobject_cast<Platform::Widgets::TMaskEdit*>(w); m && m->Digits().isEmpty()) {
                    m->SetDigits(QStringLiteral("88000000"));
                    emit m->textEdited(m->text());
                    mudou = true;
                } else if (auto* e = qobject_cast<QLineEdit*>(w);
                           e && !m && !qobject_cast<Platform::Widgets::TButtonEdit*>(w) && e->text().trimmed().isEmpty()) {
                    e->setText(QStringLiteral("10"));
                    emit e->textEdited(e->text());
                    mudou = true;
                }
            }
            if (!mudou)
                return;
        }
    }
    TIptuAmbiente Amb;
    int Id = 0;
    std::shared_ptr<Zuv::Model::TImovel> Imovel;
};

TEST_F(IptuCadImovel, TheServiceOpensTheWindowWithItsRulesAndItsSaveWritesTheNextVersion) {
    bool fechou = false;
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>()->EditarImovel(
        Imovel, [&] { fechou = true; }, false, false);
    TFCadImovel* janela = JanelaImovelAberta();
    ASSERT_NE(janela, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Cadastro de Imóvel"));
    EXPECT_EQ(janela->Comando(), 'A');
    // The property list sets the command by its property name before the window shows.
    EXPECT_EQ(janela->property("Comando").toString(), QStringLiteral("A"));
    ASSERT_TRUE(janela->setProperty("Comando", QStringLiteral("I")));
    EXPECT_EQ(janela->Comando(), 'I');
    janela->setProperty("Comando", QStringLiteral("A"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(janela->Controle("ed_quadra"))->text(), QStringLiteral("1"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(janela->Controle("ed_logradouro"))->text(), QStringLiteral("1"));
    EXPECT_FALSE(janela->Rotulo("lb_logradouro")->text().isEmpty());
    EXPECT_EQ(janela->Rotulo("lb_inscricao")->text(), QString::fromStdString(Contador(Imovel->Codigo())));
    EXPECT_EQ(qobject_cast<QComboBox*>(janela->Controle("cb_ft_ocu"))->currentIndex(), 1);
    EXPECT_EQ(qobject_cast<QComboBox*>(janela->Controle("cb_fe_rev"))->currentIndex(), 1);

    // The building page follows the occupation; the owner's document label follows the type.
    Escolher(*janela, "cb_ft_ocu", 0);
    auto* paginas = janela->PageControlCadastro();
    EXPECT_FALSE(paginas->isTabVisible(2));
    EXPECT_EQ(qobject_cast<QComboBox*>(janela->Controle("cb_fe_rev"))->currentIndex(), -1);
    Escolher(*janela, "cb_ft_ocu", 1);
    EXPECT_TRUE(paginas->isTabVisible(2));
    Escolher(*janela, "ed_proprietario_tipo", 1);
    EXPECT_EQ(janela->Rotulo("lb_proprietario_cpf_cnpj")->text(), QStringLiteral("CNPJ:"));
    Escolher(*janela, "ed_proprietario_tipo", 0);
    Escolher(*janela, "cb_fe_rev", 1);
    // The first occupation item cleared the building's areas: they are typed again.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(janela->Controle("ed_area_unidade"))->text().isEmpty());
    DigitarEdificacao(*janela);

    // The save through the window writes the next version as a new row and closes the window.
    PreencherObrigatorios(*janela);
    const auto antes = Amb.Dialogos().Shown().size();
    Amb.Dialogos().PushAnswer(true);
    janela->btSalvar()->click();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto caixas = Amb.Dialogos().Shown();
    ASSERT_GT(caixas.size(), antes);
    EXPECT_EQ(caixas[antes].Message, "Salvar os Dados?");
    EXPECT_EQ(caixas.size(), antes + 1) << caixas.back().Message;
    EXPECT_EQ(Versoes(), 2);
    const auto linhas = Linhas(*Amb.Conexao(),
        "SELECT SEQUENCIAL, AREA_UNIDADE, ID FROM TB_IMOVEL WHERE CODIGO = :C ORDER BY SEQUENCIAL",
        {{"C", TValue(Imovel->Codigo())}});
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[1].Texto("SEQUENCIAL"), "2");
    EXPECT_EQ(linhas[1].Texto("AREA_UNIDADE"), "80.00");
    EXPECT_NE(linhas[1].Texto("ID"), std::to_string(Id));
    EXPECT_TRUE(fechou);
    EXPECT_EQ(JanelaImovelAberta(), nullptr);
}

TEST_F(IptuCadImovel, TheModalWindowIsAnsweredAndKeepingTheSequentialRewritesTheVersion) {
    // The modal run is answered from inside: the number typed again, then "Salvar"; keeping the sequential
    // updates the loaded row instead of adding a version.
    bool respondeu = false, fechou = false;
    std::function<void()> responder = [&] {
        auto* janela = qobject_cast<TFCadImovel*>(QApplication::activeModalWidget());
        if (!janela) {
            QTimer::singleShot(10, responder);
            return;
        }
        EXPECT_TRUE(janela->ManterSequencial());
        auto* numero = qobject_cast<QLineEdit*>(janela->Controle("ed_numero"));
        numero->setText(QStringLiteral("1234"));
        emit numero->textEdited(numero->text());
        DigitarEdificacao(*janela);
        PreencherObrigatorios(*janela);
        Amb.Dialogos().PushAnswer(true);
        janela->btSalvar()->click();
        respondeu = true;
        // A window the save did not close ends by the close question, so that the modal run always returns.
        if (QApplication::activeModalWidget() == janela) {
            Amb.Dialogos().PushAnswer(true);
            janela->close();
        }
    };
    QTimer::singleShot(0, responder);
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>()->EditarImovel(
        Imovel, [&] { fechou = true; }, true, true);
    EXPECT_TRUE(respondeu);
    EXPECT_TRUE(fechou);
    EXPECT_EQ(Versoes(), 1);
    EXPECT_EQ(Zuv::Iptu::Sql::Valor(*Amb.Conexao(), "SELECT LOGRADOURO_NUMERO FROM TB_IMOVEL WHERE ID = :ID",
                                    {{"ID", TValue(Id)}}).AsString(),
              "1234");
}

TEST_F(IptuCadImovel, ClosingTheWindowInEditAsksAndOnlyAYesCloses) {
    bool fechou = false;
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>()->EditarImovel(
        Imovel, [&] { fechou = true; }, false, false);
    TFCadImovel* janela = JanelaImovelAberta();
    ASSERT_NE(janela, nullptr);
    for (bool sim : {false, true}) {
        Amb.Dialogos().PushAnswer(sim);
        janela->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Amb.Dialogos().Shown().back().Message, "Cancelar a edição de dados?");
        EXPECT_EQ(fechou, sim);
        EXPECT_EQ(JanelaImovelAberta() == nullptr, sim);
    }
    EXPECT_EQ(Versoes(), 1);
}

TEST_F(IptuCadImovel, ThePropertyWindowLeavesItsScreenshot) {
    auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true);
    const auto entidade = Platform::Orm::TObjectRef::Of(Imovel);
    dao->Update(entidade);
    TFCadImovel janela;
    janela.SetDAO(dao);
    janela.SetObjeto(entidade);
    janela.SetModo(ModoPorNomes({"modoEdicao", "pnlBotoes", "pnlCadastro", "btnSalvarVisible", "btnSalvarEnabled",
                                 "btnCancelarVisible", "btnCancelarEnabled"}));
    janela.Comando() = 'A';
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "iptu-cadastro-imovel").empty());
    EXPECT_THROW(ModoPorNomes({"modoInexistente"}), Platform::Rtl::EArgumentException);
}

} // namespace

namespace {

// While it lives, the windows' printouts are recorded as "<launcher> <argument>" instead of printed.
class TLancadoresGravados {
public:
    TLancadoresGravados() : FAntes(LancadoresIPTU()) {
        auto& l = LancadoresIPTU();
        auto porId = [this](const char* ANome) {
            return [this, ANome](int AId) { Chamadas.push_back(std::string(ANome) + " " + std::to_string(AId)); };
        };
        auto porData = [this](const char* ANome) {
            return [this, ANome](TDateTime AData) { Chamadas.push_back(std::string(ANome) + " " + TextoData(AData)); };
        };
        l.CadastroImobiliario = porId("CadastroImobiliario");
        l.ImoveisIsentos = porId("ImoveisIsentos");
        l.Proprietario = porId("Proprietario");
        l.ProtocoloEntrega = porId("ProtocoloEntrega");
        l.Baixas = porId("Baixas");
        l.MemoriaCalculo = porId("MemoriaCalculo");
        l.BCI = porId("BCI");
        l.Parametros = porData("Parametros");
        l.Previo = porData("Previo");
        l.Logradouros = [this] { Chamadas.emplace_back("Logradouros"); };
        l.Bairros = [this] { Chamadas.emplace_back("Bairros"); };
    }
    ~TLancadoresGravados() { LancadoresIPTU() = FAntes; }
    std::vector<std::string> Chamadas;

private:
    RLancadoresIPTU FAntes;
};

TEST(IptuRelatorios, TheWindowsStartWithTheReportModulesLaunchers) {
    using Zuv::Reports::TFuncoesImovel;
    using Zuv::Reports::TFuncoesRelatorios;
    using TPorId = void (*)(int);
    using TPorData = void (*)(TDateTime);
    const RLancadoresIPTU l = LancadoresPadraoIPTU();
    const std::pair<const std::function<void(int)>*, TPorId> porId[] = {
        {&l.CadastroImobiliario, &TFuncoesImovel::ImprimirCadastroImobiliario},
        {&l.ImoveisIsentos, &TFuncoesImovel::ImprimirImoveisIsentos},
        {&l.Proprietario, &TFuncoesImovel::ImprimirRelatorioProprietario},
        {&l.ProtocoloEntrega, &TFuncoesImovel::ImprimirProtocoloEntrega},
        {&l.Baixas, &TFuncoesImovel::ImprimirRelatorioBaixas},
        {&l.MemoriaCalculo, &TFuncoesImovel::ImprimirMemoriaCalculoIPTU},
        {&l.BCI, &TFuncoesImovel::ImprimirBCI}};
    for (std::size_t i = 0; i < std::size(porId); ++i) {
        const TPorId* alvo = porId[i].first->target<TPorId>();
        ASSERT_NE(alvo, nullptr) << i;
        EXPECT_EQ(*alvo, porId[i].second) << i;
    }
    for (const auto& [lancador, funcao] : {std::pair{&l.Parametros, &TFuncoesImovel::ImprimirParametrosIPTU},
                                            std::pair{&l.Previo, &TFuncoesImovel::ImprimirRelatorioPrevio}}) {
        const TPorData* alvo = lancador->target<TPorData>();
        ASSERT_NE(alvo, nullptr);
        EXPECT_EQ(*alvo, funcao);
    }
    using TSem = void (*)();
    ASSERT_NE(l.Logradouros.target<TSem>(), nullptr);
    EXPECT_EQ(*l.Logradouros.target<TSem>(), &TFuncoesRelatorios::ImprimirLogradouros);
    ASSERT_NE(l.Bairros.target<TSem>(), nullptr);
    EXPECT_EQ(*l.Bairros.target<TSem>(), &TFuncoesRelatorios::ImprimirBairros);
    EXPECT_THROW(ImprimirRelatorioIPTU("Relatório de Nada", 1, {}), Platform::Rtl::EArgumentException);
}

TEST_F(IptuJanelas, TheReportsMenuPrintsEachListingOfTheBatchOrAssessmentInItsOrder) {
    TLancadoresGravados gravados;
    Amb.CriarExercicio2024();
    for (int q = 1; q <= 2; ++q) {
        RImovelTeste i;
        i.Quadra = q;
        Amb.NovoImovel(i);
    }
    Zuv::Ui::TcxGridManager gerente;
    TFIPTUs janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // No batch: the assessment items are off, and the items that need a batch print nothing.
    for (const char* item : {"Carnês de IPTU", "Protocolo de Entrega de DAM's", "Relatório de Cadastro Imobiliário",
                             "Relatório por Proprietário", "Rol de Baixas", "Memória de Cálculo do IPTU"}) {
        ASSERT_NE(janela.ItemRelatorio(item), nullptr) << item;
        EXPECT_FALSE(janela.ItemRelatorio(item)->isEnabled()) << item;
    }
    janela.ItemRelatorio("Tabela de Parâmetros")->trigger();
    EXPECT_TRUE(gravados.Chamadas.empty());

    const int lote = Amb.NovoLote();
    janela.Presenter().RecarregarLotes();
    janela.Atualizar();
    EXPECT_TRUE(janela.ItemRelatorio("Rol de Baixas")->isEnabled());
    const int primeiro = Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS "
                                                                "WHERE ID_LOTE = :L", {{"L", TValue(lote)}});
    const std::string l = " " + std::to_string(lote);
    struct RCaso {
        const char* Item;
        std::string Chamada;   // empty: nothing printed
        const char* Aviso;
    };
    const RCaso antesDaEmissao[] = {
        {"Tabela de Parâmetros", "Parametros 01/01/2024", nullptr},
        {"Relatório Prévio", "Previo 01/01/2024", nullptr},
        {"Relatório de Cadastro Imobiliário", "CadastroImobiliario" + l, nullptr},
        {"Relatório de Imóveis Isentos", "ImoveisIsentos" + l, nullptr},
        {"Relatório por Proprietário", "Proprietario" + l, nullptr},
        {"Relatório de Logradouros", "Logradouros", nullptr},
        {"Relatório de Bairros", "Bairros", nullptr},
        {"Carnês de IPTU", "", "Não existem lançamentos emitidos!"},
        {"Protocolo de Entrega de DAM's", "", "O lote não possui lançamentos emitidos!"},
        {"Rol de Baixas", "", "O lote não possui lançamentos emitidos!"},
        {"Memória de Cálculo do IPTU", "MemoriaCalculo " + std::to_string(primeiro), nullptr}};
    for (const auto& c : antesDaEmissao) {
        SCOPED_TRACE(c.Item);
        gravados.Chamadas.clear();
        const auto avisos = Amb.Dialogos().Shown().size();
        janela.ItemRelatorio(c.Item)->trigger();
        EXPECT_EQ(gravados.Chamadas, c.Chamada.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Chamada});
        ASSERT_EQ(Amb.Dialogos().Shown().size(), avisos + (c.Aviso ? 1 : 0));
        if (c.Aviso) {
            EXPECT_EQ(Mensagem(), c.Aviso);
        }
    }
    // Once an assessment is issued, the receipt list and the settlement roll print for the batch.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'E' WHERE ID_LANCAMENTO = :ID", {{"ID", TValue(primeiro)}});
    gravados.Chamadas.clear();
    janela.ItemRelatorio("Protocolo de Entrega de DAM's")->trigger();
    janela.ItemRelatorio("Rol de Baixas")->trigger();
    EXPECT_EQ(gravados.Chamadas, (std::vector<std::string>{"ProtocoloEntrega" + l, "Baixas" + l}));
}

TEST_F(IptuJanelas, TheAssessmentAndParametersWindowsPrintThroughTheReportLaunchers) {
    TLancadoresGravados gravados;
    Amb.CriarExercicio2024();
    const int imovel = Amb.NovoImovel();
    const int lote = Amb.NovoLote();
    const int id = Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS "
                                                           "WHERE ID_LOTE = :L", {{"L", TValue(lote)}});
    {
        TFIPTULancamento janela(id);
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        janela.btMemoriaCalculo->click();
        janela.btBCI->click();
    }
    EXPECT_EQ(gravados.Chamadas,
              (std::vector<std::string>{"MemoriaCalculo " + std::to_string(id), "BCI " + std::to_string(imovel)}));
    gravados.Chamadas.clear();
    TFParametrosImovelIPTU parametros;
    parametros.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parametros));
    parametros.findChild<QPushButton*>(QStringLiteral("btImprimir"))->click();
    EXPECT_EQ(gravados.Chamadas, std::vector<std::string>{"Parametros 01/01/2024"});
}

} // namespace

namespace {

TEST_F(IptuJanelas, TheSubtypeAndLocationFactorEditorsSaveClearAndDeleteTheValueOfTheirRow) {
    Amb.CriarExercicio2024();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    struct RCaso {
        QTableWidget* Grade;
        const char* Editor;
        const char* Tabela;
        const char* Coluna;
        int ColunaValor;
    };
    for (const RCaso& c : {RCaso{janela.GradeSubtipos(), "ed_valor_subtipo", "TB_SUBTIPOS_VALORES", "VALOR", 3},
                           RCaso{janela.GradeLocalizacao(), "ed_valor_fator_localizacao", "TB_FATOR_LOCALIZACAO_VALORES",
                                 "VALOR_FATOR", 2}}) {
        SCOPED_TRACE(c.Editor);
        auto contar = [&](const std::string& AValor) {
            return Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), std::string("SELECT COUNT(*) FROM ") + c.Tabela +
                                                               " WHERE DATA = '2024-01-01' AND " + c.Coluna + " = " + AValor);
        };
        auto* editor = janela.Editor(c.Editor);
        ASSERT_NE(editor, nullptr);
        auto* salvar = janela.findChild<QPushButton*>(QString::fromLatin1(c.Editor) + QStringLiteral("_salvar"));
        auto* excluir = janela.findChild<QPushButton*>(QString::fromLatin1(c.Editor) + QStringLiteral("_excluir"));
        ASSERT_TRUE(salvar && excluir);
        ASSERT_GE(c.Grade->rowCount(), 1);
        const int linha = c.Grade->rowCount() - 1;
        c.Grade->setCurrentCell(linha, 0);

        // A value typed and saved is stored for the row, which stays current and shows it.
        editor->setText(QStringLiteral("1,2345"));
        salvar->click();
        EXPECT_EQ(contar("1.2345"), 1);
        EXPECT_EQ(c.Grade->currentRow(), linha);
        EXPECT_EQ(editor->text(), QStringLiteral("1,2345"));
        EXPECT_FALSE(c.Grade->item(linha, c.ColunaValor)->text().isEmpty());

        // A cleared editor deletes the value row.
        editor->clear();
        salvar->click();
        EXPECT_EQ(contar("1.2345"), 0);
        EXPECT_TRUE(c.Grade->item(linha, c.ColunaValor)->text().isEmpty());

        // "Excluir" asks; only a yes deletes, and the Del key on the list does the same.
        editor->setText(QStringLiteral("7"));
        salvar->click();
        ASSERT_EQ(contar("7"), 1);
        Amb.Dialogos().PushAnswer(false);
        excluir->click();
        EXPECT_EQ(Mensagem(), "Deseja realmente excluir o valor selecionado?");
        EXPECT_EQ(Amb.Dialogos().Shown().back().Title, "Atenção!!");
        EXPECT_EQ(contar("7"), 1);
        EXPECT_EQ(editor->text(), QStringLiteral("7,0000"));
        Amb.Dialogos().PushAnswer(true);
        QTest::keyClick(c.Grade, Qt::Key_Delete);
        EXPECT_EQ(contar("7"), 0);
        EXPECT_TRUE(editor->text().isEmpty());
        EXPECT_EQ(c.Grade->currentRow(), linha);
    }
}

TEST_F(IptuJanelas, EnterMovesThroughTheParametersAndReachesTheValueButtons) {
    Amb.CriarExercicio2024();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    auto* desconto = janela.Editor("ed_desconto_cota_unica");
    desconto->setFocus();
    QTest::keyClick(desconto, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), desconto);
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    // In a value editor Enter goes to its "Salvar [ENTER]", where Enter saves.
    janela.Abas()->setCurrentIndex(2);
    auto* valor = janela.Editor("ed_valor_subtipo");
    valor->setText(QStringLiteral("3,5"));
    valor->setFocus();
    QTest::keyClick(valor, Qt::Key_Return);
    auto* salvar = janela.findChild<QPushButton*>(QStringLiteral("ed_valor_subtipo_salvar"));
    ASSERT_EQ(QApplication::focusWidget(), salvar);
    QTest::keyClick(salvar, Qt::Key_Return);
    EXPECT_EQ(Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT COUNT(*) FROM TB_SUBTIPOS_VALORES WHERE DATA = '2024-01-01' "
                                                      "AND VALOR = 3.5"),
              1);
}

TEST_F(IptuJanelas, TheParametersEditorsShowTheirHintsInTheStatusBarWhileFocused) {
    Amb.CriarExercicio2024();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // The fixture's single-quota date is a Sunday, whose warning would take the focus back on leaving; a Monday
    // lets the focus go.
    auto* cota = janela.Editor("ed_vencimento_cota_unica");
    cota->setText(QStringLiteral("11/03/2024"));
    emit cota->textEdited(cota->text());
    for (const auto& [controle, dica] :
         {std::pair{"ed_exercicio_encerrado", "Indica se o exercício está encerrado"},
          std::pair{"ed_desconto_cota_unica", "Desconto que irá ser aplicado na cota única"},
          std::pair{"ed_valor_minimo_iptu", "Menor Valor do IPTU "},
          std::pair{"ed_valor_m2_terreno", "Valor do metro quadrado do terreno"},
          std::pair{"ed_vencimento_cota_unica", "Data de vencimento do DAM referente a cota única do IPTU"},
          std::pair{"ed_vencimento_1a_parcela", "Data de vencimento do DAM referente a primeira parcela do IPTU"},
          std::pair{"ed_vencimento_2a_parcela", "Data de vencimento do DAM referente a segunda parcela do IPTU"},
          std::pair{"ed_vencimento_3a_parcela", "Data de vencimento do DAM referente a terceira parcela do IPTU"},
          std::pair{"ed_aliquota_tcc", ""}}) {
        SCOPED_TRACE(controle);
        auto* editor = janela.Editor(controle);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->toolTip().toStdString(), dica);
        QFocusEvent entrada(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &entrada);
        EXPECT_EQ(janela.BarraStatus()->currentMessage().toStdString(), dica);
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &saida);
        EXPECT_TRUE(janela.BarraStatus()->currentMessage().isEmpty());
    }
}

} // namespace
