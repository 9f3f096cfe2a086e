// What the three document register forms share on the base register form: their connection, the screen's part
// of a new document once the form is first shown, the read-only view, the status read again before an edit is
// saved, and handlers silenced while the form is destroyed.
#pragma once
#include <initializer_list>
#include "Vantrel.UI.Base.Cadastro.h"
#include "Zuv.Ui.Documents.Campos.h"

class QLabel;
class QLineEdit;

namespace Zuv::Ui::Documents {

class TFCadDocumento : public Zuv::Ui::TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    TFCadDocumento(const QString& AName, std::string ADesignSQL, QWidget* AParent, TConexaoDocumento AConexao);
    ~TFCadDocumento() override;

    virtual void Novo() = 0;
    virtual void MostrarModo() = 0;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool Inserindo();
    bool Visualizacao();
    // Refuses to save over document AId of ATabela that another station issued or cancelled meanwhile.
    void VerificarStatus(const char* ATabela, const char* AChave, int AId, const std::string& ADocumento);
    // A lookup edit, the label its reading fills when the code names a row, and the message when it names none.
    struct RCodigoLido {
        QLineEdit* Edit;
        QLabel* Rotulo;
        const char* Mensagem;
    };
    // False, with the first one's message and the focus on its edit, when an enabled edit holds a code that
    // names nothing: such a document is not saved.
    bool CodigosEncontrados(std::initializer_list<RCodigoLido> ACodigos);
    // The control of that name, through its edit page.
    void FocarControle(const std::string& ANome);

    TConexaoDocumento FConexao;

private:
    bool FMostrado = false;
};

} // namespace Zuv::Ui::Documents
