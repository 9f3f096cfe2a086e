// The municipality parameters form offscreen on a database of the current schema: the address cascade on
// load, the first save in insert mode (row, images, the municipality as taker), later saves, the occupancy
// numbering, the image boxes and the credentials test against the local double of the NFS-e web API; under
// Xvfb the NFS-e page leaves its screenshot in the build folder (screenshots/).
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include "DataService.Habite.h"
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "OpenApiHttp.h"
#include "OpenApiRest.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Dialogs.h"
#include "Platform.Widgets.Pages.h"
#include "RestService.VantrelApi.h"
#include "UFParametrosEmpresa.h"
#include "app/UFuncoes.h"
#include "UFuncoesPath.h"
#include "UiCaptions.h"
#include "UiScreenshot.h"
#include "uGlobalConfig.h"
#include "uInstallationSettings.h"
#include "VantrelApiSettings.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.Utils.Dialog.h"
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Nfse.Api.Testing.h"
#include "Zuv.Registers.Segredos.h"
#include "Zuv.Ui.Registers.Registration.h"

using namespace Zuv::Ui::Registers;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Scalar;
using Zuv::Nfse::Api::Testing::TNfseApiDouble;
using E = Zuv::Ui::TStateOfVisualComponents;

namespace {

// Returns the process's one QApplication. An instance that already exists comes back as it is,
// without the steps below; otherwise the first call builds one and later calls reuse it. The
// argument count and array are static because QApplication keeps references to them for its whole
// life, so locals would dangle.
QApplication& AplicacaoParametros() {
    static int argc = 1;
    static char nome[] = "ui_registers_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        if (auto* existente = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existente;
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Zuv"));
        // These two installations run once, right after the application is created and before a
        // window of these tests is built.
        Platform::Widgets::InstallMainThreadDispatcher();
        Zuv::Ui::InstalarGridManager();
        return a;
    }();
    return *app;
}

// Builds the mode handed to the form: the same panels and button flags every time, with just the
// last element varying between modoEdicao and modoInsercao. Whether the form edits or inserts
// therefore depends on AModo alone.
const Zuv::Ui::TModo ModoParametros(E AModo) {
    return Zuv::Ui::TModo{E::pnlBotoes,          E::pnlCadastro,        E::btnNovoVisible,
                          E::btnNovoEnabled,     E::btnEditarVisible,   E::btnEditarEnabled,
                          E::btnCancelarVisible, E::btnCancelarEnabled, E::btnDeletarVisible,
                          E::btnDeletarEnabled,  E::btnSalvarVisible,   E::btnSalvarEnabled,
                          E::btnImprimirVisible, E::btnImprimirEnabled, AModo};
}

// A small JPEG file of one colour; its path.
std::string JpegEm(const std::filesystem::path& ACaminho, Qt::GlobalColor ACor) {
    QImage imagem(48, 24, QImage::Format_RGB32);
    imagem.fill(ACor);
    // The format is named explicitly, so the content is JPEG whatever the extension of the path.
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(imagem.save(QString::fromStdString(ACaminho.string()), "JPG"));
    return ACaminho.string();
}

// Types into a control of the form as the user does (a list takes the item of the code).
void EscreverParametro(TFParametrosEmpresa& AForm, const char* ACampo, const char* ATexto) {
    auto* w = AForm.Controle(ACampo);
    // The order of the casts matters: a mask edit is a line edit too, so it has to be tried before
    // the plain QLineEdit branch, which would write raw text into it. For a name with no control,
    // Controle gives null, each cast gives null and nothing is written, so a misspelt field name
    // passes silently here.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        Zuv::Ui::EscolherCodigo(combo, ATexto);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        memo->setPlainText(QString::fromUtf8(ATexto));
    else if (auto* mask = qobject_cast<Platform::Widgets::TMaskEdit*>(w))
        mask->SetDigits(QString::fromUtf8(ATexto));
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // setText does not emit editingFinished, which Qt sends on Enter or on loss of focus. It
        // is emitted by hand so that what the form does at the end of typing, such as padding the
        // invoice series from 7 to 007, happens here as well.
        edit->setFocus();
        edit->setText(QString::fromUtf8(ATexto));
        emit edit->editingFinished();
    }
}

// The required controls of a first save in insert mode, the municipality in the seeded street of São Paulo;
// the certificate template is the database's first.
void PreencherPrimeiraGravacao(TFParametrosEmpresa& AForm, Platform::Db::IDBConnection& AConexao,
                               const char* AEmpresa = "PREFEITURA MUNICIPAL DE TESTE") {
    // The order of the pairs is part of the input. The state is written before the city, street
    // and district, because those three stay cleared and disabled while no state is chosen. The
    // invoice series goes in as 7 and is expected back as 007.
    for (const auto& [campo, valor] : std::vector<std::pair<const char*, const char*>>{
             {"ed_empresa", AEmpresa},
             {"ed_cnpj", "11222333000181"},
             {"ed_cep", "01000000"},
             {"ed_uf", "SP"},
             {"ed_cidade", "3550308"},
             {"ed_logradouro", "1"},
             {"ed_bairro", "1"},
             {"ed_numero", "100"},
             {"ed_exibir_multa_juros", "S"},
             {"edNotaSerie", "7"},
             {"ed_preencher_data_na_op", "N"},
             {"ed_exibir_info_credito_conta_corrente_op", "N"},
             {"ed_imprimir_nota_apos_pagamento", "N"},
             {"ed_imprimir_nota_apos_pagamento_texto", "SEM VALOR"},
             {"ed_imprimir_alvara_apos_pagamento", "N"},
             {"ed_imprimir_alvara_apos_pagamento_texto", "SEM VALOR"},
             {"ed_alvara_cobrar_taxa", "S"},
             {"ed_imprimir_itbi_apos_pagamento", "N"},
             {"ed_imprimir_itbi_apos_pagamento_texto", "SEM VALOR"},
             {"ed_habite_cobrar_taxa", "S"},
             {"ed_habite_calculo", "A"},
             {"ed_imprimir_habite_apos_pagamento", "N"},
             {"ed_imprimir_habite_apos_pagamento_texto", "SEM VALOR"},
             {"ed_adn_api_ambiente", "0"},
             {"ed_prefeito_nome", "FULANO DE TAL"},
             {"ed_prefeito_cargo", "PREFEITO"}}) {
        EscreverParametro(AForm, campo, valor);
    }
    // The template id is read from the database, so the value follows the seeded rows. The pointer
    // from c_str stays valid during the call, because the temporary string lives until the end of
    // the full expression.
    EscreverParametro(
        AForm, "ed_modelo_certidao_negativa",
        Scalar(AConexao, "select first 1 id from tb_modelo_certidao_negativa").AsString().c_str());
}

// Fixture for the form on a migrated database of its own. SetUp points the program's global hooks
// (mapping explorer, dialogs, secret key, web API settings, lookup DAO) at objects of this
// fixture. The form's services work through Conexao, while the tests prepare and check rows
// through Db.Connection(). Abrir builds a fresh form on the current row and Salvar clicks its save
// button with the confirmation already answered.
class TParametrosEmpresaJanela : public ::testing::Test {
protected:
    Zuv::Migrations::Testing::TMigratedDatabase Db{58};
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer = Zuv::Model::Testing::ModelExplorer();
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> Dialogos;
    TNfseApiDouble Double;
    std::shared_ptr<Platform::Db::IDBConnection> Conexao;
    // The global explorer and the lookup manager's DAO factory as they were before SetUp replaced
    // them; TearDown puts both back for the tests that follow in the same process.
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
    std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> FNovoDaoAnterior;
    std::filesystem::path Pasta;

