// The register windows offscreen on a database of the current schema: the generic form built from its
// descriptors, the lookups between them, the cancellation dialog and the SELIC pivot; the agreement register
// and the SELIC table leave their screenshots in the build folder (screenshots/), under Xvfb from the X
// server's screen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Dialogs.h"
#include "UFCadContribuintes.h"
#include "UFCadReceitas.h"
#include "UFCadRegistro.h"
#include "UFCadSELIC.h"
#include "UFCadTomadores.h"
#include "UFCancelarImovel.h"
#include "Zuv.Ui.Registers.Tributarios.h"
#include "UiScreenshot.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Registers.Registration.h"

using namespace Zuv::Ui::Registers;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Scalar;
using E = Zuv::Ui::TStateOfVisualComponents;
using Zuv::Ui::ButtonEditManager;
using Zuv::Ui::EscolherCodigo;

namespace {

QApplication& Aplicacao() {
    static int argc = 1;
    static char nome[] = "ui_registers_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Zuv"));
        Platform::Widgets::InstallMainThreadDispatcher();
        Zuv::Ui::InstalarGridManager();
        return a;
    }();
    return *app;
}

class TJanelas : public ::testing::Test {
protected:
    void SetUp() override {
        Aplicacao();
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Explorer);
        Dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
        Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
        auto& c = *Db.Connection();
        if (!Zuv::Migrations::Testing::TableExists(c, "LOG_TABELAS"))
            Exec(c,
                 "create table LOG_TABELAS (ID_LOG_TABELA integer not null primary key, TIPO_ACAO integer, "
                 "TABELA varchar(255), CHAVE varchar(255), TABELA_ASSOCIADA varchar(255), "
                 "REGISTRO_ASSOCIADO_CHAVE varchar(255), DATA_HORA timestamp, DADOS blob sub_type text, "
                 "USUARIO varchar(255))");
        Exec(c, "insert into tc_cidade (id_cidade, codigo, descricao, uf, cep) values (9001, '4314902', "
                "'PORTO ALEGRE', 'RS', '90000')");
        Exec(c, "insert into tc_cidade (id_cidade, codigo, descricao, uf, cep) values (9002, '4300406', "
                "'ALEGRETE', 'RS', '97540')");
        Exec(c, "insert into tb_logradouro_tipo (id_tipo_logradouro, descricao) values (9001, 'RUA')");
        Exec(c, "insert into tb_logradouro (id_logradouro, descricao, id_logradouro_tipo, id_cidade) values "
                "(9001, 'DOS ANDRADAS', 9001, 9001)");
        Exec(c, "insert into tb_logradouro (id_logradouro, descricao, id_logradouro_tipo, id_cidade) values "
                "(9002, 'GENERAL NETO', 9001, 9002)");
        Exec(c,
             "insert into tc_banco (id_banco, codigo, descricao) values (9001, '0001', 'BANCO DO BRASIL')");
        Exec(c,
             "insert into tb_convenio (id_convenio, data, id_banco, banco_agencia, tipo, febraban_produto, "
             "febraban_segmento, febraban_valor, febraban_empresa, numero_convenio, pix) values "
             "(9001, '2026-01-02', 9001, 'PAGÁVEL EM QUALQUER BANCO', 'FEBRABAN', '8', '1', '6', '1234', "
             "'123456', 'S')");
        FNovoDaoAnterior = ButtonEditManager().NovoDAO;
        ButtonEditManager().NovoDAO = [this] {
            return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Provedor()(), Explorer);
        };
        ButtonEditManager().MostrarModal = [this](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
            Popups.push_back({dynamic_cast<TFCadRegistro*>(&AForm) ? AForm.NomeClasse() : "",
                              AForm.Presenter().Modo(), AForm.Presenter().PermissaoRadical()});
        };
    }
    void TearDown() override {
        ButtonEditManager().NovoDAO = FNovoDaoAnterior;
        ButtonEditManager().MostrarModal = [](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) { AForm.exec(); };
        Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior);
    }
    // The screens share one connection, as the program's main thread does.
    TFCadRegistro::TConexao Provedor() {
        if (!FConexao)
            FConexao = Db.Connect();
        return [this] { return FConexao; };
    }
    template <class F> std::unique_ptr<F> Abrir(Zuv::Ui::TModo AModo, bool ASistema) {
        auto form = std::make_unique<F>(nullptr, Provedor());
        form->SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Provedor()(), Explorer));
        form->SetModo(AModo);
        form->Regras().Servicos().UsuarioSistema = [ASistema] { return ASistema; };
        form->Regras().Servicos().CidadeMunicipio = [] {
            return std::optional<RCidadeMunicipio>(RCidadeMunicipio{"4314902", "PORTO ALEGRE", "RS"});
        };
        form->resize(900, 600);
        return form;
    }
    struct RPopup {
        std::string Classe;
        Zuv::Ui::TModo Modo;
        std::string Prefixo;
    };
    Zuv::Migrations::Testing::TMigratedDatabase Db{58};
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer = Zuv::Model::Testing::ModelExplorer();
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> Dialogos;
    std::vector<RPopup> Popups;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
    std::shared_ptr<Platform::Db::IDBConnection> FConexao;
    std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> FNovoDaoAnterior;
};

