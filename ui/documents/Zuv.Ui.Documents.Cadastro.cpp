// What the three document register forms share on the base register form.
#include "Zuv.Ui.Documents.Cadastro.h"
#include <QLabel>
#include <QLineEdit>
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Documents.Alvara.Modelo.h"

namespace Zuv::Ui::Documents {

// AConexao goes to the base as it was passed, even when empty; only FConexao falls back to
// ConexaoDocumento, so the calls through it here always have a function behind them.
TFCadDocumento::TFCadDocumento(const QString& AName, std::string ADesignSQL, QWidget* AParent,
                               TConexaoDocumento AConexao)
    : TFVantrelUIBaseCadastro(AName, std::move(ADesignSQL), AParent, AConexao),
      FConexao(AConexao ? AConexao : TConexaoDocumento(&ConexaoDocumento)) {}

TFCadDocumento::~TFCadDocumento() {
    // Closing moves the focus out of an edit: its handlers must not run on a form being destroyed.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->blockSignals(true);
    // Blocked signals do not cover these callbacks, which are assigned members, so they are
    // emptied separately while the child edits still exist.
    for (auto* e : findChildren<Platform::Widgets::TButtonEdit*>()) {
        e->OnButtonClick = nullptr;
        e->OnChange = nullptr;
        e->OnExit = nullptr;
    }
}

void TFCadDocumento::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBaseCadastro::showEvent(AEvent);
    // A show event comes again whenever the window is hidden and reshown; a second pass would
    // start the new document over what was typed.
    if (FMostrado)
        return;
    // Set before the work below, so a show event arriving during Novo or after its failure does
    // not run it again.
    FMostrado = true;
    // Opened for a new document the base has started the entry: the form's part of it, then the mode's
    // controls.
    Guarded([this] {
        if (Inserindo())
            Novo();
        MostrarModo();
    });
}

bool TFCadDocumento::Inserindo() {
    return Presenter().State() == Zuv::Ui::TState::insert;
}

bool TFCadDocumento::Visualizacao() {
    return Presenter().Modo().Contains(Zuv::Ui::TStateOfVisualComponents::modoVisualizacao);
}

void TFCadDocumento::VerificarStatus(const char* ATabela, const char* AChave, int AId,
                                     const std::string& ADocumento) {
    // The status is read at this moment through the form's connection; a row that is gone reaches
    // the check as an empty status.
    Zuv::Documents::VerificarStatusDocumento(StatusNoBanco(*FConexao(), ATabela, AChave, AId), ADocumento);
}

bool TFCadDocumento::CodigosEncontrados(std::initializer_list<RCodigoLido> ACodigos) {
    // An empty label is the sign that a code named no row, so the labels must already reflect the
    // current codes. For example, "123" beside an empty label stops the save, while a blank or
    // disabled edit passes.
    for (const auto& c : ACodigos)
        if (c.Edit->isEnabled() && !c.Edit->text().trimmed().isEmpty() && c.Rotulo->text().isEmpty()) {
            Vantrel::Core::TDialogUtils::ShowMessage(MensagemNaoEncontrado(c.Edit),
                                                     Vantrel::Core::TMsgDlgType::mtInformation);
            setarFoco(c.Edit);
            return false;
        }
    return true;
}

void TFCadDocumento::FocarControle(const std::string& ANome) {
    if (auto* w = findChild<QWidget*>(Q(ANome)))
        setarFoco(w);
}

Platform::Orm::TObjectRef TFCadDocumento::RegistroDoCampo(const QLineEdit* AEdit, std::type_index AClasse) {
    const auto id = CodigoDoCampo(AEdit->text());
    // Blank text, "0" or a non-number ends here with a null reference, without a query.
    if (!id || !Presenter().DAO())
        return {};
    return Presenter().DAO()->Find(AClasse, Platform::Rtl::TValue(*id));
}

std::string TFCadDocumento::MensagemNaoEncontrado(const QLineEdit* AEdit) {
    const auto* edit = qobject_cast<const Platform::Widgets::TButtonEdit*>(AEdit);
    // The binding's parameters are asked for only once the edit is known to be registered.
    if (!edit || !ButtonEditManager().Registrado(edit))
        return {};
    return ButtonEditManager().Parametros(edit).GetMensagem();
}

void TFCadDocumento::AvisarNaoEncontrado(QLineEdit* AEdit) {
    if (!AEdit->text().trimmed().isEmpty() && AEdit->isEnabled()) {
        Vantrel::Core::TDialogUtils::ShowMessage(MensagemNaoEncontrado(AEdit),
                                                 Vantrel::Core::TMsgDlgType::mtInformation);
        AEdit->setFocus();
    }
}

// With "31/02/2024" and AAvisar true the result is false and AData keeps its value; with AAvisar
// false the same text gives true and AData becomes empty, so a silent caller cannot tell it from a
// blank edit.
bool TFCadDocumento::LerData(Platform::Widgets::TMaskEdit* AEdit, bool AAvisar,
                             std::optional<Platform::Rtl::TDateTime>& AData) {
    bool valida = true;
    const auto data = DataDoCampo(*AEdit, &valida);
    if (!valida && AAvisar) {
        Vantrel::Core::TDialogUtils::ShowMessage("Informe uma data válida!",
                                                 Vantrel::Core::TMsgDlgType::mtInformation);
        setarFoco(AEdit);
        return false;
    }
    AData = data;
    return true;
}

} // namespace Zuv::Ui::Documents

#include "moc_Zuv.Ui.Documents.Cadastro.cpp"
