// The backup and restore wizard's window: its pages over the wizard's logic, redrawn after each change.
#include "UFBackupRestore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include "Platform.Rtl.Format.h"
#include "Platform.Widgets.ColumnWidths.h"
#include "Vantrel.UI.Texto.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui {

using P = Zuv::App::TPaginaBackup;

namespace {

int Indice(P APagina) {
    switch (APagina) {
    case P::PaginaBackupBemVindo:
        return 0;
    case P::PaginaBackupDestino:
    case P::PaginaRestoreLocal:
        return 1;
    case P::PaginaBackupResumo:
        return 2;
    case P::PaginaBackupProcesso:
    case P::PaginaRestoreProcesso:
        return 3;
    case P::PaginaRestoreBemVindo:
        return 4;
    case P::PaginaRestoreSelecionarBackup:
        return 5;
    case P::PaginaRestoreTudoPronto:
        return 6;
    case P::PaginaSucesso:
        return 7;
    case P::PaginaErro:
        return 8;
    }
    return 0;
}

QLabel* Texto(const QString& AText, QWidget* AParent) {
    auto* label = new QLabel(AText, AParent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TFBackupRestore::TFBackupRestore(bool AIsBackup, QWidget* AParent)
    : QDialog(AParent), FPresenter(std::make_unique<Zuv::App::TFBackupRestorePresenter>()) {
    FPresenter->IsBackup = AIsBackup;
    setObjectName("FBackupRestore");
    setWindowTitle("Backup/Restore");
    resize(620, 460);
    auto* root = new QVBoxLayout(this);
    lbTitulo = new QLabel(this);
    lbTitulo->setStyleSheet("font-weight: bold; font-size: 15px;");
    lbSubtitulo = Texto({}, this);
    root->addWidget(lbTitulo);
    root->addWidget(lbSubtitulo);
    Paginas = new QStackedWidget(this);
    root->addWidget(Paginas, 1);

    auto page = [this]() {
        auto* w = new QWidget(Paginas);
        Paginas->addWidget(w);
        return new QVBoxLayout(w);
    };
    page()->addWidget(
        Texto("Este assistente irá realizar uma Cópia de Segurança (backup) do banco de dados do ZUV.\n\n"
              "Para continuar, clique em 'Avançar'.",
              this));
    auto* destino = page();
    rbPadrao = new QRadioButton(this);
    rbOutro = new QRadioButton(this);
    FModelo = new QFileSystemModel(this);
    FModelo->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    FModelo->setRootPath("/");
    arvore = new QTreeView(this);
    arvore->setModel(FModelo);
    for (int c = 1; c < FModelo->columnCount(); ++c)
        arvore->hideColumn(c);
    destino->addWidget(rbPadrao);
    destino->addWidget(rbOutro);
    destino->addWidget(arvore, 1);
    auto* resumo = page();
    resumo->addWidget(new QLabel("Resumo:", this));
    mmResumo = new QPlainTextEdit(this);
    mmResumo->setReadOnly(true);
    mmResumo->setFocusPolicy(Qt::NoFocus);
    resumo->addWidget(mmResumo, 1);
    resumo->addWidget(
        Texto("Para alterar as opções, clique em 'Voltar'. Para iniciar o processo de backup, clique em "
              "'Avançar'.",
              this));
    auto* processo = page();
    auto* status = new QHBoxLayout;
    status->addWidget(new QLabel("Status:", this));
    lbStatus = new QLabel(this);
    status->addWidget(lbStatus, 1);
    processo->addLayout(status);
    mmLog = new QPlainTextEdit(this);
    mmLog->setReadOnly(true);
    mmLog->setFocusPolicy(Qt::NoFocus);
    processo->addWidget(mmLog, 1);
    page()->addWidget(
        Texto("Este assistente irá restaurar os dados do ZUV a partir de uma Cópia de Segurança. Durante "
              "a restauração nenhum outro usuário poderá estar conectado ao sistema.\n\nPara continuar, "
              "clique em 'Avançar'.",
              this));
    auto* selecionar = page();
    gridBackups = new QTableWidget(0, 2, this);
    gridBackups->setHorizontalHeaderLabels({"NOME DO ARQUIVO", "DATA/HORA DE CRIAÇÃO"});
    gridBackups->horizontalHeader()->setStretchLastSection(true);
    Platform::Widgets::ManterLargurasMinimas(*gridBackups);
    gridBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    gridBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    selecionar->addWidget(gridBackups);
    auto* pronto = page();
    pronto->addWidget(Texto("Para prosseguir, concorde com os termos abaixo.", this));
    pronto->addWidget(
        Texto("A restauração substituirá todos os dados atuais do banco de dados pelos dados da Cópia de "
              "Segurança escolhida. Antes de restaurar, o assistente fará um backup dos dados atuais.",
              this));
    ckConcordo = new QCheckBox("Concordo com os termos e desejo iniciar a restauração agora.", this);
    pronto->addWidget(ckConcordo);
    pronto->addStretch();
    auto* sucesso = page();
    auto* lbSucesso = new QLabel(this);
    lbSucesso->setObjectName("lbSucesso");
    sucesso->addWidget(lbSucesso);
    sucesso->addStretch();
    auto* erro = page();
    auto* lbErroTitulo = new QLabel(this);
    lbErroTitulo->setObjectName("lbErroTitulo");
    erro->addWidget(lbErroTitulo);
    erro->addWidget(new QLabel("Descrição do erro:", this));
    lbErro = Texto({}, this);
    erro->addWidget(lbErro, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btVoltar = new QPushButton("<< &Voltar", this);
    btAvancar = new QPushButton("&Avançar >>", this);
    btFinalizar = new QPushButton("&Finalizar", this);
    btCancelar = new QPushButton("Cancelar", this);
    for (QPushButton* b : {btVoltar, btAvancar, btFinalizar, btCancelar}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    connect(btVoltar, &QPushButton::clicked, this, [this] { Run([this] { FPresenter->Voltar(); }); });
    connect(btAvancar, &QPushButton::clicked, this, [this] {
        if (FPresenter->Pagina() == P::PaginaRestoreSelecionarBackup)
            FPresenter->Selecionado = gridBackups->currentRow();
        Run([this] { FPresenter->Avancar(); });
    });
    connect(btFinalizar, &QPushButton::clicked, this, [this] { Run([this] { FPresenter->Finalizar(); }); });
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(rbPadrao, &QRadioButton::toggled, this, [this](bool AOn) {
        FPresenter->EscolherPastaPadrao(AOn);
        arvore->setEnabled(FPresenter->ArvoreHabilitada());
    });
    connect(arvore, &QTreeView::clicked, this, [this](const QModelIndex& AIndex) {
        FPresenter->PastaEscolhida = FModelo->filePath(AIndex).toStdString();
    });
    connect(ckConcordo, &QCheckBox::toggled, this, [this](bool AOn) {
        FPresenter->Concordo = AOn;
        Redesenhar();
    });
    FPresenter->OnChanged = [this] { Redesenhar(); };
    FPresenter->OnClose = [this] { close(); };
}

TFBackupRestore::~TFBackupRestore() {
    FPresenter->OnChanged = nullptr;
}

void TFBackupRestore::Run(const std::function<void()>& AAction) {
    RunGuarded(AAction);
    Redesenhar();
}

bool TFBackupRestore::PodeFechar() {
    bool pode = false;
    RunGuarded([&] { pode = FPresenter->PodeFechar(); });
    return pode;
}

void TFBackupRestore::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    Run([this] { setWindowTitle(Q(FPresenter->Mostrar())); });
}

void TFBackupRestore::Redesenhar() {
    auto& p = *FPresenter;
    lbTitulo->setText(Q(p.Titulo()));
    lbSubtitulo->setText(Q(p.Subtitulo()));
    Paginas->setCurrentIndex(Indice(p.Pagina()));
    const bool backup = p.Pagina() == P::PaginaBackupDestino;
    rbPadrao->setText(backup ? "Salvar na pasta padrão do ZUV12D (Recomendado)"
                             : "Procurar na pasta padrão do ZUV12D");
    rbOutro->setText(backup ? "Salvar em um disco removível ou em um local de sua escolha"
                            : "Procurar em um disco removível ou em um local de sua escolha");
    {
        const QSignalBlocker block(rbPadrao);
        rbPadrao->setChecked(p.PastaPadrao);
        rbOutro->setChecked(!p.PastaPadrao);
    }
    arvore->setEnabled(p.ArvoreHabilitada());
    if (!p.PastaPadrao && !p.PastaEscolhida.empty())
        arvore->setCurrentIndex(FModelo->index(Q(p.PastaEscolhida)));
    mmResumo->setPlainText(Q(p.Resumo()));
    lbStatus->setText(Q(p.Status()));
    QStringList log;
    for (const auto& line : p.LogMensagens())
        log << Q(line);
    if (mmLog->toPlainText() != log.join('\n'))
        mmLog->setPlainText(log.join('\n'));
    if (gridBackups->rowCount() != static_cast<int>(p.Backups().size())) {
        gridBackups->setRowCount(static_cast<int>(p.Backups().size()));
        for (int i = 0; i < gridBackups->rowCount(); ++i) {
            const auto& item = p.Backups()[static_cast<std::size_t>(i)];
            gridBackups->setItem(i, 0, new QTableWidgetItem(Q(item.nome)));
            gridBackups->setItem(i, 1,
                                 new QTableWidgetItem(Q(
                                     Platform::Rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", item.timestamp))));
        }
        gridBackups->selectRow(0);
    }
    if (auto* l = findChild<QLabel*>("lbSucesso"))
        l->setText(p.IsBackup ? "Cópia de Segurança gerada com sucesso."
                              : "Restauração realizada com sucesso.");
    if (auto* l = findChild<QLabel*>("lbErroTitulo"))
        l->setText(p.IsBackup ? "A Cópia de Segurança não foi realizada."
                              : "A Restauração não foi realizada.");
    lbErro->setText(Q(p.ErroTexto()));
    btVoltar->setEnabled(p.VoltarHabilitado());
    btAvancar->setEnabled(p.AvancarHabilitado());
    btFinalizar->setEnabled(p.FinalizarHabilitado());
    btCancelar->setEnabled(!p.FinalizarHabilitado());
}

void TFBackupRestore::closeEvent(QCloseEvent* AEvent) {
    if (PodeFechar())
        AEvent->accept();
    else
        AEvent->ignore();
}

void TFBackupRestore::reject() {
    if (PodeFechar())
        QDialog::reject();
}

bool ExecutarAssistenteBackup(bool AIsBackup, QWidget* AParent) {
    TFBackupRestore wizard(AIsBackup, AParent);
    wizard.exec();
    return wizard.RestoreSucess();
}

} // namespace Zuv::Ui

#include "moc_UFBackupRestore.cpp"