void Digitar(QLineEdit* AEdit, const QString& ATexto) {
    AEdit->setFocus();
    AEdit->setText(ATexto);
    emit AEdit->editingFinished();
}

std::string UltimaMensagem(const Vantrel::Core::THeadlessDialogForm& ADialogos) {
    const auto shown = ADialogos.Shown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (!it->IsQuestion)
            return it->Message;
    return {};
}

} // namespace

TEST_F(TJanelas, EveryScreenIsRegisteredByItsClassNameAndBuildsItsFields) {
    RegisterRegistersUiClasses();
    for (const auto& d : Descritores()) {
        EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada(d.Classe)) << d.Classe;
    }
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFCadSELIC"));
    TFCadServicos servicos(nullptr, Provedor());
    for (const auto& c : Descritor("TFCadServicos").Campos)
        EXPECT_NE(servicos.findChild<QWidget*>(QString::fromStdString(c.Nome)), nullptr) << c.Nome;
    EXPECT_EQ(servicos.windowTitle(), QStringLiteral("Cadastro de Serviços"));
    EXPECT_EQ(servicos.NomeClasse(), "TFCadServicos");
    // Overlong texts cannot be typed or pasted.
    auto* descricao = qobject_cast<QLineEdit*>(servicos.Controle("ed_descricao"));
    descricao->setText(QString(200, QLatin1Char('A')));
    EXPECT_EQ(descricao->text(), QString(150, QLatin1Char('A')));
    descricao->clear();
    descricao->setEnabled(true);
    QTest::keyClicks(descricao, QStringLiteral("consultoria"));
    EXPECT_EQ(descricao->text(), QStringLiteral("CONSULTORIA"));
    auto* aliquota = qobject_cast<QLineEdit*>(servicos.Controle("ed_aliquota_iss"));
    aliquota->setText(QStringLiteral("5,00"));
    EXPECT_EQ(aliquota->text(), QStringLiteral("5,00"));
    TFCadTIDAMTipo tipos(nullptr, Provedor());
    auto* codigo = qobject_cast<QLineEdit*>(tipos.Controle("ed_codigo"));
    codigo->setEnabled(true);
    QTest::keyClicks(codigo, QStringLiteral("A7"));
    EXPECT_EQ(codigo->text(), QStringLiteral("7"));
}

TEST_F(TJanelas, ANonSystemUserSeesTheCityListWithoutButtons) {
    for (bool sistema : {false, true}) {
        auto form = Abrir<TFCadTICidade>(Zuv::Ui::ModoPadraoFormManager, sistema);
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(form->ButtonBarShown(), sistema);
        EXPECT_GE(form->Grid()->RecordCount(), 2);
        form->close();
    }
}

TEST_F(TJanelas, ReferenceListsOpenWithoutButtonPanelAndTheActivityListHoldsOnlySubclasses) {
    const Zuv::Ui::TModo busca{E::modoSomenteBusca, E::pnlGrid};
    auto lcp = Abrir<TFCadTILCP116>(busca, false);
    lcp->show();
    QApplication::processEvents();
    EXPECT_FALSE(lcp->ButtonBarShown());
    EXPECT_GT(lcp->Grid()->RecordCount(), 0);
    auto cnae = Abrir<TFCadTICNAE>(busca, true);
    cnae->show();
    QApplication::processEvents();
    EXPECT_FALSE(cnae->ButtonBarShown());
    ASSERT_GT(cnae->Grid()->RecordCount(), 0);
    EXPECT_FALSE(cnae->Grid()->FieldValue("SUBCLASSE").IsNull());
    // Even opened in the register mode a reference list offers no change.
    auto generica = Abrir<TFCadTIGenerica>(Zuv::Ui::ModoPadraoFormManager, false);
    generica->show();
    QApplication::processEvents();
    EXPECT_FALSE(generica->btNovo()->isEnabled());
    EXPECT_TRUE(generica->Grid()->ColumnIndex("ID") < 0 ||
                !generica->Grid()->ColumnVisible(generica->Grid()->ColumnIndex("ID")));
}

