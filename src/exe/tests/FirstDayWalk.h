// The walk of a clerk's first day through the built program's own windows: what every step uses (the message
// boxes answered or failed, the menus, typing into a field, saving a form, the screenshot that ends a step).
// The steps themselves stand in the plugin's sources: the registers and the property's taxes in
// ZuvFirstDayDriver.cpp, the documents of a taxpayer in ZuvFirstDayDocuments.cpp.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace zuv_first_day {

inline void Say(const QString& ALine) {
    std::printf("DRIVER: %s\n", ALine.toUtf8().constData());
    std::fflush(stdout);
}

[[noreturn]] inline void Fail(const QString& AWhy) {
    Say("FAILED " + AWhy);
    std::_Exit(3);
}

inline QWidget* Visible(const char* AName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == AName)
            return w;
    return nullptr;
}

// The shown buttons of the window that a clerk cannot reach on its screen: outside the screen, or cut off by
// a parent that does not scroll (inside a scroll area, the area itself must show whole). A tab bar's arrows
// and an item view's corner button are parts of those widgets, not buttons of the window.
inline QStringList ButtonsOffScreen(QWidget* ATop) {
    QStringList off;
    const QScreen* screen = ATop->screen() ? ATop->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return off;
    const QRect area = screen->geometry();
    for (QAbstractButton* button : ATop->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(ATop))
            continue;
        // A tab of the main window other than the current one lies under it, out of the clerk's sight.
        bool part = false;
        for (const QWidget* w = button->parentWidget(); w && !part; w = w->parentWidget()) {
            part = w->inherits("QTabBar") || w->inherits("QAbstractItemView");
            if (auto* sub = qobject_cast<const QMdiSubWindow*>(w))
                part = sub->mdiArea() && sub->mdiArea()->currentSubWindow() != sub;
        }
        if (part)
            continue;
        QRect whole(button->mapToGlobal(QPoint(0, 0)), button->size());
        QRect shown = whole;
        for (const QWidget* parent = button->parentWidget(); parent; parent = parent->parentWidget()) {
            const auto* scroll = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            if (scroll && scroll->viewport() == parent && parent->parentWidget()->inherits("QScrollArea")) {
                whole = shown = QRect(scroll->mapToGlobal(QPoint(0, 0)), scroll->size());
                continue;
            }
            shown &= QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
            if (parent->isWindow())
                break;
        }
        if (shown != whole || !area.contains(whole))
            off << QString("%1 \"%2\" at %3,%4 %5x%6")
                       .arg(button->objectName(), button->text())
                       .arg(whole.x())
                       .arg(whole.y())
                       .arg(whole.width())
                       .arg(whole.height());
    }
    return off;
}

// The window's screenshot; without a window, the whole screen (a box over the window it came from). A window
// with a button the clerk cannot reach on the screen fails the walk, after its screenshot.
inline bool Shot(QWidget* AWindow, const QString& AFile) {
    const QString dir = qEnvironmentVariable("ZUV_SCREENSHOT_DIR");
    QDir().mkpath(dir);
    QWidget* top = AWindow ? AWindow->window() : nullptr;
    QScreen* screen = top ? top->screen() : QGuiApplication::primaryScreen();
    if (!top) {
        const QPixmap all = screen->grabWindow(0);
        const bool ok = !all.isNull() && all.save(dir + "/" + AFile, "PNG");
        Say((ok ? "screenshot " : "screenshot failed ") + AFile);
        return ok;
    }
    const QRect frame = top->frameGeometry();
    const QPixmap shot =
        screen ? screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()) : top->grab();
    const bool ok = !shot.isNull() && shot.save(dir + "/" + AFile, "PNG");
    Say((ok ? "screenshot " : "screenshot failed ") + AFile);
    if (const QStringList off = ButtonsOffScreen(top); !off.isEmpty())
        Fail(AFile + ": buttons outside the screen: " + off.join("; "));
    return ok;
}

