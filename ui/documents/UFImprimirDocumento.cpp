// The common print-options dialog of the issued documents, over the permit's presenter.
#include "UFImprimirDocumento.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "Vantrel.UI.Campos.h"
#include "Zuv.Ui.Documents.Campos.h"

namespace Zuv::Ui::Documents {

using Zuv::Reports::RImprimirAlvaraCampos;
using Zuv::Reports::TCampoImprimirAlvara;
using Zuv::Reports::TImprimirAlvaraPresenter;

namespace {

// A fixed list of "S - Sim" and "N - Não" that keeps the letter: typing "s" or "n" chooses its item, any
// other key nothing.
QComboBox* ComboSimNao(QWidget* AParent, const char* ANome) {
    return Zuv::Ui::NovaEscolha(AParent, QString::fromLatin1(ANome),
                                {TImprimirAlvaraPresenter::ItemSim, TImprimirAlvaraPresenter::ItemNao});
}

} // namespace

// Asks whether to print a document and its DAM, and whether the DAM copies go on separate sheets.
// The descriptor supplies the names and captions, so one dialog serves several documents. The
// decisions are the presenter's: Campos() gathers the controls into a record, a presenter method
// changes it, and the dialog puts back the parts that concern the step, which are the choices and
// focus on show, the focus on Enter, and the button state on Emitir. The caller reads the results
// from the public fields after the dialog is accepted.
TFImprimirDocumento::TFImprimirDocumento(const RDescritorImprimir& ADescritor, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName(QString::fromLatin1(ADescritor.Janela));
    setWindowTitle(QString::fromUtf8(TImprimirAlvaraPresenter::Titulo));
    auto* layout = new QVBoxLayout(this);
    auto* grupo = new QGroupBox(QStringLiteral("Imprimir"), this);
    auto* campos = new QGridLayout(grupo);
    // The descriptor's Campo becomes the combo's name, "ed_alvara" for the business permit, while
    // the code here knows the control only as ed_documento.
    ed_documento = ComboSimNao(grupo, ADescritor.Campo);
    ed_dam = ComboSimNao(grupo, "ed_dam");
    campos->addWidget(new QLabel(QString::fromUtf8(ADescritor.Legenda), grupo), 0, 0);
    campos->addWidget(ed_documento, 0, 1);
    campos->addWidget(new QLabel(QStringLiteral("DAM...............:"), grupo), 1, 0);
    campos->addWidget(ed_dam, 1, 1);
    ck_vias_dam = new QCheckBox(QStringLiteral("Vias do DAM em folhas separadas"), grupo);
    ck_vias_dam->setObjectName(QStringLiteral("ck_vias_dam"));
    campos->addWidget(ck_vias_dam, 2, 0, 1, 2);
    layout->addWidget(grupo);
    auto* botoes = new QHBoxLayout;
    btEmitir = new QPushButton(QString::fromUtf8(ADescritor.Botao), this);
    btEmitir->setObjectName(QStringLiteral("btEmitir"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    // Enter on a control moves the focus; only the button itself emits.
    btEmitir->setAutoDefault(false);
    btCancelar->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(btEmitir);
    botoes->addWidget(btCancelar);
    layout->addLayout(botoes);
    // A window of a fixed size: the window system gets it as both the least and the greatest size, which
    // every one of them keeps (the hint alone is kept by Windows only).
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget* controle : std::initializer_list<QWidget*>{ed_documento, ed_dam, ck_vias_dam, btEmitir})
        controle->installEventFilter(this);
    Zuv::Ui::Documents::ItensInteiros(*this);
    connect(btEmitir, &QPushButton::clicked, this, &TFImprimirDocumento::Emitir);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// A snapshot of the controls for the presenter: changing the record changes nothing on screen
// until the caller writes it back.
RImprimirAlvaraCampos TFImprimirDocumento::Campos() const {
    RImprimirAlvaraCampos campos;
    campos.Alvara = Zuv::Ui::CodigoEscolhido(ed_documento);
    campos.Dam = Zuv::Ui::CodigoEscolhido(ed_dam);
    campos.ViasSeparadas = ck_vias_dam->isChecked();
    campos.DamHabilitado = ed_dam->isEnabled();
    campos.EmitirHabilitado = btEmitir->isEnabled();
    // focusWidget() gives this window's own focus control even when the window is not active. If
    // it is none of the three tested below, Foco keeps the record's default.
    const QWidget* foco = focusWidget();
    if (foco == ed_dam)
        campos.Foco = TCampoImprimirAlvara::ed_dam;
    else if (foco == ck_vias_dam)
        campos.Foco = TCampoImprimirAlvara::ck_vias_dam;
    else if (foco == btEmitir)
        campos.Foco = TCampoImprimirAlvara::btn_emitir;
    return campos;
}

// The way back from the presenter's field names to the controls; ed_alvara stands for ed_documento
// whatever the document is.
void TFImprimirDocumento::Focar(TCampoImprimirAlvara ACampo) {
    switch (ACampo) {
    case TCampoImprimirAlvara::ed_alvara:
        ed_documento->setFocus(Qt::OtherFocusReason);
        break;
    case TCampoImprimirAlvara::ed_dam:
        ed_dam->setFocus(Qt::OtherFocusReason);
        break;
    case TCampoImprimirAlvara::ck_vias_dam:
        ck_vias_dam->setFocus(Qt::OtherFocusReason);
        break;
    case TCampoImprimirAlvara::btn_emitir:
        btEmitir->setFocus(Qt::OtherFocusReason);
        break;
    }
}

void TFImprimirDocumento::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    // A letter chosen earlier through Preselecionar is already in this record, so the presenter
    // sees it before the combos are set from what it returns.
    RImprimirAlvaraCampos campos = Campos();
    FPresenter.AoMostrar(campos);
    Zuv::Ui::EscolherCodigo(ed_documento, campos.Alvara);
    Zuv::Ui::EscolherCodigo(ed_dam, campos.Dam);
    Focar(campos.Foco);
}

// Handles typed letters in the two choices, then Enter. Other events go on to the base class.
bool TFImprimirDocumento::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(AEvent);
        const int key = tecla->key();
        // A choice takes the letter typed as its whole value, whatever was typed before it.
        auto* escolha = qobject_cast<QComboBox*>(AWatched);
        // Enter and Tab carry control characters, which are not printable, so they pass this test
        // and keep their own meaning. Space is printable and is taken here, so it does not open
        // the list.
        if (escolha && (escolha == ed_documento || escolha == ed_dam) && !tecla->text().isEmpty() &&
            tecla->text().at(0).isPrint()) {
            const std::string letra =
                TImprimirAlvaraPresenter::Normalizar(tecla->text().toUpper().toStdString());
            // A letter that normalizes to nothing leaves the choice as it was. The key is consumed
            // either way, which keeps the combo's own search by typing from running.
            if (!letra.empty())
                Zuv::Ui::EscolherCodigo(escolha, letra);
            return true;
        }
        // The presenter picks the next control from the focus and the enabled state in the record,
        // and only the focus is written back.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && AWatched != btEmitir) {
            RImprimirAlvaraCampos campos = Campos();
            FPresenter.Enter(campos);
            Focar(campos.Foco);
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && AWatched == btEmitir) {
            // With the button disabled Enter does nothing, but it is still consumed.
            if (btEmitir->isEnabled())
                btEmitir->click();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

// Call it before the dialog is shown, so that showEvent hands the letter to the presenter.
void TFImprimirDocumento::Preselecionar(const std::string& ALetra) {
    Zuv::Ui::EscolherCodigo(ed_documento, TImprimirAlvaraPresenter::Normalizar(ALetra));
}

// The results are copied before accept(), because the caller reads them once the dialog has
// closed. Cancelar goes straight to reject and copies nothing, so the three fields then keep the
// values they had.
void TFImprimirDocumento::Emitir() {
    RImprimirAlvaraCampos campos = Campos();
    FPresenter.Emitir(campos);
    btEmitir->setEnabled(campos.EmitirHabilitado);
    ImprimirDocumento = FPresenter.ImprimirAlvara;
    ImprimirDam = FPresenter.ImprimirDam;
    DamFolhaSeparada = FPresenter.DamFolhaSeparada;
    accept();
}

} // namespace Zuv::Ui::Documents

#include "moc_UFImprimirDocumento.cpp"