TEST_F(TJanelas, StreetsOpenOnTheMunicipalityCityOrOnTheCallersFilter) {
    auto menu = Abrir<TFCadLogradouros>(Zuv::Ui::ModoPadraoFormManager, false);
    menu->show();
    QApplication::processEvents();
    EXPECT_EQ(menu->Grid()->RecordCount(), 1);
    EXPECT_EQ(menu->Grid()->FieldValue("CIDADE").AsString(), "PORTO ALEGRE");
    EXPECT_EQ(menu->windowTitle(), QStringLiteral("Cadastro de Logradouros"));
    menu->close();
    // A taxpayer's lookup: its own city filter, no default one; "Novo" proposes its city.
    auto lookup = Abrir<TFCadLogradouros>(Zuv::Ui::ModoPadraoLookup, false);
    lookup->iniciar_com_filtro() = false;
    lookup->ibge_cidade() = "4300406";
    lookup->Presenter().SENTENCA_WHERE = "ID_CIDADE = 9002";
    lookup->show();
    QApplication::processEvents();
    EXPECT_EQ(lookup->Grid()->RecordCount(), 1);
    EXPECT_EQ(lookup->Grid()->FieldValue("CIDADE").AsString(), "ALEGRETE");
    lookup->Presenter().SetVerificarPermissao([](const std::string&) {});
    lookup->Presenter().BtNovo();
    EXPECT_EQ(qobject_cast<QLineEdit*>(lookup->Controle("ed_cidade"))->text(), QStringLiteral("4300406"));
    EXPECT_EQ(lookup->RotuloLookup("ed_cidade")->text(), QStringLiteral("ALEGRETE"));
}

TEST_F(TJanelas, CityLookupsOfStreetsAndDistrictsAndThePopupsOwnPrefix) {
    auto rua = Abrir<TFCadLogradouros>(Zuv::Ui::ModoPadraoFormManager, true);
    auto bairro = Abrir<TFCadBairros>(Zuv::Ui::ModoPadraoFormManager, true);
    static_cast<Platform::Widgets::TButtonEdit*>(rua->Controle("ed_cidade"))->ClickButton();
    static_cast<Platform::Widgets::TButtonEdit*>(bairro->Controle("ed_cidade"))->ClickButton();
    static_cast<Platform::Widgets::TButtonEdit*>(rua->Controle("ed_tipo"))->ClickButton();
    ASSERT_EQ(Popups.size(), 3u);
    EXPECT_EQ(Popups[0].Classe, "TFCadTICidade");
    EXPECT_TRUE(Popups[0].Modo.Contains(E::modoSomenteBusca));
    EXPECT_FALSE(Popups[0].Modo.Contains(E::btnNovoEnabled));
    EXPECT_EQ(Popups[1].Classe, "TFCadTICidade");
    EXPECT_TRUE(Popups[1].Modo.Contains(E::btnNovoEnabled));
    EXPECT_EQ(Popups[2].Classe, "TFCadTipoLogradouros");
    EXPECT_EQ(Popups[2].Prefixo, "TAB_TP_LOGR");
}

TEST_F(TJanelas, AgreementIsSavedWithTheRequiredSetOfItsKind) {
    auto form = Abrir<TFCadConvenios>(Zuv::Ui::ModoPadraoFormManager, false);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->show();
    QApplication::processEvents();
    form->Presenter().BtNovo();
    EXPECT_EQ(Platform::Widgets::Tag(form->Controle("ed_febraban_empresa")), 1);
    EXPECT_EQ(form->Notebook("tipo")->currentIndex(), 0);
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    Digitar(texto("ed_data"), QStringLiteral("16/12/2026"));
    Digitar(texto("ed_banco"), QStringLiteral("0001"));
    EXPECT_EQ(form->RotuloLookup("ed_banco")->text(), QStringLiteral("BANCO DO BRASIL"));
    Digitar(texto("ed_banco_agencia"), QStringLiteral("pagável em qualquer banco"));
    Digitar(texto("ed_numero_convenio"), QStringLiteral("654321"));
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_febraban_produto")), "8");
    Digitar(texto("ed_febraban_segmento"), QStringLiteral("1"));
    Digitar(texto("ed_febraban_valor"), QStringLiteral("6"));
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "Preencha todos os campos obrigatórios!");
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tb_convenio").AsInt64(), 1);
    Digitar(texto("ed_febraban_empresa"), QStringLiteral("4321"));
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(Scalar(*Db.Connection(),
                     "select count(*) from tb_convenio where numero_convenio = '654321' and "
                     "pix = 'N' and tipo = 'FEBRABAN' and bacen_conta = '' and id_banco = 9001")
                  .AsInt64(),
              1);
}

TEST_F(TJanelas, CancellationDialogRefusesABlankOrUnknownReason) {
    Exec(*Db.Connection(), "insert into tb_motivo_cancelamento (id_motivo_cancelamento, descricao) values "
                           "(9001, 'ORDEM JUDICIAL TESTE')");
    TFCancelarImovel dialogo(nullptr, Provedor());
    dialogo.show();
    QApplication::processEvents();
    struct Case {
        const char* texto;
        const char* mensagem;
    };
    for (const Case& c : {Case{"", "Informe o motivo do cancelamento!"},
                          Case{"8888", "Motivo de Cancelamento não encontrado!"}}) {
        dialogo.ed_motivo->setText(QString::fromLatin1(c.texto));
        dialogo.RzBitBtn1->click();
        EXPECT_TRUE(dialogo.isVisible()) << c.texto;
        EXPECT_EQ(UltimaMensagem(*Dialogos), c.mensagem) << c.texto;
    }
    dialogo.ed_motivo->setText(QStringLiteral("9001"));
    EXPECT_EQ(dialogo.lb_motivo->text(), QStringLiteral("ORDEM JUDICIAL TESTE"));
    dialogo.RzBitBtn1->click();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.Motivo(), 9001);
}

