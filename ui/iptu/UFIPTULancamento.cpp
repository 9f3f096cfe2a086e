// The single IPTU assessment window on Qt.
#include "UFIPTULancamento.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include "UDMIPTU.h"
#include "UFIPTUDialogos.h"
#include "Zuv.Ui.Iptu.Relatorios.h"
#include "uQtDesktopShell.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui::Iptu {

// Builds the assessment dialog and keeps it in step with its presenter. The constructor creates
// the widgets, fills the presenter's hooks and connects the action buttons to Acao; the row is not
// read until the first showEvent. From then on each action runs in the presenter and Mostrar
// copies the resulting texts, calculations and button flags back to the widgets. A request to
// close travels through FFechar, which the presenter's Fechar hook sets and Mostrar turns into a
// queued reject.
TFIPTULancamento::TFIPTULancamento(int AIdLancamento, QWidget* AParent) : QDialog(AParent) {
    setObjectName(QStringLiteral("FIPTULancamento"));
    setWindowTitle(QStringLiteral("Visualização de Lançamento de IPTU"));
    FPresenter.id_lancamento = AIdLancamento;
    auto* layout = new QVBoxLayout(this);

    auto* dados = new QGroupBox(QStringLiteral("Dados do Lançamento:"), this);
    auto* cabecalho = new QHBoxLayout(dados);
    auto* form = new QFormLayout;
    for (auto* l : {&lb_status, &lb_id_lancamento, &lb_codigo_imovel})
        *l = new QLabel(dados);
    lb_status->setObjectName(QStringLiteral("lb_status"));
    lb_id_lancamento->setObjectName(QStringLiteral("lb_id_lancamento"));
    lb_codigo_imovel->setObjectName(QStringLiteral("lb_codigo_imovel"));
    form->addRow(QStringLiteral("Status:"), lb_status);
    form->addRow(QStringLiteral("Cód. Lançamento:"), lb_id_lancamento);
    form->addRow(QStringLiteral("Cód. Imóvel....:"), lb_codigo_imovel);
    cabecalho->addLayout(form, 1);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), dados);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    cabecalho->addWidget(btCancelar, 0, Qt::AlignTop);
    layout->addWidget(dados);

    auto botao = [this](QBoxLayout* ALinha, const char* ANome, const char* ATexto) {
        auto* b = new QPushButton(QString::fromUtf8(ATexto), this);
        b->setObjectName(QString::fromLatin1(ANome));
        // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could
        // then click one of these.
        b->setAutoDefault(false);
        ALinha->addWidget(b);
        return b;
    };
    auto* ferramentas = new QHBoxLayout;
    btBCI = botao(ferramentas, "btBCI", "BCI");
    btVisualizarImovel = botao(ferramentas, "btVisualizarImovel", "Visualizar Imóvel");
    btExtratoIPTU = botao(ferramentas, "btExtratoIPTU", "Extrato de IPTU");
    btMemoriaCalculo = botao(ferramentas, "btMemoriaCalculo", "Memória de Cálculo");
    ferramentas->addStretch();
    layout->addLayout(ferramentas);

    auto* paginas = new QTabWidget(this);
    paginas->setObjectName(QStringLiteral("pgPrincipal"));
    auto* pagina = new QWidget(paginas);
    auto* paginaLayout = new QVBoxLayout(pagina);
    FCalculos = new QTabWidget(pagina);
    FCalculos->setObjectName(QStringLiteral("pgCalculos"));
    // The order must match the list in the presenter's Carregar, because Mostrar fills tab i from
    // Calculos[i].
    for (const char* aba : {"IPTU", "VVI", "VVT", "VVE", "TCL", "TCC", "TIP", "TLP"}) {
        auto* folha = new QWidget(FCalculos);
        auto* f = new QFormLayout(folha);
        auto* valor = new QLineEdit(folha);
        // The three field names repeat on each page. Valor, Formula and Variaveis therefore search
        // from one page, not from the dialog, where the name would match eight widgets.
        valor->setObjectName(QStringLiteral("ed_valor"));
        valor->setReadOnly(true);
        valor->setAlignment(Qt::AlignRight);
        auto* formula = new QLineEdit(folha);
        formula->setObjectName(QStringLiteral("ed_formula"));
        formula->setReadOnly(true);
        auto* variaveis = new QPlainTextEdit(folha);
        variaveis->setObjectName(QStringLiteral("ed_variaveis"));
        variaveis->setReadOnly(true);
        f->addRow(QStringLiteral("Valor....:"), valor);
        f->addRow(QStringLiteral("Fórmula..:"), formula);
        f->addRow(QStringLiteral("Variáveis:"), variaveis);
        FCalculos->addTab(folha, QString::fromLatin1(aba));
    }
    paginaLayout->addWidget(FCalculos);
    paginas->addTab(pagina, QStringLiteral("Cálculos"));
    layout->addWidget(paginas, 1);

    auto* inferior = new QHBoxLayout;
    btFechar = botao(inferior, "btFechar", "Fechar [ESC]");
    inferior->addStretch();
    btProcessar = botao(inferior, "btProcessar", "Processar Lançamento");
    btEmitir = botao(inferior, "btEmitir", "Emitir Lançamento");
    btImprimirCarne = botao(inferior, "btImprimirCarne", "Imprimir Carnê de IPTU");
    layout->addLayout(inferior);

    // DialogoProgresso returns once its window is closed, which the presenter relies on when it
    // reloads the row straight after the call.
    FPresenter.AbrirProgresso = &DialogoProgresso;
    FPresenter.ImprimirCarne = [](int ALote, int ALancamento) {
        Zuv::Reports::TdmIPTU::ImprimirCarne(ALote, ALancamento);
    };
    FPresenter.ImprimirBCI = [](int AIdImovel) {
        // The launcher is looked up at each click, so one set after this window was built is still
        // used; while it is unset the button does nothing.
        if (const auto& lancar = LancadoresIPTU().BCI)
            lancar(AIdImovel);
    };
    FPresenter.ImprimirMemoria = [](int AIdLancamento) {
        if (const auto& lancar = LancadoresIPTU().MemoriaCalculo)
            lancar(AIdLancamento);
    };
    // Only a flag is set, because Carregar is still running when it calls this hook; Mostrar does
    // the closing after the presenter has returned.
    FPresenter.Fechar = [this] { FFechar = true; };

    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    // Pairing buttons with member functions sends these clicks through Acao, so none of them skips
    // the guard or the refresh.
    const std::pair<QPushButton*, void (TIPTULancamentoPresenter::*)()> acoes[] = {
        {btCancelar, &TIPTULancamentoPresenter::Cancelar},
        {btBCI, &TIPTULancamentoPresenter::BCI},
        {btVisualizarImovel, &TIPTULancamentoPresenter::VisualizarImovel},
        {btExtratoIPTU, &TIPTULancamentoPresenter::ExtratoIPTU},
        {btMemoriaCalculo, &TIPTULancamentoPresenter::MemoriaCalculo},
        {btProcessar, &TIPTULancamentoPresenter::Processar},
        {btEmitir, &TIPTULancamentoPresenter::Emitir},
        {btImprimirCarne, &TIPTULancamentoPresenter::Carne}};
    for (const auto& acao : acoes) {
        // The array ends with the constructor, so the lambda keeps its own copy of the member
        // pointer.
        auto metodo = acao.second;
        connect(acao.first, &QPushButton::clicked, this, [this, metodo] { Acao(metodo); });
    }
    resize(760, 560);
}

