// A clerk's first day on a fresh installation, walked through the built program's own windows by a Qt generic
// plugin loaded into it (QT_QPA_GENERIC_PLUGINS=zuvfirstday): the first access as an administrator that is no
// system user, the menus he then sees, and the municipality's parameters filled in and saved from the screen.
// Each step prints a line "WALK: ..." and leaves a screenshot; a message box the walk does not expect ends it
// with the box's texts.
#include <cstdio>
#include <cstdlib>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

namespace {

// The flush matters because Fail ends the process with std::_Exit, which does not write out
// buffered stdio; without it the last lines could be lost when the output goes to a pipe or a
// file.
void Say(const QString& ALine) {
    std::printf("WALK: %s\n", ALine.toUtf8().constData());
    std::fflush(stdout);
}

// Only top-level widgets are searched, so a form embedded in another window is not found here. A
// window that exists but is hidden counts as absent, and the result is then null.
QWidget* Visible(const char* AName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == AName)
            return w;
    return nullptr;
}

// An item of the menu bar as it is shown now, searched through its menus.
QAction* Item(const QList<QAction*>& AActions, const QString& AName) {
    // The search goes depth first and skips a hidden action together with its whole submenu, so a
    // result means that the item and each menu above it are visible. A name may belong to the
    // action itself or to the menu it opens.
    for (QAction* a : AActions) {
        if (!a->isVisible())
            continue;
        if (a->objectName() == AName || (a->menu() && a->menu()->objectName() == AName))
            return a;
        if (a->menu())
            if (QAction* found = Item(a->menu()->actions(), AName))
                return found;
    }
    return nullptr;
}

// Without a notebook or a current page the result is an empty string, which matches none of the
// page names that Walk compares.
QString Page(QWidget* AWindow) {
    auto* notebook = AWindow->findChild<QStackedWidget*>("notebook");
    return notebook && notebook->currentWidget() ? notebook->currentWidget()->objectName() : QString();
}

void Shot(QWidget* AWindow, const QString& AFile) {
    // Pending paints are handled first so that the picture shows the current state. This also lets
    // timers fire in the middle of a step, which is why Step keeps its FBusy guard.
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("ZUV_SCREENSHOT_DIR") + "/first-day-parametros";
    QDir().mkpath(dir);
    QScreen* screen = AWindow->screen();
    const QRect frame = AWindow->frameGeometry();
    const QPixmap shot =
        screen ? screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()) : AWindow->grab();
    // A picture that cannot be taken or saved is only reported; the walk goes on.
    Say((!shot.isNull() && shot.save(dir + "/" + AFile, "PNG") ? "screenshot " : "screenshot failed ") +
        AFile);
}

