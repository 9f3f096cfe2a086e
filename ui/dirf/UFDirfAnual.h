// The DIRF export window ("DIRF Anual"): the reference year, the public-body taker, the person responsible
// for the return and the filter; its rules are TDirfAnualPresenter's.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "UFDirfAnual.Presenter.h"
#include "Vantrel.UI.Base.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QLineEdit;

namespace Platform::Widgets {
class TButtonEdit;
class TMaskEdit;
class TEdit;
} // namespace Platform::Widgets

namespace Zuv::Ui::Dirf {

class TFDirfAnual : public TFVantrelUIBase, public IDirfAnualView {
    Q_OBJECT
public:
    // AAmbiente: the program's own when empty (the logged user, the thread's connection, the access control).
    explicit TFDirfAnual(QWidget* AParent = nullptr, std::optional<RDirfAmbiente> AAmbiente = std::nullopt);
    ~TFDirfAnual() override;

    TDirfAnualPresenter& Presenter() { return *FPresenter; }
    // The save dialog (a file dialog by default).
    std::function<std::optional<std::string>(const std::string& APasta, const std::string& ANome)>
        DialogoSalvar;

    void bt_exportarClick();
    RDirfEntrada Entrada() const;

    // IDirfAnualView.
    void Foco(TCampoDirf ACampo) override;
    void Habilitar(bool AHabilitado) override;
    void Progresso(bool AVisivel, int AMaximo, int APosicao) override;
    std::optional<std::string> EscolherArquivo(const std::string& APasta, const std::string& ANome) override;

    QComboBox* ed_ano_referencia;
    Platform::Widgets::TButtonEdit* ed_tomador;
    QLabel* lb_tomador;
    QLabel* lb_cnpj;
    Platform::Widgets::TMaskEdit* ed_responsavel_cpf;
    Platform::Widgets::TEdit* ed_responsavel_nome;
    Platform::Widgets::TEdit* ed_responsavel_ddd;
    Platform::Widgets::TEdit* ed_responsavel_telefone;
    QRadioButton* rb_informar_todos;
    QRadioButton* rb_informar_somente_com_imposto_retido;
    QRadioButton* rb_informar_somente_cpf;
    QPushButton* bt_exportar;
    QPushButton* bt_fechar;
    QWidget* panel_progresso;
    QProgressBar* ProgressBar1;

protected:
    void showEvent(QShowEvent* AEvent) override;
    // Refused while an export runs.
    void closeEvent(QCloseEvent* AEvent) override;

private:
    std::unique_ptr<TDirfAnualPresenter> FPresenter;
    bool FMostrado = false;
};

} // namespace Zuv::Ui::Dirf
