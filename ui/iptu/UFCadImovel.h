// "Cadastro de Imóvel": the register window of one property on the base register form, always opened for one
// entity (its data service's EditarImovel, the property list). Its field rules are TCadImovelPresenter's; the
// window builds the controls, keeps them and the presenter in step, binds the six lookups and hooks the save.
#pragma once
#include <map>
#include <memory>
#include <string>
#include "UFCadImovel.Presenter.h"
#include "Vantrel.UI.Base.Cadastro.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace Platform::Widgets {
class TButtonEdit;
}

namespace Zuv::Ui::Iptu {

class TFCadImovel : public Zuv::Ui::TFVantrelUIBaseCadastro {
    Q_OBJECT
    // The command the property list sets before showing ("I": a new property).
    Q_PROPERTY(QString Comando READ ComandoTexto WRITE SetComandoTexto)
public:
    explicit TFCadImovel(QWidget* AParent = nullptr,
                         std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection = nullptr);
    ~TFCadImovel() override;

    TCadImovelPresenter& Regras() { return FRegras; }
    // The public fields the opener sets before showing.
    char& Comando() { return FRegras.Comando; }
    QString ComandoTexto() const { return FRegras.Comando ? QString(QChar(FRegras.Comando)) : QString(); }
    void SetComandoTexto(const QString& A) { FRegras.Comando = A.isEmpty() ? '\0' : A.at(0).toLatin1(); }
    bool& ManterSequencial() { return FRegras.ManterSequencial; }
    int IdCidadeCorresp() const { return FIdCidadeCorresp; }
    // A field's control, or its caption for a caption the window writes; by name, the same (null for a name
    // of no control).
    QWidget* Controle(TCampoImovel ACampo) const;
    QLabel* Rotulo(TCampoImovel ACampo) const;
    QWidget* Controle(const std::string& ANome) const;
    QLabel* Rotulo(const std::string& ANome) const;
    QTabWidget* Detalhes() const { return FDetalhes; }
    QPushButton* btExtratoIptu() const { return bt_extrato_iptu; }
    QPushButton *SpeedButton1, *SpeedButton2;

    // ICadastroView
    void PreencherCampos() override;
    void PreencherObjeto() override;
    void AntesDeSalvar() override;
    bool ValidarAntesDeSalvar() override;
    void DepoisDeNovo() override;
    void DepoisDeEditar() override;
    void HabilitarCampos(bool AEnabled) override;
    std::string NomeClasse() const override { return "TFCadImovel"; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CriarControles();
    void RegistrarLookups();
    // Controls to the presenter's texts and choices, and back.
    void DaTela();
    void ParaTela();
    void Escolhido(TCampoImovel ALista, int AIndice);
    void AposBotao();
    std::shared_ptr<Zuv::Model::TImovel> Imovel() const;
    TCadImovelPresenter FRegras;
    // Every field's control and every caption the window writes, as CriarControles made them.
    std::map<TCampoImovel, QWidget*> FControles;
    std::map<TCampoImovel, QLabel*> FRotulos;
    QTabWidget* FDetalhes = nullptr;
    QWidget *FPaginaIsencao = nullptr, *FPaginaAforamento = nullptr, *FPaginaEdificacao = nullptr;
    QPushButton* bt_extrato_iptu = nullptr;
    // The controls the form's own rules reach one by one: the owner's kind and document, the six lookups.
    QComboBox* ed_proprietario_tipo = nullptr;
    QLineEdit* ed_proprietario_cpf_cnpj = nullptr;
    Platform::Widgets::TButtonEdit *ed_fator_localizacao = nullptr, *ed_logradouro = nullptr,
                                   *ed_bairro = nullptr, *ed_corresp_logradouro = nullptr,
                                   *ed_corresp_bairro = nullptr, *ed_isencao = nullptr;
    int FIdCidadeCorresp = -1;
    bool FSincronizando = false, FListasCarregadas = false;
};

} // namespace Zuv::Ui::Iptu