    // The application comes first because widgets cannot exist without it. The previous explorer
    // is read before it is replaced, since afterwards it could no longer be restored.
    void SetUp() override {
        AplicacaoParametros();
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Explorer);
        Dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
        Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
        Conexao = Db.Connect();
        // One fixed key for the whole fixture, so a secret protected by one form's save can be
        // read back by a form opened later in the same test.
        Zuv::Registers::TProtecaoSegredo::SetChaveProvider(
            [] { return std::string("MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY="); });
        // The addresses are asked of the double each time the provider runs. The lambda holds
        // this, so TearDown has to clear the provider before the fixture is destroyed.
        Zuv::Nfse::Api::SetVantrelApiSettingsProvider([this] {
            return Zuv::Nfse::Api::TVantrelApiSettings{Double.ApiBaseUrl(false), Double.AuthBaseUrl(false),
                                                       "ZUV12D", "1.46.5"};
        });
        // A token kept from an earlier test would let a credentials check skip its token request,
        // and the request counts and refusals expected here would no longer hold.
        Zuv::Nfse::Api::ClearCachedAccessToken();
        // The profile carries the same CNPJ that is written to tb_parametros below, so by default
        // the credentials belong to the municipality on the form. Tests that need a mismatch
        // replace the profile.
        Double.SetTenantProfile(
            R"({"id":"t1","status":"active","cnpj":"11222333000181","razao_social":"MUNICIPIO"})");
        auto& c = *Db.Connection();
        // The numbering kind is written before the parameters row that refers to it by its code.
        // Because of the matching clause, a database that already has kind A gets its description
        // changed to the unaccented AUTOMATICA instead of a second row.
        Exec(c,
             "update or insert into ti_nota_numeracao (cod_numeracao, descricao) values ('A', 'AUTOMATICA') "
             "matching (cod_numeracao)");
        // Fills the columns behind the form's required fields, so that an opened form can be saved
        // again without typing anything. Tests that need an incomplete row or no row change this
        // one after SetUp.
        Exec(
            c,
            "update tb_parametros set cnpj = '11222333000181', nota_serie = '001', cod_nota_numeracao = 'A', "
            "modelo_certidao_negativa_id = (select first 1 id from tb_modelo_certidao_negativa), "
            "gestor_nome = 'PREFEITO', gestor_cargo = 'PREFEITO MUNICIPAL', nfse_adn_api_ambiente = 0, "
            "multa_diaria = 0.33, multa_teto = 20, exibir_multa_juros = 'S', preencher_data_na_op = 'N', "
            "exibir_info_credito_cc_op = 'N', imprimir_op = 'S', imp_nota_apos_pagamento = 'N', "
            "imp_nota_apos_pagamento_te = 'SEM VALOR', imp_alv_apos_pagamento = 'N', "
            "imp_alv_apos_pagamento_te = 'SEM VALOR', imp_itbi_apos_pagamento = 'N', "
            "imp_itbi_apos_pagamento_te = 'SEM VALOR', imp_hab_apos_pagamento = 'N', "
            "imp_hab_apos_pagamento_te = 'SEM VALOR', alvara_cobrar_taxa = 'S', habite_cobrar_tx_expediente "
            "= 'S', "
            "habite_tipo_calculo = 'A', certidao_validade = 90, certidao_prox_numero = 1");
        // The lookup manager is shared by the process. Its factory is kept and replaced so that
        // lookup boxes search this test's database through Conexao.
        FNovoDaoAnterior = Zuv::Ui::ButtonEditManager().NovoDAO;
        Zuv::Ui::ButtonEditManager().NovoDAO = [this] {
            return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao, Explorer);
        };
        // The fixture's address is part of the folder name, so two fixtures alive at once in the
        // process do not share a folder.
        Pasta = std::filesystem::temp_directory_path() /
                ("zuv-parametros-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(Pasta);
    }
    // Undoes the global hooks while the fixture still exists; several of them hold this and would
    // otherwise be called on a destroyed object. The folder is removed with an error_code, so a
    // file that cannot be deleted does not throw out of TearDown.
    void TearDown() override {
        Zuv::Ui::ButtonEditManager().NovoDAO = FNovoDaoAnterior;
        Zuv::Nfse::Api::SetVantrelApiSettingsProvider({});
        Zuv::Nfse::Api::ClearCachedAccessToken();
        Zuv::Registers::TProtecaoSegredo::SetChaveProvider({});
        Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior);
        std::error_code ec;
        std::filesystem::remove_all(Pasta, ec);
    }

    // A new service with its own DAO on each call, sharing just the connection and the explorer.
    // The first-save test relies on this: it keeps one service apart from the form's and checks
    // that it sees what the form wrote.
    std::shared_ptr<Zuv::Registers::TParametroService> NovoServico() {
        return std::make_shared<Zuv::Registers::TParametroService>(
            std::make_shared<Vantrel::Persistence::TGenericDAO<Zuv::Model::TParametro>>(true, Conexao,
                                                                                        Explorer));
    }
    std::shared_ptr<Zuv::Documents::THabiteService> Habite() {
        return std::make_shared<Zuv::Documents::THabiteService>(
            std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao, Explorer));
    }
    // Starts from the program's own services and replaces the ones that read or write the
    // database, so certificate numbers and images go through Conexao.
    TFParametrosEmpresa::RServicos Servicos() {
        TFParametrosEmpresa::RServicos s = TFParametrosEmpresa::ServicosDoPrograma();
        s.CertidaoProxNumeroValido = [this](int n) {
            return Zuv::App::TFuncoesCertidaoNegativa::ProxNumeroValido(n, Conexao);
        };
        s.HabiteIdAtual = [this] { return Habite()->getIdAtual(); };
        s.SetHabiteIdAtual = [this](int n) { Habite()->setIdAtual(n); };
        s.HabiteProxNumeroValido = [this](int n) { return Habite()->ProxNumeroValido(n); };
        s.NovoDaoImagens = [this] {
            return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao, Explorer);
        };
        // A limit of 64 KB, or 65536 bytes, keeps the oversized file of the image test small. The
        // same figure appears in the message that test expects.
        s.TamanhoMaximoImagem = 64 * 1024;
        return s;
    }
    // The form as the menu opens it: on the row read through its own service, edit or insert mode.
    std::unique_ptr<TFParametrosEmpresa> Abrir() {
        auto servico = NovoServico();
        // Null when tb_parametros is empty. The form is then given no object, and the zero count
        // below opens it in insert mode; with a row present it gets the row and edit mode.
        auto linha = servico->getParametroFromDB();
        auto form = std::make_unique<TFParametrosEmpresa>(
            nullptr, [this] { return Conexao; }, Servicos());
        form->SetDAO(servico);
        if (linha)
            form->SetObjeto(Platform::Orm::TObjectRef::Of(linha));
        form->SetModo(ModoParametros(servico->CountAll() ? E::modoEdicao : E::modoInsercao));
        // The permission check is replaced by one that accepts everything, so opening and saving
        // do not depend on a logged-in user.
        form->Presenter().SetVerificarPermissao([](const std::string&) {});
        form->resize(1000, 700);
        form->show();
        // Handles the events queued by show, so layout and first focus are done before a test
        // reads or types.
        QApplication::processEvents();
        return form;
    }
    std::string Jpeg(const std::string& ANome, Qt::GlobalColor ACor) { return JpegEm(Pasta / ANome, ACor); }
    static std::string Md5DoArquivo(const std::string& ACaminho) {
        // Opened as binary so the digest covers the file's exact bytes; it is compared with the
        // digest the form stores beside the image.
        std::ifstream f(ACaminho, std::ios::binary);
        return Vantrel::Core::TEncryptionUtils::Md5(f);
    }
    // Walks the dialogs from the newest back and returns the first that is not a question, because
    // a save may have asked its confirmation before or after the message of interest. With no
    // message shown so far the result is an empty string, which makes it usable as failure text.
    std::string Mensagem() const {
        const auto shown = Dialogos->Shown();
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (!it->IsQuestion)
                return it->Message;
        return {};
    }
    static void Escrever(TFParametrosEmpresa& AForm, const char* ACampo, const char* ATexto) {
        EscreverParametro(AForm, ACampo, ATexto);
    }
    // For a list the result is the code of the chosen item, not the text shown. Anything else must
    // be a line edit: the cast is not checked, so memos, images and names without a control cannot
    // be read this way.
    static std::string Texto(TFParametrosEmpresa& AForm, const char* ACampo) {
        auto* w = AForm.Controle(ACampo);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return Zuv::Ui::CodigoEscolhido(combo);
        return qobject_cast<QLineEdit*>(w)->text().toStdString();
    }
    void Salvar(TFParametrosEmpresa& AForm) {
        // The answer is queued before the click because the confirmation is asked while click()
        // runs. Tests that expect a refusal before the question click the button directly instead.
        Dialogos->PushAnswer(true);
        AForm.btSalvar()->click();
        QApplication::processEvents();
    }
    std::int64_t Tomadores() { return Scalar(*Db.Connection(), "select count(*) from tb_tomador").AsInt64(); }
};

} // namespace

