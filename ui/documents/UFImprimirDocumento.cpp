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

namespace Zuv::Ui::Documents {

using Zuv::Reports::RImprimirAlvaraCampos;
using Zuv::Reports::TCampoImprimirAlvara;
using Zuv::Reports::TImprimirAlvaraPresenter;

namespace {

// An upper-case combo that holds "S" or "N": a typed "s" or "n" becomes its capital, any other character is
// dropped, and choosing an item keeps its letter.
QComboBox* ComboSimNao(QWidget* AParent, const char* ANome) {
    auto* combo = new QComboBox(AParent);
    combo->setObjectName(QString::fromLatin1(ANome));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItem(QString::fromUtf8(TImprimirAlvaraPresenter::ItemSim));
    combo->addItem(QString::fromUtf8(TImprimirAlvaraPresenter::ItemNao));
    combo->lineEdit()->setMaxLength(1);
    // No completion: the letter typed is the whole value.
    combo->setCompleter(nullptr);
    const auto normalizar = [combo](const QString& ATexto) {
        const QString letra =
            QString::fromStdString(TImprimirAlvaraPresenter::Normalizar(ATexto.toStdString()));
        if (combo->currentText() != letra)
            combo->setEditText(letra);
    };
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, normalizar);
    QObject::connect(combo, &QComboBox::textActivated, combo, normalizar);
    combo->setEditText(QString());
    return combo;
}

} // namespace

TFImprimirDocumento::TFImprimirDocumento(const RDescritorImprimir& ADescritor, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName(QString::fromLatin1(ADescritor.Janela));
    setWindowTitle(QString::fromUtf8(TImprimirAlvaraPresenter::Titulo));
    auto* layout = new QVBoxLayout(this);
    auto* grupo = new QGroupBox(QStringLiteral("Imprimir"), this);
    auto* campos = new QGridLayout(grupo);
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
    for (QWidget* controle :
         {static_cast<QWidget*>(ed_documento), static_cast<QWidget*>(ed_documento->lineEdit()),
          static_cast<QWidget*>(ed_dam), static_cast<QWidget*>(ed_dam->lineEdit()),
          static_cast<QWidget*>(ck_vias_dam), static_cast<QWidget*>(btEmitir)})
        controle->installEventFilter(this);
    connect(btEmitir, &QPushButton::clicked, this, &TFImprimirDocumento::Emitir);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

RImprimirAlvaraCampos TFImprimirDocumento::Campos() const {
    RImprimirAlvaraCampos campos;
    campos.Alvara = ed_documento->currentText().toStdString();
    campos.Dam = ed_dam->currentText().toStdString();
    campos.ViasSeparadas = ck_vias_dam->isChecked();
    campos.DamHabilitado = ed_dam->isEnabled();
    campos.EmitirHabilitado = btEmitir->isEnabled();
    const QWidget* foco = focusWidget();
    if (foco == ed_dam || foco == ed_dam->lineEdit())
        campos.Foco = TCampoImprimirAlvara::ed_dam;
    else if (foco == ck_vias_dam)
        campos.Foco = TCampoImprimirAlvara::ck_vias_dam;
    else if (foco == btEmitir)
        campos.Foco = TCampoImprimirAlvara::btn_emitir;
    return campos;
}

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
    RImprimirAlvaraCampos campos = Campos();
    FPresenter.AoMostrar(campos);
    ed_documento->setEditText(QString::fromStdString(campos.Alvara));
    ed_dam->setEditText(QString::fromStdString(campos.Dam));
    Focar(campos.Foco);
}

bool TFImprimirDocumento::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && AWatched != btEmitir) {
            RImprimirAlvaraCampos campos = Campos();
            FPresenter.Enter(campos);
            Focar(campos.Foco);
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && AWatched == btEmitir) {
            if (btEmitir->isEnabled())
                btEmitir->click();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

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
