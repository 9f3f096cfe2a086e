// The listings' choice dialogs (period, competence, period with taxpayer and status, period with origins, tax
// regime, taxpayer) and the about box. Each collects its values and hands them back in public fields.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <QDialog>
#include "Platform.Rtl.DateTime.h"
#include "UFPrincipal.Presenter.h"
#include "Vantrel.UI.ButtonEdit.Types.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Platform::Widgets {
class TButtonEdit;
class TMaskEdit;
} // namespace Platform::Widgets

namespace Zuv::Ui {

// Binds a taxpayer code edit of these dialogs to the taxpayer lookup with the dialog's texts and name label.
// The taxpayers' register is a window module that stands on this one: its registration installs the binding
// (without one the code is typed bare).
using TVinculoContribuinteEscolha =
    std::function<void(Platform::Widgets::TButtonEdit*, TProcButtonEditRegister)>;
void SetVinculoContribuinteEscolha(TVinculoContribuinteEscolha AVinculo);

// "Escolha o Período": two dates; the variants add a taxpayer code and status, or a list of origins.
class TFEscolherPeriodo : public QDialog {
    Q_OBJECT
public:
    enum class TVariante { Periodo, StatusContribuinte, Receita };
    explicit TFEscolherPeriodo(TVariante AVariante = TVariante::Periodo, QWidget* AParent = nullptr);
    ~TFEscolherPeriodo() override;

    Platform::Rtl::TDateTime data1{0}, data2{0};
    std::string contribuinte, status;
    std::vector<std::string> list_receita;

    Platform::Widgets::TMaskEdit* edInicial;
    Platform::Widgets::TMaskEdit* edFinal;
    QComboBox* cbStatus = nullptr;
    Platform::Widgets::TButtonEdit* edContribuinte = nullptr;
    QLabel* lbContribuinte = nullptr;
    QListWidget* ckReceitas = nullptr;
    QPushButton* btOk;

    // "OK": true when the dialog accepted.
    bool Ok();

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    TVariante FVariante;
};

// The taxpayer-status dialog (DAMs by taxpayer and status) and the origin dialog (DAMs issued by origin).
class TFEscolherPeriodoStatusContribuinte : public TFEscolherPeriodo {
public:
    explicit TFEscolherPeriodoStatusContribuinte(QWidget* AParent = nullptr)
        : TFEscolherPeriodo(TVariante::StatusContribuinte, AParent) {}
};

class TFEscolherPeriodoReceita : public TFEscolherPeriodo {
public:
    explicit TFEscolherPeriodoReceita(QWidget* AParent = nullptr)
        : TFEscolherPeriodo(TVariante::Receita, AParent) {}
};

// "Digite a competência": mm/yyyy.
class TFEscolherCompetencia : public QDialog {
    Q_OBJECT
public:
    explicit TFEscolherCompetencia(QWidget* AParent = nullptr);
    Platform::Rtl::TDateTime data1{0}, data2{0};
    QLineEdit* edCompetencia;
    QPushButton* btOk;
    bool Ok();
};

// "Escolha o Tipo de Regime" (S, N, T) and "Escolha o Contribuinte" (a code).
class TFRelatorioContribuinte : public QDialog {
    Q_OBJECT
public:
    explicit TFRelatorioContribuinte(QWidget* AParent = nullptr);
    std::string simples_nacional;
    QComboBox* cbSimples;
    bool Ok();
};

class TFRelatorioCadastroEconomico : public QDialog {
    Q_OBJECT
public:
    explicit TFRelatorioCadastroEconomico(QWidget* AParent = nullptr);
    ~TFRelatorioCadastroEconomico() override;
    int contribuinte_id = 0;
    Platform::Widgets::TButtonEdit* edContribuinte;
    QLabel* lbContribuinte;
    QPushButton* btOk;
    bool Ok();

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;
};

class TFSobre : public QDialog {
    Q_OBJECT
public:
    explicit TFSobre(QWidget* AParent = nullptr);
    QLabel* lbSistema;
    QLabel* lbVersao;
};

// Shows the dialog of the kind modally; true with OK, the values filled.
bool EscolherValores(Zuv::App::TDialogoEscolha ADialogo, Zuv::App::RValoresDialogo& AValores,
                     QWidget* AParent);

} // namespace Zuv::Ui
