// "Cadastro Econômico (Contribuintes)": the taxpayer register form on the base register form, its rules in
// TContribuinteModelo; the address cascade state, city (restricted to the state), street and district
// (restricted to the city); the three detail pages shown from their list models.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "UFCadContribuintes.Modelo.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Zuv.Ui.Registers.Endereco.h"

class QLabel;
class QTableWidget;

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

    void PreencherObjeto() override;
    void PreencherCampos() override;
    bool ValidarAntesDeSalvar() override;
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

    std::unique_ptr<TContribuinteModelo> FModelo;
    std::map<std::string, QWidget*> FControles;
    std::map<std::string, QLabel*> FRotulos;
    QTableWidget* FGradeSituacao = nullptr;
    QTableWidget* FGradeCnae = nullptr;
    QTableWidget* FGradeRepresentante = nullptr;
    std::unique_ptr<Zuv::Registers::TSituacoesCadastrais> FSituacoes;
    std::unique_ptr<Zuv::Registers::TCnaesContribuinte> FCnaes;
    std::unique_ptr<Zuv::Registers::TRepresentantesContribuinte> FRepresentantes;
    RCidadeDoEndereco FCidade;
    QWidget* FPaginaOutras = nullptr;
    TConexao FConexao;
    bool FCarregando = false;
};

} // namespace Zuv::Ui::Registers
