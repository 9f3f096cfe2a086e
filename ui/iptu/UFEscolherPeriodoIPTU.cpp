// The IPTU slips report filter on Qt.
#include "UFEscolherPeriodoIPTU.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "UFBuscaImovel.h"
#include "UFCadContribuintes.h"
#include "UFuncoesRelatorios.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "uQtDesktopShell.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui::Iptu {

namespace {

// A code editor of 0 to 7 digits with its ellipsis button.
Platform::Widgets::TButtonEdit* CodigoPeriodo(QWidget* AParent, const char* ANome) {
    // The edit is owned by AParent, and the object name matters: Controle finds the control by it
    // when the presenter asks for the focus.
    auto* e = new Platform::Widgets::TButtonEdit(AParent);
    e->setObjectName(QString::fromLatin1(ANome));
    e->setMaxLength(7);
    // The pattern also matches an empty text, so a code can be cleared again. The validator is a
    // child of the edit and is deleted with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), e));
    return e;
}

// The date editor's text, blank while only its mask shows.
std::string TextoDataPeriodo(const Platform::Widgets::TMaskEdit* AEdit) {
    // The mask's separators make text() non-empty even before anything is typed, so the digits
    // decide. A half-typed date has digits and is passed on as it stands, for the presenter to
    // judge.
    return AEdit->Digits().isEmpty() ? std::string() : AEdit->text().toStdString();
}

} // namespace

