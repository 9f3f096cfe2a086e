// The lookup editors of the register screens: an editor bound (by form and editor name) to an entity class T
// and its register screen F. Typing a code looks it up with one statement over F's grid SQL (the code a bound
// parameter), shows the description in the label and stores the entity in the host entity's reference of type
// T; a code that finds nothing blocks the change of edit page and, on leaving, returns the focus with the
// binding's message, once for each leave (the leaves that giving the focus back or the message box cause
// check nothing). The button opens F as a drop-down under the editor or as a modal dialog and writes the
// chosen code back. One manager per process (ButtonEditManager()); everything on the main thread.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>
#include <QtCore/qnamespace.h>
#include "Vantrel.Persistence.Interfaces.h"
#include "Vantrel.UI.ButtonEdit.Types.h"
#include "Vantrel.UI.Grid.Interfaces.h"

namespace Zuv::Ui {

class TButtonEditManager {
public:
    TButtonEditManager();
    ~TButtonEditManager();

    // The full form: every other overload comes here.
    template <class T, class F>
    void RegistrarButtonEdit(Platform::Widgets::TButtonEdit* AEdit, bool AAbrirPopup,
                             TProcButtonEditRegister ARegistro, TProcButtonEditOnChange AOnChange = nullptr,
                             TProcButtonEditOnBeforeClick AOnBeforeClick = nullptr,
                             TProcButtonEditOnAfterClick AOnAfterClick = nullptr) {
        Registrar(AEdit, AAbrirPopup, std::move(ARegistro), std::move(AOnChange), std::move(AOnBeforeClick),
                  std::move(AOnAfterClick), typeid(T), typeid(F),
                  [](QWidget* AParent) -> TFVantrelUIBaseCadastro* { return new F(AParent); });
    }
    template <class T, class F>
    void RegistrarButtonEdit(Platform::Widgets::TButtonEdit* AEdit, TProcButtonEditRegister ARegistro,
                             TProcButtonEditOnChange AOnChange = nullptr,
                             TProcButtonEditOnBeforeClick AOnBeforeClick = nullptr) {
        RegistrarButtonEdit<T, F>(AEdit, true, std::move(ARegistro), std::move(AOnChange),
                                  std::move(AOnBeforeClick));
    }
    // The texts form: a register procedure that hands back the given texts.
    template <class T, class F>
    void RegistrarButtonEdit(Platform::Widgets::TButtonEdit* AEdit, QLabel* A_label,
                             const std::string& A_propriedade_retorno,
                             const std::string& A_propriedade_descricao, const std::string& A_titulo,
                             const std::string& A_mensagem, TModo A_modo, bool AAbrirPopup,
                             const std::string& A_sql_where = {}, TProcButtonEditOnChange AOnChange = nullptr,
                             TProcButtonEditOnBeforeClick AOnBeforeClick = nullptr,
                             TProcButtonEditOnAfterClick AOnAfterClick = nullptr) {
        RegistrarButtonEdit<T, F>(AEdit, AAbrirPopup,
                                  TextosFixos(A_label, A_propriedade_retorno, A_propriedade_descricao,
                                              A_titulo, A_mensagem, A_modo, A_sql_where),
                                  std::move(AOnChange), std::move(AOnBeforeClick), std::move(AOnAfterClick));
    }
    // The texts form without return member: the code is the identifier.
    template <class T, class F>
    void RegistrarButtonEdit(Platform::Widgets::TButtonEdit* AEdit, QLabel* A_label,
                             const std::string& A_propriedade_descricao, const std::string& A_titulo,
                             const std::string& A_mensagem, TModo A_modo, bool AAbrirPopup) {
        RegistrarButtonEdit<T, F>(AEdit, A_label, std::string(), A_propriedade_descricao, A_titulo,
                                  A_mensagem, A_modo, AAbrirPopup);
    }

    // "<form>.<editor>"; "Sender Object is null" without editor.
    static std::string ChaveButtonEdit(const QWidget* AEdit);
    bool Registrado(const QWidget* AEdit) const;
    RParametrosButtonEdit& Parametros(const QWidget* AEdit);

