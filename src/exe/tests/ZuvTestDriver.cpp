// A test driver loaded into the built program as a Qt generic plugin (QT_QPA_GENERIC_PLUGINS=zuvtestdriver): it
// walks the program's windows by their object names, as a person would, and leaves screenshots. The script is
// ZUV_TEST_DRIVER ("first-run": register the first administrator and reach the main window; "second-run": reach
// the login page); each step it reaches is printed as a line "DRIVER: ..." on the standard output.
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
    const QPixmap shot = screen ? screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                : AWindow->grab();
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

    void Step() {
        // Any other window (a message box, a crash report) means something went wrong: its texts say what.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible() || dialog->objectName() == "FLogin")
                continue;
            QString texts;
            for (auto* label : dialog->findChildren<QLabel*>())
                texts += label->text() + " | ";
            for (auto* memo : dialog->findChildren<QPlainTextEdit*>())
                texts += memo->toPlainText() + " | ";
            for (auto* memo : dialog->findChildren<QTextEdit*>())
                texts += memo->toPlainText() + " | ";
            Fail("window " + dialog->objectName() + " " + dialog->windowTitle() + ": " + texts);
        }
        QWidget* login = Visible("FLogin");
        if (login && Page(login) == "erro")
            Fail("login error page: " + login->findChild<QLabel*>("lb_erro")->text());
        if (FScript == "second-run") {
            if (login && Page(login) == "login") {
                Say("login page");
                QApplication::exit(0);
            }
            return;
        }
        switch (FState) {
        case 0:
            if (login && Page(login) == "cadastro_usuario") {
                ++FWait;
                if (FWait < 5)  // a few ticks so that the page has painted
                    return;
                Say("first-access page");
                Shot(login, "first-run-login.png");
                login->findChild<QLineEdit*>("edNovoUsuario")->setText("ADMIN");
                login->findChild<QLineEdit*>("edNovaSenha")->setText("Zuv#Primeiro1");
                login->findChild<QLineEdit*>("edConfirmacaoNovaSenha")->setText("Zuv#Primeiro1");
                FState = 1;
                FWait = 0;
                // Queued, so that this step has ended (and its timer fires again) while the click's work runs.
                QMetaObject::invokeMethod(login->findChild<QPushButton*>("btAcessarSistemaPrimeiraVez"), "click",
                                          Qt::QueuedConnection);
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
