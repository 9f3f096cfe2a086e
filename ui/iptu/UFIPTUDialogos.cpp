// The small modal IPTU windows on Qt.
#include "UFIPTUDialogos.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include "DataService.Interfaces.h"
#include "Platform.Widgets.Controls.h"
#include "UDMIPTU.h"
#include "UFIPTUNovoLote.Presenter.h"
#include "UFIPTUProcessarLancamento.Presenter.h"
#include "UFImprimirDAMsIPTU.Presenter.h"
#include "Vantrel.Utils.Dialog.h"
#include "uQtDesktopShell.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui::Iptu {

namespace {

// A modal dialog in which Enter moves on instead of pressing the default button: along the chain given with
// Seguinte, else to the next control as Tab does; Enter on a button presses it. Esc, the window's close
// button and "Cancelar" all go through reject, which asks AoFechar first when it is set.
class TDialogoIptu : public QDialog {
public:
    explicit TDialogoIptu(const char* ANome) { setObjectName(QString::fromLatin1(ANome)); }
    // A second call for the same control replaces its successor. The map only stores the pointers;
    // the controls belong to the dialog.
    void Seguinte(QWidget* ADe, QWidget* APara) { FSeguinte[ADe] = APara; }
    std::function<bool()> AoFechar;
    // Returning false from AoFechar keeps the window open. accept() does not pass through here, so
    // a finished action closes the window without the question.
    void reject() override {
        if (!AoFechar || AoFechar())
            QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* AEvent) override {
        const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
        QWidget* foco = focusWidget();
        // Buttons are left out so that Enter on one reaches QDialog, which presses it. For any
        // other control the chain is looked up first, and the target gets the focus with the Tab
        // reason, which makes a line edit select its whole text, ready to be overtyped.
        if (enter && foco && !qobject_cast<QPushButton*>(foco)) {
            if (auto it = FSeguinte.find(foco); it != FSeguinte.end())
                it->second->setFocus(Qt::TabFocusReason);
            else
                focusNextChild();
            // Without this return QDialog would handle the same Enter and press the default button
            // while the clerk is still moving between fields.
            return;
        }
        QDialog::keyPressEvent(AEvent);
    }

private:
    std::map<QWidget*, QWidget*> FSeguinte;
};

// The progress window: closing is refused while its run is active; Esc acts as the button.
class TFIPTUProgresso : public QDialog {
public:
    // The presenter is constructed with the mode before the body runs, because the window title
    // and two of the captions below are read from it. The ids and the thread factory are set here
    // too, well before showEvent starts the run.
    TFIPTUProgresso(int AIdLote, int AIdLancamento, bool AEmitir, const TCriarThreadIPTU& ACriarThread)
        : FPresenter(AEmitir) {
        FPresenter.CriarThread = ACriarThread;
        setObjectName(AEmitir ? QStringLiteral("FIPTUEmitirLancamentos")
                              : QStringLiteral("FIPTUProcessarLancamento"));
        setWindowTitle(Q(FPresenter.Titulo()));
        // The close button is not among the flags. A close request that arrives by another way,
        // such as the window manager, is still decided in closeEvent.
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                       Qt::WindowTitleHint);
        FPresenter.id_lote = AIdLote;
        FPresenter.id_lancamento = AIdLancamento;
        auto* form = new QFormLayout;
        // Pairs each label member with its object name, so that one loop can create and name them
        // all. Some names differ from the member, and the last depends on the mode: lb_sucesso is
        // lb_qtd_emitidos when emitting and lb_qtd_validados otherwise.
        const std::pair<QLabel**, QString> rotulos[] = {
            {&lb_lote, QStringLiteral("lb_lote")},
            {&lb_exercicio, QStringLiteral("lb_exercicio")},
            {&lb_faixa1, QStringLiteral("lb_faixa1")},
            {&lb_faixa2, QStringLiteral("lb_faixa2")},
            {&lb_total, QStringLiteral("lb_total_imoveis")},
            {&lb_atual, QStringLiteral("lb_imovel_atual")},
            {&lb_erros, QStringLiteral("lb_qtd_erros")},
            {&lb_sucesso, AEmitir ? QStringLiteral("lb_qtd_emitidos") : QStringLiteral("lb_qtd_validados")}};
        // The labels have no initial value, so this loop must come before the rows that add them
        // to the form.
        for (const auto& [rotulo, nome] : rotulos) {
            *rotulo = new QLabel(this);
            (*rotulo)->setObjectName(nome);
        }
        form->addRow(QStringLiteral("Lote:"), lb_lote);
        form->addRow(QStringLiteral("Exercício:"), lb_exercicio);
        form->addRow(QStringLiteral("Localização Inicial:"), lb_faixa1);
        form->addRow(QStringLiteral("Localização Final:"), lb_faixa2);
        form->addRow(QStringLiteral("Total de Imóveis:"), lb_total);
        form->addRow(QStringLiteral("Processando:"), lb_atual);
        form->addRow(QStringLiteral("Erros:"), lb_erros);
        form->addRow(Q(FPresenter.RotuloSucesso()), lb_sucesso);
        FBarra = new QProgressBar(this);
        FAuto = new QCheckBox(Q(FPresenter.RotuloAutoFechar()), this);
        // The tick is set before the signal is connected further down, so the presenter is told
        // only of later changes. Whoever changes this starting state has to match it with the
        // presenter's own.
        FAuto->setChecked(true);
        FLog = new QPlainTextEdit(this);
        FLog->setReadOnly(true);
        FLog->setLineWrapMode(QPlainTextEdit::NoWrap);
        FBotao = new QPushButton(this);
        FBotao->setObjectName(QStringLiteral("bt_ok_cancelar"));
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(FBarra);
        layout->addWidget(FAuto);
        layout->addWidget(FLog, 1);
        layout->addWidget(FBotao);
        connect(FAuto, &QCheckBox::toggled, this, [this](bool v) { FPresenter.FecharAutomaticamente = v; });
        // The click is passed to the presenter and shown at once, without waiting for the next
        // timer tick.
        connect(FBotao, &QPushButton::clicked, this, [this] {
            FPresenter.ClicarBotao();
            Mostrar();
        });
        // The automatic close comes inside a notification; the window closes on its next look at the run.
        FPresenter.Fechar = [this] { FFechar = true; };
        // A fixed border: window managers that ignore the fixed-size hint get a window of one size.
        setFixedSize(520, 520);
    }
    void showEvent(QShowEvent* AEvent) override {
        QDialog::showEvent(AEvent);
        // A repeated show event must not start the run again. The flag is set before the presenter
        // is called, so a show event arriving during the start is turned away too.
        if (FMostrado)
            return;
        FMostrado = true;
        // The run starts only once the window is being shown. The result is not looked at: after a
        // failed start the timer and the display still go on, so the window shows whatever state
        // the presenter holds.
        RunGuarded([this] { FPresenter.Mostrar(); });
        // The notifications arrive through the dispatcher; the labels follow them.
        startTimer(100);
        Mostrar();
    }
    // Polling every 100 ms keeps the drawing apart from the notifications, so a burst of them
    // costs one refresh. The timer needs no stopping, since Qt ends it with the object.
    void timerEvent(QTimerEvent*) override { Mostrar(); }
    void keyPressEvent(QKeyEvent* AEvent) override {
        if (AEvent->key() == Qt::Key_Escape) {
            // click() does nothing on a disabled button, so Esc is ignored whenever the button is.
            // QDialog's own handling, which would call reject, is skipped by the return.
            FBotao->click();
            return;
        }
        QDialog::keyPressEvent(AEvent);
    }
    void closeEvent(QCloseEvent* AEvent) override {
        // This replaces QDialog's handler, so a close request does not go through reject. Both ask
        // the same PodeFechar, and a change to the rule for one belongs in the other as well.
        if (FPresenter.PodeFechar())
            AEvent->accept();
        else
            AEvent->ignore();
    }
    void reject() override {
        if (FPresenter.PodeFechar())
            QDialog::reject();
    }

private:
    // Copies the presenter's whole state to the controls, then looks at the close request. It may
    // be called at any time and as often as wanted, because only the log keeps a position between
    // calls.
    void Mostrar() {
        lb_lote->setText(Q(FPresenter.Lote));
        lb_exercicio->setText(Q(FPresenter.Exercicio));
        lb_faixa1->setText(Q(FPresenter.Faixa1));
        lb_faixa2->setText(Q(FPresenter.Faixa2));
        lb_total->setText(Q(FPresenter.TotalImoveis));
        lb_atual->setText(Q(FPresenter.Atual));
        lb_erros->setText(Q(FPresenter.Erros));
        lb_sucesso->setText(Q(FPresenter.Sucesso));
        // A QProgressBar whose minimum and maximum are both 0 shows a moving busy bar. A
        // ProgressoMaximo of 0 therefore becomes 1, and at position 0 the bar simply stays empty.
        FBarra->setMaximum(std::max(1, FPresenter.ProgressoMaximo));
        FBarra->setValue(FPresenter.ProgressoPosicao);
        FBotao->setText(Q(FPresenter.Botao));
        FBotao->setEnabled(FPresenter.BotaoHabilitado);
        // Only entries not yet shown are appended: with FLinhas at 3 and five entries in the log,
        // entries 3 and 4 are added and FLinhas ends at 5. This counts on the log only growing, in
        // order.
        const auto& log = FPresenter.Log();
        while (FLinhas < log.size())
            FLog->appendPlainText(Q(log[FLinhas++]));
        // A request to close is held until the presenter allows it, so the window never goes away
        // under an active run. accept() is used because the permission was just asked.
        if (FFechar && FPresenter.PodeFechar())
            QDialog::accept();
    }
    TIPTUProgressoPresenter FPresenter;
    QLabel *lb_lote, *lb_exercicio, *lb_faixa1, *lb_faixa2, *lb_total, *lb_atual, *lb_erros, *lb_sucesso;
    QProgressBar* FBarra;
    QCheckBox* FAuto;
    QPlainTextEdit* FLog;
    QPushButton* FBotao;
    // The number of log entries already in FLog, and so the index of the next one to append.
    std::size_t FLinhas = 0;
    bool FMostrado = false, FFechar = false;
};

} // namespace

