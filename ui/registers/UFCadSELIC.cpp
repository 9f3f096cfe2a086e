// The SELIC table screen: a year-by-month pivot of the monthly rates over TCadSelicPresenter.
#include "UFCadSELIC.h"
#include <QAbstractTableModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include "app/UFuncoes.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Registers {

// Rows "Ano" (newest first), columns "Mês" (the month's number), cells the month's rate in ",0.00 %".
class TFCadSELIC::TModeloPivot : public QAbstractTableModel {
public:
    // Keeps a reference and no copy of the rates, so every read goes to the presenter's current
    // pivot. The presenter must exist before the model and outlive it.
    TModeloPivot(const TCadSelicPresenter& APresenter, QObject* AParent)
        : QAbstractTableModel(AParent), FPresenter(APresenter) {}
    // A valid parent means a cell, and cells of a table have no children, hence 0 rows below them.
    int rowCount(const QModelIndex& AParent = {}) const override {
        return AParent.isValid() ? 0 : static_cast<int>(FPresenter.Pivot().size());
    }
    int columnCount(const QModelIndex& AParent = {}) const override { return AParent.isValid() ? 0 : 12; }
    // Row and column index the presenter's pivot directly: column 0 is month 1, held in Meses[0].
    // Roles other than text and alignment get an empty QVariant, which leaves the view to its
    // defaults.
    QVariant data(const QModelIndex& AIndex, int ARole) const override {
        if (!AIndex.isValid())
            return {};
        if (ARole == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (ARole != Qt::DisplayRole)
            return {};
        const auto& linha = FPresenter.Pivot()[static_cast<std::size_t>(AIndex.row())];
        return QString::fromStdString(
            TCadSelicPresenter::TextoCelula(linha.Meses[static_cast<std::size_t>(AIndex.column())]));
    }
    // Column headers are the month numbers, section 0 giving "1" and section 11 giving "12". Row
    // headers are the years, taken from the pivot row with the same index.
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override {
        if (ARole != Qt::DisplayRole)
            return {};
        if (AOrientation == Qt::Horizontal)
            return QString::number(ASection + 1);
        return QString::number(FPresenter.Pivot()[static_cast<std::size_t>(ASection)].Ano);
    }
    // The data already changed in the presenter; the reset makes the views drop their indexes and
    // ask for everything again. It also clears the grid's current cell, which is why the presenter
    // focuses a cell after each reload.
    void Recarregar() {
        beginResetModel();
        endResetModel();
    }

private:
    const TCadSelicPresenter& FPresenter;
};

// Builds the DAO, then the presenter, then the widgets. The presenter may take *this this early
// because its constructor only stores the reference. No rates are read here: that waits for the
// first show.
TFCadSELIC::TFCadSELIC(QWidget* AParent, TConexaoProvider AConexao,
                       std::function<Platform::Rtl::TDateTime()> AHoje,
                       std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer)
    : TFVantrelUIBase(AParent) {
    setObjectName(QStringLiteral("FCadSELIC"));
    setWindowTitle(QStringLiteral("Tabela SELIC"));
    std::shared_ptr<Vantrel::Persistence::IDAO<>> dao;
    // The explorer is used only together with a connection provider. The provider is called once
    // here for the DAO, which keeps that connection for the form's life.
    if (AConexao && AExplorer)
        dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, AConexao(), AExplorer);
    else if (AConexao)
        dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, AConexao());
    else
        dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true);
    // The default date function holds its own copy of the provider and calls it each time the
    // presenter needs the day. Without a provider it passes a null connection.
    if (!AHoje)
        AHoje = [AConexao] { return Zuv::App::TFuncoes::getDataCliente(AConexao ? AConexao() : nullptr); };
    FPresenter = std::make_unique<TCadSelicPresenter>(*this, std::move(dao), std::move(AHoje));

    auto* layout = new QVBoxLayout(this);
    // The field headers above the pivot: "Ano" over the years' column, "Mês" over the months.
    auto* cabecalho = new QWidget(this);
    auto* linhaCabecalho = new QHBoxLayout(cabecalho);
    linhaCabecalho->setContentsMargins(0, 0, 0, 0);
    linhaCabecalho->setSpacing(0);
    FCabecalhoAno = new QLabel(QStringLiteral("Ano"), cabecalho);
    FCabecalhoAno->setObjectName(QStringLiteral("lbCampoAno"));
    FCabecalhoMes = new QLabel(QStringLiteral("Mês"), cabecalho);
    FCabecalhoMes->setObjectName(QStringLiteral("lbCampoMes"));
    for (QLabel* l : {FCabecalhoAno, FCabecalhoMes}) {
        l->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        l->setAlignment(Qt::AlignCenter);
    }
    linhaCabecalho->addWidget(FCabecalhoAno);
    // Only the month label stretches. The year label gets a fixed width from eventFilter, so that
    // it ends where the grid's year column ends.
    linhaCabecalho->addWidget(FCabecalhoMes, 1);
    layout->addWidget(cabecalho);
    // The model binds to *FPresenter, so this line has to stay after the presenter's creation.
    FModelo = new TModeloPivot(*FPresenter, this);
    FGrade = new QTableView(this);
    FGrade->setObjectName(QStringLiteral("cxGrid1"));
    FGrade->setModel(FModelo);
    FGrade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrade->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrade->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The twelve columns share the available width, so there is nothing to scroll sideways and the
    // scroll bar above can stay off.
    FGrade->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    FGrade->horizontalHeader()->setSectionsMovable(false);
    FGrade->setSortingEnabled(false);
    // Model columns start at 0 and the presenter's months at 1: a double click on column 4 chooses
    // month 5. No sorting proxy stands between grid and model, so the view's row is the pivot's
    // row.
    connect(FGrade, &QTableView::doubleClicked, this, [this](const QModelIndex& AIndex) {
        Guarded([&] { FPresenter->EscolherCelula(AIndex.row(), AIndex.column() + 1); });
    });
    // A double click outside the data cells (a header, below the rows) enters a month by hand.
    for (QHeaderView* h : {FGrade->horizontalHeader(), FGrade->verticalHeader()})
        connect(h, &QHeaderView::sectionDoubleClicked, this,
                [this] { Guarded([&] { FPresenter->EscolherCelula(-1, 0); }); });
    // QTableView emits doubleClicked only for a valid cell, so clicks on the empty area must be
    // caught on the viewport, the widget that receives the mouse events. The filter on the
    // vertical header follows its width for the year label.
    FGrade->viewport()->installEventFilter(this);
    FGrade->verticalHeader()->installEventFilter(this);
    layout->addWidget(FGrade, 1);

    FPainel = new QWidget(this);
    FPainel->setObjectName(QStringLiteral("pnlCadastro"));
    auto* form = new QFormLayout(FPainel);
    ed_ano = new QLineEdit(FPainel);
    ed_ano->setObjectName(QStringLiteral("ed_ano"));
    ed_ano->setMaxLength(4);
    ed_mes = new QLineEdit(FPainel);
    ed_mes->setObjectName(QStringLiteral("ed_mes"));
    ed_mes->setMaxLength(2);
    ed_valor = new QLineEdit(FPainel);
    ed_valor->setObjectName(QStringLiteral("ed_valor"));
    ed_valor->setMaxLength(12);
    form->addRow(QStringLiteral("Ano.....:"), ed_ano);
    form->addRow(QStringLiteral("Mês.....:"), ed_mes);
    form->addRow(QStringLiteral("Valor...:"), ed_valor);
    auto* botoes = new QHBoxLayout;
    btSalvar = new QPushButton(QStringLiteral("OK"), FPainel);
    btSalvar->setObjectName(QStringLiteral("btSalvar"));
    btFechar = new QPushButton(QStringLiteral("Cancelar"), FPainel);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    botoes->addWidget(btSalvar);
    botoes->addWidget(btFechar);
    form->addRow(botoes);
    layout->addWidget(FPainel);
    // The panel stays hidden until the presenter opens it for an entry.
    FPainel->hide();
    // The result of Ok is not needed here: the presenter has already shown the message, moved the
    // focus or closed the panel through the view interface.
    connect(btSalvar, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            FPresenter->Ok(ed_ano->text().toStdString(), ed_mes->text().toStdString(),
                           ed_valor->text().toStdString());
        });
    });
    connect(btFechar, &QPushButton::clicked, this, [this] { Guarded([&] { FPresenter->Cancelar(); }); });
    resize(760, 420);
}