TEST_F(TParametrosEmpresaJanela,
       TheCascadeOnLoadKeepsTheStreetAndClearingTheStateClearsAndDisablesTheThreeBelow) {
    auto form = Abrir();
    EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::edit);
    EXPECT_EQ(Texto(*form, "ed_uf"), "SP");
    EXPECT_EQ(Texto(*form, "ed_cidade"), "3550308");
    EXPECT_EQ(Texto(*form, "ed_logradouro"), "1");
    EXPECT_EQ(Texto(*form, "ed_bairro"), "1");
    // The label shows the description of street 1, so the cascade resolved the code and did not
    // merely copy it into the box.
    EXPECT_EQ(form->Rotulo("lb_logradouro")->text(), QStringLiteral("DA PREFEITURA"));
    EXPECT_EQ(form->ObjetoAs<Zuv::Model::TParametro>()->Logradouro()->IdLogradouro(), 1);
    // Columns the form never stores as null load as empty boxes.
    EXPECT_EQ(Texto(*form, "ed_slogan"), "");
    EXPECT_EQ(Texto(*form, "ed_secretario_nome"), "");
    EXPECT_TRUE(form->Controle("ed_logradouro")->isEnabled());

    // Index -1 leaves the list with no chosen item, which is how a user's cleared state looks to
    // the form.
    qobject_cast<QComboBox*>(form->Controle("ed_uf"))->setCurrentIndex(-1);
    QApplication::processEvents();
    for (const char* campo : {"ed_cidade", "ed_logradouro", "ed_bairro"}) {
        EXPECT_EQ(Texto(*form, campo), "") << campo;
        EXPECT_FALSE(form->Controle(campo)->isEnabled()) << campo;
    }
    // Saving now is refused before the question, at the street.
    const auto perguntas = Dialogos->Shown().size();
    form->btSalvar()->click();
    EXPECT_EQ(Mensagem(), "O campo \"Logradouro\" é obrigatório!");
    // Exactly one more dialog than before the click: the message about the street. Had the
    // confirmation been asked too, the count would have risen by two.
    EXPECT_EQ(Dialogos->Shown().size(), perguntas + 1);
}

TEST_F(TParametrosEmpresaJanela, TheFirstSaveCreatesTheRowItsImagesAndOneTakerAndLaterSavesAddNone) {
    // Without the row SetUp prepared, the form has to open in insert mode and the save has to
    // create everything.
    Exec(*Db.Connection(), "delete from tb_parametros");
    auto global = NovoServico(); // the global configuration's instance, alive for the whole run
    EXPECT_EQ(global->getParametroFromDB(), nullptr);
    const auto antes = Tomadores();
    auto form = Abrir();
    EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::insert);
    // There is no row to load from, so these values are the form's own defaults for a new record,
    // shown with a decimal comma.
    EXPECT_EQ(Texto(*form, "ed_multa_diaria"), "0,33");
    EXPECT_EQ(Texto(*form, "ed_certidao_validade_dias"), "90");
    EXPECT_EQ(Texto(*form, "ed_imprimir_op"), "S");
    EXPECT_EQ(Texto(*form, "ed_numeracao_nota"), "A");
    PreencherPrimeiraGravacao(*form, *Db.Connection());
    EXPECT_EQ(Texto(*form, "edNotaSerie"), "007");
    const std::string logo = Jpeg("logo.jpg", Qt::darkBlue);
    // ASSERT, because the later digest and byte comparisons mean nothing if the picture was not
    // taken.
    ASSERT_TRUE(form->CarregarImagemDoArquivo(0, logo)) << Mensagem();
    EXPECT_FALSE(form->CaixaImagem(0)->pixmap().isNull());
    Salvar(*form);
    ASSERT_TRUE(form->ResultadoOk()) << Mensagem();

    auto& c = *Db.Connection();
    EXPECT_EQ(Scalar(c, "select count(*) from tb_parametros").AsInt64(), 1);
    EXPECT_EQ(Scalar(c, "select logomarca1_hash from tb_parametros").AsString(), Md5DoArquivo(logo));
    // Box 1 was not filled, and an unfilled box must leave both its columns null rather than store
    // an empty image or the digest of one.
    EXPECT_EQ(
        Scalar(c, "select count(*) from tb_parametros where logomarca2 is null and logomarca2_hash is null")
            .AsInt64(),
        1);
    EXPECT_EQ(Tomadores(), antes + 1);
    // The taker's values come from the form: its name from ed_empresa, its manager from
    // ed_prefeito_nome, and the address from the street, district and number typed. Matching all
    // of them in one row shows that the taker is a copy of the municipality and not just some new
    // row.
    EXPECT_EQ(
        Scalar(
            c,
            "select count(*) from tb_tomador where cpf_cnpj = '11222333000181' and orgao_publico = 'S' and "
            "tipo = 'J' and nome = 'PREFEITURA MUNICIPAL DE TESTE' and gestor_nome = 'FULANO DE TAL' and "
            "id_logradouro = 1 and id_bairro = 1 and endereco_numero = '100'")
            .AsInt64(),
        1);
    // This service answered null before the save. Getting the row now shows that it did not hold
    // on to that empty answer.
    const auto lida = global->getParametroFromDB();
    ASSERT_NE(lida, nullptr);
    EXPECT_EQ(lida->NotaSerie(), "007");
    EXPECT_EQ(lida->Nome(), "PREFEITURA MUNICIPAL DE TESTE");

    // A later save, touching neither the images nor anything else, adds no taker and keeps bytes and digests.
    auto edicao = Abrir();
    EXPECT_EQ(edicao->Presenter().State(), Zuv::Ui::TState::edit);
    ASSERT_TRUE(edicao->Imagem(0).has_value());
    Salvar(*edicao);
    ASSERT_TRUE(edicao->ResultadoOk()) << Mensagem();
    EXPECT_EQ(Tomadores(), antes + 1);
    EXPECT_EQ(Scalar(c, "select logomarca1_hash from tb_parametros").AsString(), Md5DoArquivo(logo));
    std::ifstream arquivo(logo, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    // Compared byte for byte with the file: a digest that matches would not show that the column
    // still holds the picture, and re-encoding it as JPEG on save would change the bytes.
    EXPECT_EQ(Scalar(c, "select logomarca1 from tb_parametros").AsString(), bytes);
    // Compares pointers, not contents: after the second save the long-lived service still hands
    // out the same object as before.
    EXPECT_EQ(global->getParametroFromDB(), lida);

    // A cleared box stores null with a null digest and loads empty.
    auto limpar = Abrir();
    limpar->LimparImagem(0);
    Salvar(*limpar);
    EXPECT_EQ(
        Scalar(c, "select count(*) from tb_parametros where logomarca1 is null and logomarca1_hash is null")
            .AsInt64(),
        1);
    // Read through a newly opened form, so the empty box comes from the database and not from what
    // the previous form held in memory.
    EXPECT_FALSE(Abrir()->Imagem(0).has_value());
}

TEST_F(TParametrosEmpresaJanela, ATakerInsertThatFailsUndoesTheWholeFirstSaveAndTheSameFormSavesAfterwards) {
    auto& c = *Db.Connection();
    Exec(c, "delete from tb_parametros");
    // Gives the sequence a known start, so the value left behind by the failed save can be told
    // from the one set here.
    Exec(c, "alter sequence tb_habite_pk restart with 40");
    // On this copy of the database only: the municipality cannot become a taker while its name begins
    // "FALHA".
    Exec(c, "create exception e_teste_tomador 'tomador recusado pelo teste'");
    // The trigger makes the taker's insert fail inside the database, in the middle of the save. It
    // looks at the beginning of the name, so correcting the name on the form is enough for the
    // next attempt to pass.
    Exec(c, "create trigger tb_tomador_teste_falha for tb_tomador before insert as begin "
            "if (new.nome starting with 'FALHA') then exception e_teste_tomador; end");
    const auto antes = Tomadores();
    auto form = Abrir();
    ASSERT_EQ(form->Presenter().State(), Zuv::Ui::TState::insert);
    PreencherPrimeiraGravacao(*form, c, "FALHA NA PREFEITURA");
    Escrever(*form, "ed_habite_prox_numero", "58");
    ASSERT_TRUE(form->CarregarImagemDoArquivo(0, Jpeg("logo.jpg", Qt::darkGreen))) << Mensagem();
    Salvar(*form);
    EXPECT_FALSE(form->ResultadoOk());
    // The form stays in insert mode after the failure. Had it moved to edit mode, the second
    // attempt would try to update a row that was rolled back.
    EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::insert);
    // Neither the parameters row nor the taker remains, so both are written in one transaction and
    // the taker's failure takes the row with it.
    EXPECT_EQ(Scalar(c, "select count(*) from tb_parametros").AsInt64(), 0);
    EXPECT_EQ(Tomadores(), antes);
    // The occupancy numbering was set while the controls were copied, before the save's transaction.
    EXPECT_EQ(Scalar(c, "select gen_id(tb_habite_pk, 0) from rdb$database").AsInt64(), 57);

    // Corrected, the same form writes the row, its picture and the one taker.
    Escrever(*form, "ed_empresa", "PREFEITURA MUNICIPAL DE TESTE");
    Salvar(*form);
    ASSERT_TRUE(form->ResultadoOk()) << Mensagem();
    // The picture was loaded before the failed attempt and not again, so a stored digest shows
    // that the form kept it through the rollback.
    EXPECT_EQ(Scalar(c, "select count(*) from tb_parametros where nome = 'PREFEITURA MUNICIPAL DE TESTE' and "
                        "logomarca1_hash is not null")
                  .AsInt64(),
              1);
    // One more than at the start, not two: the failed attempt left nothing behind that the second
    // could duplicate.
    EXPECT_EQ(Tomadores(), antes + 1);
    EXPECT_EQ(Scalar(c, "select gen_id(tb_habite_pk, 0) from rdb$database").AsInt64(), 57);
}

