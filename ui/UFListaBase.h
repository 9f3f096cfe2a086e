// The list frame: a plain base form over one server-mode grid, built from a list's descriptor (the left
// panel's operations and services, the grid with its columns, text colours and status styles, the footer
// counters with their squares, the pop-up menu) and driven by TListaBasePresenter; Ctrl+L opens the quick
// search, Ctrl+F the grid's filter builder, Esc closes, Enter and double click run the list's edit action.
#pragma once
#include <map>
#include <memory>
#include <QString>
#include "UFListaBase.Presenter.h"
#include "Vantrel.UI.Base.h"

class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace Platform::Widgets {
class TGridBands;
}

namespace Zuv::Ui {

class TServerGridView;
class TcxGridManager;
class TFFiltroSimples;

class TFListaBase : public TFVantrelUIBase {
    Q_OBJECT
public:
    // AManager null: the list's own grid manager.
    explicit TFListaBase(QWidget* AParent = nullptr, TcxGridManager* AManager = nullptr);
    ~TFListaBase() override;

    TServerGridView* Grid() const { return FGrid; }
    TcxGridManager& Manager() const { return *FManager; }
    TListaBasePresenter& Lista() const { return *FLista; }
    // The button of an action (null: none) and the label of a counter by their names.
    QPushButton* Botao(const std::string& AAcao) const;
    QLabel* Contador(const std::string& ANome) const;
    // Null for a list without export.
    QPushButton* BotaoExportar() const { return FExportar; }
    QMenu* MenuGrid() const { return FMenu; }
    // The band row above the headers (null for a list whose columns name no band).
    Platform::Widgets::TGridBands* Bandas() const { return FBandas; }
    // The pop-up items' states as the menu would show them now.
    void AtualizarMenu();
    // The buttons' and counters' states from the presenter.
    void Atualizar();
    // The quick search over the descriptor's items (modal unless a test drives it through the opener).
    void Localizar();
    std::function<void(TFFiltroSimples&)> MostrarLocalizar;
    void Exportar();

    bool FormKeyDown(QKeyEvent* AEvent) override;

protected:
    // Builds the frame over the list's presenter; the concrete list calls it from its constructor.
    void Montar(TListaBasePresenter& ALista);
    void showEvent(QShowEvent* AEvent) override;

private:
    std::unique_ptr<TcxGridManager> FManagerProprio;
    TcxGridManager* FManager;
    TServerGridView* FGrid;
    TListaBasePresenter* FLista = nullptr;
    std::map<std::string, QPushButton*> FBotoes;
    std::map<std::string, QLabel*> FContadores;
    QPushButton* FExportar = nullptr;
    QMenu* FMenu = nullptr;
    Platform::Widgets::TGridBands* FBandas = nullptr;
    bool FMostrado = false;
};

// Opens the request through the process's form manager by the window's class name: the before-show procedure
// sets the request's values on the window (its properties by name), the after-close procedure runs the
// request's close under the global error handler.
void AbrirTelaLista(const RPedidoTela& APedido);

} // namespace Zuv::Ui