QString Texts(QWidget* AWindow) {
    QString texts;
    for (auto* label : AWindow->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts += label->text() + " | ";
    for (auto* memo : AWindow->findChildren<QPlainTextEdit*>())
        texts += memo->toPlainText() + " | ";
    for (auto* memo : AWindow->findChildren<QTextEdit*>())
        texts += memo->toPlainText() + " | ";
    return texts;
}

class TWalk : public QObject {
public:
    TWalk() {
        auto* timer = new QTimer(this);
        // The timer goes on firing inside the nested event loop of a modal dialog, and that lets
        // the walk answer boxes while the program's own code is still waiting for them.
        connect(timer, &QTimer::timeout, this, [this] { Step(); });
        timer->start(100);
    }

private:
    // It never returns, so callers may use a pointer after their null check without an else
    // branch. The process ends at once with code 3, without unwinding any open dialog or running
    // destructors.
    [[noreturn]] void Fail(const QString& AWhy) {
        Say("FAILED " + AWhy);
        std::_Exit(3);
    }

    // The questions the walk answers; any other box fails it with its texts.
    void Boxes() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            // These two dialogs are driven by Walk itself, so they must not be taken for
            // unexpected boxes.
            if (!dialog || !dialog->isVisible() || dialog->objectName() == "FLogin" ||
                dialog->objectName() == "ParametrosEmpresa")
                continue;
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (box && box->text() == QStringLiteral("Salvar os Dados?")) {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QStringLiteral("Sim")) {
                        Say("question: " + box->text() + " -> Sim");
                        // The click is queued so that it runs after this tick has ended. If its
                        // handler opened another modal box during a direct call, Step would not
                        // return, FBusy would stay set and no later tick could answer that box.
                        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                        return;
                    }
            }
            // A required field left empty: the message names it and the focus waits on it; the clerk fills
            // it.
            if (box && box->text().startsWith(QStringLiteral("Preencha todos os campos obrigatórios!")) &&
                FState == 3 && ++FPreenchidos <= 40) {
                Say("asked: " + box->text().section(QChar('\r'), 1));
                // Walk goes on with state 4 in this same tick, where FWait becomes 1; the field is
                // filled two ticks later, when FWait reaches 3, leaving time for the box to close
                // and the focus to settle.
                FState = 4;
                FWait = 0;
                QMetaObject::invokeMethod(box->buttons().value(0), "click", Qt::QueuedConnection);
                return;
            }
            // The picture has to come before Fail, which ends the process.
            Shot(dialog, "erro.png");
            Fail("window " + dialog->objectName() + " " + dialog->windowTitle() + ": " +
                 (box ? box->text() + " | " : QString()) + Texts(dialog));
        }
    }

    QWidget* Control(QWidget* AForm, const char* AName) {
        auto* w = AForm->findChild<QWidget*>(AName);
        if (!w)
            Fail(QString("no control ") + AName);
        return w;
    }
    void Type(QWidget* AForm, const char* AName, const QString& AText) {
        auto* edit = qobject_cast<QLineEdit*>(Control(AForm, AName));
        if (!edit)
            Fail(QString("not an edit: ") + AName);
        edit->setFocus();
        edit->setText(AText);
        // QLineEdit::setText does not emit editingFinished, so it is emitted by hand to run
        // whatever handlers the form has tied to leaving the field.
        emit edit->editingFinished();
    }

    void Step() {
        // A screenshot lets events run; the timer does not walk again meanwhile.
        if (FBusy)
            return;
        // Walk has many early returns, so the flag is set and cleared around the call and not
        // inside it.
        FBusy = true;
        Walk();
        FBusy = false;
    }

    void Walk() {
        // Boxes are looked at before the state, so an unexpected dialog ends the walk whatever
        // step it is in. The states run 0, 1, 2, 3; from 3 each required-field message leads to 4
        // and back to 3, until the form is gone.
        Boxes();
        QWidget* login = Visible("FLogin");
        if (login && Page(login) == "erro")
            Fail("login error page: " + login->findChild<QLabel*>("lb_erro")->text());
        switch (FState) {
        case 0:
            if (login && Page(login) == "cadastro_usuario") {
                // The count grows only while the page is showing, so the form is filled on the
                // fifth such tick.
                if (++FWait < 5)
                    return;
                Say("first-access page");
                login->findChild<QLineEdit*>("edNovoUsuario")->setText("ADMIN");
                login->findChild<QLineEdit*>("edNovaSenha")->setText("Zuv#Primeiro1");
                login->findChild<QLineEdit*>("edConfirmacaoNovaSenha")->setText("Zuv#Primeiro1");
                Shot(login, "01-primeiro-acesso.png");
                FState = 1;
                FWait = 0;
                QMetaObject::invokeMethod(login->findChild<QPushButton*>("btAcessarSistemaPrimeiraVez"),
                                          "click", Qt::QueuedConnection);
            }
            break;
        case 1:
            if (auto* main = qobject_cast<QMainWindow*>(Visible("FPrincipal"))) {
                auto* backup = main->findChild<QWidget*>("StatusBarBackupAutomatico");
                // At least ten ticks must pass, and the backup widget, if there is one, must be
                // hidden before the menus are checked.
                if (++FWait < 10 || (backup && backup->isVisible()))
                    return;
                // The administrator sees the program: every menu, the reports and the access screens.
                for (const char* item :
                     {"abelas1", "Balanos1", "MenuRelatorios", "MenuControleAcesso", "MenuParametrosEmpresa",
                      "MenuUsuarios", "MenuGrupos", "MenuPermissoes"})
                    if (!Item(main->menuBar()->actions(), item))
                        Fail(QString("menu item not shown: ") + item);
                Say("main window with every menu");
                Shot(main, "02-janela-principal.png");
                FState = 2;
                FWait = 0;
                // The loop above has already failed the walk if this item is missing, so the
                // lookup finds it here.
                QMetaObject::invokeMethod(Item(main->menuBar()->actions(), "MenuParametrosEmpresa"),
                                          "trigger", Qt::QueuedConnection);
            }
            break;
        case 2: {
            QWidget* form = nullptr;
            // All widgets are searched, not just top-level ones, so the form is also found when it
            // sits inside another window.
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == "ParametrosEmpresa" && w->isVisible())
                    form = w;
            if (!form) {
                if (++FWait > 600)
                    Fail("the parameters window did not open");
                return;
            }
            // The count carries on from the ticks spent looking for the form: one that appears
            // after ten empty ticks is filled at once, one present from the start on the fifth
            // tick.
            if (++FWait < 5)
                return;
            Say("parameters window");
            Type(form, "ed_empresa", QStringLiteral("PREFEITURA MUNICIPAL DE TESTE"));
            // The last two digits are valid check digits: the weighted sum of the first twelve is
            // 102, which leaves 3 modulo 11 and gives 8; the next sum is 120, which leaves 10 and
            // gives 1. Changing any other digit means working them out again.
            Type(form, "ed_cnpj", QStringLiteral("11222333000181"));
            Type(form, "ed_cep", QStringLiteral("12345678"));
            Type(form, "ed_multa_diaria", QStringLiteral("0,33"));
            Type(form, "ed_multa_teto", QStringLiteral("20,00"));
            Type(form, "ed_prefeito_nome", QStringLiteral("FULANO DE TAL"));
            Type(form, "ed_prefeito_cargo", QStringLiteral("PREFEITO MUNICIPAL"));
            Type(form, "edNotaSerie", QStringLiteral("1"));
            Type(form, "ed_numeracao_nota", QStringLiteral("A"));
            Shot(form->window(), "03-parametros.png");
            FForm = form;
            // The state is set before the queued click runs, because Boxes accepts the
            // required-field message only in state 3.
            FState = 3;
            FWait = 0;
            QMetaObject::invokeMethod(Control(form, "btSalvar"), "click", Qt::QueuedConnection);
            break;
        }
        case 4: {
            if (++FWait < 3)
                return;
            // The field the form put the focus on (without a window manager the window may not be active).
            QWidget* focus =
                QApplication::focusWidget() ? QApplication::focusWidget() : FForm->window()->focusWidget();
            if (auto* combo = qobject_cast<QComboBox*>(focus)) {
                int index = combo->findText(QStringLiteral("S - "), Qt::MatchStartsWith);
                // The first entry starting with "S - " is preferred; failing that, the first entry
                // of the list is taken.
                combo->setCurrentIndex(index >= 0 ? index : 0);
                Say("chose " + combo->currentText() + " in " + combo->objectName());
            } else if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
                // A validator, an input mask or the currency class marks a field that gets "1"
                // instead of a word. The class is tested by name, which needs no header of the
                // program.
                const bool digits = edit->validator() || !edit->inputMask().isEmpty() ||
                                    edit->inherits("Platform::Widgets::TCurrencyEdit");
                edit->setText(digits ? QStringLiteral("1") : QStringLiteral("TESTE"));
                emit edit->editingFinished();
                Say("typed " + edit->text() + " in " + edit->objectName());
            } else if (auto* memo = qobject_cast<QPlainTextEdit*>(focus)) {
                memo->setPlainText(QStringLiteral("TESTE"));
                Say("typed in " + memo->objectName());
            } else {
                Fail("the focus is on no field: " + (focus ? focus->objectName() : QString("nothing")));
            }
            // Each round fills one field and saves again; the next message, if any, names the next
            // field.
            FState = 3;
            FWait = 0;
            QMetaObject::invokeMethod(Control(FForm, "btSalvar"), "click", Qt::QueuedConnection);
            break;
        }
        case 3:
            // Saved in the edit mode, the window closes.
            if (FForm && FForm->isVisible()) {
                // FWait starts again from zero at each save, so the limit of 600 ticks, about a
                // minute, holds for each attempt and not for all of them together.
                if (++FWait > 600)
                    Fail("the parameters window stayed open after the save");
                return;
            }
            Say("parameters saved");
            if (QWidget* main = Visible("FPrincipal"))
                Shot(main, "04-parametros-salvos.png");
            // Exit code 0 tells a finished walk from the 3 that Fail gives.
            QApplication::exit(0);
            break;
        }
    }

    int FState = 0;
    // Ticks of about 100 ms counted within the current state; each change of state must reset it.
    int FWait = 0;
    // Required-field messages answered so far. The 41st is treated as an unexpected box, which
    // stops a form that keeps asking.
    int FPreenchidos = 0;
    bool FBusy = false;
    // A QPointer turns null if the form is deleted on closing, so state 3 can take both a deleted
    // and a hidden form as closed.
    QPointer<QWidget> FForm;
};

class TWalkPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "zuvfirstdayparams.json")
public:
    // Qt calls this while the application object is starting, before the program's windows exist,
    // so the constructor only starts the timer and leaves all lookups to later ticks.
    QObject* create(const QString&, const QString&) override { return new TWalk; }
};

} // namespace

#include "ZuvFirstDayParamsDriver.moc"