TEST_F(TParametrosEmpresaJanela, TheOccupancyNextNumberIsSetWhenChangedAndLeftAloneWhenNot) {
    auto& c = *Db.Connection();
    // As the checks below show, the sequence now stands at 40. The box shows the next number,
    // which is the current value plus one: 41.
    Exec(c, "alter sequence tb_habite_pk restart with 40");
    auto form = Abrir();
    EXPECT_EQ(Texto(*form, "ed_habite_prox_numero"), "41");
    // A number box holding no number is refused by its check, with nothing written.
    Escrever(*form, "ed_certidao_validade_dias", ",");
    Escrever(*form, "ed_habite_prox_numero", "58");
    form->btSalvar()->click();
    EXPECT_EQ(Mensagem(), "A validade da certidão deve ser maior que zero!");
    // A step of 0 reads the sequence without moving it. It still stands at 40 although 58 was
    // typed, so the validity check runs before the numbering is written.
    EXPECT_EQ(Scalar(c, "select gen_id(tb_habite_pk, 0) from rdb$database").AsInt64(), 40);
    Escrever(*form, "ed_certidao_validade_dias", "30");
    Salvar(*form);
    ASSERT_TRUE(form->ResultadoOk()) << Mensagem() << " "
                                     << (form->PrimeiroInvalido()
                                             ? form->PrimeiroInvalido()->objectName().toStdString()
                                             : "");
    // A step of 1 takes a number, as issuing a certificate does. The form had set the sequence to
    // 57, so the first number taken is 58, the one typed.
    EXPECT_EQ(Scalar(c, "select gen_id(tb_habite_pk, 1) from rdb$database").AsInt64(), 58);

    // Another station issues certificate 59 after this one opened; the untouched box does not move the
    // sequence back.
    auto outra = Abrir();
    EXPECT_EQ(Texto(*outra, "ed_habite_prox_numero"), "59");
    // Plays the other station: it takes 59 while the open form still shows 59 as the next number.
    EXPECT_EQ(Scalar(c, "select gen_id(tb_habite_pk, 1) from rdb$database").AsInt64(), 59);
    Salvar(*outra);
    ASSERT_TRUE(outra->ResultadoOk()) << Mensagem();
    // The next number is 60, so the save left the sequence alone. Had the form written back the 59
    // it was showing, the sequence would return to 58 and 59 would be issued twice.
    EXPECT_EQ(Scalar(c, "select gen_id(tb_habite_pk, 1) from rdb$database").AsInt64(), 60);
}

TEST_F(TParametrosEmpresaJanela, ImageBoxesRefuseWhatIsNotJpegOrTooLargeAndKeepTheirPicture) {
    auto form = Abrir();
    const std::string bom = Jpeg("bom.jpg", Qt::red);
    ASSERT_TRUE(form->CarregarImagemDoArquivo(1, bom));
    const auto guardada = form->Imagem(1);
    const auto falso = (Pasta / "falso.jpg").string();
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the form reads the file.
    std::ofstream(falso) << "isto nao e uma imagem";
    EXPECT_FALSE(form->CarregarImagemDoArquivo(1, falso));
    // rfind with position 0 can match just at the beginning, so a result of 0 means the message
    // starts with this text. The rest is the reason given for the failure, whose wording is not
    // fixed here; the next check merely requires it not to be empty.
    EXPECT_EQ(Mensagem().rfind("Arquivo de imagem inválido!\rDescrição do Erro: ", 0), 0u) << Mensagem();
    EXPECT_GT(Mensagem().size(), std::string("Arquivo de imagem inválido!\rDescrição do Erro: ").size());
    // A refused file must leave the box as it was, both the stored bytes and the picture shown.
    EXPECT_EQ(form->Imagem(1), guardada);
    EXPECT_FALSE(form->CaixaImagem(1)->pixmap().isNull());

    const auto grande = (Pasta / "grande.jpg").string();
    // 65 * 1024 is 66560 bytes, just over the 65536 allowed. The content is no JPEG either, yet
    // the message speaks of the size, so the size is checked before decoding.
    std::ofstream(grande) << std::string(65 * 1024, 'x');
    EXPECT_FALSE(form->CarregarImagemDoArquivo(2, grande));
    EXPECT_EQ(Mensagem(), "O arquivo de imagem excede o tamanho máximo de 64 KB.");
    EXPECT_FALSE(form->CarregarImagemDoArquivo(2, (Pasta / "nao-existe.jpg").string()));
    EXPECT_EQ(Mensagem().rfind("Não foi possível ler o arquivo de imagem.", 0), 0u);
    EXPECT_FALSE(form->Imagem(2).has_value());
}

