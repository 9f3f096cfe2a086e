// The update window: the check, the release notes, the updater's download and its installation.
#include "UFAtualizacao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include "Platform.Rtl.Files.h"
#include "UDialogUtils.h"
#include "UFPrincipal.Presenter.h"
#include "UFuncoesPath.h"
#include "Vantrel.UI.Texto.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui {

using Zuv::App::AMessage;
using Zuv::App::TAtualizacao;
using Zuv::App::TPaginaAtualizacao;

namespace {

const char* Nome(TPaginaAtualizacao APagina) {
    switch (APagina) {
    case TPaginaAtualizacao::carregando:
        return "carregando";
    case TPaginaAtualizacao::nova_versao:
        return "nova_versao";
    case TPaginaAtualizacao::baixando:
        return "baixando";
    case TPaginaAtualizacao::concluido:
        return "concluido";
    case TPaginaAtualizacao::erro:
        return "erro";
    }
    return "";
}

QWidget* Pagina(QStackedWidget* ANotebook, TPaginaAtualizacao APagina) {
    auto* page = new QWidget(ANotebook);
    page->setObjectName(Nome(APagina));
    ANotebook->addWidget(page);
    return page;
}

} // namespace

struct TFAtualizacao::TObserver : Zuv::App::IAtualizadorObserver {
    TFAtualizacao* Window;
    explicit TObserver(TFAtualizacao* AWindow) : Window(AWindow) {}
    void Notificar(AMessage AKind, int APercentual, const std::string& ATexto, double AVelocidade) override {
        if (Window)
            Window->Notificar(AKind, APercentual, ATexto, AVelocidade);
    }
};

TFAtualizacao::TFAtualizacao(QWidget* AParent)
    : QDialog(AParent), FObserver(std::make_shared<TObserver>(this)), FAberta(std::make_shared<bool>(false)) {
    setObjectName("FAtualizacao");
    setWindowTitle("Atualização do ZUV");
    resize(520, 360);
    auto* root = new QVBoxLayout(this);
    notebook = new QStackedWidget(this);
    root->addWidget(notebook);

    auto* carregando = new QVBoxLayout(Pagina(notebook, TPaginaAtualizacao::carregando));
    carregando->addWidget(new QLabel("Aguarde, obtendo informações..."), 0, Qt::AlignCenter);

    auto* novaPage = Pagina(notebook, TPaginaAtualizacao::nova_versao);
    auto* nova = new QVBoxLayout(novaPage);
    auto* titulo = new QLabel("Uma nova versão do ZUV está disponível!");
    titulo->setStyleSheet("font-weight: bold;");
    lbVersao = new QLabel;
    lbVersao->setWordWrap(true);
    mmNotas = new QPlainTextEdit;
    mmNotas->setReadOnly(true);
    auto* btBaixar = new QPushButton("Baixar / Instalar");
    auto* btLembrar = new QPushButton("Lembrar Mais Tarde");
    nova->addWidget(titulo);
    nova->addWidget(lbVersao);
    nova->addWidget(new QLabel("Notas de Lançamento:"));
    nova->addWidget(mmNotas, 1);
    auto* novaBotoes = new QHBoxLayout;
    novaBotoes->addStretch();
    novaBotoes->addWidget(btBaixar);
    novaBotoes->addWidget(btLembrar);
    nova->addLayout(novaBotoes);

    auto* baixando = new QVBoxLayout(Pagina(notebook, TPaginaAtualizacao::baixando));
    baixando->addWidget(new QLabel("Recebendo atualização..."));
    baixando->addWidget(
        new QLabel("Para instalar a atualização, o ZUV será fechado e reaberto automaticamente."));
    pbDownload = new QProgressBar;
    pbDownload->setRange(0, 100);
    lbVelocidade = new QLabel("0 KB/s");
    auto* taxa = new QHBoxLayout;
    taxa->addWidget(new QLabel("Taxa de Transferência:"));
    taxa->addWidget(lbVelocidade, 1);
    btContinuar = new QPushButton("Cancelar o download [ESC]");
    baixando->addWidget(pbDownload);
    baixando->addLayout(taxa);
    baixando->addStretch();
    baixando->addWidget(btContinuar, 0, Qt::AlignRight);

    auto* concluido = new QVBoxLayout(Pagina(notebook, TPaginaAtualizacao::concluido));
    lbConcluido1 = new QLabel;
    lbConcluido1->setStyleSheet("font-weight: bold;");
    lbConcluido2 = new QLabel;
    btInstalar = new QPushButton("Instalar a nova versão do ZUV");
    concluido->addWidget(lbConcluido1);
    concluido->addWidget(lbConcluido2);
    concluido->addStretch();
    concluido->addWidget(btInstalar, 0, Qt::AlignRight);

    auto* erro = new QVBoxLayout(Pagina(notebook, TPaginaAtualizacao::erro));
    auto* erroTitulo = new QLabel("Erro!");
    erroTitulo->setStyleSheet("font-weight: bold;");
    lbErro = new QLabel;
    lbErro->setWordWrap(true);
    auto* btTentar = new QPushButton("Tentar novamente");
    auto* btCancelar = new QPushButton("Cancelar");
    erro->addWidget(erroTitulo);
    erro->addWidget(lbErro, 1);
    auto* erroBotoes = new QHBoxLayout;
    erroBotoes->addStretch();
    erroBotoes->addWidget(btTentar);
    erroBotoes->addWidget(btCancelar);
    erro->addLayout(erroBotoes);

    connect(btBaixar, &QPushButton::clicked, this, [this] {
        TAtualizacao::Instance().DownloadNewVersion();
        MostrarPagina(TPaginaAtualizacao::carregando);
    });
    for (QPushButton* close : {btLembrar, btContinuar, btCancelar})
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(btTentar, &QPushButton::clicked, this, [this] { Verificar(); });
    connect(btInstalar, &QPushButton::clicked, this, [this] { RunGuarded([this] { Instalar(); }); });
}

