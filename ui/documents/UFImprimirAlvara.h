// The business permit's print options ("Opções de Impressão"): whether the permit and its slip print and whether the
// slip's copies take a sheet each. Its rules are TImprimirAlvaraPresenter's; the caller presets ed_alvara and,
// after "Emitir Alvará" (Accepted), reads the three answers.
#pragma once
#include <QDialog>
#include "UFImprimirAlvara.Presenter.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace Zuv::Ui::Documents {

class TFImprimirAlvara : public QDialog {
    Q_OBJECT
public:
    explicit TFImprimirAlvara(QWidget* AParent = nullptr);

    // The answers, read after "Emitir Alvará".
    bool ImprimirAlvara = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;

    // "Emitir Alvará": the button disables itself, the answers are taken and the dialog closes with Accepted.
    void Emitir();

    QComboBox *ed_alvara, *ed_dam;
    QCheckBox* ck_vias_dam;
    QPushButton *btEmitir, *btCancelar;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    Zuv::Reports::RImprimirAlvaraCampos Campos() const;
    void Focar(Zuv::Reports::TCampoImprimirAlvara ACampo);

    Zuv::Reports::TImprimirAlvaraPresenter FPresenter;
};

} // namespace Zuv::Ui::Documents