TEST_F(TParametrosEmpresaJanela, TheCredentialsAreTestedAgainstTheWebApiWhenTheIntegrationIsOn) {
    // Disabled integration: the save goes through the button and makes no call, whatever the credentials.
    {
        auto desligada = Abrir();
        Escrever(*desligada, "ed_adn_api_client_id", TNfseApiDouble::DefaultClientId);
        Escrever(*desligada, "ed_adn_api_client_secret", "errado");
        // Code 0 switches the integration off, so the wrong secret typed above must not be tried
        // against the service.
        Escrever(*desligada, "ed_adn_api_ambiente", "0");
        EXPECT_TRUE(desligada->ValidarCampos()) << Mensagem();
        Salvar(*desligada);
        ASSERT_TRUE(desligada->ResultadoOk()) << Mensagem();
        // No token was requested, neither by ValidarCampos nor by the save. The wrong secret is
        // nevertheless stored and is what the next form loads.
        EXPECT_EQ(Double.TokenRequestCount(), 0);
        EXPECT_EQ(Scalar(*Db.Connection(), "select nfse_adn_api_client_id from tb_parametros").AsString(),
                  TNfseApiDouble::DefaultClientId);
    }
    auto form = Abrir();
    EXPECT_EQ(Texto(*form, "ed_adn_api_client_secret"), "errado");

    // One way for the credentials test to fail: Preparar sets up the conditions and Inicio is how
    // the message must begin.
    struct Case {
        const char* Nome;
        std::function<void()> Preparar;
        const char* Inicio;
    };
    const std::string erro = "Erro ao testar as credenciais.\r\n";
    // The clerk reads in Portuguese why, never the service's raw answer ("Request failed ...
    // invalid_client").
    const std::vector<Case> cases{
        {"refused credentials", [] {},
         "Erro ao testar as credenciais.\r\nAs credenciais foram recusadas pelo serviço da NFS-e nacional: "
         "confira o "
         "Client ID e o Client Secret."},
        {"unreachable address",
         [] {
             Zuv::Nfse::Api::SetVantrelApiSettingsProvider([] {
                 return Zuv::Nfse::Api::TVantrelApiSettings{TNfseApiDouble::ClosedPortUrl() + "api/",
                                                            TNfseApiDouble::ClosedPortUrl() + "auth",
                                                            "ZUV12D", "1.46.5"};
             });
         },
         "Erro ao testar as credenciais.\r\nNão foi possível conectar ao serviço da NFS-e nacional"},
    };
    // From here on the integration is on, so a save has to pass the credentials test first.
    Escrever(*form, "ed_adn_api_ambiente", "1");
    for (const auto& c : cases) {
        // What a case prepares stays in force afterwards: the closed port set by the second case
        // lasts until the double's addresses are put back after the loop.
        c.Preparar();
        // The stored environment before the attempt. It is compared again after the refused save
        // to show that nothing reached the row, although the form holds 1.
        const auto linhas =
            Scalar(*Db.Connection(), "select nfse_adn_api_ambiente from tb_parametros").AsInt64();
        Salvar(*form);
        EXPECT_FALSE(form->ResultadoOk()) << c.Nome;
        EXPECT_EQ(Mensagem().rfind(c.Inicio, 0), 0u) << c.Nome << ": " << Mensagem();
        // The secret the user typed must not be repeated in the error message.
        EXPECT_EQ(Mensagem().find("errado"), std::string::npos) << c.Nome;
        for (const char* cru : {"Request failed", "invalid_client", "status:", "Error sending"})
            EXPECT_EQ(Mensagem().find(cru), std::string::npos) << c.Nome << ": " << Mensagem();
        // The credential boxes must be usable again after a failed test, or the user could not
        // correct them.
        EXPECT_TRUE(form->Controle("ed_adn_api_client_id")->isEnabled()) << c.Nome;
        EXPECT_TRUE(form->Controle("ed_adn_api_client_secret")->isEnabled()) << c.Nome;
        EXPECT_EQ(Scalar(*Db.Connection(), "select nfse_adn_api_ambiente from tb_parametros").AsInt64(),
                  linhas);
    }
    Zuv::Nfse::Api::SetVantrelApiSettingsProvider([this] {
        return Zuv::Nfse::Api::TVantrelApiSettings{Double.ApiBaseUrl(false), Double.AuthBaseUrl(false),
                                                   "ZUV12D", "1.46.5"};
    });

    // The right secret for another municipality's CNPJ.
    Escrever(*form, "ed_adn_api_client_secret", TNfseApiDouble::DefaultClientSecret);
    // The token request now succeeds, but the profile's CNPJ 99888777000166 differs from the
    // form's 11222333000181. Valid credentials of another municipality must still block the save.
    Double.SetTenantProfile(R"({"id":"t2","cnpj":"99888777000166"})");
    Salvar(*form);
    EXPECT_FALSE(form->ResultadoOk());
    EXPECT_EQ(Mensagem(),
              "Falha na autenticação.\r\nAs credenciais informadas não pertecem ao CNPJ dessa prefeitura.");

    // A profile without its CNPJ.
    Double.SetTenantProfile(R"({"id":"t3"})");
    // Called directly, without a save, since just the credentials test and its message matter
    // here. A missing CNPJ is reported as an error of its own rather than as belonging to another
    // municipality.
    EXPECT_FALSE(form->TestarCredenciaisAdn());
    EXPECT_EQ(Mensagem(), erro + "O perfil da prefeitura não informa o CNPJ.");

    // The button with the municipality's own CNPJ; then an answer that is not JSON and one that never comes.
    Double.SetTenantProfile(R"({"id":"t1","cnpj":"11222333000181"})");
    form->findChild<QPushButton*>(QStringLiteral("spdTestarCredenciaisAdn"))->click();
    EXPECT_EQ(Mensagem(), "Credenciais válidas.\r\nA autenticação foi realizada com sucesso.");
    // A success status with an HTML body: the status alone must not count as valid credentials,
    // and the answer must end in an error message instead of an exception.
    Zuv::Nfse::Api::Testing::TCannedAnswer html;
    html.Status = 200;
    html.Body = "<html>manutenção</html>";
    html.ContentType = "text/html";
    Double.QueueAnswer(html);
    EXPECT_FALSE(form->TestarCredenciaisAdn());
    EXPECT_EQ(Mensagem().rfind(erro, 0), 0u) << Mensagem();
    // The default factory is shared by the process, so its timeouts are read before they are
    // shortened and put back right after the call, ahead of the checks.
    auto fabrica = std::dynamic_pointer_cast<Zuv::Nfse::Api::THttpRestRequestFactory>(
        Zuv::Nfse::Api::DefaultRequestFactory());
    ASSERT_NE(fabrica, nullptr);
    const auto prazos = fabrica->Timeouts();
    fabrica->SetTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(300)});
    Zuv::Nfse::Api::Testing::TCannedAnswer lenta;
    lenta.Status = 200;
    lenta.Body = "{}";
    // The answer is held back until ReleaseSlowAnswers, so the request can end just by its
    // timeout; the shortened one keeps the test quick.
    lenta.Slow = true;
    Double.QueueAnswer(lenta);
    EXPECT_FALSE(form->TestarCredenciaisAdn());
    fabrica->SetTimeouts(prazos);
    Double.ReleaseSlowAnswers();
    EXPECT_EQ(Mensagem(), erro + "O serviço da NFS-e nacional não respondeu dentro do tempo limite.");
    EXPECT_TRUE(form->Controle("ed_adn_api_client_id")->isEnabled());

    // With valid credentials the save goes through and the secret is stored protected, read back as typed.
    Salvar(*form);
    ASSERT_TRUE(form->ResultadoOk()) << Mensagem();
    // The column must start with the marker of a protected value, so the secret is not stored as
    // typed. Reading it through a new form then shows that it is turned back into the original
    // text.
    EXPECT_EQ(Scalar(*Db.Connection(), "select nfse_adn_api_client_secret from tb_parametros")
                  .AsString()
                  .rfind("enc:v1:", 0),
              0u);
    EXPECT_EQ(Texto(*Abrir(), "ed_adn_api_client_secret"), TNfseApiDouble::DefaultClientSecret);
}

TEST_F(TParametrosEmpresaJanela, TheSecretIsMaskedUntilRevealedAndEachRevenueLookupFindsItsCodeOrSaysSo) {
    // The revenue's id 9801 differs from its codigo 11120200, so the lookups below, which are
    // typed with 9801, show that the boxes search by id.
    Exec(*Db.Connection(),
         "insert into tb_receita (id_receita, codigo, descricao, valor_tipo, valor, possui_teto) "
         "values (9801, '11120200', 'RECEITA DE TESTE', 'V', 1, 'N')");
    auto form = Abrir();
    auto* segredo = qobject_cast<QLineEdit*>(form->Controle("ed_adn_api_client_secret"));
    auto* revelar = form->findChild<QPushButton*>(QStringLiteral("btnExibirClientSecret"));
    ASSERT_NE(revelar, nullptr);
    Escrever(*form, "ed_adn_api_client_secret", "segredo-digitado");
    // Checks first and clicks afterwards: masked at the start, shown after one click, masked again
    // after the second. The text is compared each time because switching the echo mode must not
    // alter it.
    for (const auto eco : {QLineEdit::Password, QLineEdit::Normal, QLineEdit::Password}) {
        EXPECT_EQ(segredo->echoMode(), eco);
        EXPECT_EQ(segredo->text(), QStringLiteral("segredo-digitado"));
        revelar->click();
    }

    struct Caso {
        const char *campo, *titulo, *mensagem;
    };
    // The titles and messages are written out in full because article and gender change from tax
    // to tax and cannot be built from the field name.
    const Caso casos[] = {
        {"ed_tll", "Escolha a Receita da TLL", "TLL não encontrada!"},
        {"ed_taxa", "Escolha a Receita da Taxa", "Taxa não encontrada!"},
        {"ed_irpj", "Escolha a Receita do IRPJ", "IRPJ não encontrado!"},
        {"ed_irpf", "Escolha a Receita do IRPF", "IRPF não encontrado!"},
        {"ed_inss", "Escolha a Receita do INSS", "INSS não encontrado!"},
        {"ed_iss", "Escolha a Receita do ISS", "ISS não encontrado!"},
        {"ed_itbi", "Escolha a Receita do ITBI", "ITBI não encontrado!"},
        {"ed_habite", "Escolha a Receita do Habite-se", "Habite-se não encontrado!"},
        {"ed_iptu", "Escolha a Receita do IPTU", "IPTU não encontrado!"},
        {"ed_tcl", "Escolha a Receita da TCL", "TCL não encontrado!"},
        {"ed_tcc", "Escolha a Receita da TCC", "TCC não encontrado!"},
        {"ed_tip", "Escolha a Receita da TIP", "TIP não encontrado!"},
        {"ed_tlp", "Escolha a Receita da TLP", "TLP não encontrado!"},
    };
    for (const Caso& caso : casos) {
        auto* edit = qobject_cast<Platform::Widgets::TButtonEdit*>(form->Controle(caso.campo));
        ASSERT_NE(edit, nullptr) << caso.campo;
        EXPECT_EQ(Zuv::Ui::ButtonEditManager().Parametros(edit).GetTitulo(), caso.titulo);
        Escrever(*form, caso.campo, "9801");
        // Adding 3 to the pointer skips the ed_ prefix, so ed_tll leads to the label lb_tll.
        EXPECT_EQ(form->Rotulo(std::string("lb_") + (caso.campo + 3))->text(),
                  QStringLiteral("RECEITA DE TESTE"))
            << caso.campo;
        // No revenue has the id 9899. Leaving the box must report that and also empty the label,
        // or the description of 9801 would stand beside a code it does not belong to.
        Escrever(*form, caso.campo, "9899");
        edit->OnExit();
        EXPECT_EQ(Mensagem(), caso.mensagem) << caso.campo;
        EXPECT_TRUE(form->Rotulo(std::string("lb_") + (caso.campo + 3))->text().isEmpty()) << caso.campo;
        // Left with the code found nowhere: its message once, and the focus back on it. The next lookup is
        // typed with this code still in it.
        const auto antes = Dialogos->Shown().size();
        // Moves the focus for real, unlike the direct call of OnExit above. The box may complain
        // once and must take the focus back; the message box and returning focus must not set off
        // a second message.
        segredo->setFocus();
        EXPECT_EQ(Dialogos->Shown().size(), antes + 1) << caso.campo;
        EXPECT_EQ(Mensagem(), caso.mensagem) << caso.campo;
        EXPECT_EQ(QApplication::focusWidget(), edit) << caso.campo;
    }
}

