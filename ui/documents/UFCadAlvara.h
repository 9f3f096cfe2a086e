// The register form of one business permit ("Cadastro de Alvará"): dates and validity, permit type and
// taxpayer, the authorised activities, the observation, the calculation base with up to five revenue lines,
// and the opening hours on a second tab. Its rules are TCadAlvaraModelo's; the base register form runs the
// edit cycle and the save.
#pragma once
#include <array>
#include <memory>
#include "Zuv.Documents.Alvara.Modelo.h"
#include "Zuv.Ui.Documents.Cadastro.h"

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace Zuv::Ui::Documents {

class TFCadAlvara : public TFCadDocumento {
    Q_OBJECT
    // Set by the lists before the window shows: the document a duplicate copies.
    Q_PROPERTY(int id_alvara_para_duplicar MEMBER id_alvara_para_duplicar)
public:
    explicit TFCadAlvara(QWidget* AParent = nullptr, TConexaoDocumento AConexao = nullptr);

    // The permit to copy when the form opens for a new one (0: none).
    int id_alvara_para_duplicar = 0;

    Zuv::Documents::TCadAlvaraModelo& Modelo() { return *FModelo; }
    Zuv::Documents::TCnaesAlvara* Cnaes() { return FCnaes.get(); }

    void PreencherObjeto() override;
    void PreencherCampos() override;
    bool ValidarAntesDeSalvar() override;

    // The form's own actions, reachable without the mouse.
    void Novo() override;
    void Salvar();
    void ContribuinteAlterado();
    void TipoAlterado();
    // The activity the code names into its label; false when the code names none.
    bool CnaeAlterado();
    void AdicionarCnae();
    void ConfirmarCnae();
    void CancelarCnae();
    void DefinirCnaePrincipal();
    void RemoverCnae();
    void MostrarModo() override;
    void RegistrarBuscas();

    Platform::Widgets::TMaskEdit *ed_data_emissao, *ed_data_vencimento, *ed_data_inicio, *ed_data_fim;
    Platform::Widgets::TButtonEdit *ed_tipo_alvara, *ed_contribuinte;
    QLabel *lb_tipo_alvara, *lb_contribuinte, *lb_cpf_cnpj_contribuinte, *lb_endereco,
        *lb_inscricao_municipal, *lb_inscricao_estadual, *lb_bairro, *lb_cidade, *lb_cnae;
    QGroupBox *gbContribuinte, *gbDetalhamento;
    QTabWidget* pcDetalhamento;
    QTableWidget* viewCnaes;
    QStackedWidget* notebookCnaes;
    Platform::Widgets::TButtonEdit* ed_cnae;
    QCheckBox* ed_cnae_principal;
    QPushButton *spdAdicionarCNAE, *spdRemoverCNAE, *spdPrincipalCNAE, *btAdicionarCnaeOK, *btCancelarCnae;
    // The activities' pop-up menu; the buttons run its items.
    QMenu* menuCnaes;
    QAction *actAdicionarCnae, *actPrincipalCnae, *actRemoverCnae;
    Platform::Widgets::TMemo* ed_observacao;
    Platform::Widgets::TCurrencyEdit* ed_valor_base_calculo;
    TPainelImpostos* Impostos;
    // Weekdays, Saturday, Sunday; each morning, afternoon and night from and to.
    std::array<std::array<QLineEdit*, 6>, 3> ed_horario;

private:
    bool LerCampos(bool AAvisar);
    void MostrarDatas();
    void MostrarCnaes();
    void MostrarRecusa(const std::optional<Zuv::Documents::RRevenueRefusal>& ARecusa);
    void AtualizarImpostos();
    std::array<Zuv::Documents::THorarioDia, 3> Horarios() const;
    QWidget* Controle(const std::string& ANome);

    std::unique_ptr<Zuv::Documents::TCadAlvaraModelo> FModelo;
    std::unique_ptr<Zuv::Documents::TCnaesAlvara> FCnaes;
    std::shared_ptr<Zuv::Model::TContribuinte> FContribuinte;
    bool FBaseLigada = false;
    bool FCarregando = false;
};

} // namespace Zuv::Ui::Documents