// Builds every control first, then wires the signals, and calls TipoAlterado near the end, because
// that call touches both groups and all their children. A control added to either group must exist
// before it.
TFEscolherPeriodoIPTU::TFEscolherPeriodoIPTU(QWidget* AParent) : QDialog(AParent) {
    setObjectName(QStringLiteral("FEscolherPeriodoIPTU"));
    setWindowTitle(QStringLiteral("Escolha o Período"));
    // setWindowFlags replaces the whole set, so Qt::Dialog has to be named again beside the two
    // hints.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ed_data1 = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, this);
    ed_data1->setObjectName(QStringLiteral("ed_data1"));
    ed_data2 = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, this);
    ed_data2->setObjectName(QStringLiteral("ed_data2"));
    cb_situacao = new QComboBox(this);
    cb_situacao->setObjectName(QStringLiteral("cb_situacao"));
    // A fixed list: only the three letters can be chosen.
    cb_situacao->addItems(
        {QStringLiteral("L - Lançado"), QStringLiteral("P - Pago"), QStringLiteral("C - Cancelado")});
    // addItems on an empty combo selects the first entry, which would filter by "L" unasked. Index
    // -1 means no situation, and Ok turns it into an empty string.
    cb_situacao->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Período Inicial:"), ed_data1);
    form->addRow(QStringLiteral("Período Final..:"), ed_data2);
    form->addRow(QStringLiteral("Situação.......:"), cb_situacao);
    layout->addLayout(form);
    // The period is the IPTU batch's fiscal year, not the day a slip was issued or falls due.
    lb_periodo =
        new QLabel(QStringLiteral("O período filtra a data do exercício do lote de IPTU, não a emissão nem o "
                                  "vencimento do DAM."),
                   this);
    lb_periodo->setObjectName(QStringLiteral("lb_periodo"));
    lb_periodo->setWordWrap(true);
    layout->addWidget(lb_periodo);

    auto* tipo = new QGroupBox(QStringLiteral("Imóvel ou Contribuinte"), this);
    auto* tipoLayout = new QHBoxLayout(tipo);
    rb_imovel = new QRadioButton(QStringLiteral("Imóvel"), tipo);
    rb_imovel->setObjectName(QStringLiteral("rb_imovel"));
    rb_contribuinte = new QRadioButton(QStringLiteral("Contribuinte"), tipo);
    rb_contribuinte->setObjectName(QStringLiteral("rb_contribuinte"));
    tipoLayout->addWidget(rb_imovel);
    tipoLayout->addWidget(rb_contribuinte);
    layout->addWidget(tipo);

    gb_imovel = new QGroupBox(QStringLiteral("Imóvel"), this);
    auto* imovel = new QFormLayout(gb_imovel);
    ed_cod_imovel = CodigoPeriodo(gb_imovel, "ed_cod_imovel");
    // The loop goes over the addresses of the members, so each pointer receives its own new label.
    // ImovelEscolhido and TipoAlterado use all four without a null check.
    for (auto* l : {&lb_rua, &lb_bairro, &lb_numero, &lb_proprietario})
        *l = new QLabel(gb_imovel);
    lb_rua->setObjectName(QStringLiteral("lb_rua"));
    lb_bairro->setObjectName(QStringLiteral("lb_bairro"));
    lb_numero->setObjectName(QStringLiteral("lb_numero"));
    lb_proprietario->setObjectName(QStringLiteral("lb_proprietario"));
    imovel->addRow(QStringLiteral("Imóvel:"), ed_cod_imovel);
    imovel->addRow(QStringLiteral("Rua:"), lb_rua);
    imovel->addRow(QStringLiteral("Bairro......:"), lb_bairro);
    imovel->addRow(QStringLiteral("Número......:"), lb_numero);
    imovel->addRow(QStringLiteral("Proprietário:"), lb_proprietario);
    layout->addWidget(gb_imovel);

    gb_contribuinte = new QGroupBox(QStringLiteral("Contribuinte"), this);
    auto* contribuinte = new QHBoxLayout(gb_contribuinte);
    ed_cod_contribuinte = CodigoPeriodo(gb_contribuinte, "ed_cod_contribuinte");
    lb_contribuinte = new QLabel(gb_contribuinte);
    lb_contribuinte->setObjectName(QStringLiteral("lb_contribuinte"));
    // The label starts empty and the dialog takes its size from the layout, so the minimum width
    // reserves room for a name before one is found.
    lb_contribuinte->setMinimumWidth(280);
    contribuinte->addWidget(ed_cod_contribuinte);
    contribuinte->addWidget(lb_contribuinte, 1);
    layout->addWidget(gb_contribuinte);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // An auto-default button would be pressed by QDialog when Enter is hit in a field. With it off
    // on both buttons, eventFilter alone decides where Enter leads from the four edits.
    btOk->setAutoDefault(false);
    botoes->addWidget(btOk);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    btCancelar->setAutoDefault(false);
    botoes->addWidget(btCancelar);
    layout->addLayout(botoes);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // The presenter knows controls only by object name, so renaming one here means renaming it
    // there too. A name that matches nothing is ignored. The callback captures this, which is
    // sound because the presenter is a member of the dialog.
    FPresenter.Focar = [this](const std::string& AControle) {
        if (QWidget* w = Controle(AControle))
            w->setFocus();
    };
    connect(btOk, &QPushButton::clicked, this, &TFEscolherPeriodoIPTU::Ok);
    // Going from one radio button to the other toggles both, so TipoAlterado runs twice. It reads
    // both buttons afresh each time, and the last run settles the state.
    connect(rb_imovel, &QRadioButton::toggled, this, [this] { TipoAlterado(); });
    connect(rb_contribuinte, &QRadioButton::toggled, this, [this] { TipoAlterado(); });
    // The casts give the braced list one element type, without which the loop would not compile.
    // Only these four edits are watched, and eventFilter's branches and casts rely on that.
    for (QWidget* w : {static_cast<QWidget*>(ed_data1), static_cast<QWidget*>(ed_data2),
                       static_cast<QWidget*>(ed_cod_imovel), static_cast<QWidget*>(ed_cod_contribuinte)})
        w->installEventFilter(this);
    // Neither button is checked yet, so this sets Tipo to -1 and gives both groups their starting
    // state.
    TipoAlterado();
    // A fixed size: the window managers that ignore the fixed-size hint would let the dialog grow.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TFEscolherPeriodoIPTU::~TFEscolherPeriodoIPTU() {
    // The lookups closing with the dialog report nothing any more.
    for (auto* e : {ed_cod_imovel, ed_cod_contribuinte}) {
        // The edits are child widgets, deleted by QWidget's destructor after this body has run and
        // FPresenter is gone. A callback fired at that point would reach a dialog that is already
        // half destroyed, so all three are emptied on both edits first.
        e->OnButtonClick = nullptr;
        e->OnChange = nullptr;
        e->OnExit = nullptr;
    }
}

// findChild searches the whole tree below the dialog, so controls inside the group boxes are found
// too. It returns null for an unknown name, and callers must check.
QWidget* TFEscolherPeriodoIPTU::Controle(const std::string& ANome) const {
    return findChild<QWidget*>(Q(ANome));
}