// The text and the horizontal alignment of a grid cell, in the row whose key column shows the key.
struct RCelulaGrade {
    QString Texto;
    Qt::Alignment Alinhamento;
};
RCelulaGrade CelulaGrade(Zuv::Ui::TServerGridView& AGrade, const std::string& AChave, const QString& AValor,
                         const std::string& ACampo) {
    auto& modelo = AGrade.Model();
    modelo.FetchAll();
    const int chave = AGrade.ColumnIndex(AChave), campo = AGrade.ColumnIndex(ACampo);
    for (int linha = 0; chave >= 0 && campo >= 0 && linha < modelo.rowCount(); ++linha)
        if (modelo.CellText(linha, chave) == AValor) {
            const QVariant a = modelo.data(modelo.index(linha, campo), Qt::TextAlignmentRole);
            return {modelo.data(modelo.index(linha, campo), Qt::DisplayRole).toString(),
                    a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::Alignment()};
        }
    ADD_FAILURE() << "no row " << AValor.toStdString() << " in " << AChave;
    return {};
}

TEST_F(TJanelas, GridsWriteTheDescriptorsFormatsAndAlignments) {
    auto& c = *Db.Connection();
    Exec(c, "insert into tb_natureza_itbi (codigo, descricao, permitir_transmitente, fracao_sobre_valor_venal) "
            "values ('90', 'NATUREZA TESTE', 'S', 1250.5)");
    Exec(c, "insert into tb_servico (id_servico, descricao, iss_aliquota, reducao_base_calculo, inss_cobranca, "
            "taxa_cobranca) values (9001, 'SERVIÇO TESTE', 2.5, 0, 'N', 'N')");
    Exec(c, "insert into tb_ir (id_ir, data, deducao_simplificada, faixa1, aliquota1, deducao1, aliquota_irpj) "
            "values (9001, '2031-07-01', 564.8, 2259.2, 7.5, 169.44, 1.5)");
    Exec(c, "insert into ti_segmentos (codigo, descricao) values ('Z', 'SEGMENTO TESTE')");
    struct Case {
        std::function<std::unique_ptr<TFCadRegistro>()> abrir;
        std::string chave;
        QString valor;
        std::string campo;
        QString texto;
        Qt::Alignment alinhamento;
    };
    const auto abrir = [this]<class F>(F*) {
        return std::function<std::unique_ptr<TFCadRegistro>()>(
            [this] { return std::unique_ptr<TFCadRegistro>(Abrir<F>(Zuv::Ui::ModoPadraoFormManager, true)); });
    };
    const Case casos[] = {
        {abrir(static_cast<TFCadNaturezaITBI*>(nullptr)), "CODIGO", QStringLiteral("90"),
         "FRACAO_SOBRE_VALOR_VENAL", QStringLiteral("1.250,50 %"), Qt::AlignRight},
        {abrir(static_cast<TFCadServicos*>(nullptr)), "ID_SERVICO", QStringLiteral("9001"), "ISS_ALIQUOTA",
         QStringLiteral("2,50"), Qt::AlignRight},
        {abrir(static_cast<TFCadIR*>(nullptr)), "ID_IR", QStringLiteral("9001"), "DATA",
         QStringLiteral("01/07/2031"), Qt::Alignment()},
        // A text code stands at the right where its screen says so, and only there.
        {abrir(static_cast<TFCadTISegmentos*>(nullptr)), "DESCRICAO", QStringLiteral("SEGMENTO TESTE"), "CODIGO",
         QStringLiteral("Z"), Qt::AlignRight},
        {abrir(static_cast<TFCadTISegmentos*>(nullptr)), "CODIGO", QStringLiteral("Z"), "DESCRICAO",
         QStringLiteral("SEGMENTO TESTE"), Qt::Alignment()},
    };
    for (const auto& caso : casos) {
        auto form = caso.abrir();
        SCOPED_TRACE(form->NomeClasse() + " " + caso.campo);
        form->show();
        QApplication::processEvents();
        const RCelulaGrade celula = CelulaGrade(*form->Grid(), caso.chave, caso.valor, caso.campo);
        EXPECT_EQ(celula.Texto, caso.texto);
        EXPECT_EQ(celula.Alinhamento, caso.alinhamento);
        form->close();
    }
}

