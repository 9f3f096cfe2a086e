// "Notas Fiscais": the service invoices of a period through the grid manager, their counters and every action
// on an invoice. Its rules are TNotasFiscaisPresenter's.
#pragma once
#include <memory>
#include <QWidget>
#include "UFNotasFiscais.Presenter.h"

class QLabel;
class QMenu;
class QPushButton;

namespace Platform::Widgets {
class TGridBands;
}

namespace Zuv::Ui {
class TServerGridView;
class TcxGridManager;
} // namespace Zuv::Ui

namespace Zuv::Ui::Nfse {

class TFNotasFiscais : public QWidget {
    Q_OBJECT
public:
    explicit TFNotasFiscais(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AGridManager = nullptr);
    ~TFNotasFiscais() override;

    TNotasFiscaisPresenter& Presenter() { return *FPresenter; }
    Zuv::Ui::TServerGridView* Grid() const { return FGrid; }
    // The captions above the grid's columns: nota fiscal, provider, service, taker and the four charges.
    Platform::Widgets::TGridBands* Bandas() const { return FBandas; }
    void Atualizar();
    QLabel *lb_qtd_notas_emitidas, *lb_qtd_notas_lancadas, *lb_qtd_notas_canceladas;
    QPushButton *btNova, *btDuplicar, *btEditar, *btCancelar, *btFiltrar, *btEmitir, *btExportar,
        *btTransmitir;
    QMenu* MenuGrid;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void FiltroSimples();
    std::unique_ptr<Zuv::Ui::TcxGridManager> FManagerProprio;
    Zuv::Ui::TcxGridManager* FManager;
    Zuv::Ui::TServerGridView* FGrid;
    Platform::Widgets::TGridBands* FBandas;
    std::unique_ptr<TNotasFiscaisPresenter> FPresenter;
    bool FMostrado = false;
};

} // namespace Zuv::Ui::Nfse
