// The print options of an issued document ("Opções de Impressão", group "Imprimir"): whether the document and
// its slip print and whether the slip's copies take a sheet each. A descriptor names what differs between the
// documents (the first choice's name and caption, the issue button's text); the rules are
// TImprimirAlvaraPresenter's. The caller presets the first choice and, after the issue button (Accepted),
// reads the three answers.
#pragma once
#include <QDialog>
#include "UFImprimirAlvara.Presenter.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace Zuv::Ui::Documents {

struct RDescritorImprimir {
    const char* Janela;  // the dialog's object name
    const char* Campo;   // the first choice's object name ("ed_alvara")
    const char* Legenda; // its caption ("Alvará............:")
    const char* Botao;   // the issue button's text ("Emitir Alvará")
};

class TFImprimirDocumento : public QDialog {
    Q_OBJECT
public:
    TFImprimirDocumento(const RDescritorImprimir& ADescritor, QWidget* AParent);

    // The answers, read after the issue button.
    bool ImprimirDocumento = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;

    // The issue button: it disables itself, the answers are taken and the dialog closes with Accepted.
    void Emitir();
    // The caller's choice for the document ("S" or "N"), before the dialog shows.
    void Preselecionar(const std::string& ALetra);

    QComboBox *ed_documento, *ed_dam;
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