TEST_F(TJanelas, ServiceListAndActivityCodesAreMaskedEdits) {
    const QString item = QString::fromStdString(
        Scalar(*Db.Connection(), "select min(codigo) from ti_lcp116 where codigo like '__.__'").AsString());
    ASSERT_EQ(item.size(), 5);
    QString digitos = item;
    digitos.remove(QLatin1Char('.'));
    auto servicos = Abrir<TFCadServicos>(Zuv::Ui::ModoPadraoFormManager, true);
    auto cnae = Abrir<TFCadTICNAE>(Zuv::Ui::ModoPadraoFormManager, true);
    auto* lcp = qobject_cast<QLineEdit*>(servicos->Controle("ed_codigo_servico"));
    auto* atividade = qobject_cast<QLineEdit*>(cnae->Controle("ed_codigo"));
    ASSERT_TRUE(lcp && atividade);
    lcp->setEnabled(true);
    atividade->setEnabled(true);
    struct Case {
        QLineEdit* edit;
        QString digitado, colado, texto;
    };
    // Letters are refused where the mask wants digits; a pasted code, formatted or not, keeps its digits.
    for (const Case& c : {Case{lcp, QStringLiteral("0x1.0y5"), {}, QStringLiteral("01.05")},
                          Case{lcp, {}, QStringLiteral("14.01"), QStringLiteral("14.01")},
                          Case{lcp, {}, QStringLiteral("1401"), QStringLiteral("14.01")},
                          Case{lcp, {}, QStringLiteral("1a4b0c1"), QStringLiteral("14.01")},
                          Case{atividade, QStringLiteral("6201501"), {}, QStringLiteral("6201-5/01")},
                          Case{atividade, {}, QStringLiteral("6201-5/01"), QStringLiteral("6201-5/01")},
                          Case{atividade, {}, QStringLiteral("62015019999"), QStringLiteral("6201-5/01")}}) {
        c.edit->clear();
        c.edit->setFocus();
        c.edit->home(false);
        if (!c.digitado.isEmpty())
            QTest::keyClicks(c.edit, c.digitado);
        else {
            QApplication::clipboard()->setText(c.colado);
            c.edit->paste();
        }
        EXPECT_EQ(c.edit->text(), c.texto) << (c.digitado + c.colado).toStdString();
    }
    // The service's item is found by its formatted code; an edit that holds only the mask's literals is empty.
    lcp->clear();
    EXPECT_EQ(servicos->Texto("ed_codigo_servico"), "");
    lcp->home(false);
    lcp->insert(digitos);
    EXPECT_EQ(servicos->Texto("ed_codigo_servico"), item.toStdString());
    EXPECT_FALSE(servicos->RotuloLookup("ed_codigo_servico")->text().isEmpty());
    servicos->Presenter().SetVerificarPermissao([](const std::string&) {});
    servicos->show();
    QApplication::processEvents();
    servicos->Presenter().BtNovo();
    Digitar(qobject_cast<QLineEdit*>(servicos->Controle("ed_descricao")), QStringLiteral("SERVIÇO SEM ITEM"));
    lcp->clear();
    Dialogos->PushAnswer(true);
    servicos->btSalvar()->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "É necessário informar um código de serviço da lei 116/2003!");
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tb_servico where descricao = 'SERVIÇO SEM ITEM'")
                  .AsInt64(),
              0);
}

TEST_F(TJanelas, CancellationDialogOpensByClassNameAndGivesTheReasonBack) {
    Exec(*Db.Connection(), "insert into tb_motivo_cancelamento (id_motivo_cancelamento, descricao) values "
                           "(9002, 'DESAPROPRIAÇÃO TESTE')");
    RegisterRegistersUiClasses();
    auto& manager = Zuv::Ui::FormManager();
    ASSERT_TRUE(manager.TelaRegistrada("TFCancelarImovel"));
    struct Case {
        QString codigo;
        bool ok;
        int resultado, motivo;
    };
    for (const Case& c : {Case{QStringLiteral("9002"), true, QDialog::Accepted, 9002},
                          Case{QStringLiteral("9002"), false, QDialog::Rejected, 0}}) {
        Zuv::Ui::TFormCadastroEntry entry;
        QString rotulo;
        entry.BeforeShowProc = [&](const Zuv::Ui::TBeforeShowArgs& AArgs) {
            auto* dialogo = qobject_cast<TFCancelarImovel*>(AArgs.Form());
            ASSERT_TRUE(dialogo);
            // Once the modal run shows it: the code typed, then "OK" or "Cancelar".
            QTimer::singleShot(0, dialogo, [dialogo, &rotulo, &c] {
                dialogo->ed_motivo->setText(c.codigo);
                rotulo = dialogo->lb_motivo->text();
                (c.ok ? dialogo->RzBitBtn1 : dialogo->RzBitBtn2)->click();
            });
        };
        int resultado = -1, motivo = -1;
        entry.AfterCloseProc = [&](const Zuv::Ui::TAfterCloseArgs& AArgs) {
            auto* dialogo = qobject_cast<TFCancelarImovel*>(AArgs.Form());
            ASSERT_TRUE(dialogo);
            resultado = dialogo->result();
            motivo = dialogo->Motivo();
        };
        EXPECT_EQ(manager.AbrirTela("TFCancelarImovel", entry), nullptr);
        EXPECT_EQ(rotulo, QStringLiteral("DESAPROPRIAÇÃO TESTE"));
        EXPECT_EQ(resultado, c.resultado);
        EXPECT_EQ(motivo, c.motivo);
    }
}