namespace {

// A slip line's field as wide as the longest line it takes, its text shown from the start: the clerk reads
// the whole header or note the slips will print.
void LarguraLinhaDam(QLineEdit* ALinha, QChar ALetra) {
    // The maximum length must be set before this is called: the width is that many copies of the
    // letter plus 12 pixels, and a line edit's default limit is 32767 characters. Setting the text
    // leaves the cursor at its end, so it is moved to 0 to bring the start into view.
    const QFontMetrics medida(ALinha->font());
    ALinha->setMinimumWidth(medida.horizontalAdvance(QString(ALinha->maxLength(), ALetra)) + 12);
    ALinha->setCursorPosition(0);
}

} // namespace

// Returns true only after the lines were saved. The window itself prints nothing, so it is for the
// caller to go on from that answer.
bool DialogoLinhasCarne(int ALoteId) {
    auto lotes = Servico<Zuv::Model::IIptuLoteService>();
    TDialogoIptu dialogo("FLinhasCarneIPTU");
    dialogo.setWindowTitle(QStringLiteral("Opções de Impressão"));
    // The edits start with the lines stored for this batch. setMaxLength comes afterwards and cuts
    // a longer text to 40 or 100 characters, so a save writes back what the field shows.
    auto* linha1 = new QLineEdit(Q(lotes->Linha1(ALoteId)), &dialogo);
    linha1->setObjectName(QStringLiteral("ed_dam_linha1"));
    linha1->setMaxLength(40);
    ForcarMaiusculas(linha1);
    auto* linha2 = new QLineEdit(Q(lotes->Linha2(ALoteId)), &dialogo);
    linha2->setObjectName(QStringLiteral("ed_dam_linha2"));
    linha2->setMaxLength(100);
    LarguraLinhaDam(linha1, QLatin1Char('N')); // the header is in capitals
    LarguraLinhaDam(linha2, QLatin1Char('n'));
    auto* imprimir = new QPushButton(QStringLiteral("Imprimir"), &dialogo);
    imprimir->setObjectName(QStringLiteral("btImprimir"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), &dialogo);
    cancelar->setObjectName(QStringLiteral("btCancelar"));
    // Both lines in the group that names them.
    auto* grupo = new QGroupBox(QStringLiteral("Cabeçalho e observação para exibição no DAM"), &dialogo);
    grupo->setObjectName(QStringLiteral("gbLinhasDam"));
    auto* form = new QFormLayout(grupo);
    linha1->setParent(grupo);
    linha2->setParent(grupo);
    form->addRow(linha1);
    form->addRow(linha2);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(imprimir);
    botoes->addWidget(cancelar);
    auto* layout = new QVBoxLayout(&dialogo);
    layout->addWidget(grupo);
    layout->addLayout(botoes);
    // Enter goes from the header to the note and then to "Imprimir", where another Enter presses
    // it.
    dialogo.Seguinte(linha1, linha2);
    dialogo.Seguinte(linha2, imprimir);
    QObject::connect(cancelar, &QPushButton::clicked, &dialogo, &QDialog::reject);
    // The window closes only if the save went through. After a failure it stays open with the
    // typed text, so the clerk can try again. The lambda captures the locals by reference, which
    // holds because exec below does not return before the window is done.
    QObject::connect(imprimir, &QPushButton::clicked, &dialogo, [&] {
        if (RunGuarded([&] {
                lotes->AlterarLinhasDAM(ALoteId, linha1->text().toStdString(), linha2->text().toStdString());
            }))
            dialogo.accept();
    });
    return dialogo.exec() == QDialog::Accepted;
}