TFIPTULancamento::~TFIPTULancamento() = default;

// AAba must be an existing tab index, since QTabWidget::widget gives null outside the range and
// the result is used unchecked. The same holds for Formula and Variaveis.
QLineEdit* TFIPTULancamento::Valor(int AAba) const {
    return FCalculos->widget(AAba)->findChild<QLineEdit*>(QStringLiteral("ed_valor"));
}
QLineEdit* TFIPTULancamento::Formula(int AAba) const {
    return FCalculos->widget(AAba)->findChild<QLineEdit*>(QStringLiteral("ed_formula"));
}
QPlainTextEdit* TFIPTULancamento::Variaveis(int AAba) const {
    return FCalculos->widget(AAba)->findChild<QPlainTextEdit*>(QStringLiteral("ed_variaveis"));
}

// Loads the row on the first show only; a later show event, such as the one after restoring a
// minimised window, leaves the data as it is.
void TFIPTULancamento::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    if (FMostrado)
        return;
    // Set before loading, because Carregar can open a message box and a show event arriving
    // meanwhile must not start a second load.
    FMostrado = true;
    findChild<QTabWidget*>(QStringLiteral("pgPrincipal"))->setCurrentIndex(0);
    FCalculos->setCurrentIndex(0);
    RunGuarded([this] { FPresenter.Carregar(); });
    Mostrar();
}

// Runs one presenter action and then refreshes the window. After btEmitir, for example, a row
// reloaded with status "E" disables btProcessar and btEmitir, enables btImprimirCarne and changes
// the caption of btCancelar to "Cancelar Emissão".
void TFIPTULancamento::Acao(void (TIPTULancamentoPresenter::*AAcao)()) {
    // The property window's callback reloads the presenter; the window shows whatever it holds afterwards.
    RunGuarded([this, AAcao] { (FPresenter.*AAcao)(); });
    Mostrar();
}

// Copies the presenter's whole state to the widgets without reading the database, so it can be
// called after an action that changed nothing.
void TFIPTULancamento::Mostrar() {
    lb_status->setText(Q(FPresenter.Status));
    lb_id_lancamento->setText(Q(FPresenter.CodLancamento));
    lb_codigo_imovel->setText(Q(FPresenter.CodImovel));
    const auto& b = FPresenter.BotoesAtuais;
    btProcessar->setEnabled(b.Processar);
    btEmitir->setEnabled(b.Emitir);
    btImprimirCarne->setEnabled(b.ImprimirCarne);
    btCancelar->setEnabled(b.Cancelar);
    btCancelar->setText(Q(b.CaptionCancelar));
    for (int i = 0; i < FCalculos->count(); ++i) {
        // Calculos is empty when the assessment was not found, while the eight tabs remain. The
        // null pointer then blanks their fields: with size 0, i = 0 already fails the test.
        const auto* c = i < static_cast<int>(FPresenter.Calculos.size())
                            ? &FPresenter.Calculos[static_cast<std::size_t>(i)]
                            : nullptr;
        Valor(i)->setText(c ? Q(c->Valor) : QString());
        Formula(i)->setText(c ? Q(c->Formula) : QString());
        // setText leaves the cursor at the end, and a formula wider than the field would show its
        // tail instead of its beginning.
        Formula(i)->setCursorPosition(0);
        Variaveis(i)->setPlainText(c ? Q(c->Variaveis) : QString());
    }
    if (FFechar) {
        // Cleared first so that one request queues one reject, even if Mostrar runs again before
        // it is delivered.
        FFechar = false;
        // Queued because the first call comes from showEvent, before exec() has entered its event
        // loop; a direct reject there would have no loop to end.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}

// Blocks until the window closes. The window lives on the stack and is destroyed on return, and
// the dialog's result code is not used.
void DialogoLancamento(int AIdLancamento) {
    TFIPTULancamento janela(AIdLancamento);
    janela.exec();
}

} // namespace Zuv::Ui::Iptu

#include "moc_UFIPTULancamento.cpp"