TEST_F(TJanelas, SelicPivotHasItsFieldHeadersAndFocusesTheChosenCellAfterEachReload) {
    Exec(*Db.Connection(), "delete from tc_selic");
    Exec(*Db.Connection(), "insert into tc_selic (id, ano, mes, valor) values (-1, 2025, 3, 1.05)");
    TFCadSELIC form(
        nullptr, Provedor(), [] { return Platform::Rtl::EncodeDate(2026, 12, 16); }, Explorer);
    form.resize(760, 420);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.CabecalhoAno()->text(), QStringLiteral("Ano"));
    EXPECT_EQ(form.CabecalhoMes()->text(), QStringLiteral("Mês"));
    // "Ano" stands over the years, "Mês" over the months.
    const QPoint anos = form.Grade()->verticalHeader()->mapTo(&form, QPoint(0, 0));
    const QPoint meses = form.Grade()->horizontalHeader()->mapTo(&form, QPoint(0, 0));
    EXPECT_LE(form.CabecalhoAno()->mapTo(&form, QPoint(0, 0)).x(), anos.x());
    EXPECT_NEAR(form.CabecalhoMes()->mapTo(&form, QPoint(0, 0)).x(), meses.x(), 2);
    EXPECT_LT(form.CabecalhoMes()->mapTo(&form, QPoint(0, 0)).y(), meses.y());
    EXPECT_EQ(form.Modelo()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("1"));
    EXPECT_EQ(form.Grade()->currentIndex(), form.Modelo()->index(0, 0));
    // A double click on a data cell enters its rate; after "OK" the same cell is focused again.
    const QModelIndex marco = form.Modelo()->index(1, 2);
    const QRect r = form.Grade()->visualRect(marco);
    // A double click is a press and a double-click press at one place.
    QTest::mouseClick(form.Grade()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(form.Grade()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(form.Painel()->isVisible());
    EXPECT_EQ(form.ed_ano->text(), QStringLiteral("2025"));
    EXPECT_EQ(form.ed_mes->text(), QStringLiteral("03"));
    EXPECT_EQ(form.ed_valor->text(), QStringLiteral("1,05"));
    EXPECT_EQ(QApplication::focusWidget(), form.ed_valor);
    form.ed_valor->setText(QStringLiteral("1,15"));
    form.btSalvar->click();
    EXPECT_FALSE(form.Painel()->isVisible());
    EXPECT_EQ(form.Grade()->currentIndex(), marco);
    EXPECT_EQ(marco.data().toString(), QStringLiteral("1,15 %"));
    // A double click below the rows enters a month by hand, from the year on.
    QTest::mouseDClick(form.Grade()->viewport(), Qt::LeftButton, {},
                       QPoint(r.center().x(), form.Grade()->viewport()->height() - 3));
    EXPECT_TRUE(form.Painel()->isVisible());
    EXPECT_EQ(form.ed_ano->text(), QStringLiteral("0000"));
    EXPECT_EQ(QApplication::focusWidget(), form.ed_ano);
    form.btFechar->click();
    EXPECT_FALSE(form.Painel()->isVisible());
}

TEST_F(TJanelas, RevenueShowsItsBudgetCodeMaskedAndTheAgreementLabel) {
    auto form = Abrir<TFCadReceitas>(Zuv::Ui::ModoPadraoFormManager, false);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->show();
    QApplication::processEvents();
    form->Presenter().BtNovo();
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    QTest::keyClicks(texto("ed_codigo_orcamento"), QStringLiteral("11120200"));
    EXPECT_EQ(texto("ed_codigo_orcamento")->text(), QStringLiteral("1112.02.00"));
    Digitar(texto("ed_convenio"), QStringLiteral("9001"));
    EXPECT_EQ(form->RotuloLookup("ed_convenio")->text(),
              QStringLiteral("Empresa: 1234, Banco: PAGÁVEL EM QUALQUER BANCO"));
    Digitar(texto("ed_descricao"), QStringLiteral("taxa de licença"));
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_tipo")), "U");
    Digitar(texto("ed_aliquota"), QStringLiteral("3,5"));
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_possui_teto")), "S");
    EXPECT_TRUE(texto("ed_teto")->isEnabled());
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "Preencha todos os campos obrigatórios!");
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_possui_teto")), "N");
    EXPECT_FALSE(texto("ed_teto")->isEnabled());
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tb_receita where codigo = '11120200' and "
                                       "valor_teto is null and id_convenio = 9001 and valor_tipo = 'U'")
                  .AsInt64(),
              1);
}

