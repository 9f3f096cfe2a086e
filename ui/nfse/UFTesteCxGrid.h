// The developer's grid test screen: the service invoice list in a banded grid of the grid manager, a button
// that loads it and one that counts its rows, each with the time it took. No menu command opens it; the form
// manager opens it by its class name.
#pragma once
#include <memory>
#include <QWidget>
#include "UFTesteCxGrid.Presenter.h"

class QLabel;
class QPushButton;

namespace Platform::Widgets {
class TGridBands;
}

namespace Zuv::Ui {
class TServerGridView;
class TcxGridManager;
} // namespace Zuv::Ui

namespace Zuv::Ui::Nfse {

class TFTesteCxGrid : public QWidget {
    Q_OBJECT
public:
    explicit TFTesteCxGrid(QWidget* AParent = nullptr, Zuv::Ui::TcxGridManager* AGridManager = nullptr);
    ~TFTesteCxGrid() override;

    TTesteCxGridPresenter& Presenter() { return *FPresenter; }
    Zuv::Ui::TServerGridView* Grid() const { return FGrid; }
    Platform::Widgets::TGridBands* Bandas() const { return FBandas; }
    QPushButton *btCarregar, *btContar;
    QLabel* lbTempo;

private:
    std::unique_ptr<Zuv::Ui::TcxGridManager> FManagerProprio;
    Zuv::Ui::TcxGridManager* FManager;
    Zuv::Ui::TServerGridView* FGrid;
    Platform::Widgets::TGridBands* FBandas;
    std::unique_ptr<TTesteCxGridPresenter> FPresenter;
};

} // namespace Zuv::Ui::Nfse