void DialogoImprimirDAMsIPTU() {
    TImprimirDAMsIPTUPresenter p;
    // The presenter receives the print call as a function and knows nothing of the report module
    // itself.
    p.ImprimirDAMsIPTU = [](const std::vector<int>& ALotes, bool ACota, bool AQuebrar, int AModelo) {
        Zuv::Reports::TdmIPTU::ImprimirDAMsIPTU(ALotes, ACota, AQuebrar, AModelo);
    };
    // Must come before the controls are built, since they take the batches and the two lines from
    // the presenter only once.
    p.Mostrar();
    TDialogoIptu dialogo("FImprimirDAMsIPTU");
    dialogo.setWindowTitle(QStringLiteral("Opções de Impressão"));
    auto* lista = new QListWidget(&dialogo);
    lista->setObjectName(QStringLiteral("ed_lotes"));
    // Creating an item with the list as parent appends it, so row i is p.Itens[i]. The print
    // handler matches ticks to batches by that position, which means the list must not be sorted
    // or filtered. All batches start ticked.
    for (const auto& item : p.Itens) {
        auto* i = new QListWidgetItem(Q(item.Texto), lista);
        i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
        i->setCheckState(Qt::Checked);
    }
    // The options in their group, the print models in a radio group of their own inside it.
    auto* opcoes = new QGroupBox(QStringLiteral("Opções"), &dialogo);
    opcoes->setObjectName(QStringLiteral("gbOpcoes"));
    auto* cota = new QCheckBox(QStringLiteral("Imprimir Somente Cota Única"), opcoes);
    cota->setObjectName(QStringLiteral("cbSomenteCotaUnica"));
    auto* quebrar = new QCheckBox(QStringLiteral("Quebrar Página por Imóvel"), opcoes);
    quebrar->setObjectName(QStringLiteral("cbQuebrarPagina"));
    quebrar->setChecked(true);
    // Radio buttons exclude each other among siblings of one parent, so this group box of their
    // own is what makes the three models one choice.
    auto* grupoModelos = new QGroupBox(QStringLiteral("Modelos de Impressão"), opcoes);
    grupoModelos->setObjectName(QStringLiteral("rgModelos"));
    QRadioButton* modelos[] = {
        new QRadioButton(QStringLiteral("4 DAM's por página (Padrão)"), grupoModelos),
        new QRadioButton(QStringLiteral("3 DAM's por página"), grupoModelos),
        new QRadioButton(QStringLiteral("Impressão Dobrável (Cota Única)"), grupoModelos)};
    auto* layoutModelos = new QVBoxLayout(grupoModelos);
    for (int i = 0; i < 3; ++i) {
        modelos[i]->setObjectName(QStringLiteral("rbModelo%1").arg(i));
        layoutModelos->addWidget(modelos[i]);
    }
    // The position in the array is the model number handed to the presenter, and model 0 is the
    // default. A new model needs its place here, in the loop's bound and in the print handler.
    modelos[0]->setChecked(true);
    auto* layoutOpcoes = new QVBoxLayout(opcoes);
    layoutOpcoes->addWidget(cota);
    layoutOpcoes->addWidget(grupoModelos);
    layoutOpcoes->addWidget(quebrar);
    auto* cabecalho = new QGroupBox(QStringLiteral("Cabeçalho e observação para exibição no DAM"), &dialogo);
    cabecalho->setObjectName(QStringLiteral("gbCabecalho"));
    auto* linha1 = new QLineEdit(Q(p.Linha1), cabecalho);
    linha1->setObjectName(QStringLiteral("ed_dam_linha1"));
    linha1->setMaxLength(40);
    ForcarMaiusculas(linha1);
    auto* linha2 = new QLineEdit(Q(p.Linha2), cabecalho);
    linha2->setObjectName(QStringLiteral("ed_dam_linha2"));
    linha2->setMaxLength(100);
    LarguraLinhaDam(linha1, QLatin1Char('N'));
    LarguraLinhaDam(linha2, QLatin1Char('n'));
    auto* layoutCabecalho = new QVBoxLayout(cabecalho);
    layoutCabecalho->addWidget(linha1);
    layoutCabecalho->addWidget(linha2);
    auto* imprimir = new QPushButton(QStringLiteral("Imprimir DAMs de IPTU"), &dialogo);
    imprimir->setObjectName(QStringLiteral("btImprimir"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), &dialogo);
    cancelar->setObjectName(QStringLiteral("btCancelar"));
    // Enter skips the options and goes from the list to the two lines and then to the print
    // button. A check box has no entry in the chain, so from there Enter moves on as Tab does.
    dialogo.Seguinte(lista, linha1);
    dialogo.Seguinte(linha1, linha2);
    dialogo.Seguinte(linha2, imprimir);
    auto* layout = new QVBoxLayout(&dialogo);
    layout->addWidget(lista, 1);
    layout->addWidget(opcoes);
    layout->addWidget(cabecalho);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(imprimir);
    botoes->addWidget(cancelar);
    layout->addLayout(botoes);
    QObject::connect(cancelar, &QPushButton::clicked, &dialogo, &QDialog::reject);
    QObject::connect(imprimir, &QPushButton::clicked, &dialogo, [&] {
        // Ticks go back by row. The second bound keeps the index within p.Itens should the two
        // counts ever differ.
        for (int i = 0; i < lista->count() && i < static_cast<int>(p.Itens.size()); ++i)
            p.Itens[static_cast<std::size_t>(i)].Marcado = lista->item(i)->checkState() == Qt::Checked;
        p.SomenteCotaUnica = cota->isChecked();
        p.QuebrarPagina = quebrar->isChecked();
        // Model 0 is also the fallback when neither of the other two is checked.
        p.Modelo = modelos[1]->isChecked() ? 1 : modelos[2]->isChecked() ? 2 : 0;
        p.SetLinha1(linha1->text().toStdString());
        p.SetLinha2(linha2->text().toStdString());
        // The button is switched off before the printing starts, so a second click during a long
        // job cannot start it again. It is never switched back on, because the window closes
        // afterwards in either case, even when the printing failed.
        imprimir->setEnabled(false);
        RunGuarded([&] { p.Imprimir(); });
        dialogo.accept();
    });
    lista->setFocus();
    dialogo.exec();
}