TEST_F(TJanelas, TakerAddressCascadeKeepsTheLoadedStreetAndAnotherStateClearsIt) {
    Exec(*Db.Connection(), "insert into tb_bairro (id_bairro, descricao, id_cidade) values (9001, 'CENTRO', 9001)");
    Exec(*Db.Connection(),
         "insert into tb_tomador (id_tomador, tipo, nome, cpf_cnpj, orgao_publico, id_logradouro, id_bairro, "
         "endereco_numero, cep) values (9001, 'J', 'CAMARA MUNICIPAL', '11222333000181', 'S', 9001, 9001, '10', "
         "'90010000')");
    struct TRestaurar {
        RServicosTomador Antes = ServicosTomador();
        ~TRestaurar() { ServicosTomador() = Antes; }
    } restaurar;
    ServicosTomador() = {[](const std::string&, int) { return false; }, [] { return std::string(); }};
    auto form = Abrir<TFCadTomadores>(Zuv::Ui::ModoPadraoFormManager, false);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->show();
    QApplication::processEvents();
    ASSERT_EQ(form->Grid()->RecordCount(), 1) << UltimaMensagem(*Dialogos);
    form->Presenter().BtEditar();
    QApplication::processEvents();
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    auto* uf = qobject_cast<QComboBox*>(form->Controle("ed_uf"));
    EXPECT_EQ(Zuv::Ui::CodigoEscolhido(uf), "RS");
    EXPECT_EQ(texto("ed_cidade")->text(), QStringLiteral("4314902"));
    EXPECT_EQ(texto("ed_logradouro")->text(), QStringLiteral("9001"));
    EXPECT_EQ(form->RotuloLookup("ed_logradouro")->text(), QStringLiteral("DOS ANDRADAS"));
    EXPECT_EQ(texto("ed_bairro")->text(), QStringLiteral("9001"));
    EXPECT_TRUE(texto("ed_logradouro")->isEnabled());
    EXPECT_EQ(form->Rotulo("ed_cpf_cnpj")->text(), QStringLiteral("CNPJ..:"));
    EXPECT_EQ(texto("ed_cpf_cnpj")->text(), QStringLiteral("11222333000181"));
    // The street lookup opens filtered by the city, its popup told the city.
    static_cast<Platform::Widgets::TButtonEdit*>(form->Controle("ed_logradouro"))->ClickButton();
    ASSERT_EQ(Popups.size(), 1u);
    EXPECT_EQ(Popups[0].Classe, "TFCadLogradouros");
    EXPECT_EQ(ButtonEditManager().Parametros(form->Controle("ed_logradouro")).GetTitulo(),
              "Selecione o Logradouro   [Filtro: Cidade = PORTO ALEGRE]");
    // Another state empties the city, and street and district with it.
    Zuv::Ui::EscolherCodigo(uf, "SC");
    EXPECT_EQ(texto("ed_cidade")->text(), QString());
    EXPECT_FALSE(texto("ed_logradouro")->isEnabled());
    EXPECT_EQ(texto("ed_logradouro")->text(), QString());
    // Kind "E": no document, the foreign address page.
    Zuv::Ui::EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_tipo")), "E");
    EXPECT_FALSE(texto("ed_cpf_cnpj")->isEnabled());
    EXPECT_EQ(texto("ed_cpf_cnpj")->text(), QString());
    EXPECT_EQ(form->Notebook("endereco")->currentIndex(), 1);
}

namespace {

// A company on the first street of Porto Alegre, its district and a service.
void NovoContribuinteDeTela(Platform::Db::IDBConnection& AConexao) {
    Exec(AConexao, "insert into tb_bairro (id_bairro, descricao, id_cidade) values (9101, 'MOINHOS', 9001)");
    Exec(AConexao, "insert into tb_servico (id_servico, descricao, iss_aliquota, inss_cobranca, taxa_cobranca, "
                   "reducao_base_calculo) values (9001, 'CONSULTORIA', 2, 'N', 'N', 0)");
    Exec(AConexao, "insert into tb_contribuinte (id_contribuinte, status, tipo, cpf_cnpj, regime_tributacao, nome, cep, "
                   "endereco_numero, id_logradouro, id_bairro, id_servico, regime_especial_tributacao, simples_nacional, "
                   "porte_empresa) values (9001, '02', 'J', '11222333000181', 0, 'EMPRESA DE TELA', '90010000', '10', "
                   "9001, 9101, 9001, 0, 'S', 1)");
}

} // namespace