TFAtualizacao::~TFAtualizacao() {
    FObserver->Window = nullptr;
    *FAberta = false;
    TAtualizacao::Instance().RemoveObserver(FObserver);
}

QString TFAtualizacao::PaginaAtual() const {
    return notebook->currentWidget()->objectName();
}

void TFAtualizacao::MostrarPagina(TPaginaAtualizacao APagina) {
    if (auto* page = notebook->findChild<QWidget*>(Nome(APagina)))
        notebook->setCurrentWidget(page);
}

void TFAtualizacao::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    if (*FAberta)
        return;
    *FAberta = true;
    auto& updater = TAtualizacao::Instance();
    if (FormPrincipal) {
        updater.AddObserver(FormPrincipal);
        btContinuar->setText("Continuar o download e voltar ao ZUV [ESC]");
    }
    updater.AddObserver(FObserver);
    if (IniciarComNovaVersao) {
        // The check that opened the window has just read the list.
        PreencherNovaVersao(updater.VersoesConhecidas());
        MostrarPagina(TPaginaAtualizacao::nova_versao);
    } else if (updater.Downloading()) {
        MostrarPagina(TPaginaAtualizacao::baixando);
    } else {
        Verificar();
    }
}

void TFAtualizacao::closeEvent(QCloseEvent* AEvent) {
    TAtualizacao::Instance().RemoveObserver(FObserver);
    *FAberta = false;
    QDialog::closeEvent(AEvent);
}

void TFAtualizacao::Verificar() {
    MostrarPagina(TPaginaAtualizacao::carregando);
    auto aberta = FAberta;
    TAtualizacao::Instance().VerifyNewVersion(
        [this, aberta](bool ANova, const std::vector<Zuv::App::RVersion>& AVersoes, bool AErro) {
            if (*aberta)
                ResultadoVerificacao(ANova, AVersoes, AErro);
        });
}