TEST_F(TParametrosEmpresaJanela, ThePortalLinkOpensTheConfiguredAddressWithQuotesEscaped) {
    RegisterRegistersUiClasses();
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFParametrosEmpresa"));
    auto form = Abrir();
    std::vector<std::string> abertos;
    // Set after the form is open, so the click has to read the address and the opening function at
    // that moment and not keep copies from its construction.
    form->Servicos().UrlPortal = "https://portal.example/entrar?m=\"x\"";
    // Records the address instead of starting a browser, and answers true as a successful opening
    // would.
    form->Servicos().AbrirURL = [&abertos](const std::string& AUrl) {
        abertos.push_back(AUrl);
        return true;
    };
    form->findChild<QPushButton*>(QStringLiteral("Label72"))->click();
    // Each quotation mark becomes %22 and the rest of the address is left as it was.
    EXPECT_EQ(abertos, std::vector<std::string>{"https://portal.example/entrar?m=%22x%22"});
}

// The integration's page shows the addresses the installation sends to, and which key of "instalacao.ini" is
// missing where one is not set (no window sets them).
// The form and its table of field ids agree: every id has its control, of its kind, under its table name (a
// lookup its description label too), found by its id and by its name alike; every ed_/cb_/lb_ control of the
// pages is an id's control or an id's lookup label.
TEST_F(TParametrosEmpresaJanela, EveryParametersFieldHasItsControlOfItsKindAndEveryNamedControlIsAField) {
    using K = TControleEmpresa;
    auto form = Abrir();
    // One test per kind of control. Line edits have several derived classes, so the plain text
    // kind has to exclude masks, lookups and currency boxes. A new kind needs an entry here, since
    // the loop uses at(), which throws for a missing key.
    const std::map<K, std::function<bool(QWidget*)>> doTipo{
        {K::Texto,
         [](QWidget* w) {
             return qobject_cast<QLineEdit*>(w) && !qobject_cast<Platform::Widgets::TMaskEdit*>(w) &&
                    !qobject_cast<Platform::Widgets::TButtonEdit*>(w) &&
                    !qobject_cast<Platform::Widgets::TCurrencyEdit*>(w);
         }},
        {K::Mascara, [](QWidget* w) { return qobject_cast<Platform::Widgets::TMaskEdit*>(w) != nullptr; }},
        {K::Lista, [](QWidget* w) { return qobject_cast<QComboBox*>(w) != nullptr; }},
        {K::Numero, [](QWidget* w) { return qobject_cast<Platform::Widgets::TCurrencyEdit*>(w) != nullptr; }},
        {K::Inteiro,
         [](QWidget* w) {
             // A lookup box is not excluded for whole numbers, unlike for plain text: just the
             // mask and the currency box are ruled out.
             return qobject_cast<QLineEdit*>(w) && !qobject_cast<Platform::Widgets::TCurrencyEdit*>(w) &&
                    !qobject_cast<Platform::Widgets::TMaskEdit*>(w);
         }},
        {K::Memo, [](QWidget* w) { return qobject_cast<QPlainTextEdit*>(w) != nullptr; }},
        {K::Lookup, [](QWidget* w) { return qobject_cast<Platform::Widgets::TButtonEdit*>(w) != nullptr; }},
        {K::Imagem, [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; }},
        {K::Rotulo, [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; }}};
    // Gathers the names of the controls and lookup labels reached through the field table; the
    // second loop compares the widgets really on the pages against it.
    std::set<std::string> nomes;
    for (const auto& c : CamposEmpresa()) {
        SCOPED_TRACE(c.Nome);
        const bool rotulo = c.Controle == K::Rotulo;
        // Labels are reached through Rotulo and other controls through Controle, and the search by
        // name below takes the same route. Both searches must give the same widget.
        QWidget* w = rotulo ? form->Rotulo(c.Campo) : form->Controle(c.Campo);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName().toStdString(), c.Nome);
        EXPECT_TRUE(doTipo.at(c.Controle)(w));
        EXPECT_EQ(rotulo ? static_cast<QWidget*>(form->Rotulo(c.Nome)) : form->Controle(c.Nome), w);
        nomes.insert(c.Nome);
        if (c.Controle == K::Lookup) {
            QLabel* descricao = form->RotuloLookup(c.Campo);
            ASSERT_NE(descricao, nullptr);
            EXPECT_EQ(descricao->objectName().toStdString(),
                      TFParametrosEmpresa::NomeDoRotuloLookup(c.Campo));
            EXPECT_EQ(form->Rotulo(TFParametrosEmpresa::NomeDoRotuloLookup(c.Campo)), descricao);
            nomes.insert(descricao->objectName().toStdString());
        } else {
            // A field that is no lookup must have no description label, so a null result is
            // expected here and not a failure.
            EXPECT_EQ(form->RotuloLookup(c.Campo), nullptr);
        }
    }
    for (int i = 0; i < form->PageControlCadastro()->count(); ++i)
        for (const auto* w : form->PageControlCadastro()->widget(i)->findChildren<QWidget*>()) {
            // The search goes through nested widgets on each page. Many have no object name;
            // substr from position 0 accepts an empty string and gives an empty prefix, so they
            // are passed over. Names without the underscore, such as lbNfseApiUrl, fall outside
            // the rule too.
            const std::string nome = w->objectName().toStdString();
            const std::string prefixo = nome.substr(0, 3);
            if (prefixo == "ed_" || prefixo == "cb_" || prefixo == "lb_") {
                EXPECT_TRUE(nomes.count(nome)) << nome;
            }
        }
    // Unknown names give null instead of throwing, and the typing helper of these tests depends on
    // that.
    EXPECT_EQ(form->Controle("ed_sem_campo"), nullptr);
    EXPECT_EQ(form->Rotulo("lb_sem_campo"), nullptr);
}

TEST_F(TParametrosEmpresaJanela, TheIntegrationPageShowsTheInstallationsNfseAddressesOrTheMissingKey) {
    const std::string anterior = Zuv::App::TFuncoesPath::PastaAplicacao();
    // The trailing slash is needed because the name of the settings file is appended to this
    // string directly.
    const std::string programa = (Pasta / "programa").string() + "/";
    std::filesystem::create_directories(programa);
    // Holds one of the two addresses, so a single form shows both cases: a configured address and
    // the text naming the missing key. The mode 0600 lets just the owner read and write the file.
    Platform::Rtl::WriteFileBytes(programa + Zuv::App::TInstallationSettings::FileName,
                                  "[Instalacao]\r\nNfseApiUrl=https://nfse.example/api/\r\n", 0600);
    Zuv::App::TFuncoesPath::SetPastaAplicacao(programa);
    // The settings are read again after the folder changes, both here and when it is put back;
    // otherwise the values of the previous folder would stay in use.
    Zuv::App::TInstallationSettings::Reload();
    auto form = Abrir();
    // Restored as soon as the form is open and before the checks, so a failed ASSERT cannot leave
    // the other tests on this folder. The labels already hold what was read on opening.
    Zuv::App::TFuncoesPath::SetPastaAplicacao(anterior);
    Zuv::App::TInstallationSettings::Reload();

    auto* api = form->findChild<QLabel*>(QStringLiteral("lbNfseApiUrl"));
    auto* autorizacao = form->findChild<QLabel*>(QStringLiteral("lbNfseAuthUrl"));
    ASSERT_NE(api, nullptr);
    ASSERT_NE(autorizacao, nullptr);
    EXPECT_EQ(api->text().toStdString(), "https://nfse.example/api/");
    EXPECT_EQ(autorizacao->text().toStdString(),
              "não configurado (chave \"NfseAuthUrl\" do arquivo \"instalacao.ini\")");
    // On the page of the integration, beside the credentials.
    auto* pagina = api->parentWidget();
    ASSERT_NE(pagina, nullptr);
    // Both have the same parent, so the address is shown on the page where the credentials are
    // typed.
    EXPECT_EQ(pagina, form->Controle("ed_adn_api_client_id")->parentWidget());
}