void TFEscolherPeriodoIPTU::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    // Qt sends a show event each time the window is shown again. The flag keeps the lookups from
    // being registered twice and the focus from jumping back to the first date.
    if (FMostrado)
        return;
    FMostrado = true;
    using Zuv::Ui::TStateOfVisualComponents;
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TImovel, TFBuscaImovel>(
        ed_cod_imovel, false,
        [this](std::string& ATitulo, std::string& AMensagem, TModo& AModo, std::string&, QLabel*& ALabel,
               std::string& ARetorno, std::string& ADescricao) {
            ATitulo = "Escolha o Imóvel";
            AMensagem = "Imóvel não encontrado!";
            AModo = TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid};
            ALabel = lb_rua;
            // The lookup hands back the property's code, while the description name is left empty:
            // the street in lb_rua and the other three labels are filled by ImovelEscolhido.
            ARetorno = "Codigo";
            ADescricao.clear();
        },
        [this](const TObjectRef& AObjeto, bool AEncontrado) {
            // A code that was not found becomes 0, which makes ImovelEscolhido blank the labels
            // instead of leaving those of the property chosen before.
            auto imovel = AEncontrado ? AObjeto.As<Zuv::Model::TImovel>() : nullptr;
            ImovelEscolhido(imovel ? imovel->Codigo() : 0);
        });
    // The taxpayer by the lookup too: its name beside the code, the register's search on the button or F8,
    // and an unknown code told when the field is left.
    ButtonEditManager()
        .RegistrarButtonEdit<Zuv::Model::TContribuinte, Zuv::Ui::Registers::TFCadContribuintes>(
            ed_cod_contribuinte, lb_contribuinte, "Nome", "Escolha o Contribuinte",
            "Contribuinte não encontrado!",
            TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid}, false);
    ed_data1->setFocus();
}

void TFEscolherPeriodoIPTU::ImovelEscolhido(int ACodigo) {
    // Clearing comes before both early returns, so a code of 0 or one without a row never shows
    // the data of the previous property.
    for (auto* l : {lb_rua, lb_bairro, lb_numero, lb_proprietario})
        l->clear();
    if (ACodigo <= 0)
        return;
    // A property code can have several rows, and the subquery keeps the one with the highest
    // SEQUENCIAL: with 1, 2 and 3 stored, row 3 is shown. The LEFT JOINs keep the property in the
    // result when its street or district is missing, so its number and owner still appear.
    const auto linhas = Linhas(*ConexaoPrincipal(),
                               "SELECT LG.DESCRICAO AS RUA, B.DESCRICAO AS BAIRRO, I.LOGRADOURO_NUMERO, "
                               "I.PROPRIETARIO_NOME FROM TB_IMOVEL I "
                               "LEFT JOIN TB_LOGRADOURO LG ON LG.ID_LOGRADOURO = I.LOGRADOURO_ID "
                               "LEFT JOIN TB_BAIRRO B ON B.ID_BAIRRO = I.LOGRADOURO_ID_BAIRRO "
                               "WHERE I.CODIGO = :CODIGO AND I.SEQUENCIAL = "
                               "(SELECT MAX(V.SEQUENCIAL) FROM TB_IMOVEL V WHERE V.CODIGO = I.CODIGO)",
                               {{"CODIGO", TValue(ACodigo)}});
    if (linhas.empty())
        return;
    lb_rua->setText(Q(linhas.front().Texto("RUA")));
    lb_bairro->setText(Q(linhas.front().Texto("BAIRRO")));
    lb_numero->setText(Q(linhas.front().Texto("LOGRADOURO_NUMERO")));
    lb_proprietario->setText(Q(linhas.front().Texto("PROPRIETARIO_NOME")));
}