// The grid asks the pivot model for its headers while the window closes, and the model reads the presenter,
// which goes with this form's members: the grid lets go of the model and the model goes first.
TFCadSELIC::~TFCadSELIC() {
    DisconnectFormHandlers(this);
    // The grid is a child widget, deleted by the QWidget base after this class's members are gone.
    // The filters come off first, so that no late event reaches eventFilter, which uses the grid
    // and the presenter.
    FGrade->viewport()->removeEventFilter(this);
    FGrade->verticalHeader()->removeEventFilter(this);
    FGrade->setModel(nullptr);
    // The model is also a child of this form. Deleting it here removes it from the form's
    // children, so the base does not delete it a second time.
    delete FModelo;
    FModelo = nullptr;
}

QAbstractTableModel* TFCadSELIC::Modelo() const {
    return FModelo;
}

void TFCadSELIC::Guarded(const std::function<void()>& AWork) {
    RunGuarded(AWork);
}

// Qt sends a show event each time the form is shown again, but the months are created and read
// only on the first. FAberto is set before Abrir, so a show event arriving while Abrir runs does
// not start it again.
void TFCadSELIC::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBase::showEvent(AEvent);
    if (FAberto)
        return;
    FAberto = true;
    Guarded([this] { FPresenter->Abrir(); });
}

