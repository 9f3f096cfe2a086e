// The register form of one ITBI declaration ("Cadastro de ITBI"): dates, nature, buyer and seller with their
// other parties, the property, the instrument and notary data, totality, brokerage, financing, the values and
// up to five revenue lines. Its rules are TCadItbiModelo's; the base register form runs the edit cycle and
// the save, and the parties are stored after it inside the same transaction.
#pragma once
#include <memory>
#include "Zuv.Documents.Itbi.Modelo.h"
#include "Zuv.Ui.Documents.Cadastro.h"

class QComboBox;
class QPushButton;

namespace Zuv::Ui::Documents {

class TFCadITBI : public TFCadDocumento {
    Q_OBJECT
    // Set by the lists before the window shows: the document a duplicate copies.
    Q_PROPERTY(int id_itbi_para_duplicar MEMBER id_itbi_para_duplicar)
public:
    explicit TFCadITBI(QWidget* AParent = nullptr, TConexaoDocumento AConexao = nullptr);

    // The declaration to copy when the form opens for a new one (0: none).
    int id_itbi_para_duplicar = 0;
    // Instead of showing the parties dialog (tests): gets it before its modal run.
    std::function<void(class TFCadITBIContribuintes&)> AoMostrarPartes;

    Zuv::Documents::TCadItbiModelo& Modelo() { return *FModelo; }

    void PreencherObjeto() override;
    void PreencherCampos() override;
    bool ValidarAntesDeSalvar() override;
    void DepoisDeSalvar() override;

    void Novo() override;
    void NaturezaAlterada();
    void AdquirenteAlterado();
    void TransmitenteAlterado();
    void ImovelAlterado();
    void CartorioAlterado();
    void AtualizarDependentes();
    // The parties of one kind ("A", "T", "C") through their dialog; AMostrar false only rebuilds the caption.
    void Partes(const std::string& ATipo, bool AMostrar = true);

    Platform::Widgets::TEdit* ed_codigo;
    Platform::Widgets::TButtonEdit *ed_natureza_transacao, *ed_adquirente, *ed_transmitente, *ed_inscricao,
        *ed_cartorio;
    Platform::Widgets::TMaskEdit *ed_data_transacao, *ed_data_vencimento;
    QLabel *lb_natureza_transacao, *lb_adquirente, *lb_cpf_cnpj_adquirente, *lb_endereco_adquirente,
        *lb_transmitente, *lb_cpf_cnpj_transmitente, *lb_localizacao_cartografica, *lb_proprietario,
        *lb_endereco, *lb_utilizacao, *lb_ocupacao, *lb_caracterizacao, *lb_cartorio, *lb_valor_financiado,
        *lb_proporcao;
    QComboBox *ed_tipo_instrumento, *ed_cartorio_notas_uf, *ed_transmitindo_totalidade_imovel,
        *ed_houve_corretagem, *ed_financiamento;
    QLineEdit *ed_cartorio_notas, *ed_cartorio_notas_municipio, *ed_cartorio_matricula;
    Platform::Widgets::TCurrencyEdit *ed_proporcao_transmitida, *ed_valor_transacao, *ed_valor_financiado;
    Platform::Widgets::TMemo* ed_observacao;
    QPushButton *bt_outros_adquirentes, *bt_outros_transmitentes, *bt_corretores;
    QGroupBox *gbImovel, *gbAdquirente, *gbTransmitente, *gbValores, *gbOutras;
    TPainelImpostos* Impostos;

private:
    void RegistrarBuscas();
    bool LerCampos(bool AAvisar);
    void AtualizarImpostos();
    void CarregarPartes(int AIdItbi);
    void MostrarDadosDoImovel(int AIdImovel);
    void MostrarModo() override;

    std::unique_ptr<Zuv::Documents::TCadItbiModelo> FModelo;
    std::optional<int> FProprietario;
};

} // namespace Zuv::Ui::Documents
