// A test driver loaded into the built program as a Qt generic plugin (QT_QPA_GENERIC_PLUGINS=zuvtestdriver):
// it walks the program's windows by their object names, as a person would, and leaves screenshots. The script
// is ZUV_TEST_DRIVER ("first-run": register the first administrator and reach the main window;
// "first-access": reach the first-access page of the login window; "second-run": reach the login page;
// "interrupt": end the process at once while the database is migrated, as a kill would; "sigterm-login": send
// SIGTERM to the program at the login page; "sigterm-modal": log in, ask to close and send SIGTERM while the
// question is open); each step it reaches is printed as a line "DRIVER: ..." on the standard output. The
// preparation window's steps are printed as "DRIVER: preparation: ...".
#include <signal.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QDir>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

namespace {

void Say(const QString& ALine) {
    std::printf("DRIVER: %s\n", ALine.toUtf8().constData());
    std::fflush(stdout);
}

QWidget* Visible(const char* AName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == AName)
            return w;
    return nullptr;
}

QString Page(QWidget* AWindow) {
    auto* notebook = AWindow->findChild<QStackedWidget*>("notebook");
    return notebook && notebook->currentWidget() ? notebook->currentWidget()->objectName() : QString();
}

bool Shot(QWidget* AWindow, const QString& AFile) {
    const QString dir = qEnvironmentVariable("ZUV_SCREENSHOT_DIR");
    QDir().mkpath(dir);
    QScreen* screen = AWindow->screen();
    const QRect frame = AWindow->frameGeometry();
    const QPixmap shot =
        screen ? screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()) : AWindow->grab();
    const bool ok = !shot.isNull() && shot.save(dir + "/" + AFile, "PNG");
    Say((ok ? "screenshot " : "screenshot failed ") + AFile);
    return ok;
}

class TDriver : public QObject {
public:
    TDriver() : FScript(qEnvironmentVariable("ZUV_TEST_DRIVER")) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { Step(); });
        timer->start(100);
    }

private:
    void Fail(const QString& AWhy) {
        Say("FAILED " + AWhy);
        std::_Exit(3);
    }

    static QString Texts(QWidget* ADialog) {
        QString texts;
        for (auto* label : ADialog->findChildren<QLabel*>())
            texts += label->text() + " | ";
        for (auto* memo : ADialog->findChildren<QPlainTextEdit*>())
            texts += memo->toPlainText() + " | ";
        for (auto* memo : ADialog->findChildren<QTextEdit*>())
            texts += memo->toPlainText() + " | ";
        return texts;
    }

    void Terminate() {
        Say("sigterm");
        FSigterm = true;
        ::kill(::getpid(), SIGTERM);
        // The program must end by itself; a driver that still ticks long after says it did not.
        QTimer::singleShot(30000, [this] { Fail("the program did not end within 30 s of SIGTERM"); });
    }

    void Step() {
        if (QWidget* preparation = Visible("FPreparacao")) {
            const QString step = preparation->findChild<QLabel*>("lbPasso")->text();
            if (step != FPreparation) {
                FPreparation = step;
                Say("preparation: " + step);
                if (!FPreparationShot && step.startsWith("Atualizando o banco de dados"))
                    FPreparationShot = Shot(preparation, FScript + "-preparation.png");
            }
            if (FScript == "interrupt" && step.startsWith("Atualizando o banco de dados")) {
                Say("interrupted");
                std::_Exit(9);
            }
        }
        // Any other window (a message box, a crash report) means something went wrong: its texts say what.
        // The question that "sigterm-modal" opens on purpose is the one exception.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible() || dialog->objectName() == "FLogin")
                continue;
            const QString texts = Texts(dialog);
            if (FScript == "sigterm-modal" && FState == 2 && texts.contains("Deseja fechar o sistema?")) {
                if (!FSigterm) {
                    Say("modal: " + texts);
                    Terminate();
                }
                continue;
            }
            Fail("window " + dialog->objectName() + " " + dialog->windowTitle() + ": " + texts);
        }
        QWidget* login = Visible("FLogin");
        if (login && Page(login) == "erro")
            Fail("login error page: " + login->findChild<QLabel*>("lb_erro")->text());
        if (FScript == "first-access") {
            if (login && Page(login) == "cadastro_usuario") {
                Say("first-access page");
                QApplication::exit(0);
            }
            return;
        }
        if (FScript == "second-run" || FScript == "sigterm-login") {
            if (login && Page(login) == "login" && !FSigterm) {
                Say("login page");
                if (FScript == "second-run")
                    QApplication::exit(0);
                else
                    Terminate();
            }
            return;
        }
        if (FScript == "sigterm-modal") {
            if (FState == 0 && login && Page(login) == "login") {
                Say("login page");
                login->findChild<QLineEdit*>("edUsuario")->setText("ADMIN");
                login->findChild<QLineEdit*>("edSenha")->setText("Zuv#Primeiro1");
                FState = 1;
                QMetaObject::invokeMethod(login->findChild<QPushButton*>("btEntrar"), "click",
                                          Qt::QueuedConnection);
            } else if (FState == 1) {
                QWidget* main = Visible("FPrincipal");
                auto* backup = main ? main->findChild<QWidget*>("StatusBarBackupAutomatico") : nullptr;
                if (!main || ++FWait < 10 || (backup && backup->isVisible()))
                    return;
                Say("main window");
                FState = 2;
                QMetaObject::invokeMethod(main, "close", Qt::QueuedConnection);
            }
            return;
        }
        switch (FState) {
        case 0:
            if (login && Page(login) == "cadastro_usuario") {
                ++FWait;
                if (FWait < 5) // a few ticks so that the page has painted
                    return;
                Say("first-access page");
                Shot(login, "first-run-login.png");
                login->findChild<QLineEdit*>("edNovoUsuario")->setText("ADMIN");
                login->findChild<QLineEdit*>("edNovaSenha")->setText("Zuv#Primeiro1");
                login->findChild<QLineEdit*>("edConfirmacaoNovaSenha")->setText("Zuv#Primeiro1");
                FState = 1;
                FWait = 0;
                // Queued, so that this step has ended (and its timer fires again) while the click's work
                // runs.
                QMetaObject::invokeMethod(login->findChild<QPushButton*>("btAcessarSistemaPrimeiraVez"),
                                          "click", Qt::QueuedConnection);
            }
            break;
        case 1:
            if (QWidget* main = Visible("FPrincipal")) {
                // The automatic backup of a database without one runs first; the main window waits for it.
                auto* backup = main->findChild<QWidget*>("StatusBarBackupAutomatico");
                auto* mensagem = main->findChild<QLabel*>("spBackupAutomaticoMensagem");
                if (++FWait < 10 || (backup && backup->isVisible()))
                    return;
                Say("main window");
                Say("backup: " + (mensagem ? mensagem->text() : QString()));
                Say("status: " + main->findChild<QLabel*>("spUsuario")->text() + " | " +
                    main->findChild<QLabel*>("spVersao")->text() + " | " +
                    main->findChild<QLabel*>("spDataUltimoBackup")->text());
                Shot(main, "first-run-main.png");
                QApplication::exit(0);
            }
            break;
        }
    }

    QString FScript;
    QString FPreparation;
    bool FPreparationShot = false;
    bool FSigterm = false;
    int FState = 0;
    int FWait = 0;
};

class TDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "zuvtestdriver.json")
public:
    QObject* create(const QString&, const QString&) override { return new TDriver; }
};

} // namespace

#include "ZuvTestDriver.moc"
