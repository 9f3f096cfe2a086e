// The register form of one occupancy certificate ("Cadastro de Habite-se"): dates and kind, the taxpayer, the
// technical responsible, the works and its address (streets and districts of the municipality's city), the
// works description and observation, and up to five revenue lines. Its rules are TCadHabiteModelo's; the base
// register form runs the edit cycle and the save.
#pragma once
#include <memory>
#include <optional>
#include <QString>
#include "Zuv.Documents.Habite.Modelo.h"
#include "Zuv.Ui.Documents.Cadastro.h"

class QComboBox;

namespace Zuv::Ui::Documents {

class TFCadHabite : public TFCadDocumento {
    Q_OBJECT
    // Set by the lists before the window shows: the document a duplicate copies.
    Q_PROPERTY(int id_habite_para_duplicar MEMBER id_habite_para_duplicar)
public:
    explicit TFCadHabite(QWidget* AParent = nullptr, TConexaoDocumento AConexao = nullptr);

    // The certificate to copy when the form opens for a new one (0: none).
    int id_habite_para_duplicar = 0;

    Zuv::Documents::TCadHabiteModelo& Modelo() { return *FModelo; }

    void PreencherObjeto() override;
    void PreencherCampos() override;
    bool ValidarAntesDeSalvar() override;

    void Novo() override;
    void ContribuinteAlterado();
    void LogradouroAlterado();
    void BairroAlterado();
    void AreaAlterada();
    void RegistrarBuscas();

    Platform::Widgets::TEdit* ed_codigo;
    Platform::Widgets::TButtonEdit *ed_contribuinte, *ed_logradouro, *ed_bairro;
    Platform::Widgets::TMaskEdit *ed_data_emissao, *ed_data_vencimento, *ed_data_inicial, *ed_data_final,
        *ed_cep;
    QComboBox *ed_tipo_habite, *ed_crea_uf;
    QLineEdit *ed_responsavel_tecnico, *ed_crea_numero, *ed_nome_obra, *ed_alvara, *ed_numero,
        *ed_complemento, *ed_art, *ed_qtd_unidades;
    Platform::Widgets::TCurrencyEdit* ed_area_total;
    Platform::Widgets::TMemo *ed_especificacao, *ed_observacao;
    QLabel *lb_contribuinte, *lb_cpf_cnpj_contribuinte, *lb_endereco_contribuinte, *lb_logradouro, *lb_bairro;
    QGroupBox *gbContribuinte, *gbObra, *gbResponsavel, *gbEspecificacao, *gbObservacao;
    TPainelImpostos* Impostos;

private:
    bool LerCampos(bool AAvisar);
    void MostrarModo() override;
    void Recalcular();

    // The number of units typed ("1.234", "12,7" kept as 12); none for an empty field, and false in AValida
    // for text that is no number of units.
    std::optional<int> Unidades(bool* AValida = nullptr) const;
    void MostrarUnidades(int AUnidades);

    std::unique_ptr<Zuv::Documents::TCadHabiteModelo> FModelo;
    std::optional<int> FCidade; // of the municipality's street: streets and districts are of this city
};

} // namespace Zuv::Ui::Documents