// The new batch dialog's ten range edits, in the order of the presenter's range.
constexpr std::array<const char*, 10> NomesFaixaNovoLote{
    "ed_distrito1", "ed_setor1", "ed_quadra1", "ed_lote1", "ed_unidade1",
    "ed_distrito2", "ed_setor2", "ed_quadra2", "ed_lote2", "ed_unidade2"};

bool DialogoNovoLote() {
    // Declared before the dialog so that it outlives it: the controls' handlers and AoFechar all
    // refer to the presenter.
    TIPTUNovoLotePresenter p;
    TDialogoIptu dialogo("FIPTUNovoLote");
    dialogo.setWindowTitle(QStringLiteral("IPTU - Novo Lote"));
    auto* exercicio = new QComboBox(&dialogo);
    exercicio->setObjectName(QStringLiteral("cb_data_exercicio"));
    exercicio->setMinimumContentsLength(10);
    auto* descricao = new QLineEdit(&dialogo);
    descricao->setObjectName(QStringLiteral("ed_descricao"));
    descricao->setMaxLength(100);
    ForcarMaiusculas(descricao);
    // Indexes 0 to 4 are the initial location and 5 to 9 the final one, each from district to
    // unit. The same index names the control, chooses the row and is passed to AlterarFaixa: 7,
    // for example, is ed_quadra2, in the final row.
    QLineEdit* faixa[10];
    auto* inicial = new QHBoxLayout;
    auto* final_ = new QHBoxLayout;
    for (int i = 0; i < 10; ++i) {
        faixa[i] = new QLineEdit(&dialogo);
        faixa[i]->setObjectName(QString::fromLatin1(NomesFaixaNovoLote[static_cast<std::size_t>(i)]));
        faixa[i]->setMaxLength(4);
        (i < 5 ? inicial : final_)->addWidget(faixa[i]);
    }
    auto* qtd = new QLabel(&dialogo);
    qtd->setObjectName(QStringLiteral("lb_qtd_imoveis"));
    auto* criar = new QPushButton(QStringLiteral("Criar Lote [ENTER]"), &dialogo);
    criar->setObjectName(QStringLiteral("btCriarLote"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar [ESC]"), &dialogo);
    cancelar->setObjectName(QStringLiteral("btCancelar"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Exercício:"), exercicio);
    form->addRow(QStringLiteral("Descrição:"), descricao);
    form->addRow(QStringLiteral("Localização Cartográfica Inicial:"), inicial);
    form->addRow(QStringLiteral("Localização Cartográfica Final:"), final_);
    // The count of the range stands apart, in the batch's summary.
    auto* sumario = new QGroupBox(QStringLiteral("Sumário do Lote"), &dialogo);
    sumario->setObjectName(QStringLiteral("pnlSumario"));
    qtd->setParent(sumario);
    (new QFormLayout(sumario))->addRow(QStringLiteral("Total de Imóveis:"), qtd);
    auto* layout = new QVBoxLayout(&dialogo);
    layout->addLayout(form);
    layout->addWidget(sumario);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(criar);
    botoes->addWidget(cancelar);
    layout->addLayout(botoes);
    bool atualizando = false;
    // Writes all ten fields again, not just the edited one, so that whatever the presenter changed
    // in the range shows. setText does not emit textEdited; the flag would matter if the handler
    // were moved to textChanged, where each write would call back into the presenter.
    auto mostrar = [&] {
        atualizando = true;
        for (int i = 0; i < 10; ++i)
            faixa[i]->setText(Q(p.Faixa[static_cast<std::size_t>(i)]));
        qtd->setText(Q(p.QtdImoveis()));
        atualizando = false;
    };
    // Any field other than the fiscal year and the description leads to the first range edit.
    // faixa is captured by reference, so the callback may be used only while this function runs.
    p.Focar = [exercicio, descricao, &faixa](TCampoNovoLote ACampo) {
        QWidget* campo = ACampo == TCampoNovoLote::Exercicio   ? static_cast<QWidget*>(exercicio)
                         : ACampo == TCampoNovoLote::Descricao ? static_cast<QWidget*>(descricao)
                                                               : faixa[0];
        campo->setFocus();
    };
    // If the presenter cannot load its data the window is never shown, and the caller gets the
    // same false as for a cancelled dialog.
    if (!RunGuarded([&] { p.Mostrar(); }))
        return false;
    // The first item added to an empty combo becomes the current one, so the first fiscal year is
    // preselected. With no years the combo's text, and so p.Exercicio, is blank.
    for (const auto& e : p.Exercicios())
        exercicio->addItem(Q(e));
    mostrar();
    // i is captured by value, since each handler needs its own index after the loop has ended. The
    // fields are redrawn even when the change failed, which puts the presenter's value back in
    // place of what was typed.
    for (int i = 0; i < 10; ++i)
        QObject::connect(faixa[i], &QLineEdit::textEdited, &dialogo, [&, i](const QString& ATexto) {
            if (atualizando)
                return;
            RunGuarded([&] { p.AlterarFaixa(i, ATexto.toStdString()); });
            mostrar();
        });
    bool criou = false;
    // Esc, the close button and "Cancelar [ESC]" ask before the input is lost; a created batch closes at
    // once.
    dialogo.AoFechar = [&] { return p.PodeFechar(); };
    // reject is virtual, so connecting QDialog's still ends in TDialogoIptu::reject and asks
    // AoFechar first.
    QObject::connect(cancelar, &QPushButton::clicked, &dialogo, &QDialog::reject);
    QObject::connect(criar, &QPushButton::clicked, &dialogo, [&] {
        p.Exercicio = exercicio->currentText().toStdString();
        p.Descricao = descricao->text().toStdString();
        // criou stays false both when CriarLote declines and when it fails, and the window then
        // stays open with the input kept.
        RunGuarded([&] { criou = p.CriarLote(); });
        if (criou)
            dialogo.accept();
    });
    dialogo.exec();
    return criou;
}

void DialogoProgresso(int AIdLote, int AIdLancamento, bool AEmitir) {
    // Passes an empty thread factory, leaving the presenter without one from the caller;
    // DialogoProgressoDe is the entry for a caller with its own.
    DialogoProgressoDe(AIdLote, AIdLancamento, AEmitir, nullptr);
}

void DialogoProgressoDe(int AIdLote, int AIdLancamento, bool AEmitir, const TCriarThreadIPTU& ACriarThread) {
    TFIPTUProgresso janela(AIdLote, AIdLancamento, AEmitir, ACriarThread);
    // Blocks until the window closes. Its result is dropped, so the caller learns nothing here of
    // how the run ended.
    janela.exec();
}

} // namespace Zuv::Ui::Iptu

namespace Zuv::Ui::Iptu {

// AAtual fills the fields with an existing band and, when empty, leaves them blank for a new one.
// The result has a value only after "Salvar" accepted the input.
std::optional<RFaixa> DialogoFaixa(TTipoFaixa ATipo, const std::optional<RFaixa>& AAtual) {
    TDialogoIptu dialogo("FParametrosImovelIPTUFaixa");
    dialogo.setWindowTitle(Q(TituloFaixa(ATipo)));
    // The captions decide how many editors there are. Band values come in threes, so there must be
    // no more than three captions: valores below is indexed by the same i.
    const auto rotulos = RotulosFaixa(ATipo);
    std::vector<QLineEdit*> editores;
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < rotulos.size(); ++i) {
        // The rate of a band shows its "%".
        const bool aliquota = ATipo == TTipoFaixa::Aliquota && i == 2;
        // Only the third editor of an Aliquota band is a currency edit. The casts further down
        // repeat the same condition, because on a plain QLineEdit they would be invalid.
        auto* e = aliquota ? new Platform::Widgets::TCurrencyEdit(&dialogo) : new QLineEdit(&dialogo);
        e->setObjectName(QStringLiteral("ed_valor%1").arg(i + 1));
        if (aliquota)
            static_cast<Platform::Widgets::TCurrencyEdit*>(e)->SetDisplayFormat(",0.00 %");
        if (AAtual) {
            const TDecimal valores[] = {AAtual->Minimo, AAtual->Maximo, AAtual->Terceiro};
            if (aliquota)
                static_cast<Platform::Widgets::TCurrencyEdit*>(e)->SetValue(valores[i]);
            else
                e->setText(Q(TextoNumero(valores[i], ATipo == TTipoFaixa::Parcela && i == 2 ? 0 : 2)));
        }
        form->addRow(Q(rotulos[i]), e);
        editores.push_back(e);
    }
    auto* salvar = new QPushButton(QStringLiteral("Salvar"), &dialogo);
    salvar->setObjectName(QStringLiteral("btSalvar"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), &dialogo);
    cancelar->setObjectName(QStringLiteral("btCancelar"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(salvar);
    botoes->addWidget(cancelar);
    auto* layout = new QVBoxLayout(&dialogo);
    layout->addLayout(form);
    layout->addLayout(botoes);
    // Each editor leads to the next and the last one to "Salvar": with three editors that is 0 to
    // 1, 1 to 2 and 2 to the button.
    for (std::size_t i = 0; i < editores.size(); ++i)
        dialogo.Seguinte(editores[i],
                         i + 1 < editores.size() ? static_cast<QWidget*>(editores[i + 1]) : salvar);
    QObject::connect(cancelar, &QPushButton::clicked, &dialogo, &QDialog::reject);
    std::optional<RFaixa> faixa;
    QObject::connect(salvar, &QPushButton::clicked, &dialogo, [&] {
        // Gives an empty text for an editor this kind of band does not have, so the validation can
        // always be called with three texts.
        auto texto = [&](std::size_t i) {
            return i < editores.size() ? editores[i]->text().toStdString() : std::string();
        };
        // The failure carries the index of the editor at fault, which gets the focus. It must be
        // an index of an editor that exists for this kind of band.
        if (const auto falha = ValidarFaixa(ATipo, texto(0), texto(1), texto(2))) {
            Vantrel::Core::TDialogUtils::ShowMessage(falha->Mensagem, Vantrel::Core::TMsgDlgType::mtWarning);
            editores[static_cast<std::size_t>(falha->Editor)]->setFocus();
            return;
        }
        // The first two numbers are dereferenced unchecked, so this relies on ValidarFaixa having
        // turned away texts that LerNumero cannot read. The third may be absent and then becomes a
        // default TDecimal.
        faixa = RFaixa{*LerNumero(texto(0)), *LerNumero(texto(1)), LerNumero(texto(2)).value_or(TDecimal())};
        dialogo.accept();
    });
    dialogo.exec();
    return faixa;
}

// ADialogo belongs to the caller and works both ways: it supplies the starting dates, the list and
// the layout, and receives what was typed on each OK, even if the input is then turned down. The
// result is empty when the window is cancelled.
std::optional<RNovoExercicio> DialogoNovoExercicio(TAbrirNovoExercicioPresenter& ADialogo) {
    TDialogoIptu dialogo("FAbrirNovoExercicio");
    dialogo.setWindowTitle(QStringLiteral("Abrir Novo Exercício"));
    // Both dates take the date mask: the clerk types the digits only.
    auto* exercicio = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, &dialogo);
    exercicio->setObjectName(QStringLiteral("ed_exercicio"));
    exercicio->setText(Q(ADialogo.Exercicio));
    auto* referencia = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, &dialogo);
    referencia->setObjectName(QStringLiteral("ed_data_referencia"));
    referencia->setText(Q(ADialogo.Referencia));
    // The mask's separators alone would look like a text, so an untouched date is reported as
    // blank, as a missing one.
    auto texto = [](const Platform::Widgets::TMaskEdit* AData) {
        return AData->Digits().isEmpty() ? std::string() : AData->text().toStdString();
    };
    auto* nota =
        new QLabel(QStringLiteral("* Usada como referência para a data de vencimento do DAM"), &dialogo);
    nota->setStyleSheet(QStringLiteral("color: red"));
    auto* anterior = new QRadioButton(QStringLiteral("Copiar configurações do exercício anterior"), &dialogo);
    auto* outro = new QRadioButton(QStringLiteral("Copiar configurações de outro exercício"), &dialogo);
    auto* lista = new QComboBox(&dialogo);
    for (const auto& e : ADialogo.Lista)
        lista->addItem(Q(e));
    // The previous year is the default source and the list is disabled to match. This comes before
    // the signal is connected, so the presenter is not called for the starting state.
    anterior->setChecked(true);
    lista->setEnabled(false);
    // When the presenter hides the copy options, all three controls go together; the default
    // choice stays checked underneath.
    for (QWidget* w : std::initializer_list<QWidget*>{anterior, outro, lista})
        w->setVisible(ADialogo.OpcoesVisiveis);
    auto* ok = new QPushButton(QStringLiteral("OK [ENTER]"), &dialogo);
    ok->setObjectName(QStringLiteral("btOk"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar [ESC]"), &dialogo);
    cancelar->setObjectName(QStringLiteral("btCancelar"));
    dialogo.Seguinte(exercicio, referencia);
    dialogo.Seguinte(referencia, ok);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Exercício:"), exercicio);
    form->addRow(QStringLiteral("Data Referência:"), referencia);
    auto* layout = new QVBoxLayout(&dialogo);
    layout->addLayout(form);
    layout->addWidget(nota);
    layout->addWidget(anterior);
    layout->addWidget(outro);
    layout->addWidget(lista);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(cancelar);
    layout->addLayout(botoes);
    dialogo.resize(420, ADialogo.Altura);
    // Listening to one button is enough: choosing the other unchecks this one, and the same
    // handler then runs with false and disables the list.
    QObject::connect(outro, &QRadioButton::toggled, &dialogo, [&](bool AOutro) {
        ADialogo.EscolherCopiarOutro(AOutro);
        lista->setEnabled(AOutro);
        if (AOutro)
            lista->setFocus();
    });
    QObject::connect(cancelar, &QPushButton::clicked, &dialogo, &QDialog::reject);
    std::optional<RNovoExercicio> escolha;
    QObject::connect(ok, &QPushButton::clicked, &dialogo, [&] {
        ADialogo.Exercicio = texto(exercicio);
        ADialogo.Referencia = texto(referencia);
        // The index is -1 when the list has no current entry.
        ADialogo.Escolhido = lista->currentIndex();
        auto servico = Servico<Zuv::Model::IParametroIptuService>();
        std::optional<std::pair<std::string, int>> falha;
        // The check for an existing fiscal year goes through the service and may fail. In that
        // case falha would be empty and look like valid input, so the handler leaves early and the
        // window stays open.
        if (!RunGuarded([&] {
                falha = ADialogo.Validar([&](TDateTime d) { return servico->ExisteDataExercicio(d); });
            }))
            return;
        // The second part of the failure tells the field: 0 is the fiscal year and any other value
        // the reference date.
        if (falha) {
            Vantrel::Core::TDialogUtils::ShowMessage(falha->first, Vantrel::Core::TMsgDlgType::mtInformation);
            (falha->second == 0 ? exercicio : referencia)->setFocus();
            return;
        }
        // Both dates are dereferenced unchecked, which relies on Validar having refused what
        // LerData cannot read. Keep this after the check.
        RNovoExercicio r{*LerData(ADialogo.Exercicio), *LerData(ADialogo.Referencia), std::nullopt};
        // CopiarDe stays empty unless copying is set and an entry is selected. The year is read
        // back from the entry's text, so the list must hold texts that LerExercicio understands.
        if (ADialogo.copiar && lista->currentIndex() >= 0)
            r.CopiarDe = LerExercicio(lista->currentText().toStdString());
        escolha = r;
        dialogo.accept();
    });
    dialogo.exec();
    return escolha;
}

} // namespace Zuv::Ui::Iptu