// The base form sees the key first, and what it handles goes no further. True means the key was
// consumed.
bool TFCadSELIC::FormKeyDown(QKeyEvent* AEvent) {
    if (TFVantrelUIBase::FormKeyDown(AEvent))
        return true;
    // Enter moves year -> month -> value (the base form's step); in the value it presses "OK".
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && focusWidget() == ed_valor) {
        // Goes through the button, so Enter and a mouse click take the same guarded path to Ok.
        btSalvar->click();
        return true;
    }
    if (AEvent->key() == Qt::Key_Escape) {
        // During an entry Escape only cancels it and the form stays open; a second Escape then
        // closes the form. The key counts as handled in both cases.
        if (FPresenter->Escape())
            close();
        return true;
    }
    return false;
}

void TFCadSELIC::MostrarPainel(bool AMostrar) {
    FPainel->setVisible(AMostrar);
}

void TFCadSELIC::HabilitarGrade(bool AHabilitar) {
    FGrade->setEnabled(AHabilitar);
}

void TFCadSELIC::DefinirCampos(const std::string& AAno, const std::string& AMes, const std::string& AValor) {
    ed_ano->setText(QString::fromStdString(AAno));
    ed_mes->setText(QString::fromStdString(AMes));
    ed_valor->setText(QString::fromStdString(AValor));
}

// Names other than the three edits, "grade" among them, send the focus to the grid.
void TFCadSELIC::Focar(const std::string& ACampo) {
    QLineEdit* edit = ACampo == "ano"     ? ed_ano
                      : ACampo == "mes"   ? ed_mes
                      : ACampo == "valor" ? ed_valor
                                          : nullptr;
    if (!edit) {
        FGrade->setFocus();
        return;
    }
    edit->setFocus();
    // The selection lets typing replace the text. An entry by hand starts with "0000" in the year,
    // which already fills its four characters, so without the selection nothing more could be
    // typed.
    edit->selectAll();
}

void TFCadSELIC::FocarCelula(int ALinha, int AMes) {
    FGrade->setFocus();
    // Month 5 is column 4. For a row or month outside the model, index() returns an invalid index
    // and the grid keeps its current cell.
    const QModelIndex celula = FModelo->index(ALinha, AMes - 1);
    if (celula.isValid())
        FGrade->setCurrentIndex(celula);
}

// Watches two widgets for two purposes: the vertical header's size, to keep the year label
// aligned, and double clicks on the empty part of the viewport, to open an entry by hand. Events
// go on to the base afterwards, so the grid still handles them.
bool TFCadSELIC::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FGrade->verticalHeader() &&
        (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::Show))
        FCabecalhoAno->setFixedWidth(FGrade->verticalHeader()->width() + FGrade->frameWidth());
    if (AWatched == FGrade->viewport() && AEvent->type() == QEvent::MouseButtonDblClick &&
        !FGrade->indexAt(static_cast<QMouseEvent*>(AEvent)->position().toPoint()).isValid())
        Guarded([this] { FPresenter->EscolherCelula(-1, 0); });
    return TFVantrelUIBase::eventFilter(AWatched, AEvent);
}

void TFCadSELIC::Informar(const std::string& AMensagem) {
    Vantrel::Core::TDialogUtils::ShowMessage(AMensagem, Vantrel::Core::TMsgDlgType::mtInformation);
}

void TFCadSELIC::Recarregar() {
    FModelo->Recarregar();
}

} // namespace Zuv::Ui::Registers

#include "moc_UFCadSELIC.cpp"
