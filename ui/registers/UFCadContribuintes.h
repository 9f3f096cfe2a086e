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
#include "UFCadContribuintes.Modelo.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.UI.ButtonEdit.Types.h"
#include "Zuv.Ui.Registers.Endereco.h"

class QCheckBox;
class QLabel;
class QTableWidget;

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
    // added (or, for a CNAE, changed); the page control keeps its page meanwhile. AAcao: 'B' browse, 'I'
    // insert, 'E' edit.
    void ControlarSituacaoCadastral(bool AVisivel, bool AInserindo);
    void ControlarCnae(bool AVisivel, char AAcao);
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
    void DepoisDeCancelar();
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

    std::unique_ptr<TContribuinteModelo> FModelo;
    std::map<std::string, QWidget*> FControles;
    std::map<std::string, QLabel*> FRotulos;
    QTableWidget* FGradeSituacao = nullptr;
    QTableWidget* FGradeCnae = nullptr;
    QTableWidget* FGradeRepresentante = nullptr;
    std::unique_ptr<Zuv::Registers::TSituacoesCadastrais> FSituacoes;
    std::unique_ptr<Zuv::Registers::TCnaesContribuinte> FCnaes;
    std::unique_ptr<Zuv::Registers::TRepresentantesContribuinte> FRepresentantes;
    std::map<std::string, QWidget*> FDetalhes;
    QWidget *FBotoesSituacao = nullptr, *FEdicaoSituacao = nullptr;
    QWidget *FBotoesCnae = nullptr, *FEdicaoCnae = nullptr;
    QWidget *FBotoesRepresentante = nullptr, *FEdicaoRepresentante = nullptr;
    bool FInserindoSituacao = false, FInserindoRepresentante = false;
    char FAcaoCnae = 'B';
    bool FEditandoCnae = false;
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
