// The dialog "Alterar Vencimento de DAM" over TAlterarVencimentoPresenter.
#include "UFAlterarVencimentoDAM.h"
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include "Platform.Db.Connection.h"
#include "Platform.Widgets.Controls.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Base.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Dam {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

// Reads the fine parameters and the server's date, builds the presenter from them, then the
// controls, then shows the presenter's state. The presenter must exist before the first Mostrar,
// and the handlers are connected only after it.
TFAlterarVencimentoDAM::TFAlterarVencimentoDAM(TDateTime DataVencimento, const TDecimal& ValorParcela,
                                               TConexaoProvider AConexao, QWidget* AParent)
    : QDialog(AParent) {
    setObjectName(QStringLiteral("FAlterarVencimentoDAM"));
    setWindowTitle(QStringLiteral("Alterar Vencimento de DAM"));
    // An empty provider falls back on the connection of the current thread.
    auto conexao = AConexao ? AConexao() : ConexaoDaThread();
    Vantrel::Persistence::TGenericDAO<> dao(true, conexao);
    // The daily rate and the ceiling are read once here and copied into the presenter, so a change
    // of the parameters while the dialog is open has no effect on it.
    const auto [diaria, teto] = ParametrosMulta(dao);
    FPresenter = std::make_unique<TAlterarVencimentoPresenter>(
        TAlterarVencimentoPresenter::RDados{DataVencimento, ValorParcela, diaria, teto,
                                            DataServidor(conexao)},
        SelicDaConexao(conexao));

    ed_novo_vencimento = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, this);
    ed_novo_vencimento->setObjectName(QStringLiteral("ed_novo_vencimento"));
    ed_multa = CampoMoeda(this, "ed_multa");
    ed_juros = CampoMoeda(this, "ed_juros");
    ed_multa_aplicada = CampoMoeda(this, "ed_multa_aplicada");
    lb_valor_dam = new QLabel(this);
    lb_vencimento_original = new QLabel(this);
    lb_valor_pagar = new QLabel(this);
    btSelic = new QPushButton(QStringLiteral("SELIC"), this);
    btAlterar = new QPushButton(QStringLiteral("Alterar Vencimento"), this);
    btAlterar->setObjectName(QStringLiteral("btAlterar"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Valor do DAM:"), lb_valor_dam);
    form->addRow(QStringLiteral("Vencimento Original:"), lb_vencimento_original);
    form->addRow(QStringLiteral("Novo Vencimento:"), ed_novo_vencimento);
    form->addRow(QStringLiteral("Juros de Mora:"), ed_multa);
    form->addRow(QStringLiteral("Juros:"), JurosComSelic(ed_juros, btSelic));
    form->addRow(QStringLiteral("Multa Aplicada (%):"), ed_multa_aplicada);
    form->addRow(QStringLiteral("Valor a Pagar:"), lb_valor_pagar);
    MontarDialogo(this, form, {btAlterar, btCancelar});

    FPresenter->Iniciar();
    Mostrar();
    // textEdited reports the user's typing and not text set by the program, so a computed charge
    // written by the dialog does not count as typed. The interest field is left out: typing there
    // must not stop the late charge from following the date.
    for (QLineEdit* edit : std::initializer_list<QLineEdit*>{ed_multa, ed_multa_aplicada})
        connect(edit, &QLineEdit::textEdited, this, [this] { FPresenter->UsuarioDigitouEncargos(); });
    // The order matters: the fields are read first, else Recalcular would work on old values and
    // Mostrar would write them over what was just typed.
    RecalcularAoSair(this, {ed_novo_vencimento, ed_multa, ed_juros, ed_multa_aplicada}, [this] {
        LerCampos();
        FPresenter->Recalcular();
        Mostrar();
    });
    connect(btSelic, &QPushButton::clicked, this, [this] { Protegido([this] { Selic(); }); });
    connect(btAlterar, &QPushButton::clicked, this, [this] { Protegido([this] { AlterarVencimento(); }); });
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_novo_vencimento->setFocus();
}

// The fields report the end of editing when the window closes, after this form's members are gone.
TFAlterarVencimentoDAM::~TFAlterarVencimentoDAM() {
    Zuv::Ui::DisconnectFormHandlers(this);
}

// The presenter takes all four fields as they stand, computed values included; Recalcular then
// replaces the late charge unless the user typed one.
void TFAlterarVencimentoDAM::LerCampos() {
    FPresenter->DataNovoVencimento = Data(*ed_novo_vencimento);
    FPresenter->Multa = Valor(*ed_multa);
    FPresenter->Juros = Valor(*ed_juros);
    FPresenter->MultaAplicadaPercentual = Valor(*ed_multa_aplicada);
}

// Setting a field may bring control back here through the fields' own handlers; the flag makes
// such a nested call return at once instead of writing the fields again halfway.
void TFAlterarVencimentoDAM::Mostrar() {
    if (FRecalculando)
        return;
    FRecalculando = true;
    const auto& p = *FPresenter;
    lb_valor_dam->setText(QString::fromStdString(p.ValorDoDamTexto()));
    lb_vencimento_original->setText(QString::fromStdString(p.VencimentoOriginalTexto()));
    // Without a date the field is left as it is, not cleared.
    if (p.DataNovoVencimento)
        ed_novo_vencimento->setText(
            QString::fromStdString(Platform::Rtl::FormatDateTime("dd/mm/yyyy", *p.DataNovoVencimento)));
    ed_multa->SetValue(p.Multa);
    ed_juros->SetValue(p.Juros);
    ed_multa_aplicada->SetValue(p.MultaAplicadaPercentual);
    ed_juros->setEnabled(p.JurosHabilitado());
    // The fine percentage applies to the sum with charges: a slip of 100.00 with 2.00 late charge
    // and 1.00 interest makes 103.00, and a fine of 10 adds 10.30, giving 113.30.
    lb_valor_pagar->setText(QString::fromStdString(p.ValorAPagarTexto()));
    FRecalculando = false;
}

// The fields are shown again whether or not the calculation worked, and before the message, so the
// user reads an error over up-to-date values.
void TFAlterarVencimentoDAM::Selic() {
    LerCampos();
    const std::string erro = FPresenter->CalcularSelic();
    Mostrar();
    if (!erro.empty())
        TDialogUtils::ShowMessage(erro, TMsgDlgType::mtInformation);
}

void TFAlterarVencimentoDAM::AlterarVencimento() {
    // Reading and recalculating once more makes the values that are checked, confirmed and handed
    // out the same ones the user sees.
    LerCampos();
    FPresenter->Recalcular();
    Mostrar();
    // Declining keeps the dialog open, so nothing is reported as changed.
    if (!ConfirmarSemErro(FPresenter->Validar(), ed_novo_vencimento, "Alterar o vencimento do DAM?"))
        return;
    // Confirmar dereferences the new date, so it may run only after Validar has refused a missing
    // one. The outputs are filled before accept, ready for a caller that reads them when the
    // dialog returns.
    FPresenter->Confirmar();
    accept();
}

} // namespace Zuv::Ui::Dam

#include "moc_UFAlterarVencimentoDAM.cpp"
