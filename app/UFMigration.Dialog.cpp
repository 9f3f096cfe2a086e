// The Qt window of the database update wizard: five pages over TFMigration's state, redrawn after each
// change.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStackedWidget>
#include <QVBoxLayout>
#include "UExcecoesManager.h"
#include "UFMigration.h"

namespace Zuv::App {

namespace {

// Draws the update wizard and hands its clicks to a TFMigration, which holds the state and decides
// what is allowed. A click calls the form, the form calls OnChanged, and Atualizar copies the
// form's state back into the widgets; the form ends the window through OnClose.
// ExecutarAssistenteMigracao ties this together: it makes sure a main-thread dispatcher exists,
// sets the versions on the form and runs the dialog over it. The form has to outlive the dialog,
// which keeps a reference to it.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

void SetLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    QStringList list;
    for (const auto& line : lines)
        list << Q(line);
    const QString text = list.join('\n');
    // Each redraw comes through here, and setPlainText sends the cursor and the scroll position
    // back to the start. An unchanged text is left alone, so the reader keeps the place.
    if (memo->toPlainText() != text)
        memo->setPlainText(text);
}

// A page's picture: one of the style's standard images.
QLabel* Figura(QStyle::StandardPixmap AImagem, int ALado) {
    auto* label = new QLabel;
    const QIcon icone = QApplication::style()->standardIcon(AImagem);
    // QIcon::pixmap may give an image smaller than the size asked for, never a larger one; scaling
    // brings it up to ALado.
    label->setPixmap(
        icone.pixmap(ALado, ALado).scaled(ALado, ALado, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The fixed width leaves 16 pixels around the picture, 80 for one of 64, and keeps the layout
    // from stretching its column.
    label->setFixedWidth(ALado + 16);
    return label;
}

// Runs a click's handler: an error of it (the worker that cannot be made) reaches the clerk through the
// shell's handler instead of leaving the event loop.
void Tratar(const std::function<void()>& AAcao) {
    try {
        AAcao();
    } catch (...) {
        TTratamentoExcecoes::OnException(std::current_exception());
    }
}

// "Ver log..." in blue, underlined with the hand cursor while the mouse is over it.
class TLinkLabel : public QLabel {
public:
    // The click handler comes in as a std::function, so the class declares no signal and needs no
    // Q_OBJECT.
    TLinkLabel(const QString& text, std::function<void()> onClick)
        : QLabel(text), FOnClick(std::move(onClick)) {
        setStyleSheet("color: blue;");
    }

protected:
    void enterEvent(QEnterEvent*) override {
        // font() gives a copy: the underline shows once the changed copy is set back.
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
    }
    void leaveEvent(QEvent*) override {
        QFont f = font();
        f.setUnderline(false);
        setFont(f);
        unsetCursor();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (FOnClick)
            FOnClick();
    }

private:
    std::function<void()> FOnClick;
};

// The window over one TFMigration. Apart from the two flags on showing and closing, what it
// displays is read from the form at each redraw, so a new state belongs in the form and its
// display in Atualizar.
class TFMigrationDialog : public QDialog {
public:
    explicit TFMigrationDialog(TFMigration& AForm) : FForm(AForm) {
        setWindowTitle("Atualização da base de dados do sistema");
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::MSWindowsFixedSizeDialogHint);
        setFixedSize(593, 383);

        auto* layout = new QVBoxLayout(this);
        FTitulo = new QLabel;
        QFont bold = FTitulo->font();
        bold.setBold(true);
        bold.setPointSize(bold.pointSize() + 2);
        FTitulo->setFont(bold);
        FSubtitulo = new QLabel;
        FSubtitulo->setWordWrap(true);
        layout->addWidget(FTitulo);
        layout->addWidget(FSubtitulo);

        FPaginas = new QStackedWidget;
        layout->addWidget(FPaginas, 1);
        // The order of these five calls gives the pages their indexes in the stack, 0 to 4.
        // Atualizar casts TPaginaMigracao straight to an index, so a page added or moved here must
        // be moved in the enumeration too.
        MontarBemVindo();
        MontarTudoPronto();
        MontarProcesso();
        MontarSucesso();
        MontarErro();

        auto* botoes = new QHBoxLayout;
        botoes->addStretch();
        FVoltar = new QPushButton("<< &Voltar");
        FAvancar = new QPushButton("&Avançar >>");
        FFinalizar = new QPushButton("&Finalizar");
        FCancelar = new QPushButton("Cancelar");
        for (auto* b : {FVoltar, FAvancar, FFinalizar, FCancelar})
            botoes->addWidget(b);
        layout->addLayout(botoes);
        connect(FVoltar, &QPushButton::clicked, this, [this] { Tratar([this] { FForm.Voltar(); }); });
        connect(FAvancar, &QPushButton::clicked, this, [this] { Tratar([this] { FForm.Avancar(); }); });
        connect(FFinalizar, &QPushButton::clicked, this, [this] { Tratar([this] { FForm.Finalizar(); }); });
        connect(FCancelar, &QPushButton::clicked, this, [this] { Tratar([this] { FForm.Cancelar(); }); });

        // Connected after the pages and buttons exist, because Atualizar writes to nearly all of
        // them.
        FForm.OnChanged = [this] { Atualizar(); };
        FForm.OnClose = [this] {
            // Set before accept or reject: the reject below refuses to close while Cancel is
            // disabled, unless this flag says that the form itself asked for it.
            FFechando = true;
            // The result tells the two endings apart: Accepted from the success or the error page,
            // where the wizard ran to its end, and Rejected from an earlier one.
            if (FForm.Pagina() == TPaginaMigracao::PaginaSucesso ||
                FForm.Pagina() == TPaginaMigracao::PaginaErro)
                accept();
            else
                reject();
        };
        // Starts a second, independent process of this program without arguments. The lambda
        // captures nothing of the dialog, so the destructor need not clear it.
        FForm.OnRestart = [] { QProcess::startDetached(QCoreApplication::applicationFilePath(), {}); };
        // The size was fixed above, so rect() already has its final centre before the window is
        // shown.
        if (auto* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }

    // The form outlives the dialog, and both callbacks capture this; left in place, a later change
    // of the form would call into a destroyed window.
    ~TFMigrationDialog() override {
        FForm.OnChanged = nullptr;
        FForm.OnClose = nullptr;
    }

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        // A window can get more than one show event, for instance when it is hidden and shown
        // again; the flag makes FormShow run for the first alone.
        if (!FMostrado) {
            FMostrado = true;
            FForm.FormShow();
            // Draws the first state even if FormShow reported no change.
            Atualizar();
        }
    }
    // The close box and Esc follow Cancel: refused while a backup, migration or restore runs.
    void closeEvent(QCloseEvent* event) override {
        // Once FFechando is set, the short circuit accepts the event without calling Cancelar a
        // second time.
        if (FFechando || FForm.Cancelar())
            event->accept();
        else
            event->ignore();
    }
    // QDialog turns Esc into this call, and OnClose uses it too. A refused call does nothing, so
    // the window stays open; an accepted one sets FFechando first, so that a close event after it
    // passes.
    void reject() override {
        if (FFechando || FForm.CancelarHabilitado()) {
            FFechando = true;
            QDialog::reject();
        }
    }

private:
    // Page 0. The summary, the warning and the button that removes the mark start without their
    // state: Atualizar fills in the texts and shows the last two while IndicadorPendente holds.
    void MontarBemVindo() {
        auto* page = new QWidget;
        auto* h = new QHBoxLayout(page);
        h->addWidget(Figura(QStyle::SP_MessageBoxInformation, 64));
        auto* v = new QVBoxLayout;
        h->addLayout(v, 1);
        auto* label1 =
            new QLabel("Esse assistente irá realizar a atualização da base de dados. Abaixo, um resumo do "
                       "processo que será realizado:");
        label1->setWordWrap(true);
        FResumo = new QLabel;
        FResumo->setWordWrap(true);
        FAviso = new QLabel;
        FAviso->setWordWrap(true);
        FAviso->setStyleSheet("color: #a00000;");
        FLimpar = new QPushButton("Remover marca de atualização");
        connect(FLimpar, &QPushButton::clicked, this,
                [this] { Tratar([this] { FForm.LimparIndicador(); }); });
        v->addWidget(label1);
        v->addWidget(FResumo);
        v->addWidget(FAviso);
        v->addWidget(FLimpar, 0, Qt::AlignLeft);
        // The stretch takes the free height, which keeps the closing instruction at the bottom
        // whether or not the warning is shown.
        v->addStretch();
        v->addWidget(new QLabel("Para continuar, clique em 'Avançar'."));
        FPaginas->addWidget(page);
    }
    void MontarTudoPronto() {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        auto* label8 =
            new QLabel("Para prosseguir, certifique-se de que o sistema ZUV12D não esteja sendo executado "
                       "em outros computadores.");
        label8->setWordWrap(true);
        label8->setAlignment(Qt::AlignCenter);
        QFont f("Arial");
        f.setPixelSize(19);
        label8->setFont(f);
        FConfirmar = new QCheckBox("Sim, certifiquei-me disso");
        // toggled carries the new state, so the form receives the box's value and not just the
        // news of a click. The value goes one way: Atualizar does not write the box.
        connect(FConfirmar, &QCheckBox::toggled, this, [this](bool on) { FForm.ckConfirmarClick(on); });
        v->addStretch();
        v->addWidget(Figura(QStyle::SP_MessageBoxWarning, 48), 0, Qt::AlignHCenter);
        v->addWidget(label8);
        v->addWidget(FConfirmar, 0, Qt::AlignCenter);
        v->addStretch();
        FPaginas->addWidget(page);
    }
    // Page 2, shown while the work runs. FStatus and FMemoLog are filled by Atualizar from the
    // form's Status and MemoLog.
    void MontarProcesso() {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        auto* linha = new QHBoxLayout;
        auto* label6 = new QLabel("Status:");
        QFont bold = label6->font();
        bold.setBold(true);
        label6->setFont(bold);
        FStatus = new QLabel;
        linha->addWidget(label6);
        linha->addWidget(FStatus, 1);
        FMemoLog = new QPlainTextEdit;
        FMemoLog->setReadOnly(true);
        // A log line is read whole, the separators of its phases included.
        FMemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
        FMemoLog->setFocusPolicy(Qt::NoFocus); // the log never keeps the focus
        v->addLayout(linha);
        v->addWidget(FMemoLog, 1);
        FPaginas->addWidget(page);
    }
    // The picture, the message, what the page adds and "Ver log...": the page's log memo, once shown, takes
    // the whole page in their place.
    QWidget* PaginaFinal(QStyle::StandardPixmap imagem, QLabel* mensagem, QPlainTextEdit*& verLog,
                         QWidget*& conteudo, QWidget* extra) {
        auto* page = new QWidget;
        auto* pagina = new QVBoxLayout(page);
        conteudo = new QWidget;
        conteudo->setObjectName("conteudo");
        auto* h = new QHBoxLayout(conteudo);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(Figura(imagem, 48));
        auto* v = new QVBoxLayout;
        h->addLayout(v, 1);
        mensagem->setAlignment(Qt::AlignCenter);
        mensagem->setWordWrap(true);
        v->addWidget(mensagem);
        // An extra widget takes the spare height; without one, a stretch does, so "Ver log..."
        // sits at the bottom in both cases.
        if (extra)
            v->addWidget(extra, 1);
        else
            v->addStretch();
        v->addWidget(new TLinkLabel("Ver log...", [this] { FForm.lb_ver_logClick(); }));
        pagina->addWidget(conteudo, 1);
        verLog = new QPlainTextEdit;
        verLog->setReadOnly(true);
        verLog->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Hidden at first. It shares the layout with conteudo at the same stretch, and a hidden
        // widget takes no room, so whichever of the two is visible fills the page.
        verLog->hide();
        pagina->addWidget(verLog, 1);
        return page;
    }
    void MontarSucesso() {
        FPaginas->addWidget(PaginaFinal(QStyle::SP_DialogApplyButton,
                                        new QLabel("A migração foi realizada com sucesso."), FMemoSucesso,
                                        FConteudoSucesso, nullptr));
    }
    // Page 4. The error text and its caption go into one box without margins of its own, passed as
    // the extra widget, so the text stays visible beside the message until the log is opened.
    void MontarErro() {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new QLabel("Descrição do erro:"));
        FMemoErro = new QPlainTextEdit;
        FMemoErro->setReadOnly(true);
        v->addWidget(FMemoErro);
        FPaginas->addWidget(PaginaFinal(QStyle::SP_MessageBoxCritical,
                                        new QLabel("A atualização não foi completada."), FMemoErroLog,
                                        FConteudoErro, box));
    }

    // Rewrites the window from the form's state without asking what changed, so it may run any
    // number of times with the same result. It reads the form and gives nothing back to it.
    void Atualizar() {
        const auto pagina = FForm.Pagina();
        FPaginas->setCurrentIndex(static_cast<int>(pagina));
        FTitulo->setText(Q(FForm.Titulo()));
        // An empty title is hidden rather than left blank, so its label takes no space in the
        // layout; the subtitle follows the same rule.
        FTitulo->setVisible(!FForm.Titulo().empty());
        FSubtitulo->setText(Q(FForm.Subtitulo()));
        FSubtitulo->setVisible(!FForm.Subtitulo().empty());
        FResumo->setText(Q(FForm.Resumo()));
        FAviso->setText(Q(FForm.AvisoIndicador()));
        FAviso->setVisible(FForm.IndicadorPendente());
        FLimpar->setVisible(FForm.IndicadorPendente());
        FLimpar->setEnabled(FForm.PodeLimparIndicador());
        FStatus->setText(Q(FForm.Status()));
        SetLines(FMemoLog, FForm.MemoLog());
        SetLines(FMemoErro, FForm.MemoErro());
        // Each final page has its own log memo and content widget; the other three pages have
        // none, hence null.
        QPlainTextEdit* verLog = pagina == TPaginaMigracao::PaginaSucesso ? FMemoSucesso
                                 : pagina == TPaginaMigracao::PaginaErro  ? FMemoErroLog
                                                                          : nullptr;
        QWidget* conteudo = pagina == TPaginaMigracao::PaginaSucesso ? FConteudoSucesso
                            : pagina == TPaginaMigracao::PaginaErro  ? FConteudoErro
                                                                     : nullptr;
        // Both pointers are chosen by the same two tests, so a non-null verLog means that conteudo
        // is set as well.
        if (verLog) {
            verLog->setVisible(FForm.MemoVerLogVisivel());
            conteudo->setVisible(!FForm.MemoVerLogVisivel());
            SetLines(verLog, FForm.MemoVerLog());
        }
        // On a final page "Finalizar" takes the place of "Avançar". "Voltar" and "Cancelar" stay
        // visible and are just disabled when the form does not allow them.
        const bool final = pagina == TPaginaMigracao::PaginaSucesso || pagina == TPaginaMigracao::PaginaErro;
        FVoltar->setEnabled(FForm.VoltarHabilitado());
        FAvancar->setVisible(!final);
        FAvancar->setEnabled(FForm.AvancarHabilitado());
        FFinalizar->setVisible(final);
        FCancelar->setEnabled(FForm.CancelarHabilitado());
    }

    TFMigration& FForm;
    bool FMostrado = false;
    bool FFechando = false;
    // Plain pointers set while the constructor runs. Once in the dialog's layouts the widgets
    // belong to their Qt parents, which delete them, so nothing here does.
    QLabel *FTitulo, *FSubtitulo, *FResumo, *FAviso, *FStatus;
    QPushButton *FLimpar, *FVoltar, *FAvancar, *FFinalizar, *FCancelar;
    QCheckBox* FConfirmar;
    QStackedWidget* FPaginas;
    // The memos and content widgets of the final pages start as null because PaginaFinal receives
    // them by reference before it assigns them.
    QPlainTextEdit *FMemoLog, *FMemoSucesso = nullptr, *FMemoErro, *FMemoErroLog = nullptr;
    QWidget *FConteudoSucesso = nullptr, *FConteudoErro = nullptr;
};

} // namespace

