// "Imprimir DIRF": the modal dialog before the DIRF conference listings; its rules are
// TImprimirDIRFPresenter's.
#pragma once
#include <functional>
#include <memory>
#include <QDialog>
#include "UFImprimirDIRF.Presenter.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Platform::Widgets {
class TButtonEdit;
}

namespace Zuv::Ui::Reports {

// Binds the taker edit and its label to the takers' search window.
using TVinculoTomadorDIRF = std::function<void(Platform::Widgets::TButtonEdit*, QLabel*)>;
// The binding of the program: the lookup binder over the service takers register, public bodies only.
void VincularTomadorDIRF(Platform::Widgets::TButtonEdit* AEdit, QLabel* ALabel);

class TFImprimirDIRF : public QDialog {
    Q_OBJECT
public:
    // AHoje: the database server's date (by default read on the calling thread's connection); ABusca: the
    // taker lookup (by default TomadorPublico on that connection); AVinculo: the taker's search window (by
    // default VincularTomadorDIRF).
    explicit TFImprimirDIRF(QWidget* AParent = nullptr,
                            std::optional<Platform::Rtl::TDateTime> AHoje = std::nullopt,
                            TImprimirDIRFPresenter::TBuscaTomador ABusca = nullptr,
                            TVinculoTomadorDIRF AVinculo = nullptr);
    ~TFImprimirDIRF() override;

    // The controls' values as the presenter reads them.
    RImprimirDIRFCampos Campos() const;

    QLineEdit* ed_ano;
    QCheckBox* ckImprimirSomenteContribuintesComImpostoRetidoNaFonte;
    QGroupBox* grupoTomador;
    Platform::Widgets::TButtonEdit* ed_tomador;
    QLabel* lb_tomador;
    QCheckBox* ckIncluirTodosOsTomadores;
    QPushButton* bt_ok;
    QPushButton* bt_cancelar;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void Aplicar(const RImprimirDIRFCampos& ACampos);
    void bt_okClick();

    std::unique_ptr<TImprimirDIRFPresenter> FPresenter;
};

// The menu entry "Relatório Auxiliar da DIRF": the dialog, then on OK the listing it chose; nothing on
// "Cancelar".
void ImprimirDIRFDoMenu(QWidget* AParent);

} // namespace Zuv::Ui::Reports
