// One binding of a lookup editor: the entity class and register screen it looks up, the label that shows the
// found entity's description, the texts of its dialog and the procedures the screen hooks in.
#pragma once
#include <functional>
#include <string>
#include <typeindex>
#include "Vantrel.UI.Base.Types.h"
#include "Vantrel.UI.Base.Cadastro.Presenter.h"

// Holds the state of one lookup editor's binding, which the manager keeps behind a shared pointer
// and hands to its methods by reference. The title, message, mode, SQL condition, label and two
// member names can be set by a constructor and are then rewritten in place by the register
// procedure. Reading the title or the condition runs that procedure, while the other getters
// return what the last run left. Code that needs current values for those must therefore read the
// title or the condition first.
class QLabel;
class QWidget;

namespace Platform::Widgets {
class TButtonEdit;
}

namespace Zuv::Ui {

class TFVantrelUIBaseCadastro;

// In/out: title, message, mode, SQL condition, label, return member, description member.
using TProcButtonEditRegister = std::function<void(std::string&, std::string&, TModo&, std::string&, QLabel*&,
                                                   std::string&, std::string&)>;
using TProcButtonEditOnChange = std::function<void(const TObjectRef&, bool)>;
using TProcButtonEditOnBeforeClick = std::function<void(const TObjectRef&, TFVantrelUIBaseCadastro&)>;
using TProcButtonEditOnAfterClick = std::function<void(const TObjectRef&, bool)>;
using TFormFactory = std::function<TFVantrelUIBaseCadastro*(QWidget*)>;

struct RParametrosButtonEdit {
    std::string FRttiMemberRetorno;
    // Not owned, like ButtonEdit: the struct never deletes either widget. The register procedure
    // may point it at another label on a refresh.
    QLabel* FCxlabel = nullptr;
    std::string FRttiMemberDescricao;
    std::string FTitulo;
    std::string FMensagem;
    TModo FModo;
    std::string FSqlWhere;
    Platform::Widgets::TButtonEdit* ButtonEdit = nullptr;
    // std::type_index has no default constructor, so typeid(void) stands for "no class yet" and
    // keeps the struct default constructible.
    std::type_index ObjectClass = typeid(void);
    std::type_index FormClass = typeid(void);
    TFormFactory FormFactory;
    bool AbrirPopup = false;
    // The number the binding left on its editor (the editor's identity for a registration again).
    unsigned long long Serial = 0;
    std::function<void(int)> OnClickOriginal;
    std::function<void()> OnChangeOriginal;
    std::function<void()> OnExitOriginal;
    TProcButtonEditRegister ProcButtonEditRegister;
    TProcButtonEditOnChange ProcButtonEditOnChange;
    TProcButtonEditOnBeforeClick ProcButtonEditOnBeforeClick;
    TProcButtonEditOnAfterClick ProcButtonEditOnAfterClick;

    RParametrosButtonEdit() = default;
    RParametrosButtonEdit(QLabel* ACxlabel, std::string ARttiMemberDescricao, TModo AModo,
                          std::string ATitulo, std::string AMensagem)
        : FCxlabel(ACxlabel), FRttiMemberDescricao(std::move(ARttiMemberDescricao)),
          FTitulo(std::move(ATitulo)), FMensagem(std::move(AMensagem)), FModo(AModo) {}
    // Takes the return member before the description member. The editor, classes, factory, popup
    // flag and serial keep their defaults here and have to be assigned afterwards.
    RParametrosButtonEdit(QLabel* ACxlabel, std::string ARttiMemberRetorno, std::string ARttiMemberDescricao,
                          TModo AModo, std::string ATitulo, std::string AMensagem, std::string ASqlWhere,
                          TProcButtonEditRegister ARegister, TProcButtonEditOnChange AOnChange,
                          TProcButtonEditOnBeforeClick AOnBeforeClick,
                          TProcButtonEditOnAfterClick AOnAfterClick)
        : FRttiMemberRetorno(std::move(ARttiMemberRetorno)), FCxlabel(ACxlabel),
          FRttiMemberDescricao(std::move(ARttiMemberDescricao)), FTitulo(std::move(ATitulo)),
          FMensagem(std::move(AMensagem)), FModo(AModo), FSqlWhere(std::move(ASqlWhere)),
          ProcButtonEditRegister(std::move(ARegister)), ProcButtonEditOnChange(std::move(AOnChange)),
          ProcButtonEditOnBeforeClick(std::move(AOnBeforeClick)),
          ProcButtonEditOnAfterClick(std::move(AOnAfterClick)) {}

    QLabel* GetCxlabel() const { return FCxlabel; }
    // The reference is to the stored string, so a later refresh changes the text seen through it;
    // copy it to keep the old value.
    const std::string& GetRttiMemberDescricao() const { return FRttiMemberDescricao; }
    const std::string& GetRttiMemberRetorno() const { return FRttiMemberRetorno; }
    const std::string& GetMensagem() const { return FMensagem; }
    TModo GetModo() const { return FModo; }
    // Both refresh the seven values from the register procedure first.
    std::string GetTitulo() {
        Refresh();
        return FTitulo;
    }
    // Returned by value, so the result survives later refreshes. Each call runs the procedure
    // again: reading title and condition runs it twice.
    std::string GetSqlWhere() {
        Refresh();
        return FSqlWhere;
    }

private:
    void Refresh() {
        // Calling an empty std::function throws, so a binding without a procedure keeps its stored
        // values. The fields go in with their current contents: a procedure that appends to the
        // condition would turn "a" into "ab", then "abb", so it should assign.
        if (ProcButtonEditRegister)
            ProcButtonEditRegister(FTitulo, FMensagem, FModo, FSqlWhere, FCxlabel, FRttiMemberRetorno,
                                   FRttiMemberDescricao);
    }
};

} // namespace Zuv::Ui
