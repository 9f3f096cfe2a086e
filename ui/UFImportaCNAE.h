// The window of the activity-code import: the version, the workbook, the rows not yet stored and "Importar".
#pragma once
#include <functional>
#include <memory>
#include <QDialog>
#include "UFImportaCNAE.Presenter.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Zuv::Ui {

class TFImportaCNAE : public QDialog {
    Q_OBJECT
public:
    explicit TFImportaCNAE(QWidget* AParent = nullptr);
    ~TFImportaCNAE() override;

    Zuv::App::TImportaCNAEPresenter& Presenter() { return *FPresenter; }
    // The open dialog; tests replace it.
    std::function<std::string()> EscolherArquivo;
    void Selecionar();
    void Importar();

    QLineEdit* edVersao;
    QLineEdit* edArquivo;
    QTableWidget* grid;
    QLabel* lbStatus;
    QPushButton* btSelecionar;
    QPushButton* btImportar;

private:
    void Redesenhar();
    std::unique_ptr<Zuv::App::TImportaCNAEPresenter> FPresenter;
};

} // namespace Zuv::Ui