// The dialog class is local to this source, so callers get it as a QDialog. They own it and must
// destroy it before AForm.
std::unique_ptr<QDialog> CriarJanelaAssistenteMigracao(TFMigration& AForm) {
    return std::make_unique<TFMigrationDialog>(AForm);
}

// Runs the wizard modally and returns when its window closes. It needs a QApplication, because the
// dialog and the queued work both depend on Qt's event loop.
void ExecutarAssistenteMigracao(int ACurrentVersion, int ATargetVersion) {
    // The archive threads report through the main-thread dispatcher; without the desktop's, Qt's loop takes
    // it.
    const bool instalar = !Platform::Rtl::TMainThreadDispatcher::Installed();
    if (instalar)
        Platform::Rtl::TMainThreadDispatcher::Install([](std::function<void()> work) {
            // A queued call may be posted from another thread and runs later on the thread of
            // qApp, inside the dialog's loop. It does not run at once even when posted from that
            // same thread.
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        });
    {
        // The inner block destroys the dialog and then the form, in reverse order of declaration,
        // before the dispatcher is removed below.
        TFMigration form;
        // Both versions are set before exec, since showing the dialog calls FormShow on the form.
        form.CurrentVersion = ACurrentVersion;
        form.TargetVersion = ATargetVersion;
        const auto dialog = CriarJanelaAssistenteMigracao(form);
        dialog->exec();
    }
    // A dispatcher that was there before this call belongs to someone else and stays installed.
    if (instalar)
        Platform::Rtl::TMainThreadDispatcher::Uninstall();
}

} // namespace Zuv::App
