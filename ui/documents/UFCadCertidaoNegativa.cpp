#include "UFCadCertidaoNegativa.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Documents {

namespace {

QLineEdit* CodigoCertidao(QWidget* AParent, const char* ANome) {
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(QString::fromLatin1(ANome));
    edit->setMaxLength(7);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), edit));
    return edit;
}

int CodigoDe(const QLineEdit* AEdit) {
    bool ok = false;
    const int valor = AEdit->text().toInt(&ok);
    return ok ? valor : 0;
}

}

TFCadCertidaoNegativa::TFCadCertidaoNegativa(QWidget* AParent, std::shared_ptr<Platform::Db::IDBConnection> AConexao)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      FPresenter(std::move(AConexao)) {
    setObjectName(QStringLiteral("FCadCertidaoNegativa"));
    setWindowTitle(QString::fromUtf8(TCertidaoNegativaPresenter::Titulo));
    auto* layout = new QVBoxLayout(this);
    auto* grupo = new QGroupBox(QStringLiteral("Contribuinte"), this);
    auto* campos = new QGridLayout(grupo);
    ed_modelo_certidao = CodigoCertidao(grupo, "ed_modelo_certidao");
    lb_modelo_certidao = new QLabel(grupo);
    lb_modelo_certidao->setObjectName(QStringLiteral("lb_modelo_certidao"));
    ed_contribuinte = CodigoCertidao(grupo, "ed_contribuinte");
    lb_contribuinte = new QLabel(grupo);
    lb_contribuinte->setObjectName(QStringLiteral("lb_contribuinte"));
    lb_cpf_cnpj_contribuinte = new QLabel(grupo);
    lb_cpf_cnpj_contribuinte->setObjectName(QStringLiteral("lb_cpf_cnpj_contribuinte"));
    campos->addWidget(new QLabel(QStringLiteral("Modelo...:"), grupo), 0, 0);
    campos->addWidget(ed_modelo_certidao, 0, 1);
    campos->addWidget(lb_modelo_certidao, 0, 2);
    campos->addWidget(new QLabel(QStringLiteral("Código...:"), grupo), 1, 0);
    campos->addWidget(ed_contribuinte, 1, 1);
    campos->addWidget(lb_contribuinte, 1, 2);
    campos->addWidget(new QLabel(QStringLiteral("CPF/CNPJ.:"), grupo), 2, 0);
    campos->addWidget(lb_cpf_cnpj_contribuinte, 2, 1, 1, 2);
    campos->setColumnMinimumWidth(2, 320);
    layout->addWidget(grupo);
    auto* botoes = new QHBoxLayout;
    bt_emitir = new QPushButton(QString::fromUtf8("Emitir Certidão"), this);
    bt_emitir->setObjectName(QStringLiteral("bt_emitir"));
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    bt_emitir->setAutoDefault(false);
    bt_cancelar->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(bt_emitir);
    botoes->addWidget(bt_cancelar);
    layout->addLayout(botoes);
    ed_modelo_certidao->installEventFilter(this);
    ed_contribuinte->installEventFilter(this);
    connect(ed_modelo_certidao, &QLineEdit::textChanged, this, &TFCadCertidaoNegativa::ModeloAlterado);
    connect(ed_contribuinte, &QLineEdit::textChanged, this, &TFCadCertidaoNegativa::ContribuinteAlterado);
    connect(bt_emitir, &QPushButton::clicked, this, &TFCadCertidaoNegativa::bt_emitirClick);
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TFCadCertidaoNegativa::~TFCadCertidaoNegativa() = default;

void TFCadCertidaoNegativa::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    const int modelo = FPresenter.ModeloPadrao();
    ed_modelo_certidao->setText(modelo > 0 ? QString::number(modelo) : QString());
    ed_contribuinte->setFocus(Qt::OtherFocusReason);
}

bool TFCadCertidaoNegativa::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bt_emitir->click();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFCadCertidaoNegativa::ModeloAlterado() {
    const auto titulo = FPresenter.TituloModelo(CodigoDe(ed_modelo_certidao));
    lb_modelo_certidao->setText(titulo ? QString::fromStdString(*titulo) : QString());
}

void TFCadCertidaoNegativa::ContribuinteAlterado() {
    const auto contribuinte = FPresenter.Contribuinte(CodigoDe(ed_contribuinte));
    lb_contribuinte->setText(contribuinte ? QString::fromStdString(contribuinte->Nome) : QString());
    lb_cpf_cnpj_contribuinte->setText(
        contribuinte ? QString::fromStdString(TCertidaoNegativaPresenter::DocumentoFormatado(*contribuinte)) : QString());
}

void TFCadCertidaoNegativa::bt_emitirClick() {
    try {
        Emitida = FPresenter.EmitirCertidao(ed_contribuinte->text().toStdString(),
                                            ed_modelo_certidao->text().toStdString(),
                                            lb_contribuinte->text().toStdString());
    } catch (const std::exception& e) {
        // The dialog stays open with its data.
        Vantrel::Core::TDialogUtils::ShowMessage(e.what(), Vantrel::Core::TMsgDlgType::mtError);
        return;
    }
    if (Emitida)
        accept();
    else if (ed_contribuinte->text().trimmed().isEmpty())
        ed_contribuinte->setFocus(Qt::OtherFocusReason);
}

}
