// The quick-search dialog "Selecione a Pesquisa": the list screen names the fields that may be searched; the
// user picks one (Enter), types or chooses its value and presses Enter; the search becomes the single
// condition of the screen's grid filter and the list reloads. Escape on either page leaves the list as it
// was.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <QDialog>
#include "Vantrel.UI.FiltroSQL.h"

class QLabel;
class QListWidget;
class QWidget;

namespace Zuv::Ui {

class TFFiltroSimples : public QDialog {
    Q_OBJECT
public:
    // AManager null: the process's GridManager().
    TFFiltroSimples(IGridView& AView, std::string AFieldSelecionado = {}, IGridManager* AManager = nullptr,
                    QWidget* AParent = nullptr);

    void AdicionarItem(const std::string& ACaption, const std::string& AFieldName);
    void AdicionarItemLike(const std::string& ACaption, const std::string& AFieldName);
    void AdicionarItemData(const std::string& ACaption, const std::string& AFieldName);
    void AdicionarItemInteiro(const std::string& ACaption, const std::string& AFieldName);
    void AdicionarItemCurrency(const std::string& ACaption, const std::string& AFieldName);
    void AdicionarItemCombobox(const std::string& ACaption, const std::string& AFieldName,
                               std::initializer_list<std::string> ACodigos,
                               std::initializer_list<std::string> ADescricoes);
    void AdicionarItemCombobox(const std::string& ACaption, const std::string& AFieldName,
                               const std::vector<std::string>& ACodigos,
                               const std::vector<std::string>& ADescricoes);

    TFiltroSQL& FiltroSQL() { return FFiltroSQL; }
    std::string getCaption() const;
    std::string getFieldname() const;
    Platform::Rtl::TValue getValor() const;
    // The field page: fills the list (and preselects) as the dialog shows.
    void PrepararLista();
    // Enter on the field list: the value page for the current row's field.
    void EscolherCampo();
    // Enter on the value editor: applies the search and closes with OK (an invalid value keeps the dialog).
    void Aplicar();
    QListWidget* ListaCampos() const { return FLista; }
    // The field list's header ("CAMPOS").
    QLabel* CabecalhoCampos() const { return FCabecalho; }
    QWidget* Editor() const { return FEditor; }
    QLabel* LabelCampo() const { return FLabel; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    IGridView& FView;
    IGridManager& FManager;
    TFiltroSQL FFiltroSQL;
    std::string FFieldSelecionado;
    QListWidget* FLista;
    QLabel* FCabecalho = nullptr;
    QWidget* FPanel;
    QLabel* FLabel;
    QWidget* FEditor = nullptr;
    const RFiltroItem* FItem = nullptr;
    bool FPrepared = false;
};

struct RItemFiltroLista;

// The dialog over a list's grid with the list's items in their order, each with the editor of its kind
// ("lista", "inteiro", "data", "moeda", else a text searched by its start); shown modally, or by AMostrar
// when it is set (tests).
void AbrirPesquisa(IGridView& AGrid, IGridManager& AManager, const std::vector<RItemFiltroLista>& AItens,
                   QWidget* AParent, const std::function<void(TFFiltroSimples&)>& AMostrar);

} // namespace Zuv::Ui
