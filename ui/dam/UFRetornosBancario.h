// The list of imported bank returns ("Retornos Bancários - Baixa Automática de DAMs"): import a new file,
// open or delete an imported return.
#pragma once
#include <functional>
#include <memory>
#include <QDialog>
#include "UFBaixarDAM.h"

class QPushButton;

namespace Zuv::Ui {
class TFFiltroSimples;
class TServerGridView;
class TcxGridManager;
} // namespace Zuv::Ui

namespace Zuv::Ui::Dam {

class TFRetornosBancario : public QDialog {
    Q_OBJECT
public:
    explicit TFRetornosBancario(QWidget* AParent = nullptr, TConexaoProvider AConexao = nullptr,
                                Zuv::Ui::TcxGridManager* AGridManager = nullptr);
    ~TFRetornosBancario() override;

    void Recarregar();
    void ImportarNovoArquivo();
    void EditarRetorno();
    void ExcluirRetorno();
    // The quick search (Ctrl+L) over the list; MostrarLocalizar, when set, shows its dialog (tests).
    void Localizar();
    std::function<void(Zuv::Ui::TFFiltroSimples&)> MostrarLocalizar;

    Zuv::Ui::TServerGridView* Grid() const { return FGrid; }
    QPushButton *btImportar, *btEditar, *btExcluir, *btFiltrar, *btFechar;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    TConexaoProvider FConexao;
    std::shared_ptr<Platform::Db::IDBConnection> FConexaoJanela;
    std::unique_ptr<Zuv::Ui::TcxGridManager> FManagerProprio;
    Zuv::Ui::TcxGridManager* FManager;
    Zuv::Ui::TServerGridView* FGrid;
    bool FRegistrado = false;
};

} // namespace Zuv::Ui::Dam