namespace {

// The parameters form on the program's own services as the container gives them, on the container's
// connection.
class TParametrosEmpresaPrograma : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    void SetUp() override {
        AplicacaoParametros();
        Zuv::Registers::TProtecaoSegredo::SetChaveProvider(
            [] { return std::string("MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY="); });
    }
    void TearDown() override {
        Zuv::Registers::TProtecaoSegredo::SetChaveProvider({});
        std::error_code ec;
        std::filesystem::remove(Logo, ec);
    }
    // Loads one object of type T by its id. The word template before As is required because the
    // type of the result depends on D, and the compiler would otherwise read the angle bracket as
    // a comparison.
    template <class T, class D> static std::shared_ptr<T> Achar(D& ADao, int AId) {
        return ADao.Find(typeid(T), Platform::Rtl::TValue(AId)).template As<T>();
    }
    // An occupancy certificate of the first taxpayer, saved through its service as the register form saves
    // it.
    int EmitirHabite() {
        // No number is set on the certificate: the id is given during the save, and the caller
        // reads it from the returned object to see which number the sequence issued.
        auto servico = Habites();
        auto habite = std::make_shared<Zuv::Model::THabite>();
        habite->SetTipo("T");
        habite->SetDataEmissao(Platform::Rtl::EncodeDate(2026, 4, 20));
        habite->SetDataVencimento(Platform::Rtl::EncodeDate(2026, 5, 20));
        habite->SetObraNome("EDIFÍCIO CENTRAL");
        habite->SetObraAreaTotal(Platform::Rtl::TDecimal::Parse("1234.50"));
        habite->SetObraQtdUnidades(12);
        habite->SetObraDataInicial(Platform::Rtl::EncodeDate(2024, 1, 10));
        habite->SetNumeroAlvara("77/2024");
        habite->SetEnderecoNumero("300");
        habite->SetCep("49000000");
        habite->SetResponsavelTecnico("ENGENHEIRA");
        habite->SetCreaNum("12345");
        habite->SetCreaUf("SE");
        habite->SetEspecificacao("RESIDENCIAL");
        habite->SetStatus(std::string("L"));
        habite->SetContribuinte(Achar<Zuv::Model::TContribuinte>(*servico, Comprador));
        habite->SetLogradouro(Achar<Zuv::Model::TLogradouro>(*servico, 1));
        habite->SetBairro(Achar<Zuv::Model::TBairro>(*servico, 1));
        // The save runs inside a transaction that is committed before the id is returned, so the
        // next certificate is issued after this one is complete.
        servico->StartTransaction();
        servico->Save(Platform::Orm::TObjectRef::Of(habite));
        servico->Commit();
        return habite->IdHabite();
    }
    // The fixture's address in the name keeps the file apart from that of another live fixture;
    // TearDown deletes it and ignores a failure to do so.
    std::filesystem::path Logo =
        std::filesystem::temp_directory_path() /
        ("zuv-parametros-programa-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".jpg");
};

} // namespace

TEST_F(TParametrosEmpresaPrograma,
       TheGlobalConfigurationReadsTheFirstSaveAndTheNextCertificateTakesTheNumberSet) {
    Exec("DELETE FROM TB_PARAMETROS");
    // The service is the container's own, not one built by the test, so the save is made through
    // the same kind of service the program would get.
    auto servico = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IParametroService>();
    // No services are passed here, unlike in the other fixture, so the form falls back on its
    // defaults, including the occupancy numbering that is checked at the end.
    TFParametrosEmpresa form(nullptr, [this] { return Conexao(); });
    // The container hands out the service under its own interface, while the form wants a DAO. The
    // dynamic cast crosses from one interface to the other on the same object and would give null
    // if the object did not implement both.
    form.SetDAO(std::dynamic_pointer_cast<Vantrel::Persistence::IDAO<>>(servico));
    form.SetModo(ModoParametros(E::modoInsercao));
    form.Presenter().SetVerificarPermissao([](const std::string&) {});
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    PreencherPrimeiraGravacao(form, *Conexao());
    EscreverParametro(form, "ed_habite_prox_numero", "58");
    ASSERT_TRUE(form.CarregarImagemDoArquivo(0, JpegEm(Logo, Qt::darkBlue)));
    Dialogos().PushAnswer(true);
    form.btSalvar()->click();
    ASSERT_TRUE(form.ResultadoOk()) << ::testing::PrintToString(Mensagens());

    // A configuration object created after the save, which must see the new row and its image
    // without being told about them.
    Zuv::App::TGlobalConfig configuracao;
    const auto parametros = configuracao.Parametros();
    ASSERT_NE(parametros, nullptr);
    EXPECT_EQ(parametros->Nome(), "PREFEITURA MUNICIPAL DE TESTE");
    EXPECT_EQ(parametros->NotaSerie(), "007");
    EXPECT_EQ(parametros->Cnpj(), "11222333000181");
    std::ifstream arquivo(Logo, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    const auto logo = configuracao.Logomarca1();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(std::string(logo->Data.begin(), logo->Data.end()), bytes);
    // The second logo was not loaded, so the configuration must answer null for it rather than an
    // image with no bytes.
    EXPECT_EQ(configuracao.Logomarca2(), nullptr);

    // Typing 58 as the next number must make the next certificate number 58 and the one after it
    // 59, with no number skipped or repeated.
    EXPECT_EQ(EmitirHabite(), 58);
    EXPECT_EQ(EmitirHabite(), 59);
}

using ParametrosEmpresaScreens = TParametrosEmpresaJanela;

// The alias runs the same fixture under another suite name, so the screenshots can be picked or
// left out with a test filter. A screenshot that was saved returns a non-empty result.
TEST_F(ParametrosEmpresaScreens, NfseIntegrationPageScreenshot) {
    auto form = Abrir();
    Escrever(*form, "ed_adn_api_ambiente", "2");
    Escrever(*form, "ed_adn_api_client_id", TNfseApiDouble::DefaultClientId);
    Escrever(*form, "ed_adn_api_client_secret", TNfseApiDouble::DefaultClientSecret);
    form->PageControlCadastro()->setCurrentIndex(2);
    QApplication::processEvents();
    // Keeps the event loop running for a moment so that the page is laid out and painted before it
    // is captured.
    QTest::qWait(100);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "registers-parametros-nfse").empty());
    form->PageControlCadastro()->setCurrentIndex(0);
    QApplication::processEvents();
    QTest::qWait(50);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "registers-parametros-cadastro").empty());
    // The occupancy certificate's page: its next number grouped, its two texts under their caption.
    for (int i = 0; i < form->PageControlCadastro()->count(); ++i)
        if (form->PageControlCadastro()->tabText(i) == QStringLiteral("Habite-se"))
            form->PageControlCadastro()->setCurrentIndex(i);
    QApplication::processEvents();
    QTest::qWait(50);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "registers-parametros-habite").empty());
    {
        // Goes through the pages looking for captions that do not fit their widgets; on failure
        // the message lists the ones that were cut.
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*form);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
}

// The CEP is typed through its mask and stored as its digits; the telephone is a lower-case text stored as
// typed, refused before the question when longer than its column.
TEST_F(TParametrosEmpresaJanela, CepIsMaskedAndStoredAsItsDigitsThePhoneAsTyped) {
    auto form = Abrir();
    auto* cep = qobject_cast<Platform::Widgets::TMaskEdit*>(form->Controle("ed_cep"));
    auto* fone = qobject_cast<QLineEdit*>(form->Controle("ed_fone"));
    ASSERT_NE(cep, nullptr);
    ASSERT_NE(fone, nullptr);
    EXPECT_EQ(qobject_cast<Platform::Widgets::TMaskEdit*>(fone), nullptr);
    // The box accepts 100 characters although the form's check allows 20, so a longer text can be
    // typed and reaches the check instead of being cut without notice.
    EXPECT_EQ(fone->maxLength(), 100);
    EXPECT_EQ(cep->text(), QStringLiteral("01000-000"));
    cep->SetDigits(QStringLiteral("90010000"));
    fone->setFocus();
    // Sends real key presses, so the change to lower case happens as in typing: RAMAL becomes
    // ramal. The result has 23 characters, three more than the check allows.
    QTest::keyClicks(fone, QStringLiteral("(51) 3333-4444 RAMAL 22"));
    EXPECT_EQ(fone->text(), QStringLiteral("(51) 3333-4444 ramal 22"));
    const auto perguntas = Dialogos->Shown().size();
    form->btSalvar()->click();
    QApplication::processEvents();
    EXPECT_EQ(Mensagem(), "O telefone deve ter no máximo 20 caracteres!");
    // One dialog more, the message itself: the length is refused before the confirmation is asked.
    // No answer was queued for it.
    EXPECT_EQ(Dialogos->Shown().size(), perguntas + 1);
    EXPECT_EQ(form->focusWidget(), fone);
    // Exactly 20 characters, the longest text the check accepts, so this save also tests the limit
    // itself.
    fone->setText(QStringLiteral("(51) 3333-4444 r. 22"));
    Salvar(*form);
    ASSERT_TRUE(form->ResultadoOk()) << Mensagem();
    EXPECT_EQ(Scalar(*Db.Connection(), "select cep || '/' || fone from tb_parametros").AsString(),
              "90010000/(51) 3333-4444 r. 22");
    EXPECT_EQ(qobject_cast<QLineEdit*>(Abrir()->Controle("ed_fone"))->text(),
              QStringLiteral("(51) 3333-4444 r. 22"));
}