    // The hooks installed on the editor.
    void BotaoClick(Platform::Widgets::TButtonEdit* ASender, int AButtonIndex);
    void EditChange(Platform::Widgets::TButtonEdit* ASender);
    void EditExit(Platform::Widgets::TButtonEdit* ASender);

    void VincularEntidade(Platform::Widgets::TButtonEdit* AEdit, RParametrosButtonEdit& ABinding);
    void VerificarNaoEncontrado(Platform::Widgets::TButtonEdit* AEdit, RParametrosButtonEdit& ABinding);
    // The modal register; AParaIncluir: opened to add the first row of an empty register (with "Novo").
    void ExibirDialogo(Platform::Widgets::TButtonEdit* AEdit, RParametrosButtonEdit& ABinding,
                       bool AParaIncluir = false);
    void ExibirPopup(Platform::Widgets::TButtonEdit* AEdit, RParametrosButtonEdit& ABinding);
    void ButtonEditOnFormPopupClose(const TObjectRef& AObjeto, TFormPopupCloseActionSet AActions,
                                    const std::shared_ptr<RParametrosButtonEdit>& ABinding);
    std::string ObterSqlWhere(RParametrosButtonEdit& ABinding);
    // For a register that has no row the lookup could find: asks whether to open it to add one (true: yes).
    bool OferecerCadastro(Platform::Widgets::TButtonEdit* AEdit, RParametrosButtonEdit& ABinding);
    // Whether the register a bound lookup searches has no row it could find (false for an edit not bound).
    bool CadastroVazio(Platform::Widgets::TButtonEdit* AEdit);

    // The data-access object of lookups outside a register screen (default: a new one on the global
    // configuration's connection).
    std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> NovoDAO;
    // How a screen is shown modally (default: exec); the popup's screen as it opens.
    std::function<void(TFVantrelUIBaseCadastro&)> MostrarModal;
    std::function<void(TFVantrelUIBaseCadastro&)> AoAbrirPopup;
    // The screen of the last popup, while it is open.
    TFVantrelUIBaseCadastro* PopupAberto() const;

private:
    static TProcButtonEditRegister TextosFixos(QLabel* ALabel, std::string ARetorno, std::string ADescricao,
                                               std::string ATitulo, std::string AMensagem, TModo AModo,
                                               std::string ASqlWhere);
    void Registrar(Platform::Widgets::TButtonEdit* AEdit, bool AAbrirPopup, TProcButtonEditRegister ARegistro,
                   TProcButtonEditOnChange AOnChange, TProcButtonEditOnBeforeClick AOnBeforeClick,
                   TProcButtonEditOnAfterClick AOnAfterClick, std::type_index AObjectClass,
                   std::type_index AFormClass, TFormFactory AFactory);
    const RGridSQL& BaseSQL(RParametrosButtonEdit& ABinding);
    struct TImpl;
    std::map<std::string, std::shared_ptr<RParametrosButtonEdit>> FDictionaryButtonEdits;
    bool RegistroVazio(Platform::Widgets::TButtonEdit* AEdit, RParametrosButtonEdit& ABinding);
    std::map<std::type_index, RGridSQL> FDictionarySql;
    std::type_index FFormClass = typeid(void);
    std::unique_ptr<TImpl> FImpl;
};

// The process's manager.
TButtonEditManager& ButtonEditManager();

// Makes the sides ALados of a window without a frame (a lookup's drop-down) sizeable with the mouse: its
// layout keeps a thin margin there, which the mouse drags (only the bottom-right corner when that is the one
// side given).
void BordaRedimensionavel(QWidget& AJanela, Qt::Edges ALados);

// The mode a lookup's modal register opens in: the binding's own, except a drop-down's mode or none (the
// lookup's default dialog), and, opened to add to an empty register, a mode without "Novo" (the default
// dialog too).
TModo ModoDoDialogo(TModo AModo, bool AParaIncluir);

// The texts a typed code is looked up as in a text column of ATamanho characters: as typed first, then, for a
// code of digits, the number without its leading zeros and with each count of them up to the column's length
// ("1" in a column of 4: "1", "01", "001", "0001").
std::vector<std::string> VariantesDoCodigo(const std::string& ATexto, int ATamanho);

} // namespace Zuv::Ui
