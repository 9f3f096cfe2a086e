// The developer's grid test screen.
#include "UFTesteCxGrid.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "Platform.Widgets.GridBands.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Janelas.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Nfse {

// Sets up a small window with the invoice list grid, two buttons and a label for the timing text.
// The constructor goes from manager to grid, columns, bands and presenter, since each step uses
// what earlier ones made. Rows are read only when a button is pressed, and the sentence the
// presenter returns becomes the label's text.
TFTesteCxGrid::TFTesteCxGrid(QWidget* AParent, Zuv::Ui::TcxGridManager* AGridManager) : QWidget(AParent) {
    setObjectName(QStringLiteral("FTesteCxGrid"));
    setWindowTitle(QStringLiteral("Teste do Grid - Notas Fiscais"));
    resize(1000, 600);
    FManager = Zuv::Ui::ManagerDaJanela(AGridManager, FManagerProprio);
    FGrid = new Zuv::Ui::TServerGridView(QStringLiteral("vNotas"), TNotasFiscaisPresenter::SqlNotas(),
                                         nullptr, FManager, this);
    // Differs from the list window's key, although both grids are named vNotas and start from the
    // same statement.
    FGrid->SetViewKey("FTesteCxGrid.vNotas");
    using K = Zuv::Ui::TGridFieldKind;
    using M = Platform::Widgets::TGridDisplayMask;
    // The other fields of the list stay in the grid as hidden columns.
    FGrid->DefineColumns({{"STATUS_DESCRICAO", "SITUAÇÃO", K::Texto},
                          {"CODIGO_AUTOMATICO", "CÓDIGO", K::Numero},
                          {"NOTA_SERIE", "SÉRIE", K::Texto},
                          {"DATA_LANCAMENTO", "LANÇAMENTO", K::Data},
                          {"VALOR_TOTAL", "VALOR TOTAL", K::Numero, M::Moeda},
                          {"PRESTADOR_NOME", "NOME DO PRESTADOR", K::Texto},
                          {"TOMADOR_NOME", "NOME DO TOMADOR", K::Texto}});
    FBandas = new Platform::Widgets::TGridBands(*FGrid);
    // Bands refer to columns by field name, so a field renamed in DefineColumns must be renamed
    // here too.
    FBandas->SetBands(
        {{QStringLiteral("NOTA FISCAL"),
          {"STATUS_DESCRICAO", "CODIGO_AUTOMATICO", "NOTA_SERIE", "DATA_LANCAMENTO", "VALOR_TOTAL"}},
         {QStringLiteral("PRESTADOR DE SERVIÇO"), {"PRESTADOR_NOME"}},
         {QStringLiteral("TOMADOR DO SERVIÇO"), {"TOMADOR_NOME"}}});
    FPresenter = std::make_unique<TTesteCxGridPresenter>(*FGrid, *FManager);
    // Can run in the constructor because it only sets the statement and registers the view.
    FPresenter->Abrir();

    auto* barra = new QHBoxLayout;
    btCarregar = Zuv::Ui::BotaoNomeado(this, "btCarregar", "Carregar", barra);
    btContar = Zuv::Ui::BotaoNomeado(this, "btContar", "Contar Registros", barra);
    lbTempo = new QLabel(this);
    lbTempo->setObjectName(QStringLiteral("lbTempo"));
    barra->addWidget(lbTempo, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(barra);
    layout->addWidget(FGrid, 1);
    connect(btCarregar, &QPushButton::clicked, this, [this] {
        // If Carregar throws, setText is not reached and the label keeps its previous text.
        RunGuarded([this] { lbTempo->setText(QString::fromStdString(FPresenter->Carregar())); });
    });
    connect(btContar, &QPushButton::clicked, this, [this] {
        // Contar runs a query of its own, so the rows shown in the grid stay as they are.
        RunGuarded([this] { lbTempo->setText(QString::fromStdString(FPresenter->Contar())); });
    });
}

TFTesteCxGrid::~TFTesteCxGrid() {
    // The view leaves the grid manager, and the grid (its bands with it) goes while the window's own grid
    // manager still lives (the members go before the children).
    FPresenter.reset();
    // Deleting a child also takes it off its parent's list, so QWidget's destructor does not
    // delete it again.
    delete FGrid;
}

} // namespace Zuv::Ui::Nfse

#include "moc_UFTesteCxGrid.cpp"
