// The modal dialog that settles one payment slip by hand ("Baixar DAM") over TBaixarDAMPresenter.
#include "UFBaixarDAM.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Widgets.Controls.h"
#include "tax/dam/UFuncoes.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"
#include "Vantrel.UI.Base.h"
#include "Vantrel.Utils.Dialog.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Dam {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

// The constructor falls back on this when the caller passes no connection provider.
std::shared_ptr<Platform::Db::IDBConnection> ConexaoDaThread() {
    return Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

// Asks the database for the date, so the payment checks do not depend on the workstation's clock.
TDateTime DataServidor(const std::shared_ptr<Platform::Db::IDBConnection>& AConexao) {
    auto query = Vantrel::Persistence::TFireDacQuery::New(AConexao);
    return Vantrel::Persistence::TPersistenceUtils::getData(*query);
}

// Reads a single parameters object and returns the daily rate with the optional ceiling. When
// there is none, the pair comes back with a default rate and no ceiling.
std::pair<TDecimal, std::optional<TDecimal>> ParametrosMulta(Vantrel::Persistence::IDAO<void>& ADAO) {
    auto parametro = ADAO.CreateCriteria(typeid(Zuv::Model::TParametro))
                         .Take(1)
                         .UniqueObject()
                         .As<Zuv::Model::TParametro>();
    if (!parametro)
        return {};
    ADAO.Refresh(parametro);
    // A ceiling the parameters leave empty is no ceiling at all.
    std::optional<TDecimal> teto;
    if (parametro->MultaTeto().HasValue())
        teto = parametro->MultaTeto().Value();
    return {parametro->MultaDiaria().ValueOrDefault(), teto};
}

// Both lambdas hold the connection by shared pointer, which keeps it alive as long as the
// presenter keeps this source.
TSelicFonte SelicDaConexao(std::shared_ptr<Platform::Db::IDBConnection> AConexao) {
    return {[AConexao](TDateTime v, TDateTime p) {
                return Zuv::Dam::TFuncoesSelic::selic_acumulada(v, p, AConexao);
            },
            [AConexao](TDateTime v, TDateTime p) {
                return Zuv::Dam::TFuncoesSelic::selic_falta_mes(v, p, AConexao);
            }};
}

// Every button and field handler that does real work goes through here, because an exception must
// not travel out of a slot into Qt's event loop.
void Protegido(const std::function<void()>& ATrabalho) {
    try {
        ATrabalho();
    } catch (...) {
        Zuv::Ui::HandleException(std::current_exception());
    }
}

// An incomplete or impossible date gives no value. Recalcular then clears fine and interest, and
// Validar asks for the date.
std::optional<TDateTime> Data(const Platform::Widgets::TMaskEdit& AEdit) {
    TDateTime data;
    if (AEdit.IsValidDate() && Platform::Rtl::TryStrToDate(AEdit.text().toStdString(), data))
        return data;
    return std::nullopt;
}

// Text the edit cannot turn into a number counts as empty, so a half-typed amount raises no error
// while the fields are read.
std::optional<TDecimal> ValorOpcional(const Platform::Widgets::TCurrencyEdit& AEdit) {
    try {
        return AEdit.HasValue() ? std::optional<TDecimal>(AEdit.Value()) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TDecimal Valor(const Platform::Widgets::TCurrencyEdit& AEdit) {
    return ValorOpcional(AEdit).value_or(TDecimal(0));
}

Platform::Widgets::TCurrencyEdit* CampoMoeda(QWidget* AParent, const char* ANome) {
    auto* edit = new Platform::Widgets::TCurrencyEdit(AParent);
    edit->setObjectName(QString::fromLatin1(ANome));
    return edit;
}

// The layout is returned without a parent; the form layout takes ownership when the row is added.
QLayout* JurosComSelic(QWidget* AJuros, QPushButton* ASelic) {
    auto* juros = new QHBoxLayout;
    juros->addWidget(AJuros);
    juros->addWidget(ASelic);
    return juros;
}

// Installing the outer layout on the dialog hands it the form and the button row. The stretch
// comes before the buttons, which keeps them to the right.
void MontarDialogo(QDialog* ADialogo, QFormLayout* AForm, std::initializer_list<QPushButton*> ABotoes) {
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton* b : ABotoes)
        botoes->addWidget(b);
    auto* layout = new QVBoxLayout(ADialogo);
    layout->addLayout(AForm);
    layout->addLayout(botoes);
}

// The dialog is the context object of each connection, so Qt drops them with it. Each lambda holds
// its own copy of the callback, which therefore outlives this call.
void RecalcularAoSair(QDialog* ADialogo, std::initializer_list<QLineEdit*> AEdits,
                      std::function<void()> ARecalcular) {
    for (QLineEdit* edit : AEdits)
        QObject::connect(edit, &QLineEdit::editingFinished, ADialogo,
                         [ARecalcular] { Protegido(ARecalcular); });
}

// True only when there is no error and the user confirms. An error is shown first and the focus
// goes to ACampo, without the question being asked.
bool ConfirmarSemErro(const std::string& AErro, QWidget* ACampo, const std::string& APergunta) {
    if (!AErro.empty()) {
        TDialogUtils::ShowMessage(AErro, TMsgDlgType::mtInformation);
        ACampo->setFocus();
        return false;
    }
    return TDialogUtils::Confirmation("Confirmação", APergunta, Vantrel::Core::TDialogButton::bYes);
}

// Loads the slip, the fine parameters and the server date over one connection, and builds the
// presenter before any widget, since Mostrar fills the widgets from it. An unknown slip code
// throws before the dialog has any control.
TFBaixarDAM::TFBaixarDAM(int id_dam, TConexaoProvider AConexao, QWidget* AParent)
    : QDialog(AParent), FIdDam(id_dam) {
    setObjectName(QStringLiteral("FBaixarDAM"));
    setWindowTitle(QStringLiteral("Baixar DAM"));
    auto conexao = AConexao ? AConexao() : ConexaoDaThread();
    FDAO = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, conexao);
    auto dam = FDAO->Find(typeid(Zuv::Model::TDam), TValue(id_dam)).As<Zuv::Model::TDam>();
    if (!dam)
        throw Platform::Rtl::EArgumentException("Não existe DAM com o código " + std::to_string(id_dam) +
                                                ".");
    const auto [diaria, teto] = ParametrosMulta(*FDAO);
    FPresenter = std::make_unique<TBaixarDAMPresenter>(
        TBaixarDAMPresenter::DadosDoDam(*dam, diaria, teto, DataServidor(conexao)), SelicDaConexao(conexao));

    ed_data_pagamento = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, this);
    ed_data_pagamento->setObjectName(QStringLiteral("ed_data_pagamento"));
    ed_multa = CampoMoeda(this, "ed_multa");
    ed_juros = CampoMoeda(this, "ed_juros");
    ed_desconto = CampoMoeda(this, "ed_desconto");
    lb_valor_dam = new QLabel(this);
    lb_vencimento = new QLabel(this);
    lb_valor_pagar = new QLabel(this);
    lb_valor_pagar->setObjectName(QStringLiteral("lb_valor_pagar"));
    btSelic = new QPushButton(QStringLiteral("SELIC"), this);
    btDarBaixa = new QPushButton(QStringLiteral("Dar Baixa"), this);
    btDarBaixa->setObjectName(QStringLiteral("btDarBaixa"));
    btFechar = new QPushButton(QStringLiteral("Fechar [ESC]"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Valor do DAM:"), lb_valor_dam);
    form->addRow(QStringLiteral("Vencimento:"), lb_vencimento);
    form->addRow(QStringLiteral("Data de Pagamento:"), ed_data_pagamento);
    form->addRow(QStringLiteral("Multa:"), ed_multa);
    form->addRow(QStringLiteral("Juros:"), JurosComSelic(ed_juros, btSelic));
    form->addRow(QStringLiteral("Desconto:"), ed_desconto);
    form->addRow(QStringLiteral("Valor a Pagar:"), lb_valor_pagar);
    MontarDialogo(this, form, {btDarBaixa, btFechar});

    // The presenter's first values reach the fields before the handlers are connected, so the
    // first edit that is reported starts from a consistent state.
    FPresenter->Iniciar();
    Mostrar();
    // Each finished edit makes the same round: fields into the presenter, rules applied, results
    // back into the fields.
    RecalcularAoSair(this, {ed_data_pagamento, ed_multa, ed_juros, ed_desconto}, [this] {
        LerCampos();
        FPresenter->Recalcular();
        Mostrar();
    });
    connect(btSelic, &QPushButton::clicked, this, [this] { Protegido([this] { Selic(); }); });
    connect(btDarBaixa, &QPushButton::clicked, this, [this] { Protegido([this] { DarBaixa(); }); });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    ed_data_pagamento->setFocus();
}

// The fields report the end of editing when the window closes, after this form's members are gone.
TFBaixarDAM::~TFBaixarDAM() {
    Zuv::Ui::DisconnectFormHandlers(this);
}

// Replaces all four presenter inputs at once. Empty amounts become zero, while an invalid date
// becomes no date.
void TFBaixarDAM::LerCampos() {
    FPresenter->DataPagamento = Data(*ed_data_pagamento);
    FPresenter->Multa = Valor(*ed_multa);
    FPresenter->Juros = Valor(*ed_juros);
    FPresenter->Desconto = Valor(*ed_desconto);
}

void TFBaixarDAM::Mostrar() {
    // Disabling a field that has the focus moves the focus away, which can end its editing and
    // call the handler again from inside this method. The flag makes that nested call return
    // instead of refilling the fields halfway.
    if (FRecalculando)
        return;
    FRecalculando = true;
    const auto& p = *FPresenter;
    lb_valor_dam->setText(QString::fromStdString(p.ValorDoDamTexto()));
    lb_vencimento->setText(QString::fromStdString(p.VencimentoTexto()));
    // Without a valid date the text stays as typed, so the user can correct it.
    if (p.DataPagamento)
        ed_data_pagamento->setText(
            QString::fromStdString(Platform::Rtl::FormatDateTime("dd/mm/yyyy", *p.DataPagamento)));
    ed_multa->SetValue(p.Multa);
    ed_juros->SetValue(p.Juros);
    ed_desconto->SetValue(p.Desconto);
    ed_multa->setEnabled(p.MultaHabilitada());
    ed_juros->setEnabled(p.JurosHabilitado());
    lb_valor_pagar->setText(QString::fromStdString(p.ValorAPagarTexto()));
    FRecalculando = false;
}

void TFBaixarDAM::Selic() {
    // CalcularSelic works on the presenter's date and interest flag, so both are brought up to
    // date from the fields first.
    LerCampos();
    FPresenter->Recalcular();
    const std::string erro = FPresenter->CalcularSelic();
    Mostrar();
    if (!erro.empty()) {
        TDialogUtils::ShowMessage(erro, TMsgDlgType::mtInformation);
        ed_data_pagamento->setFocus();
    }
}

// Reads and recalculates once more before checking, so the amounts on screen when the user
// confirms are the ones that AplicarBaixa stores.
void TFBaixarDAM::DarBaixa() {
    LerCampos();
    FPresenter->Recalcular();
    Mostrar();
    // Nothing in the slip changes until the checks pass and the user agrees.
    if (!ConfirmarSemErro(FPresenter->Validar(), ed_data_pagamento, "Registrar Baixa do DAM?"))
        return;
    auto dam = FDAO->Find(typeid(Zuv::Model::TDam), TValue(FIdDam)).As<Zuv::Model::TDam>();
    // This changes only the object in memory; the Flush inside the transaction below writes it.
    FPresenter->AplicarBaixa(*dam);
    {
        Vantrel::Persistence::TTransactionGuard transacao(*FDAO);
        try {
            FDAO->Flush();
            transacao.Commit();
        } catch (...) {
            // The rollback undoes the database side, then Refresh reloads the slip so that the
            // object does not keep a settlement that was never stored. The rethrow ends in
            // Protegido and skips accept, so the dialog stays open for another try.
            transacao.Rollback();
            FDAO->Refresh(dam);
            throw;
        }
    }
    TDialogUtils::ShowMessage("Baixa realizada!", TMsgDlgType::mtInformation);
    accept();
}

// Enter walks through the fields in the presenter's order instead of pressing a button, as QDialog
// would do with its default one.
void TFBaixarDAM::keyPressEvent(QKeyEvent* AEvent) {
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        using C = TBaixarDAMPresenter::TCampo;
        // DarBaixa here means that none of the first three fields has the focus.
        C atual = C::DarBaixa;
        QWidget* foco = focusWidget();
        if (foco == ed_data_pagamento)
            atual = C::DataPagamento;
        else if (foco == ed_multa)
            atual = C::Multa;
        else if (foco == ed_juros)
            atual = C::Juros;
        // The discount needs its own test because it leaves atual at DarBaixa, from which Proximo
        // also answers the button. With the focus elsewhere, Enter falls through to QDialog.
        if (foco == ed_desconto || atual != C::DarBaixa) {
            const C proximo = FPresenter->Proximo(atual);
            QWidget* destino = proximo == C::Multa      ? static_cast<QWidget*>(ed_multa)
                               : proximo == C::Juros    ? static_cast<QWidget*>(ed_juros)
                               : proximo == C::Desconto ? static_cast<QWidget*>(ed_desconto)
                                                        : static_cast<QWidget*>(btDarBaixa);
            destino->setFocus();
            return;
        }
    }
    // Keeps the standard handling of the other keys, such as Escape closing the dialog by reject.
    QDialog::keyPressEvent(AEvent);
}

} // namespace Zuv::Ui::Dam

#include "moc_UFBaixarDAM.cpp"
