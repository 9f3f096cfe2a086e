// The shell's two small registers on the base register form: the internal table of invoice numbering and the
// templates of the clearance certificate.
#pragma once
#include <string>
#include "Platform.Widgets.Controls.h"
#include "Vantrel.UI.Base.Cadastro.h"

class QLabel;

namespace Zuv::Ui {

class TFCadTINotaNumeracao : public TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadTINotaNumeracao(QWidget* AParent = nullptr);
    void PreencherObjeto() override;
    void PreencherCampos() override;
    // However the edit starts (button, F3, Enter or a double click on the list), the key stays fixed.
    void DepoisDeNovo() override;
    void DepoisDeEditar() override;

    Platform::Widgets::TEdit* edCodigo;
    Platform::Widgets::TEdit* edDescricao;
};

class TFCadModelosCertidaoNegativa : public TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    static constexpr const char* TituloPadrao = "MODELO PADRÃO";
    // The default text, three lines (the second empty), with the placeholders the issuing fills.
    static std::string TextoPadrao();

    explicit TFCadModelosCertidaoNegativa(QWidget* AParent = nullptr);
    void PreencherObjeto() override;
    void PreencherCampos() override;
    // However "Novo" is started (button or key), the new template starts from the default.
    void DepoisDeNovo() override;
    // The link "Restaurar texto padrão" (after its question).
    void RestaurarTextoPadrao();

    Platform::Widgets::TEdit* edId;
    Platform::Widgets::TEdit* edTitulo;
    Platform::Widgets::TMemo* edLegislacao;
    QLabel* lbRestaurar;
};

} // namespace Zuv::Ui
