// The IPTU batches and assessments window ("IPTU - Imposto Predial e Territorial Urbano"): the batches above,
// the assessments of the current batch below, both through the grid manager, the counters with their legend
// and the batch actions. Its rules are TIPTUsPresenter's.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <QWidget>
#include "UFIPTUs.Presenter.h"

class QAction;
class QLabel;
class QPushButton;

namespace Zuv::Ui {
class TServerGridView;
class TcxGridManager;
} // namespace Zuv::Ui

namespace Zuv::Ui::Iptu {

class TFIPTUs : public QWidget {
    Q_OBJECT
public:
    explicit TFIPTUs(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AGridManager = nullptr);
    ~TFIPTUs() override;

    TIPTUsPresenter& Presenter() { return *FPresenter; }
    Zuv::Ui::TServerGridView* GridLotes() const { return FLotes; }
    Zuv::Ui::TServerGridView* GridLancamentos() const { return FLancamentos; }
    void Atualizar();
    std::vector<QLabel*> Contadores;
    QPushButton *btNovoLote, *btCancelarLote, *btVerLancamento, *btProcessar, *btEmitir, *btImprimir,
        *btFiltrar, *btAtualizarVencimentos, *btDAMs, *btCancelarEmissao, *btRelatorios;
    // Ctrl+L: the simple filter over the assessments (modal); the list reloads with the chosen search.
    void FiltroSimples();
    // An item of the "Relatórios" menu by its caption (null for none).
    QAction* ItemRelatorio(const std::string& ACaption) const;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    std::unique_ptr<Zuv::Ui::TcxGridManager> FManagerProprio;
    Zuv::Ui::TcxGridManager* FManager;
    Zuv::Ui::TServerGridView* FLotes;
    Zuv::Ui::TServerGridView* FLancamentos;
    std::unique_ptr<TIPTUsPresenter> FPresenter;
    std::map<std::string, QAction*> FItensRelatorio;
    bool FMostrado = false;
};

} // namespace Zuv::Ui::Iptu
