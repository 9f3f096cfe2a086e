// "Cadastro Econômico (Contribuintes)": the taxpayer register form on the base register form, its rules in
// TContribuinteModelo; the address cascade state, city (restricted to the state), street and district
// (restricted to the city); the three detail pages shown from their list models.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "Platform.Rtl.DateTime.h"
#include "UFCadContribuintes.Detalhes.Presenter.h"
#include "UFCadContribuintes.Modelo.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.UI.ButtonEdit.Types.h"
#include "Zuv.Ui.Registers.Endereco.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace Platform::Widgets {
class TButtonEdit;
class TEdit;
class TMaskEdit;
} // namespace Platform::Widgets

namespace Zuv::Model {
class TContribuinte;
class TSituacaoCadastral;
} // namespace Zuv::Model

namespace Zuv::Registers {
class TSituacoesCadastrais;
class TCnaesContribuinte;
class TRepresentantesContribuinte;
} // namespace Zuv::Registers

namespace Zuv::Ui::Registers {

class TFCadContribuintes : public TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    using TConexao = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;
    // AServicos: the duplicate check and the URL opener (by default the taxpayer service, the desktop's
    // opener and the installation's "ConsultaSimplesNacionalUrl").
    explicit TFCadContribuintes(QWidget* AParent = nullptr, TConexao AConnection = nullptr,
                                std::optional<TContribuinteModelo::RServicos> AServicos = std::nullopt);
    ~TFCadContribuintes() override;

    // A field's control and its caption; by name, a field's control ("ed_tipo") and its caption, or a
    // lookup's description ("lb_cidade"). Null for a name of no control.
    QWidget* Controle(TCampoContribuinte ACampo) const;
    QLabel* Rotulo(TCampoContribuinte ACampo) const;
    QWidget* Controle(const std::string& ANome) const;
    QLabel* Rotulo(const std::string& ANome) const;
    QTableWidget* GradeCnaes() const { return FGradeCnae; }
    QTableWidget* GradeSituacoes() const { return FGradeSituacao; }
    QTableWidget* GradeRepresentantes() const { return FGradeRepresentante; }
    // Leaving the Simples option: the question, and the query page on Yes.
    void ed_simplesExit();

    // The detail pages' buttons, edits and labels by name ("btCnaeNovo", "ed_cnae", "lb_cnae", ...).
    QWidget* Detalhe(const std::string& ANome) const;
    // The panels of the detail pages: the button panel shown when visible, the edit panel while an entry is
    // added (or, for a CNAE, changed); the page control keeps its page meanwhile.
    void ControlarSituacaoCadastral(bool AVisivel, bool AInserindo);
    void ControlarCnae(bool AVisivel, TModoDetalhe AModo);
    void ControlarRepresentante(bool AVisivel, bool AInserindo);
    // The day of a new situation entry (by default the database server's date).
    std::function<Platform::Rtl::TDateTime()> Hoje;

    void PreencherObjeto() override;
    void PreencherCampos() override;
    bool ValidarAntesDeSalvar() override;
    void DepoisDeSalvar() override;
    void HabilitarCampos(bool AEnabled) override;
    void DepoisDeNovo() override;
    void DepoisDeEditar() override;
    std::string NomeClasse() const override { return "TFCadContribuintes"; }

private:
    TCamposContribuinte Campos() const;
    void Mostrar(const TCamposContribuinte& ACampos);
    void AtualizarTipoPessoa();
    void Aplicar(const REstadoContribuinte& AEstado);
    void CarregarDetalhes();
    bool Editando();
    void CriarPaginaSituacao();
    void CriarPaginaCnaes();
    void CriarPaginaRepresentantes();
    void PreencherGrades();
    void AtualizarBotoesCnae();
    bool DetalheEmEdicao() const;
    TProcButtonEditOnChange ManterPaginaDetalhe();
    void btSituacaoCadastralSalvarClick();
    void btCnaeSalvarClick();
    void btCnaeExcluirClick();
    void ck_cnae_principalClick();
    void btRepresentanteSalvarClick();
    void btRepresentanteExcluirClick();
    void ed_representante_tipo_pessoaChange();
    bool RepresentanteNumeroAceito();
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

