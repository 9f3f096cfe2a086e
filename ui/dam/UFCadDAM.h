// The register screen of a free-standing payment slip ("Cadastro de DAM/Taxas"): issue and due dates, the
// taxpayer, the base of calculation, up to five revenue lines and the observation. Its rules are
// TCadDAMPresenter's; the base register form runs the edit cycle and the save transaction.
#pragma once
#include <memory>
#include "UFBaixarDAM.h"
#include "UFCadDAM.Presenter.h"
#include "Vantrel.UI.Base.Cadastro.h"

class QComboBox;
class QGroupBox;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace Platform::Widgets {
class TButtonEdit;
class TEdit;
class TMemo;
} // namespace Platform::Widgets

namespace Zuv::Ui::Dam {

class TEditorImposto;
class TGradeImpostos;

class TFCadDAM : public Zuv::Ui::TFVantrelUIBaseCadastro {
    Q_OBJECT
    // Settable by name, so that a list opening the window by its class name can ask for a copy.
    Q_PROPERTY(int id_dam_para_duplicar MEMBER id_dam_para_duplicar)
public:
    explicit TFCadDAM(QWidget* AParent = nullptr, TConexaoProvider AConexao = nullptr);
    ~TFCadDAM() override;

    TCadDAMPresenter& Impostos() { return *FImpostos; }
    // The slip to copy when a new slip opens (0: none).
    int id_dam_para_duplicar = 0;

    void PreencherObjeto() override;
    void PreencherCampos() override;
    // The slip's own checks, before the save asks its question: an information box and the focus on the
    // field.
    bool ValidarAntesDeSalvar() override;
    void AntesDeSalvar() override;
    void DepoisDeSalvar() override;

    // The screen's own actions, also reachable without the mouse. btNovoClick: the screen's part of "Novo",
    // after the base form's (also when the screen opens to insert).
    void btNovoClick();
    void AdicionarImposto();
    void EditarImposto();
    void RemoverImposto();
    void ConfirmarImposto();
    void CancelarImposto();
    void MostrarModo();
    // The grid's pop-up menu as it opens: "Editar imposto/taxa" only on a line.
    void PrepararMenuImpostos();

    Platform::Widgets::TEdit* ed_codigo;
    // The taxpayer and the revenue code: their buttons open the register's search.
    Platform::Widgets::TButtonEdit *ed_contribuinte, *ed_imposto;
    Platform::Widgets::TMaskEdit *ed_data_emissao, *ed_data_vencimento;
    Platform::Widgets::TCurrencyEdit *ed_valor_base_calculo, *ed_aliquota;
    Platform::Widgets::TMemo* ed_observacao;
    QComboBox* ed_tipo;
    QLabel *lb_contribuinte, *lb_cpf_cnpj_contribuinte, *lb_servico, *lb_endereco, *lb_inscricao_municipal,
        *lb_inscricao_estadual, *lb_bairro, *lb_cidade, *lb_imposto, *lb_base_calculo;
    QStackedWidget* notebookImpostos;
    // The revenue lines, registered with the grid manager with the sum of "valor" in the footer.
    TGradeImpostos* viewImpostos;
    QMenu* pmImpostos;
    QAction *acAdicionarImposto, *acEditarImposto, *acRemoverImposto;
    QPushButton *btAdicionarImposto, *btRemoverImposto, *btOkImposto, *btCancelarImposto;
    QGroupBox *gbContribuinte, *gbImpostos, *gbObservacao;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void LerCampos();
    void MostrarImpostos();
    void MostrarContribuinte();
    void LimparContribuinte();
    // The copy of the slip of that id, issued today.
    void CarregarDAMParaDuplicar(int AIdDam, TDateTime AHoje);
    void BuscarReceita();
    void RegistrarButtonEdits();
    bool PodeRecalcular() const;
    bool Inserindo() const;
    bool SomenteVisualizacao() const;

    TConexaoProvider FConexao;
    std::unique_ptr<TCadDAMPresenter> FImpostos;
    // The line editor page; its controls are the ed_imposto ... btCancelarImposto above.
    TEditorImposto* FEditor;
    bool FEditandoLinha = false;
    bool FMostrado = false;
};

} // namespace Zuv::Ui::Dam
