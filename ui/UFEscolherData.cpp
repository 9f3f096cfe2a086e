// A small modal dialog that asks for one date.
#include "UFEscolherData.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include "Platform.Widgets.Controls.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui {

// Asks for one date in a masked edit and hands it over in data once the dialog is accepted. Enter
// in the edit and a click on OK both go through Validar, which lets an empty edit pass; the click
// handler refuses emptiness itself. So Enter on an empty edit moves the focus to OK, and pressing
// OK then asks for the date. data is assigned just before accept(), so it is to be read after an
// accepted exec().
TFEscolherData::TFEscolherData(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FEscolherData"));
    setWindowTitle(QStringLiteral("Escolha a Data"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Data:"), this));
    FEdit = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, this);
    FEdit->setObjectName(QStringLiteral("ed_data1"));
    Platform::Widgets::SetTag(FEdit, 1);
    FEdit->installEventFilter(this);
    layout->addWidget(FEdit);
    FOk = new QPushButton(QStringLiteral("OK"), this);
    FOk->setObjectName(QStringLiteral("bt_ok"));
    FCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    FCancelar->setObjectName(QStringLiteral("bt_cancelar"));
    layout->addWidget(FOk);
    layout->addWidget(FCancelar);
    connect(FOk, &QPushButton::clicked, this, &TFEscolherData::bt_okClick);
    connect(FCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFEscolherData::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    FEdit->setFocus(Qt::OtherFocusReason);
}

bool TFEscolherData::Validar() {
    if (FEdit->Digits().isEmpty() || FEdit->IsValidDate())
        return true;
    Vantrel::Core::TDialogUtils::ShowMessage("Data Inválida!", Vantrel::Core::TMsgDlgType::mtWarning);
    FEdit->setFocus(Qt::OtherFocusReason);
    return false;
}

// Enter is swallowed whether the date is good or not. If it went on to the dialog, QDialog would
// press its default button, and the key would do more than check the date and move the focus.
bool TFEscolherData::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FEdit && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Validar())
                FOk->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFEscolherData::bt_okClick() {
    if (FEdit->Digits().isEmpty()) {
        setResult(0);
        Vantrel::Core::TDialogUtils::ShowMessage("Preencha os campos!",
                                                 Vantrel::Core::TMsgDlgType::mtWarning);
        FEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!Validar())
        return;
    // Empty and invalid texts have both returned by now, so the text converted here is one that
    // IsValidDate accepted.
    data = Platform::Rtl::StrToDate(FEdit->displayText().toStdString());
    accept();
}

} // namespace Zuv::Ui

#include "moc_UFEscolherData.cpp"