TEST_F(TJanelas, TaxpayerCascadeKeepsTheLoadedStreetAndTheSimplesQueryOpensItsAddress) {
    NovoContribuinteDeTela(*Db.Connection());
    std::vector<std::string> abertos;
    TContribuinteModelo::RServicos servicos{[](const std::string&, int) { return false; },
                                            [&](const std::string& AUrl) {
                                                abertos.push_back(AUrl);
                                                return true;
                                            },
                                            "https://simples.example/consulta"};
    TFCadContribuintes form(nullptr, Provedor(), servicos);
    form.SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Provedor()(), Explorer));
    form.SetModo(Zuv::Ui::ModoPadraoFormManager);
    form.Presenter().SetVerificarPermissao([](const std::string&) {});
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(form.Grid()->RecordCount(), 1) << UltimaMensagem(*Dialogos);
    form.Presenter().BtEditar();
    QApplication::processEvents();
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form.Controle(ACampo)); };
    EXPECT_EQ(Zuv::Ui::CodigoEscolhido(qobject_cast<QComboBox*>(form.Controle("ed_uf"))), "RS");
    EXPECT_EQ(texto("ed_cidade")->text(), QStringLiteral("4314902"));
    EXPECT_EQ(texto("ed_logradouro")->text(), QStringLiteral("9001"));
    EXPECT_EQ(form.Rotulo("lb_logradouro")->text(), QStringLiteral("DOS ANDRADAS"));
    EXPECT_EQ(texto("ed_bairro")->text(), QStringLiteral("9101"));
    EXPECT_EQ(form.Rotulo("lb_bairro")->text(), QStringLiteral("MOINHOS"));
    EXPECT_EQ(form.ObjetoAs<Zuv::Model::TContribuinte>()->Logradouro()->IdLogradouro(), 9001);
    EXPECT_EQ(form.Rotulo("ed_cpf_cnpj")->text(), QStringLiteral("CNPJ:"));
    EXPECT_TRUE(form.Controle("ed_reg_ap_trib_sn")->isEnabled());
    // The Simples question answered Yes opens the query page's address.
    Dialogos->PushAnswer(true);
    form.ed_simplesExit();
    EXPECT_EQ(abertos, (std::vector<std::string>{"https://simples.example/consulta"}));
    // J to F relabels the date and empties the CNPJ.
    Zuv::Ui::EscolherCodigo(qobject_cast<QComboBox*>(form.Controle("ed_tipo")), "F");
    EXPECT_EQ(form.Rotulo("ed_data_abertura")->text(), QStringLiteral("Data Nascimento:"));
    EXPECT_EQ(form.Rotulo("ed_cpf_cnpj")->text(), QStringLiteral("CPF.:"));
    EXPECT_TRUE(qobject_cast<Platform::Widgets::TMaskEdit*>(texto("ed_cpf_cnpj"))->Digits().isEmpty());
    // Another state empties the city and, with it, street and district.
    Zuv::Ui::EscolherCodigo(qobject_cast<QComboBox*>(form.Controle("ed_uf")), "SC");
    EXPECT_EQ(texto("ed_cidade")->text(), QString());
}

using RegistersScreens = TJanelas;

TEST_F(RegistersScreens, AgreementRegisterScreenshot) {
    auto form = Abrir<TFCadConvenios>(Zuv::Ui::ModoPadraoFormManager, false);
    form->show();
    QApplication::processEvents();
    ASSERT_GE(form->Grid()->RecordCount(), 1);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->Presenter().BtEditar();
    QApplication::processEvents();
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->Controle("ed_febraban_empresa"))->text(),
              QStringLiteral("1234"));
    QTest::qWait(100);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "registers-convenios").empty());
}

TEST_F(RegistersScreens, SelicPivotCompletesTheYearAndTakesAMonthScreenshot) {
    const auto hoje = Platform::Rtl::EncodeDate(2026, 12, 16);
    Exec(*Db.Connection(), "insert into tc_selic (id, ano, mes, valor) values (-1, 2025, 3, 1.05)");
    TFCadSELIC form(
        nullptr, Provedor(), [hoje] { return hoje; }, Explorer);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tc_selic where ano = 2026").AsInt64(), 12);
    ASSERT_GE(form.Modelo()->rowCount(), 2);
    EXPECT_EQ(form.Modelo()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("2026"));
    EXPECT_EQ(form.Modelo()->index(1, 2).data().toString(), QStringLiteral("1,05 %"));
    form.Presenter().EscolherCelula(0, 12);
    EXPECT_TRUE(form.Painel()->isVisible());
    EXPECT_FALSE(form.Grade()->isEnabled());
    form.ed_valor->setText(QStringLiteral("0,98"));
    form.btSalvar->click();
    EXPECT_FALSE(form.Painel()->isVisible());
    EXPECT_EQ(form.Modelo()->index(0, 11).data().toString(), QStringLiteral("0,98 %"));
    // A future month is refused and the panel stays.
    form.Presenter().EscolherCelula(0, 12);
    form.ed_mes->setText(QStringLiteral("13"));
    form.btSalvar->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "Mês inválido!");
    EXPECT_TRUE(form.Painel()->isVisible());
    form.btFechar->click();
    EXPECT_FALSE(form.Painel()->isVisible());
    QTest::qWait(100);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(form, "registers-selic").empty());
}

TEST_F(RegistersScreens, TaxpayerRegisterScreenshot) {
    NovoContribuinteDeTela(*Db.Connection());
    TFCadContribuintes form(nullptr, Provedor(),
                            TContribuinteModelo::RServicos{[](const std::string&, int) { return false; }, nullptr, ""});
    form.SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Provedor()(), Explorer));
    form.SetModo(Zuv::Ui::ModoPadraoFormManager);
    form.Presenter().SetVerificarPermissao([](const std::string&) {});
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    ASSERT_GE(form.Grid()->RecordCount(), 1);
    form.Presenter().BtEditar();
    QApplication::processEvents();
    QTest::qWait(100);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(form, "registers-contribuintes").empty());
}