TEST_F(TParametrosEmpresaJanela, TheFormNamesTheRegisterToFillFirstWhileARequiredOneIsEmpty) {
    {
        auto form = Abrir();
        // isHidden reads the label's own state. isVisible would also be false when the label
        // merely sits on a page that is not shown, and the test would pass for the wrong reason.
        EXPECT_TRUE(form->Rotulo("lb_cadastrar_primeiro")->isHidden());
    }
    // The row's reference is removed before the numbering kinds it points to, so the list can be
    // emptied.
    Exec(*Db.Connection(), "update tb_parametros set cod_nota_numeracao = null");
    Exec(*Db.Connection(), "delete from ti_nota_numeracao");
    auto form = Abrir();
    QLabel* aviso = form->Rotulo("lb_cadastrar_primeiro");
    EXPECT_FALSE(aviso->isHidden());
    EXPECT_EQ(aviso->text().toStdString(),
              "Cadastre primeiro: \"Numeração da Nota\" (Tabelas > Tabelas Internas > Numeração de Notas). "
              "Sem eles os parâmetros não podem ser salvos.");
}

TEST_F(TParametrosEmpresaJanela, ANewDatabaseOffersEveryNumberingKindTheInvoicesUse) {
    // The kinds come with the database: the fixture's own row is put back to what a new database holds.
    Exec(*Db.Connection(), "update ti_nota_numeracao set descricao = 'AUTOMÁTICA' where cod_numeracao = 'A'");
    auto form = Abrir();
    for (const auto& [codigo, descricao] : std::vector<std::pair<const char*, const char*>>{
             {"D", "DATA DA EMISSÃO"}, {"N", "NÚMERO INFORMADO"}, {"A", "AUTOMÁTICA"}}) {
        // A ends the list on purpose: after trying the three kinds, the form is left with the one
        // the row had, and the save below goes through with it.
        Escrever(*form, "ed_numeracao_nota", codigo);
        EXPECT_EQ(form->Rotulo("lb_numeracao_nota")->text().toStdString(), descricao) << codigo;
    }
    Salvar(*form);
    ASSERT_TRUE(form->ResultadoOk()) << Mensagem();
}

// "Imprimir OP", on the "Nota Fiscal" page, is marked required while the parameters are edited; a save
// without it shows that page with the focus on it.
TEST_F(TParametrosEmpresaJanela, ASaveWithoutImprimirOpShowsItsPageAtTheField) {
    auto form = Abrir();
    // Focus and keyboard handling depend on an active window, so the test waits for it and stops
    // here if the window is not activated.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(form->Presenter().State(), Zuv::Ui::TState::edit);
    auto* op = qobject_cast<QComboBox*>(form->Controle("ed_imprimir_op"));
    // The required mark is checked in two places: the tag on the control and the red border the
    // user sees.
    EXPECT_EQ(Platform::Widgets::Tag(op), 1);
    EXPECT_EQ(Platform::Widgets::BorderColor(op), QColor(255, 0, 0));
    op->setCurrentIndex(-1);
    auto* paginas = form->PageControlCadastro();
    // Starts from the first page with the focus on one of its fields, so the later change of page
    // can come just from the refused save.
    paginas->ForceActivePage(0);
    form->Controle("ed_empresa")->setFocus();
    Dialogos->PushAnswer(true);
    // Saves by the F4 key instead of the button. The key goes to the widget that has the focus, or
    // to the form when none has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_EQ(Mensagem(),
              "Preencha todos os campos obrigatórios!\rO campo \"Imprimir OP\" não foi preenchido.");
    EXPECT_EQ(paginas->tabText(paginas->currentIndex()), QStringLiteral("Nota Fiscal"));
    EXPECT_EQ(form->focusWidget(), op);
}

// The next numbers and the validity group their thousands (a fraction stays as typed, for the checks); the
// numbering kind takes its one character in upper case; the template box takes one character, and a row's
// template of a longer key is shown whole and kept.
TEST_F(TParametrosEmpresaJanela,
       NextNumbersGroupThousandsTheNumberingKindTurnsUpperAndTheTemplateTakesOneCharacter) {
    auto& c = *Db.Connection();
    // With the sequence at 2000 the next number is 2001, large enough to need a thousands
    // separator and so be shown as 2.001.
    Exec(c, "alter sequence tb_habite_pk restart with 2000");
    Exec(
        c,
        "insert into tb_modelo_certidao_negativa (id, titulo, legislacao) values (12, 'MODELO DOZE', 'LEI')");
    // The id 12 has two characters, one more than the template box lets a user type, to show that
    // a longer key already in the row is still displayed.
    Exec(c, "update tb_parametros set certidao_prox_numero = 12345, certidao_validade = 1500, "
            "modelo_certidao_negativa_id = 12");
    auto form = Abrir();
    ASSERT_EQ(form->Presenter().State(), Zuv::Ui::TState::edit);
    EXPECT_EQ(Texto(*form, "ed_certidao_prox_numero"), "12.345");
    EXPECT_EQ(Texto(*form, "ed_certidao_validade_dias"), "1.500");
    EXPECT_EQ(Texto(*form, "ed_habite_prox_numero"), "2.001");
    EXPECT_EQ(Texto(*form, "ed_modelo_certidao_negativa"), "12");
    // The occupancy certificate's opening and closing texts under their one caption.
    EXPECT_EQ(form->Rotulo("ed_habite_texto1")->text(), QStringLiteral("Texto Inicial/Final do Habite-se.:"));
    EXPECT_EQ(form->Rotulo("ed_habite_texto2")->text(), QString());
    EXPECT_EQ(form->Rotulo("lb_modelo_certidao_negativa")->text(), QStringLiteral("MODELO DOZE"));
    struct Case {
        const char *digitado, *mostrado;
    };
    // 23456 is grouped to 23.456, a number already grouped is not grouped twice, 7 needs no
    // separator, and 0,9 keeps its fraction so that the form's checks can refuse it instead of
    // seeing a rounded value.
    for (const Case& k :
         {Case{"23456", "23.456"}, Case{"0,9", "0,9"}, Case{"1.234", "1.234"}, Case{"7", "7"}}) {
        Escrever(*form, "ed_certidao_prox_numero", k.digitado);
        EXPECT_EQ(Texto(*form, "ed_certidao_prox_numero"), k.mostrado) << k.digitado;
    }
    // The loop ended with 7 in the box; this puts back the number that the final check expects in
    // the row.
    Escrever(*form, "ed_certidao_prox_numero", "23456");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* numeracao = qobject_cast<QLineEdit*>(form->Controle("ed_numeracao_nota"));
    numeracao->clear();
    numeracao->setFocus();
    // The a turns into A and fills the single place, so the b is dropped.
    QTest::keyClicks(numeracao, QStringLiteral("ab"));
    EXPECT_EQ(numeracao->text(), QStringLiteral("A"));
    auto* modelo = qobject_cast<QLineEdit*>(form->Controle("ed_modelo_certidao_negativa"));
    modelo->clear();
    modelo->setFocus();
    // The x is refused without using up the place, the 1 takes it and the 2 no longer fits.
    QTest::keyClicks(modelo, QStringLiteral("x12"));
    EXPECT_EQ(modelo->text(), QStringLiteral("1"));
    // Set by the program, 12 is accepted where the keyboard stopped at one character, so the limit
    // applies to typing and not to loaded values. The label confirms that the whole key was looked
    // up.
    modelo->setText(QStringLiteral("12"));
    EXPECT_EQ(form->Rotulo("lb_modelo_certidao_negativa")->text(), QStringLiteral("MODELO DOZE"));
    Salvar(*form);
    ASSERT_TRUE(form->ResultadoOk()) << Mensagem();
    // Reads the four columns in one string: the separators shown in the boxes are not stored, the
    // template keeps both characters and the numbering kind is stored in upper case.
    EXPECT_EQ(Scalar(c, "select certidao_prox_numero || ':' || certidao_validade || ':' || "
                        "modelo_certidao_negativa_id || ':' || cod_nota_numeracao from tb_parametros")
                  .AsString(),
              "23456:1500:12:A");
}