void TFEscolherPeriodoIPTU::TipoAlterado() {
    // 0 stands for property, 1 for taxpayer and -1 for no choice. The presenter derives from it
    // which group is enabled, so Tipo must be set before the two questions below. Switching leaves
    // typed codes in place; only the enabled state changes.
    FPresenter.Tipo = rb_imovel->isChecked() ? 0 : rb_contribuinte->isChecked() ? 1 : -1;
    const bool imovel = FPresenter.GrupoImovelHabilitado(),
               contribuinte = FPresenter.GrupoContribuinteHabilitado();
    gb_imovel->setEnabled(imovel);
    for (QWidget* w : {static_cast<QWidget*>(ed_cod_imovel), static_cast<QWidget*>(lb_rua),
                       static_cast<QWidget*>(lb_bairro), static_cast<QWidget*>(lb_numero),
                       static_cast<QWidget*>(lb_proprietario)})
        w->setEnabled(imovel);
    gb_contribuinte->setEnabled(contribuinte);
    ed_cod_contribuinte->setEnabled(contribuinte);
    lb_contribuinte->setEnabled(contribuinte);
}

bool TFEscolherPeriodoIPTU::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter walks from the first date to the second and then to the property code, or
            // straight to OK while that code is disabled. From either code it goes to OK.
            if (AWatched == ed_data1)
                ed_data2->setFocus();
            else if (AWatched == ed_data2)
                ed_cod_imovel->isEnabled() ? ed_cod_imovel->setFocus() : btOk->setFocus();
            else
                btOk->setFocus();
            // Returning true swallows the key, so neither the edit nor the dialog acts on the same
            // Enter.
            return true;
        }
        if (key == Qt::Key_F8 && (AWatched == ed_cod_imovel || AWatched == ed_cod_contribuinte)) {
            // The cast holds because the condition above admits only the two code edits. F8
            // therefore opens the same search as the ellipsis button.
            static_cast<Platform::Widgets::TButtonEdit*>(AWatched)->ClickButton();
            return true;
        }
    } else if (AEvent->type() == QEvent::FocusOut && (AWatched == ed_data1 || AWatched == ed_data2)) {
        auto* data = static_cast<Platform::Widgets::TMaskEdit*>(AWatched);
        // Name and text are copied now because the check runs later from the event queue, when the
        // edit may hold something else. With this as the context object, Qt drops the pending call
        // if the dialog is destroyed first.
        const std::string nome = data->objectName().toStdString();
        const std::string texto = TextoDataPeriodo(data);
        // The check runs once the focus has settled, so its message box never fights the focus change.
        QMetaObject::invokeMethod(
            this, [this, nome, texto] { FPresenter.SairDaData(nome, texto); }, Qt::QueuedConnection);
    }
    // The focus-out is not consumed: the edit still gets it and finishes its own handling.
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFEscolherPeriodoIPTU::Ok() {
    // All inputs are copied before Confirmar looks at them. Tipo is missing here because
    // TipoAlterado keeps it current.
    FPresenter.Data1Texto = TextoDataPeriodo(ed_data1);
    FPresenter.Data2Texto = TextoDataPeriodo(ed_data2);
    // Only the leading letter is passed on: "P - Pago" gives "P". The entries must keep their
    // letter first.
    FPresenter.Situacao =
        cb_situacao->currentIndex() < 0 ? std::string() : cb_situacao->currentText().left(1).toStdString();
    FPresenter.Imovel = ed_cod_imovel->text().toStdString();
    FPresenter.Contribuinte = ed_cod_contribuinte->text().toStdString();
    if (FPresenter.Confirmar())
        accept();
}

void RelacaoDAMsIPTU(QWidget* AParent) {
    TFEscolherPeriodoIPTU dialogo(AParent);
    // Cancelling, Esc and the close button all end here without a report.
    if (dialogo.exec() != QDialog::Accepted)
        return;
    // A reference into the dialog's presenter, valid because the dialog is a local that lives
    // until the function returns.
    const auto& p = dialogo.Presenter();
    using Zuv::Reports::TFuncoesRelatorios;
    // The property is asked first, then the taxpayer. With both empty the report covers the period
    // and situation alone.
    if (!p.imovel.empty())
        TFuncoesRelatorios::ImprimirDAMsIPTUImovel(p.data1, p.data2, p.imovel, p.status_dam);
    else if (!p.contribuinte.empty())
        TFuncoesRelatorios::ImprimirDAMsIPTUContribuinte(p.data1, p.data2, p.contribuinte, p.status_dam);
    else
        TFuncoesRelatorios::ImprimirDAMsIPTU(p.data1, p.data2, p.status_dam);
}

} // namespace Zuv::Ui::Iptu

#include "moc_UFEscolherPeriodoIPTU.cpp"
