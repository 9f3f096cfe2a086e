// What the three document register forms share on the base register form: their connection, the screen's part
// of a new document once the form is first shown, the read-only view, the rows and dates the edits name, the
// status read again before an edit is saved, a new document's issue state, and handlers silenced while the
// form is destroyed.
#pragma once
#include <initializer_list>
#include <optional>
#include <typeindex>
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Zuv.Ui.Documents.Campos.h"

class QGroupBox;
class QLabel;
class QLineEdit;

// The controls the document forms are made of.
namespace Platform::Widgets {
class TButtonEdit;
class TCurrencyEdit;
class TEdit;
class TMaskEdit;
class TMemo;
} // namespace Platform::Widgets

namespace Zuv::Ui::Documents {

class TPainelImpostos;

class TFCadDocumento : public Zuv::Ui::TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    TFCadDocumento(const QString& AName, std::string ADesignSQL, QWidget* AParent,
                   TConexaoDocumento AConexao);
    ~TFCadDocumento() override;

    virtual void Novo() = 0;
    virtual void MostrarModo() = 0;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool Inserindo();
    bool Visualizacao();
    // Refuses to save over document AId of ATabela that another station issued or cancelled meanwhile.
    void VerificarStatus(const char* ATabela, const char* AChave, int AId, const std::string& ADocumento);
    // A lookup edit and the label its reading fills when the code names a row.
    struct RCodigoLido {
        QLineEdit* Edit;
        QLabel* Rotulo;
    };
    // False, with the first one's not-found message and the focus on its edit, when an enabled edit holds a
    // code that names nothing: such a document is not saved.
    bool CodigosEncontrados(std::initializer_list<RCodigoLido> ACodigos);
    // The not-found message of the edit's lookup ("" for an edit bound to none).
    static std::string MensagemNaoEncontrado(const QLineEdit* AEdit);
    // The control of that name, through its edit page.
    void FocarControle(const std::string& ANome);
    // The row of class E whose key the edit holds; null when it holds no key or one that names no row.
    template <class E> std::shared_ptr<E> RegistroDoCampo(const QLineEdit* AEdit) {
        return RegistroDoCampo(AEdit, typeid(E)).template As<E>();
    }
    Platform::Orm::TObjectRef RegistroDoCampo(const QLineEdit* AEdit, std::type_index AClasse);
    // After a lookup that found nothing: when the edit is enabled and holds a code, its lookup's message and
    // the focus.
    void AvisarNaoEncontrado(QLineEdit* AEdit);
    // The date the edit holds (none when empty) into AData; false, with the message and the focus on the edit
    // and AData left as it was, when AAvisar and the edit holds no valid date.
    bool LerData(Platform::Widgets::TMaskEdit* AEdit, bool AAvisar,
                 std::optional<Platform::Rtl::TDateTime>& AData);
    // A document saved for the first time: never printed, issued, not cancelled.
    template <class D> static void IniciarEmissao(D& ADocumento) {
        ADocumento.SetQtdImpressao(0);
        ADocumento.SetStatus(std::string("L"));
        ADocumento.SetCancelamentoData({});
        ADocumento.SetCancelamentoMotivo({});
    }

    TConexaoDocumento FConexao;

private:
    bool FMostrado = false;
};

} // namespace Zuv::Ui::Documents
