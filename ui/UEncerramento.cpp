// The program's end at SIGTERM: the close sequence run on the user interface's thread.
#include "UEncerramento.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <memory>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>
#include "UFAguarde.h"
#include "UFPrincipal.Presenter.h"

namespace Zuv::Ui {

namespace {

int GPipe[2] = {-1, -1};

void AoSinal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)::write(GPipe[1], &byte, 1);
    errno = saved;
}

// One step of the end every tenth of a second, so that each window's own code runs between them.
void Passo(QTimer* ATimer, int& AEspera) {
    using Zuv::App::TPrincipalPresenter;
    if (TPrincipalPresenter::ProcessamentoEmAndamento() || TFAguarde::EmProcessamento())
        return; // a backup, restore or work under the wait window ends first
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    bool aberta = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow*>(w)) {
            w->close();
            aberta = aberta || w->isVisible();
        }
    // A window that keeps refusing (a screen whose own close asks again) does not hold the end for long.
    if (!aberta || ++AEspera > 50) {
        ATimer->stop();
        QCoreApplication::quit();
    }
}

void InstalarNotificador() {
    auto* notifier = new QSocketNotifier(GPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char buffer[16];
        while (::read(GPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (Zuv::App::TPrincipalPresenter::EncerramentoSolicitado())
            return;
        Zuv::App::TPrincipalPresenter::SolicitarEncerramento();
        auto* timer = new QTimer(notifier);
        auto espera = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, espera] { Passo(timer, *espera); });
        timer->start(100);
    });
}

} // namespace

void InstalarEncerramentoPorSinal() {
    if (GPipe[0] < 0) {
        if (::pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        InstalarNotificador();
    }
    struct sigaction action {};
    action.sa_handler = AoSinal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace Zuv::Ui
