#include "UFCadSELIC.h"
#include <QAbstractTableModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include "UFuncoes.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Registers {

namespace {

const char* const NomesMeses[12] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                    "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

} // namespace

// Rows "Ano" (newest first), columns "Mês", cells the month's rate in ",0.00 %".
class TFCadSELIC::TModeloPivot : public QAbstractTableModel {
public:
    TModeloPivot(const TCadSelicPresenter& APresenter, QObject* AParent)
        : QAbstractTableModel(AParent), FPresenter(APresenter) {}
    int rowCount(const QModelIndex& AParent = {}) const override {
        return AParent.isValid() ? 0 : static_cast<int>(FPresenter.Pivot().size());
    }
    int columnCount(const QModelIndex& AParent = {}) const override { return AParent.isValid() ? 0 : 12; }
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
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override {
        if (ARole != Qt::DisplayRole)
            return {};
        if (AOrientation == Qt::Horizontal)
            return QString::fromLatin1(NomesMeses[ASection]);
        return QString::number(FPresenter.Pivot()[static_cast<std::size_t>(ASection)].Ano);
    }
    void Recarregar() {
        beginResetModel();
        endResetModel();
    }

private:
    const TCadSelicPresenter& FPresenter;
};

TFCadSELIC::TFCadSELIC(QWidget* AParent, TConexaoProvider AConexao,
                       std::function<Platform::Rtl::TDateTime()> AHoje,
                       std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer)
    : TFVantrelUIBase(AParent) {
    setObjectName(QStringLiteral("FCadSELIC"));
    setWindowTitle(QStringLiteral("Tabela SELIC"));
    std::shared_ptr<Vantrel::Persistence::IDAO<>> dao;
    if (AConexao && AExplorer)
        dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, AConexao(), AExplorer);
    else if (AConexao)
        dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, AConexao());
    else
        dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true);
    if (!AHoje)
        AHoje = [AConexao] { return Zuv::App::TFuncoes::getDataCliente(AConexao ? AConexao() : nullptr); };
    FPresenter = std::make_unique<TCadSelicPresenter>(*this, std::move(dao), std::move(AHoje));

    auto* layout = new QVBoxLayout(this);
    FModelo = new TModeloPivot(*FPresenter, this);
    FGrade = new QTableView(this);
    FGrade->setObjectName(QStringLiteral("cxGrid1"));
    FGrade->setModel(FModelo);
    FGrade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrade->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrade->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrade->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    FGrade->horizontalHeader()->setSectionsMovable(false);
    FGrade->setSortingEnabled(false);
    connect(FGrade, &QTableView::doubleClicked, this, [this](const QModelIndex& AIndex) {
        Guarded([&] { FPresenter->EscolherCelula(AIndex.row(), AIndex.column() + 1); });
    });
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
    FPainel->hide();
    connect(btSalvar, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            FPresenter->Ok(ed_ano->text().toStdString(), ed_mes->text().toStdString(),
                           ed_valor->text().toStdString());
        });
    });
    connect(btFechar, &QPushButton::clicked, this, [this] { Guarded([&] { FPresenter->Cancelar(); }); });
    resize(760, 420);
}

TFCadSELIC::~TFCadSELIC() = default;

QAbstractTableModel* TFCadSELIC::Modelo() const {
    return FModelo;
}

void TFCadSELIC::Guarded(const std::function<void()>& AWork) {
    RunGuarded(AWork);
}

void TFCadSELIC::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBase::showEvent(AEvent);
    if (FAberto)
        return;
    FAberto = true;
    Guarded([this] { FPresenter->Abrir(); });
}

bool TFCadSELIC::FormKeyDown(QKeyEvent* AEvent) {
    if (TFVantrelUIBase::FormKeyDown(AEvent))
        return true;
    // Enter moves year -> month -> value (the base form's step); in the value it presses "OK".
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && focusWidget() == ed_valor) {
        btSalvar->click();
        return true;
    }
    if (AEvent->key() == Qt::Key_Escape) {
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

void TFCadSELIC::Focar(const std::string& ACampo) {
    QWidget* w = ACampo == "ano"     ? static_cast<QWidget*>(ed_ano)
                 : ACampo == "mes"   ? static_cast<QWidget*>(ed_mes)
                 : ACampo == "valor" ? static_cast<QWidget*>(ed_valor)
                                     : static_cast<QWidget*>(FGrade);
    w->setFocus();
}

void TFCadSELIC::Informar(const std::string& AMensagem) {
    Vantrel::Core::TDialogUtils::ShowMessage(AMensagem, Vantrel::Core::TMsgDlgType::mtInformation);
}

void TFCadSELIC::Recarregar() {
    FModelo->Recarregar();
}

} // namespace Zuv::Ui::Registers