void TFAtualizacao::ResultadoVerificacao(bool ANova, const std::vector<Zuv::App::RVersion>& AVersoes,
                                         bool AErro) {
    const TPaginaAtualizacao page = Zuv::App::TFAtualizacaoTextos::PaginaDoResultado(ANova, AErro);
    if (page == TPaginaAtualizacao::erro) {
        lbErro->setText(Q(TAtualizacao::Instance().ErrorText()));
    } else if (page == TPaginaAtualizacao::nova_versao) {
        PreencherNovaVersao(AVersoes);
    } else {
        lbConcluido1->setText("O ZUV está atualizado.");
        lbConcluido2->setText("Versão 1.46.5 é a mais recente disponível.");
        btInstalar->hide();
    }
    MostrarPagina(page);
}

void TFAtualizacao::PreencherNovaVersao(const std::vector<Zuv::App::RVersion>& AVersoes) {
    lbVersao->setText(Q(Zuv::App::TFAtualizacaoTextos::LinhaVersao(AVersoes, "1.46.5")));
    mmNotas->setPlainText(Q(Zuv::App::TFAtualizacaoTextos::NotasDeLancamento(AVersoes)));
}

void TFAtualizacao::Notificar(AMessage AKind, int APercentual, const std::string& ATexto,
                              double AVelocidade) {
    switch (AKind) {
    case AMessage::taBegin:
        MostrarPagina(TPaginaAtualizacao::baixando);
        pbDownload->setValue(0);
        lbVelocidade->setText("0 KB/s");
        break;
    case AMessage::taDownloading:
        MostrarPagina(TPaginaAtualizacao::baixando);
        pbDownload->setValue(APercentual);
        lbVelocidade->setText(Q(Zuv::App::TPrincipalPresenter::TextoVelocidade(AVelocidade)));
        break;
    case AMessage::taEnd:
        lbConcluido1->setText("Download concluído!");
        lbConcluido2->clear();
        btInstalar->show();
        MostrarPagina(TPaginaAtualizacao::concluido);
        break;
    case AMessage::taError:
        lbErro->setText(Q(ATexto));
        MostrarPagina(TPaginaAtualizacao::erro);
        break;
    }
}

void TFAtualizacao::Instalar() {
    using Vantrel::Core::TMsgDlgType;
    if (!Zuv::App::TDialogUtils::JanelaSimNao(
            "Confirmação",
            "Para realizar a atualização, o sistema será fechado.\rDeseja realizar a atualização agora?",
            Zuv::App::TBotao::bSim))
        return;
    const std::string target = Zuv::App::TFuncoesPath::PastaAplicacao() + TAtualizacao::ArquivoAtualizador;
    if (!Platform::Rtl::FileExists(target)) {
        Zuv::App::TDialogUtils::ShowMessage("Atualizador não localizado!", TMsgDlgType::mtError);
        return;
    }
    const std::string verified = TAtualizacao::Instance().AtualizadorVerificado();
    if (verified.empty()) {
        // A file whose signature fails is never run; it goes, so that the next download starts clean.
        std::remove(target.c_str());
        std::remove((target + ".sig").c_str());
        Zuv::App::TDialogUtils::ShowMessage(
            "A assinatura do atualizador não confere; a atualização não foi iniciada.", TMsgDlgType::mtError);
        return;
    }
    if (QProcess::startDetached(Q(verified), {}))
        QApplication::exit(0);
}

void AbrirAtualizacao(bool AIniciarComNovaVersao,
                      std::shared_ptr<Zuv::App::IAtualizadorObserver> AFormPrincipal) {
    TFAtualizacao form(QApplication::activeWindow());
    form.IniciarComNovaVersao = AIniciarComNovaVersao;
    form.FormPrincipal = std::move(AFormPrincipal);
    form.exec();
}

} // namespace Zuv::Ui

#include "moc_UFAtualizacao.cpp"