    std::unique_ptr<TContribuinteModelo> FModelo;
    // Every field's control and caption, and the lookups' descriptions, as the constructor made them.
    std::map<TCampoContribuinte, QWidget*> FControles;
    std::map<TCampoContribuinte, QLabel*> FRotulos;
    std::map<TCampoContribuinte, QLabel*> FDescricoes;
    // The controls the form's rules reach one by one.
    Platform::Widgets::TEdit* ed_codigo = nullptr;
    QComboBox* ed_tipo = nullptr;
    Platform::Widgets::TMaskEdit* ed_cpf_cnpj = nullptr;
    QComboBox *ed_simples = nullptr, *ed_autonomo = nullptr, *ed_reg_ap_trib_sn = nullptr, *ed_uf = nullptr;
    Platform::Widgets::TButtonEdit *ed_servico = nullptr, *ed_porte_empresa = nullptr, *ed_cidade = nullptr,
                                   *ed_logradouro = nullptr, *ed_bairro = nullptr;
    Platform::Widgets::TEdit* ed_tll_area_comercial = nullptr;
    QTableWidget* FGradeSituacao = nullptr;
    QTableWidget* FGradeCnae = nullptr;
    QTableWidget* FGradeRepresentante = nullptr;
    std::unique_ptr<Zuv::Registers::TSituacoesCadastrais> FSituacoes;
    std::unique_ptr<Zuv::Registers::TCnaesContribuinte> FCnaes;
    std::unique_ptr<Zuv::Registers::TRepresentantesContribuinte> FRepresentantes;
    // The detail pages' controls.
    Platform::Widgets::TButtonEdit *ed_situacao_cadastral = nullptr, *ed_motivo_situacao_cadastral = nullptr;
    Platform::Widgets::TEdit* ed_situacao_cadastral_observacao = nullptr;
    QPushButton *btSituacaoCadastralNova = nullptr, *btSituacaoCadastralCancelar = nullptr,
                *btSituacaoCadastralSalvar = nullptr;
    Platform::Widgets::TButtonEdit* ed_cnae = nullptr;
    QLabel* lb_cnae = nullptr;
    QCheckBox* ck_cnae_principal = nullptr;
    QPushButton *btCnaeNovo = nullptr, *btCnaeEditar = nullptr, *btCnaeSalvar = nullptr,
                *btCnaeExcluir = nullptr, *btCnaeCancelar = nullptr;
    QComboBox *ed_representante_tipo = nullptr, *ed_representante_tipo_pessoa = nullptr;
    Platform::Widgets::TMaskEdit* ed_representante_cpf_cnpj = nullptr;
    QLabel* lb_representante_cpf_cnpj = nullptr;
    Platform::Widgets::TEdit* ed_representante_nome_razao_social = nullptr;
    QPushButton *btRepresentanteNovo = nullptr, *btRepresentanteSalvar = nullptr,
                *btRepresentanteExcluir = nullptr, *btRepresentanteCancelar = nullptr;
    QWidget *FBotoesSituacao = nullptr, *FEdicaoSituacao = nullptr;
    QWidget *FBotoesCnae = nullptr, *FEdicaoCnae = nullptr;
    QWidget *FBotoesRepresentante = nullptr, *FEdicaoRepresentante = nullptr;
    // The pages' modes; a CNAE is typed only with the taxpayer's list loaded.
    TDetalhePresenter FDetalheSituacao, FDetalheCnae{true}, FDetalheRepresentante;
    int FIdCnae = 0;
    // The status the shown taxpayer had before the situation field was typed in: the lookup binder would set
    // it as the code changes, and only a history entry changes it.
    std::weak_ptr<Zuv::Model::TContribuinte> FDonoStatus;
    std::shared_ptr<Zuv::Model::TSituacaoCadastral> FStatusMantido;
    RCidadeDoEndereco FCidade;
    QWidget* FPaginaOutras = nullptr;
    TConexao FConexao;
    bool FCarregando = false;
};

} // namespace Zuv::Ui::Registers