// The texts a message box or another window shows, for the log.
inline QString Texts(QWidget* AWindow) {
    if (auto* box = qobject_cast<QMessageBox*>(AWindow))
        return box->text() + (box->informativeText().isEmpty() ? QString() : " | " + box->informativeText());
    QStringList texts;
    for (auto* label : AWindow->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    for (auto* memo : AWindow->findChildren<QPlainTextEdit*>())
        texts << memo->toPlainText();
    return texts.join(" | ");
}

class TWalk : public QObject {
public:
    TWalk() {
        bool ok = false;
        const int steps = qEnvironmentVariableIntValue("ZUV_FIRST_DAY_STEPS", &ok);
        FSteps = ok ? steps : 1000;
        // Boxes open in the nested loops of the clicks; this timer answers them there.
        auto* boxes = new QTimer(this);
        connect(boxes, &QTimer::timeout, this, [this] {
            Boxes();
            FirstAccess();
        });
        boxes->start(100);
        // The modal windows the steps expect, on a timer of their own: a timer does not fire again while its
        // handler runs, and a window's handler meets boxes that the other one answers.
        auto* modal = new QTimer(this);
        connect(modal, &QTimer::timeout, this, [this] { Answers(); });
        modal->start(100);
        // A wait's deadline is watched from a timer too: a modal window opened under the wait (the click it
        // queued) runs its loop above the wait's own, which then never gets back to its clock.
        auto* watchdog = new QTimer(this);
        connect(watchdog, &QTimer::timeout, this, [this] {
            for (const RWait& wait : FWaits)
                if (wait.Clock.elapsed() > wait.Ms)
                    Stalled(wait.What, wait.Ms);
            // A modal window that no step expects, open a minute (the step that opened it waits under it,
            // maybe before any wait of its own has begun).
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != FModalSeen) {
                FModalSeen = modal;
                FModalClock.start();
            } else if (modal && FModalClock.elapsed() > 60000 && !Expected(modal)) {
                Stalled("an answer to the window " + modal->objectName() + " (" + modal->windowTitle() + ")",
                        60000);
            }
        });
        watchdog->start(1000);
    }

protected:
    // Spins the event loop until the condition holds; a minute without it fails the walk.
    void Await(const QString& AWhat, const std::function<bool()>& ACondition, int AMs = 60000) {
        FWaits.push_back({AWhat, AMs, {}});
        FWaits.back().Clock.start();
        while (!ACondition()) {
            if (FWaits.back().Clock.elapsed() > AMs)
                Stalled(AWhat, AMs);
            Pause(50);
        }
        FWaits.pop_back();
    }
    // A wait that timed out: the screenshots of the windows left open, and the walk fails naming them.
    [[noreturn]] void Stalled(const QString& AWhat, int AMs) {
        QStringList open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                Shot(w, QString("espera-%1.png").arg(w->objectName()));
                open << w->objectName() + (w == QApplication::activeModalWidget() ? " (modal)" : "");
            }
        QStringList pending;
        for (const RAnswer& answer : FAnswers)
            pending << answer.Window;
        Fail("waited " + QString::number(AMs / 1000) + " s for " + AWhat + "; open: " + open.join(", ") +
             (pending.isEmpty() ? QString() : "; windows still expected: " + pending.join(", ")));
    }
    static void Pause(int AMs) {
        QEventLoop loop;
        QTimer::singleShot(AMs, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // A question is answered yes (or as the step set); a message the step expects is acknowledged; any other
    // box, or a window that is no box (the error report), ends the walk with its texts.
    void Boxes() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                // The error report: a window of its own holding the report's text.
                if (qobject_cast<QDialog*>(w) && w->objectName() != "FLogin" &&
                    !FWindows.contains(w->objectName()) && w->findChild<QPlainTextEdit*>()) {
                    Shot(w, QString("%1-erro.png").arg(FShot + 1, 2, 10, QChar('0')));
                    Fail("window " + w->windowTitle() + ": " + Texts(w));
                }
                continue;
            }
            // A few ticks first, so that the box has painted for its screenshot.
            const int ticks = box->property("zuvTicks").toInt();
            if (ticks >= 0)
                box->setProperty("zuvTicks", ticks + 1);
            if (ticks < 3)
                continue;
            box->setProperty("zuvTicks", -1);
            const QString text = Texts(box);
            QAbstractButton* yes = nullptr;
            QAbstractButton* no = nullptr;
            QAbstractButton* ok = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                const QString caption = b->text().remove('&');
                if (caption == "Sim")
                    yes = b;
                else if (caption == "Não")
                    no = b;
                else
                    ok = b;
            }
            if (yes && no) {
                Say("question: " + text +
                    (FAnswerNo.isEmpty() || !text.contains(FAnswerNo) ? " -> Sim" : " -> Não"));
                QAbstractButton* answer = !FAnswerNo.isEmpty() && text.contains(FAnswerNo) ? no : yes;
                QMetaObject::invokeMethod(answer, "click", Qt::QueuedConnection);
                continue;
            }
            if (!FExpected.isEmpty() && text.contains(FExpected)) {
                Say("message: " + text);
                FSeen = text;
                if (ok)
                    QMetaObject::invokeMethod(ok, "click", Qt::QueuedConnection);
                continue;
            }
            Shot(nullptr, QString("%1-erro.png").arg(FShot + 1, 2, 10, QChar('0')));
            Fail("box " + box->windowTitle() + ": " + text);
        }
    }

    // The modal windows the steps expect, in their order: the step's code waits under the window's own loop,
    // so this timer hands the window, once it has painted, to its handler, which fills it and clicks without
    // waiting (the click queued runs after the handler has returned, and the next window finds the timer
    // free). A handler that answers false keeps the window (a run's progress window watched until it closes
    // by itself).
    void Answers() {
        if (FAnswering || FAnswers.empty())
            return;
        RAnswer& next = FAnswers.front();
        QWidget* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<QMessageBox*>(top) &&
                (next.Window == "QFileDialog" ? qobject_cast<QFileDialog*>(top) != nullptr
                                              : top->objectName() == next.Window))
                w = top;
        if (!w || ++next.Ticks < 4) // a few ticks, so that the window has painted for its screenshot
            return;
        FAnswering = true;
        const int id = next.Id;
        const auto act = next.Act; // the handler may queue the next answer, moving the queue's entries
        const bool done = act(w);
        FAnswering = false;
        if (done)
            Forget(id);
    }
    void Forget(int AId) {
        for (auto it = FAnswers.begin(); it != FAnswers.end(); ++it)
            if (it->Id == AId) {
                FAnswers.erase(it);
                return;
            }
    }
    bool Expected(QWidget* AWindow) const {
        for (const RAnswer& answer : FAnswers)
            if (answer.Window == "QFileDialog" ? qobject_cast<QFileDialog*>(AWindow) != nullptr
                                               : AWindow->objectName() == answer.Window)
                return true;
        return false;
    }
    // Whether the windows the step expected have all been answered, and none is open any more.
    bool Answered() const { return FAnswers.empty() && QApplication::activeModalWidget() == nullptr; }

    QMainWindow* Main() { return qobject_cast<QMainWindow*>(Visible("FPrincipal")); }
    QMdiArea* Host() { return Main() ? Main()->findChild<QMdiArea*>("PainelTelaPrincipal") : nullptr; }
    QWidget* Active() {
        QMdiArea* host = Host();
        return host && host->activeSubWindow() ? host->activeSubWindow()->widget() : nullptr;
    }

    // A visible window of that name: a child window of the main one or a window of its own.
    QWidget* Find(const QString& AName) {
        if (QMdiArea* host = Host())
            for (QMdiSubWindow* sub : host->subWindowList())
                if (sub->widget() && sub->widget()->objectName() == AName && sub->widget()->isVisible())
                    return sub->widget();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == AName)
                return w;
        return nullptr;
    }

    // The main menu's item, chosen as the clerk does (its submenus opened on the way are not needed).
    QWidget* Menu(const char* AItem, const char* AForm) {
        QAction* action = Main()->findChild<QAction*>(AItem);
        if (!action)
            Fail(QString("no menu item ") + AItem + " for this user");
        Say(QString("menu ") + action->text());
        QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection);
        Await(QString("the window ") + AForm, [&] { return Find(AForm) != nullptr; });
        Pause(300);
        return Find(AForm);
    }

    template <class W> W* Child(QWidget* AForm, const char* AName) {
        W* w = AForm->findChild<W*>(AName);
        if (!w)
            Fail(QString("no ") + AName + " in " + AForm->objectName());
        return w;
    }

    // Shows the page of a tab widget that holds the control, as the clerk does before typing into it.
    static void Reveal(QWidget* AControl) {
        for (QWidget* w = AControl; w && w->parentWidget(); w = w->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                    tabs->setCurrentIndex(tabs->indexOf(w));
    }

    // Without a window manager no window becomes active by itself (nor again once a message box over it has
    // closed); the clerk's click would make it so, and only then do the fields see the focus come and go.
    void Activate(QWidget* AControl) {
        QWidget* top = AControl->window();
        if (QApplication::activeWindow() == top)
            return;
        top->activateWindow();
        Await(
            "the activation of " + top->objectName(), [&] { return QApplication::activeWindow() == top; },
            10000);
    }

    // Types the value into the named control: the code of a list's item, the digits of a masked field, the
    // text of a line, then leaves it as the Tab key does.
    void Type(QWidget* AForm, const char* AName, const QString& AValue) {
        QWidget* w = Child<QWidget>(AForm, AName);
        Reveal(w);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemText(i) == AValue || combo->itemText(i).startsWith(AValue + " - ")) {
                    combo->setCurrentIndex(i);
                    emit combo->activated(i); // chosen as the clerk does
                    return;
                }
            Fail(QString("no item ") + AValue + " in " + AName);
        }
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            memo->setFocus();
            memo->selectAll();
            QTest::keyClicks(memo, AValue);
            return;
        }
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (!edit)
            Fail(QString(AName) + " is no field");
        if (!edit->isEnabled())
            Fail(QString(AName) + " is disabled");
        Activate(edit);
        edit->setFocus();
        if (edit->inputMask().isEmpty())
            edit->selectAll();
        else
            edit->home(false);
        QTest::keyClicks(edit, AValue);
        emit edit->editingFinished();
        Pause(50);
    }

    void Click(QWidget* AForm, const char* AName, bool APause = true) {
        auto* button = Child<QAbstractButton>(AForm, AName);
        if (!button->isEnabled() || !button->isVisible())
            Fail(QString("the button ") + AName + " cannot be clicked");
        Say(QString("click ") + button->text().remove('&'));
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        if (APause)
            Pause(300);
    }

    // A button by its caption, for the buttons that have no name of their own.
    void ClickCaption(QWidget* AForm, const QString& ACaption) {
        for (auto* button : AForm->findChildren<QAbstractButton*>())
            if (button->text().remove('&') == ACaption && button->isVisible() && button->isEnabled()) {
                Say("click " + ACaption);
                QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
                Pause(300);
                return;
            }
        Fail("no button " + ACaption + " to click in " + AForm->objectName());
    }

    // The preview's "Exportar PDF" as the clerk uses it: the save dialog gets the file's name in the
    // screenshot folder and is accepted; waits until the file is written. The file's path.
    QString PrintPdf(QWidget* APreview, const QString& AFile) {
        auto* export_ = APreview->findChild<QAction*>("actExportPdf");
        if (!export_)
            Fail("the preview " + APreview->windowTitle() + " has no PDF export");
        const QString path = QDir(qEnvironmentVariable("ZUV_SCREENSHOT_DIR")).absoluteFilePath(AFile);
        QFile::remove(path);
        Say("print " + APreview->windowTitle() + " to " + AFile);
        const QString shot = QString("%1-salvar-pdf.png").arg(FShot + 1, 2, 10, QChar('0'));
        Answer("QFileDialog", [path, shot](QWidget* AWindow) {
            auto* dialog = qobject_cast<QFileDialog*>(AWindow);
            Say("save dialog: " + dialog->windowTitle() + ", proposed " +
                dialog->selectedFiles().value(0).section('/', -1));
            Shot(dialog, shot);
            // The clerk's own folder is proposed, not the program's.
            if (dialog->directory().absolutePath() ==
                QDir(QCoreApplication::applicationDirPath()).absolutePath())
                Fail("the PDF's save dialog opens in the program's folder " +
                     dialog->directory().absolutePath());
            // The file's name typed over the one proposed, then "Salvar".
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
            if (!name || !buttons || !buttons->button(QDialogButtonBox::Save))
                Fail("the PDF's save dialog has no file name or no save button");
            name->setText(path);
            QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Save), "click", Qt::QueuedConnection);
            return true;
        });
        QMetaObject::invokeMethod(export_, "trigger", Qt::QueuedConnection);
        Await("the PDF " + AFile, [&] { return QFileInfo(path).size() > 0 && Answered(); });
        Pause(300);
        return path;
    }

    // What a program prints on its standard output; a failure ends the walk.
    static QString Run(const QString& AProgram, const QStringList& AArguments, bool AFailOnError = true) {
        QProcess process;
        process.start(AProgram, AArguments);
        if (!process.waitForFinished(60000) || (AFailOnError && process.exitCode() != 0))
            Fail(AProgram + " " + AArguments.join(' ') + ": " +
                 QString::fromUtf8(process.readAllStandardError()));
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // A PDF's pages as text (in their layout) and the bar and QR codes read from them, "I2/5:..." and
    // "QR-Code:..." one a line.
    static QString PdfText(const QString& APdf) { return Run("pdftotext", {"-layout", APdf, "-"}); }
    static QStringList PdfCodes(const QString& APdf) {
        const QString stem = APdf + "-pagina";
        Run("pdftoppm", {"-r", "300", "-gray", "-png", APdf, stem});
        QStringList codes;
        const QFileInfo info(stem);
        for (const QString& page :
             QDir(info.path()).entryList({info.fileName() + "*.png"}, QDir::Files, QDir::Name)) {
            const QString image = info.path() + "/" + page;
            // zbarimg answers 4 on a page without a code.
            codes << Run("zbarimg", {"--quiet", "-Sdisable", "-Si25.enable", "-Sqrcode.enable", image}, false)
                         .split('\n', Qt::SkipEmptyParts);
            QFile::remove(image);
        }
        return codes;
    }

    // Saves the form as the clerk does (the question answered yes) and waits until it has closed or is back
    // to browsing; a message box on the way ends the walk.
    void Save(QWidget* AForm) {
        QPointer<QWidget> form(AForm);
        QPointer<QAbstractButton> salvar(Child<QAbstractButton>(AForm, "btSalvar"));
        const QString name = AForm->objectName(); // the form may be gone once the click has run
        Click(AForm, "btSalvar");
        Await("the save of " + name,
              [&] { return !form || !form->isVisible() || !salvar || !salvar->isEnabled(); });
        Pause(300);
    }

    // A step's end: its screenshot; false when the walk stops here.
    bool Done(const QString& AName, QWidget* AWindow = nullptr) {
        ++FShot;
        Pause(200);
        Shot(AWindow ? AWindow : Main(), QString("%1-%2.png").arg(FShot, 2, 10, QChar('0')).arg(AName));
        Say("step " + QString::number(FShot) + " " + AName + " passed");
        if (FShot >= FSteps) {
            Say("walk ended after " + QString::number(FShot) + " steps");
            QApplication::exit(0);
            return false;
        }
        return true;
    }

public:
    // The whole walk, in the clerk's order; false ends it.
    void Walk();

protected:
    // The first-access page: a new administrator "ADMIN" (no system user). The login window runs a loop of
    // its own that must end before the main window is made, so this part polls instead of waiting in a loop.
    void FirstAccess() {
        if (FStarted)
            return;
        QWidget* login = Visible("FLogin");
        auto* notebook = login ? login->findChild<QStackedWidget*>("notebook") : nullptr;
        const QString page =
            notebook && notebook->currentWidget() ? notebook->currentWidget()->objectName() : "";
        if (page == "erro")
            Fail("login error page: " + login->findChild<QLabel*>("lb_erro")->text());
        if (FLoginState == 0 && page == "cadastro_usuario") {
            if (++FLoginWait < 5) // a few ticks so that the page has painted
                return;
            FLoginState = 1; // the ticks of the pause below find the page taken
            FLoginWait = 0;
            for (const auto& [campo, valor] :
                 {std::pair{"edNovoUsuario", "ADMIN"}, std::pair{"edNovaSenha", "Zuv#Primeiro1"},
                  std::pair{"edConfirmacaoNovaSenha", "Zuv#Primeiro1"}}) {
                auto* edit = Child<QLineEdit>(login, campo);
                edit->setFocus();
                QTest::keyClicks(edit, valor);
            }
            Pause(300);
            Shot(login, "01-primeiro-acesso.png");
            Click(login, "btAcessarSistemaPrimeiraVez", false);
            FLoginClicked = true;
            return;
        }
        QMainWindow* main = Main();
        if (FLoginState != 1 || !main || !FLoginClicked)
            return;
        // The automatic backup of a database without one runs first; the main window waits for it.
        auto* backup = main->findChild<QWidget*>("StatusBarBackupAutomatico");
        if (++FLoginWait < 10 || (backup && backup->isVisible()))
            return;
        FStarted = true;
        QTimer::singleShot(0, this, [this] { Walk(); });
    }

    // Steps named in ZUV_FIRST_DAY_SKIP are left out (to walk on past a fault not mended yet).
    bool Skip(const char* AStep) {
        if (!qEnvironmentVariable("ZUV_FIRST_DAY_SKIP").split(',').contains(AStep))
            return false;
        Say(QString("step ") + AStep + " skipped");
        return true;
    }

    using TCampos = std::vector<std::pair<const char*, QString>>;

    // A new row of a register: its menu, "Novo", the fields, "Salvar".
    // A register whose menu opens its list: the list's "Novo" opens the register's form.
    bool Register(const char* AMenu, const char* AForm, const char* AStep, const TCampos& ACampos,
                  const char* AList = nullptr) {
        QWidget* f = Menu(AMenu, AList ? AList : AForm);
        if (AList) {
            Click(f, "bt_Novo");
            Await(QString("the window ") + AForm, [&] { return Find(AForm) != nullptr; });
            Pause(300);
            f = Find(AForm);
        } else {
            Click(f, "btNovo");
        }
        for (const auto& [campo, valor] : ACampos)
            Type(f, campo, valor);
        Pause(200);
        Shot(f, QString("%1-%2-preenchido.png").arg(FShot + 1, 2, 10, QChar('0')).arg(AStep));
        QPointer<QWidget> form(f);
        Save(f);
        // The register stays open behind the next one, as the clerk leaves it; a form opened from its list
        // closes when saved, and the list shows the new row.
        return Done(AStep, form && form->isVisible() ? form.data() : nullptr);
    }

    bool MainWindow();
    bool Parameters();
    bool Registers();
    bool Taxpayer();
    // The taxpayer's property, its free DAM (printed, read back, its due date changed, settled by hand) and
    // the IPTU of the property's exercise.
    bool Property();
    bool FreeDam();
    bool Iptu();
    // A taxpayer's documents: the service invoice, the permit, the transfer-tax declaration, the clearance
    // certificate, the report listings.
    bool Documents();

    int FSteps = 1000;
    bool FStarted = false;
    int FLoginState = 0;
    int FLoginWait = 0;
    bool FLoginClicked = false;
    int FShot = 0;
    QString FExpected;    // the text of the message box the step waits for
    QString FSeen;        // the text of that box once shown
    QString FAnswerNo;    // a question containing this text is answered "Não"
    QString FReceitaIptu; // the code of the IPTU's revenue, on the walk's agreement
    QStringList FWindows; // windows of the program's own, with a text box, that are no error report
    // The modal windows the steps expect next (Answer), and the waits under way (Await).
    struct RAnswer {
        int Id;
        QString Window;
        std::function<bool(QWidget*)> Act;
        int Ticks;
    };
    std::vector<RAnswer> FAnswers;
    int FAnswerIds = 0;
    bool FAnswering = false;
    struct RWait {
        QString What;
        int Ms;
        QElapsedTimer Clock;
    };
    std::vector<RWait> FWaits;
    QPointer<QWidget> FModalSeen; // the modal window open at the watchdog's last tick, and since when
    QElapsedTimer FModalClock;

    // A modal window the step opens next, by its name ("QFileDialog" for the file dialog), answered by the
    // handler once it has painted (see Answers); its id, to forget a window watched that closed by itself.
    int Answer(const QString& AWindow, std::function<bool(QWidget*)> AAct) {
        FAnswers.push_back({++FAnswerIds, AWindow, std::move(AAct), 0});
        return FAnswerIds;
    }

    // ---- The taxpayer's documents (ZuvFirstDayDocuments.cpp) ----
    bool Invoice();
    bool Permit();
    bool Transfer();
    bool Certificate();
    bool Listings();
    // The id a register's form shows for the row it has just saved.
    QString SavedCode(const char* AForm, const char* AField = "ed_codigo");
    // The label shows the text the lookup's code should have found.
    void ExpectLabel(QWidget* AForm, const char* ALabel, const QString& AText);
    // The report preview that opens next: its screenshot as a step, its "Exportar PDF" through the save
    // dialog into the PDF folder; the PDF's path. The preview's tab is closed after it.
    QString PrintPdf(const QString& AStep);
    // The symbols of the barcodes a PDF's pages show (pdftoppm, then zbarimg).
    static QStringList Barcodes(const QString& APdf);
    // ---- end of the taxpayer's documents ----
};

} // namespace zuv_first_day
