// The backup and restore wizard's window: its pages over the wizard's logic, redrawn after each change.
#pragma once
#include <memory>
#include <QDialog>
#include "UFBackupRestore.Presenter.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTreeView;
class QFileSystemModel;

namespace Zuv::Ui {

class TFBackupRestore : public QDialog {
    Q_OBJECT
public:
    explicit TFBackupRestore(bool AIsBackup, QWidget* AParent = nullptr);
    ~TFBackupRestore() override;

    Zuv::App::TFBackupRestorePresenter& Presenter() { return *FPresenter; }
    bool RestoreSucess() const { return FPresenter->RestoreSucess(); }
    void Redesenhar();

    QLabel* lbTitulo;
    QLabel* lbSubtitulo;
    QStackedWidget* Paginas;
    QRadioButton* rbPadrao;
    QRadioButton* rbOutro;
    QTreeView* arvore;
    QPlainTextEdit* mmResumo;
    QLabel* lbStatus;
    QPlainTextEdit* mmLog;
    QTableWidget* gridBackups;
    QCheckBox* ckConcordo;
    QLabel* lbErro;
    QPushButton* btVoltar;
    QPushButton* btAvancar;
    QPushButton* btFinalizar;
    QPushButton* btCancelar;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void reject() override;

private:
    void Run(const std::function<void()>& AAction);
    bool PodeFechar();
    std::unique_ptr<Zuv::App::TFBackupRestorePresenter> FPresenter;
    QFileSystemModel* FModelo;
    bool FMostrado = false;
};

// Shows the wizard modally; true when a restore succeeded.
bool ExecutarAssistenteBackup(bool AIsBackup, QWidget* AParent);

} // namespace Zuv::Ui
