// The wait window: a modal window while a piece of work runs on a background thread, its error raised after.
#include "UFAguarde.h"
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Threads.h"
#include "Platform.Widgets.Dialogs.h"

namespace Zuv::Ui {

namespace {

QPointer<TFAguarde> GInstance;

} // namespace

TFAguarde::TFAguarde() : QDialog(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
    setObjectName(QStringLiteral("FAguarde"));
    setModal(true);
    setStyleSheet(
        QStringLiteral("#FAguarde { background-color: white; border: 1px solid rgb(0, 60, 116); }"));
    auto* layout = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Processando sua solicitação"), this);
    QFont bold = titulo->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    titulo->setFont(bold);
    layout->addWidget(titulo);
    layout->addWidget(new QLabel(QString::fromUtf8(MensagemPadrao), this));
    auto* animacao = new QProgressBar(this);
    animacao->setRange(0, 0); // the busy animation
    animacao->setTextVisible(false);
    layout->addWidget(animacao);
    FMensagem = new QLabel(QString::fromUtf8(MensagemPadrao), this);
    FMensagem->setObjectName(QStringLiteral("lbMensagem"));
    FMensagem->setAlignment(Qt::AlignCenter);
    layout->addWidget(FMensagem);
    resize(420, 140);
    FTimer = new QTimer(this);
    FTimer->setInterval(1);
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TFAguarde::Run);
}

TFAguarde* TFAguarde::Instance() {
    return GInstance.data();
}

QString TFAguarde::Mensagem() const {
    return FMensagem->text();
}

void TFAguarde::ShowProcess(TProcAguarde AProc) {
    if (!GInstance)
        GInstance = new TFAguarde;
    TFAguarde* window = GInstance;
    // One work at a time: a second one (from a handler that runs while the first waits) is refused, never
    // started over the running one.
    if (window->FRunning)
        throw Platform::Rtl::EInvalidOperation(MensagemOcupado);
    window->FRunning = true;
    struct TDone {
        TFAguarde* Window;
        ~TDone() { Window->FRunning = false; }
    } done{window};
    // Work from the background thread reaches the window only through the main-thread dispatcher.
    const bool ownDispatcher = !Platform::Rtl::TMainThreadDispatcher::Installed();
    if (ownDispatcher)
        Platform::Widgets::InstallMainThreadDispatcher();
    window->FProc = std::move(AProc);
    window->FError = nullptr;
    window->FWorkDone = false;
    window->exec();
    if (window->FThread.joinable())
        window->FThread.join();
    if (ownDispatcher)
        Platform::Widgets::UninstallMainThreadDispatcher();
    window->FProc = nullptr;
    if (window->FError) {
        auto error = window->FError;
        window->FError = nullptr;
        std::rethrow_exception(error);
    }
}

void TFAguarde::ShowProcess(std::function<void()> AProc, const std::string& AMensagem) {
    ShowProcess([proc = std::move(AProc), AMensagem](const std::function<void(const std::string&)>& ASet) {
        ASet(AMensagem);
        proc();
    });
}

void TFAguarde::SetMensagem(const std::string& AText) {
    FMessageText = AText.empty() ? std::string(MensagemPadrao) : AText;
    FMensagem->setText(QString::fromStdString(FMessageText));
}

void TFAguarde::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    setWindowTitle(QApplication::applicationName());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QWidget* active = QApplication::activeWindow();
    if (active == this)
        active = nullptr;
    FFormAtivo = active ? active->objectName().toStdString() : std::string();
    const QRect screen =
        (active && active->screen() ? active->screen() : QApplication::primaryScreen())->availableGeometry();
    const QRect over = active ? active->frameGeometry() : screen;
    int left = over.left() + (over.width() - width()) / 2;
    int top = over.top() + (over.height() - height()) / 2;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (left + width() > screen.width())
        left = screen.width() - width() - 10;
    move(left, top);
    FTimer->start();
}

void TFAguarde::Run() {
    FTimer->stop();
    FThread = std::thread([this] {
        const auto setter = [this](const std::string& AText) {
            Platform::Rtl::TThread::Queue([this, AText] { SetMensagem(AText); });
        };
        try {
            FProc(setter);
        } catch (...) {
            FError = std::current_exception();
        }
        Platform::Rtl::TThread::Synchronize([this] {
            FWorkDone = true;
            close();
        });
    });
}

void TFAguarde::closeEvent(QCloseEvent* AEvent) {
    // Only the end of the work closes the window.
    if (!FWorkDone) {
        AEvent->ignore();
        return;
    }
    FTimer->stop();
    FFormAtivo.clear();
    QApplication::restoreOverrideCursor();
    FMensagem->setText(QString::fromUtf8(MensagemRepouso));
    AEvent->accept();
    done(QDialog::Accepted);
    QCoreApplication::processEvents();
}

void TFAguarde::keyPressEvent(QKeyEvent* AEvent) {
    // Esc does not end the wait.
    if (AEvent->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(AEvent);
}

} // namespace Zuv::Ui

#include "moc_UFAguarde.cpp"
