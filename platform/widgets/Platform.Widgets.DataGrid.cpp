#include "Platform.Widgets.DataGrid.h"
#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <xlsxwriter.h>

namespace Platform::Widgets {

using Platform::Rtl::TValue;
using Platform::Rtl::TVarType;

namespace {
std::string TrimBlanks(const std::string& AText) {
    const auto b = AText.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return AText.substr(b, AText.find_last_not_of(' ') + 1 - b);
}
} // namespace

bool ParseFilterCell(const std::string& AText, TGridValueKind AKind, RGridFilterCell& AOut) {
    const std::string text = TrimBlanks(AText);
    if (text.empty())
        return false;
    struct Prefix {
        const char* Text;
        TGridFilterOp Op;
    };
    static const Prefix prefixes[] = {{"<>", TGridFilterOp::NotEqual},   {">=", TGridFilterOp::GreaterEqual},
                                      {"<=", TGridFilterOp::LessEqual},  {"=", TGridFilterOp::Equal},
                                      {"<", TGridFilterOp::Less},        {">", TGridFilterOp::Greater}};
    for (const auto& p : prefixes) {
        const std::string s = p.Text;
        if (text.compare(0, s.size(), s) == 0) {
            AOut.Op = p.Op;
            AOut.Text = TrimBlanks(text.substr(s.size()));
            return true;
        }
    }
    if (AKind == TGridValueKind::Text) {
        AOut.Op = TGridFilterOp::Like;
        AOut.Text = text + "%";
    } else {
        AOut.Op = TGridFilterOp::Equal;
        AOut.Text = text;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------- model

TGridModel::TGridModel(QObject* AParent) : QAbstractTableModel(AParent) {}

void TGridModel::SetColumns(std::vector<TGridColumn> AColumns) {
    beginResetModel();
    FColumns = std::move(AColumns);
    FRows.clear();
    FSource.reset();
    FAtEnd = true;
    FSorted.clear();
    endResetModel();
}

void TGridModel::SetCaption(int AColumn, const QString& ACaption) {
    if (AColumn < 0 || AColumn >= static_cast<int>(FColumns.size()))
        return;
    FColumns[static_cast<std::size_t>(AColumn)].Caption = ACaption;
    emit headerDataChanged(Qt::Horizontal, AColumn, AColumn);
}

void TGridModel::SetSource(std::unique_ptr<IGridRowSource> ASource) {
    beginResetModel();
    FRows.clear();
    FRows.shrink_to_fit();
    FSource = std::move(ASource);
    FAtEnd = FSource == nullptr;
    if (FSource)
        ReadBlock(BlockSize);
    endResetModel();
}

void TGridModel::ReadBlock(int ACount) {
    if (!FSource)
        return;
    if (!FSource->Fetch(ACount, FRows)) {
        FAtEnd = true;
        FSource.reset();
    }
    for (auto& row : FRows)
        if (row.size() != FColumns.size())
            row.resize(FColumns.size());
}

void TGridModel::FetchAll() {
    while (!FAtEnd)
        fetchMore({});
}

bool TGridModel::EnsureRow(int ARow) {
    while (ARow >= static_cast<int>(FRows.size()) && !FAtEnd)
        fetchMore({});
    return ARow >= 0 && ARow < static_cast<int>(FRows.size());
}

void TGridModel::SetSortIndicators(std::vector<std::pair<int, bool>> ASorted) {
    FSorted = std::move(ASorted);
    if (!FColumns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(FColumns.size()) - 1);
}

int TGridModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TGridModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QString TGridModel::DisplayText(const TValue& AValue, TGridValueKind AKind) {
    if (AValue.IsNull())
        return {};
    switch (AValue.Type()) {
    case TVarType::Decimal:
    case TVarType::Double: {
        QString text = QString::fromStdString(AValue.AsString());
        return text.replace('.', ',');
    }
    case TVarType::DateTime: {
        const auto p = Platform::Rtl::DecodeDateTime(AValue.AsDateTime());
        QString text = QString::asprintf("%02d/%02d/%04d", p.Day, p.Month, p.Year);
        if (AKind != TGridValueKind::Date && (p.Hour || p.Minute || p.Second))
            text += QString::asprintf(" %02d:%02d:%02d", p.Hour, p.Minute, p.Second);
        return text;
    }
    case TVarType::Bytes: return QStringLiteral("(BLOB)");
    default: return QString::fromStdString(AValue.AsString());
    }
}

QVariant TGridModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!AIndex.isValid() || AIndex.row() >= static_cast<int>(FRows.size()))
        return {};
    const auto& column = FColumns[static_cast<std::size_t>(AIndex.column())];
    if (ARole == Qt::DisplayRole)
        return DisplayText(FRows[static_cast<std::size_t>(AIndex.row())][static_cast<std::size_t>(AIndex.column())],
                           column.Kind);
    if (ARole == Qt::TextAlignmentRole && column.Kind == TGridValueKind::Number)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= static_cast<int>(FColumns.size()))
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    if (ARole == Qt::DisplayRole) {
        QString caption = FColumns[static_cast<std::size_t>(ASection)].Caption;
        for (const auto& [column, desc] : FSorted)
            if (column == ASection)
                caption += desc ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
        return caption;
    }
    return {};
}

bool TGridModel::canFetchMore(const QModelIndex& AParent) const { return !AParent.isValid() && !FAtEnd; }

void TGridModel::fetchMore(const QModelIndex& AParent) {
    if (AParent.isValid() || FAtEnd)
        return;
    const int before = static_cast<int>(FRows.size());
    std::vector<std::vector<TValue>> block;
    bool more = FSource->Fetch(BlockSize, block);
    if (!block.empty()) {
        beginInsertRows({}, before, before + static_cast<int>(block.size()) - 1);
        for (auto& row : block) {
            row.resize(FColumns.size());
            FRows.push_back(std::move(row));
        }
        endInsertRows();
    }
    if (!more || block.empty()) {
        FAtEnd = true;
        FSource.reset();
    }
}

// ---------------------------------------------------------------------------------------------------- grid

namespace {

QToolButton* NavButton(QWidget* AParent, const QString& AText, const QString& AName, const QString& AHint) {
    auto* b = new QToolButton(AParent);
    b->setText(AText);
    b->setObjectName(AName);
    b->setToolTip(AHint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TDataGrid::TDataGrid(QWidget* AParent) : QWidget(AParent) {
    FModel = new TGridModel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FFilterRow = new QWidget(this);
    FFilterRow->setObjectName(QStringLiteral("FilterRow"));
    FFilterRow->setFixedHeight(24);
    FFilterRow->hide();
    FTable = new QTableView(this);
    FTable->setModel(FModel);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setAlternatingRowColors(true);
    FTable->setWordWrap(false);
    FTable->setTextElideMode(Qt::ElideRight);
    FTable->verticalHeader()->setDefaultSectionSize(22);
    FTable->horizontalHeader()->setSectionsMovable(true);
    FTable->horizontalHeader()->setSectionsClickable(true);
    FTable->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    FTable->installEventFilter(this);
    FTable->viewport()->installEventFilter(this);
    FFrozen = new QTableView(FTable);
    FFrozen->setModel(FModel);
    FFrozen->setSelectionModel(FTable->selectionModel());
    FFrozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFrozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    FFrozen->setFocusPolicy(Qt::NoFocus);
    FFrozen->verticalHeader()->hide();
    FFrozen->verticalHeader()->setDefaultSectionSize(22);
    FFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFrozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    FFrozen->hide();
    FFooter = new QWidget(this);
    FFooter->setObjectName(QStringLiteral("Footer"));
    FFooter->setFixedHeight(22);
    FFooter->hide();
    FNavigator = new QWidget(this);
    FNavigator->setObjectName(QStringLiteral("Navigator"));
    auto* nav = new QHBoxLayout(FNavigator);
    nav->setContentsMargins(2, 1, 2, 1);
    nav->setSpacing(1);
    struct B {
        const char* Text;
        const char* Name;
        const char* Hint;
        int Delta;
    };
    const B buttons[] = {{"|<", "btnFirst", "Primeiro", -1000000000}, {"<<", "btnPriorPage", "Página anterior", -2},
                         {"<", "btnPrior", "Anterior", -1},           {">", "btnNext", "Próximo", 1},
                         {">>", "btnNextPage", "Próxima página", 2},  {">|", "btnLast", "Último", 1000000000}};
    for (const auto& b : buttons) {
        auto* button = NavButton(FNavigator, QString::fromUtf8(b.Text), QString::fromUtf8(b.Name),
                                 QString::fromUtf8(b.Hint));
        const int delta = b.Delta;
        connect(button, &QToolButton::clicked, this, [this, delta] {
            const int page = std::max(1, FTable->viewport()->height() / 22 - 1);
            int row = CurrentRow();
            if (delta == 1000000000) {
                FModel->FetchAll();
                row = FModel->rowCount() - 1;
            } else if (delta == -1000000000) {
                row = 0;
            } else {
                row += delta == 2 ? page : delta == -2 ? -page : delta;
            }
            SetCurrentRow(std::max(0, row));
        });
        nav->addWidget(button);
    }
    auto* filter = NavButton(FNavigator, QStringLiteral("Filtro"), QStringLiteral("btnFilter"),
                             QStringLiteral("Linha de filtro"));
    connect(filter, &QToolButton::clicked, this, [this] { SetFilterRowVisible(!FilterRowVisible()); });
    nav->addWidget(filter);
    FPrint = NavButton(FNavigator, QStringLiteral("Imprimir"), QStringLiteral("btnPrint"), QStringLiteral("Imprimir"));
    FPrint->hide();
    connect(FPrint, &QToolButton::clicked, this, [this] {
        if (FPrintHandler)
            FPrintHandler();
    });
    nav->addWidget(FPrint);
    FInfo = new QLabel(FNavigator);
    FInfo->setObjectName(QStringLiteral("NavigatorInfo"));
    nav->addWidget(FInfo);
    nav->addStretch(1);
    layout->addWidget(FFilterRow);
    layout->addWidget(FTable, 1);
    layout->addWidget(FFooter);
    layout->addWidget(FNavigator);

    FFilterTimer = new QTimer(this);
    FFilterTimer->setSingleShot(true);
    FFilterTimer->setInterval(500);
    connect(FFilterTimer, &QTimer::timeout, this, [this] { ApplyFilterNow(); });

    auto* header = FTable->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, [this](int ASection) {
        ClickHeader(ASection, QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
    });
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& APos) {
        ShowColumnMenu(header->logicalIndexAt(APos), header->mapToGlobal(APos));
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int ASection, int, int ASize) {
        if (ASection < static_cast<int>(FFixed.size()) && FFixed[static_cast<std::size_t>(ASection)])
            FFrozen->setColumnWidth(ASection, ASize);
        Relayout();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] { Relayout(); });
    connect(FTable->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Relayout(); });
    connect(FTable->verticalScrollBar(), &QScrollBar::valueChanged, FFrozen->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(FFrozen->verticalScrollBar(), &QScrollBar::valueChanged, FTable->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(FTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        UpdateInfo();
        if (OnCurrentChanged)
            OnCurrentChanged();
    });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, [this] { UpdateInfo(); });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { UpdateInfo(); });
    connect(FTable, &QTableView::doubleClicked, this, [this] {
        if (OnDoubleClick)
            OnDoubleClick();
    });
}

TDataGrid::~TDataGrid() = default;

void TDataGrid::SetColumns(std::vector<TGridColumn> AColumns) {
    FModel->SetColumns(std::move(AColumns));
    FSorted.clear();
    FFixed.assign(FModel->Columns().size(), false);
    for (std::size_t i = 0; i < FModel->Columns().size(); ++i)
        FTable->setColumnHidden(static_cast<int>(i), !FModel->Columns()[i].Visible);
    RebuildCells();
    SyncFrozen();
}

int TDataGrid::ColumnIndex(const std::string& AFieldName) const {
    const auto& columns = FModel->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].FieldName == AFieldName)
            return static_cast<int>(i);
    return -1;
}

void TDataGrid::SetSource(std::unique_ptr<IGridRowSource> ASource) {
    const int column = FocusedColumn();
    FModel->SetSource(std::move(ASource));
    if (FModel->rowCount() > 0)
        FTable->setCurrentIndex(FModel->index(0, std::max(0, column)));
    UpdateInfo();
}

int TDataGrid::CurrentRow() const {
    const QModelIndex index = FTable->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TDataGrid::SetCurrentRow(int ARow) {
    if (!FModel->EnsureRow(ARow))
        ARow = FModel->rowCount() - 1;
    if (ARow < 0)
        return;
    const QModelIndex index = FModel->index(ARow, std::max(0, FocusedColumn()));
    FTable->setCurrentIndex(index);
    FTable->scrollTo(index);
}

int TDataGrid::FocusedColumn() const {
    const QModelIndex index = FTable->currentIndex();
    return index.isValid() ? index.column() : -1;
}

void TDataGrid::SetFocusedColumn(int AColumn) {
    if (AColumn < 0 || AColumn >= FModel->columnCount())
        return;
    const int row = std::max(0, CurrentRow());
    if (FModel->rowCount() > 0)
        FTable->setCurrentIndex(FModel->index(row, AColumn));
}

void TDataGrid::SetSorting(std::vector<std::pair<int, bool>> ASorted) {
    FSorted = std::move(ASorted);
    FModel->SetSortIndicators(FSorted);
}

void TDataGrid::ClickHeader(int AColumn, bool AAdd) {
    if (AColumn < 0 || AColumn >= FModel->columnCount())
        return;
    std::vector<std::pair<int, bool>> sorted = FSorted;
    auto it = std::find_if(sorted.begin(), sorted.end(), [&](const auto& s) { return s.first == AColumn; });
    if (AAdd) {
        if (it != sorted.end())
            it->second = !it->second;
        else
            sorted.emplace_back(AColumn, false);
    } else {
        const bool desc = it != sorted.end() && sorted.size() == 1 ? !it->second : false;
        sorted.assign(1, {AColumn, desc});
    }
    SetSorting(sorted);
    if (OnSortingChanged)
        OnSortingChanged(FSorted);
}

void TDataGrid::RebuildCells() {
    for (auto* e : FFilterEdits)
        delete e;
    for (auto* l : FFooterLabels)
        delete l;
    FFilterEdits.clear();
    FFooterLabels.clear();
    const auto& columns = FModel->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto* edit = new QLineEdit(FFilterRow);
        edit->setObjectName(QStringLiteral("filtro_") + QString::fromStdString(columns[i].FieldName));
        edit->setFrame(false);
        const int column = static_cast<int>(i);
        QAction* list = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        list->setText(QStringLiteral("\u25BE"));
        list->setToolTip(QStringLiteral("Valores"));
        connect(list, &QAction::triggered, this, [this, column] { ShowValueList(column); });
        connect(edit, &QLineEdit::textEdited, this, [this] { FFilterTimer->start(); });
        connect(edit, &QLineEdit::returnPressed, this, [this] { ApplyFilterNow(); });
        FFilterEdits.push_back(edit);
        auto* label = new QLabel(FFooter);
        label->setObjectName(QStringLiteral("rodape_") + QString::fromStdString(columns[i].FieldName));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FFooterLabels.push_back(label);
    }
    Relayout();
}

void TDataGrid::Relayout() {
    auto* header = FTable->horizontalHeader();
    const int offset = FTable->frameWidth() + (FTable->verticalHeader()->isVisible() ? FTable->verticalHeader()->width() : 0);
    for (std::size_t i = 0; i < FFilterEdits.size(); ++i) {
        const int logical = static_cast<int>(i);
        const bool shown = !FTable->isColumnHidden(logical);
        int x = header->sectionViewportPosition(logical) + offset;
        if (FFixed[i])
            x = FFrozen->horizontalHeader()->sectionViewportPosition(logical) + offset;
        const int w = header->sectionSize(logical);
        FFilterEdits[i]->setGeometry(x, 1, std::max(0, w - 1), FFilterRow->height() - 2);
        FFilterEdits[i]->setVisible(shown);
        FFooterLabels[i]->setGeometry(x, 0, std::max(0, w - 4), FFooter->height());
        FFooterLabels[i]->setVisible(shown);
    }
    if (!FFrozen->isHidden()) {
        int width = 0;
        for (std::size_t i = 0; i < FFixed.size(); ++i)
            if (FFixed[i] && !FTable->isColumnHidden(static_cast<int>(i)))
                width += header->sectionSize(static_cast<int>(i));
        FFrozen->setGeometry(offset, FTable->frameWidth(), width,
                             FTable->viewport()->height() + header->height());
    }
}

void TDataGrid::SyncFrozen() {
    bool any = false;
    for (std::size_t i = 0; i < FFixed.size(); ++i) {
        const int c = static_cast<int>(i);
        const bool shown = FFixed[i] && !FTable->isColumnHidden(c);
        FFrozen->setColumnHidden(c, !shown);
        if (shown)
            FFrozen->setColumnWidth(c, FTable->columnWidth(c));
        any = any || shown;
    }
    FFrozen->setVisible(any);
    Relayout();
}

void TDataGrid::SetColumnFixed(int AColumn, bool AFixed) {
    if (AColumn < 0 || AColumn >= static_cast<int>(FFixed.size()))
        return;
    auto* header = FTable->horizontalHeader();
    FFixed[static_cast<std::size_t>(AColumn)] = AFixed;
    // Fixed columns lead, in the order they were fixed; an unfixed one follows them.
    int fixedCount = 0;
    for (bool f : FFixed)
        fixedCount += f ? 1 : 0;
    const int target = AFixed ? fixedCount - 1 : fixedCount;
    header->moveSection(header->visualIndex(AColumn), target);
    FFrozen->horizontalHeader()->moveSection(FFrozen->horizontalHeader()->visualIndex(AColumn), target);
    SyncFrozen();
}

bool TDataGrid::ColumnFixed(int AColumn) const {
    return AColumn >= 0 && AColumn < static_cast<int>(FFixed.size()) && FFixed[static_cast<std::size_t>(AColumn)];
}

void TDataGrid::SetColumnVisible(int AColumn, bool AVisible) {
    FTable->setColumnHidden(AColumn, !AVisible);
    SyncFrozen();
}

bool TDataGrid::ColumnVisible(int AColumn) const { return !FTable->isColumnHidden(AColumn); }

int TDataGrid::VisibleColumnCount() const {
    int n = 0;
    for (int i = 0; i < FModel->columnCount(); ++i)
        n += FTable->isColumnHidden(i) ? 0 : 1;
    return n;
}

void TDataGrid::SetFilterRowVisible(bool AVisible) {
    FFilterRow->setVisible(AVisible);
    Relayout();
}

bool TDataGrid::FilterRowVisible() const { return !FFilterRow->isHidden(); }

void TDataGrid::SetFilterText(int AColumn, const QString& AText) {
    if (AColumn >= 0 && AColumn < static_cast<int>(FFilterEdits.size()))
        FFilterEdits[static_cast<std::size_t>(AColumn)]->setText(AText);
}

QString TDataGrid::FilterText(int AColumn) const {
    if (AColumn >= 0 && AColumn < static_cast<int>(FFilterEdits.size()))
        return FFilterEdits[static_cast<std::size_t>(AColumn)]->text();
    return {};
}

std::vector<RGridFilterCell> TDataGrid::FilterCells() const {
    std::vector<RGridFilterCell> cells;
    for (std::size_t i = 0; i < FFilterEdits.size(); ++i) {
        RGridFilterCell cell;
        cell.Column = static_cast<int>(i);
        if (ParseFilterCell(FFilterEdits[i]->text().toStdString(), FModel->Columns()[i].Kind, cell))
            cells.push_back(cell);
    }
    return cells;
}

void TDataGrid::ApplyFilterNow() {
    FFilterTimer->stop();
    if (OnFilterChanged)
        OnFilterChanged(FilterCells());
}

QMenu* TDataGrid::ShowValueList(int AColumn) {
    if (!OnValueList || AColumn < 0 || AColumn >= FModel->columnCount())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ValueList"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const TGridValueKind kind = FModel->Columns()[static_cast<std::size_t>(AColumn)].Kind;
    auto* all = menu->addAction(QStringLiteral("(Todos)"));
    connect(all, &QAction::triggered, this, [this, AColumn] {
        SetFilterText(AColumn, {});
        ApplyFilterNow();
    });
    for (const auto& value : OnValueList(AColumn)) {
        const QString text = TGridModel::DisplayText(value, kind);
        auto* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, AColumn, text] {
            SetFilterText(AColumn, QStringLiteral("=") + text);
            ApplyFilterNow();
        });
    }
    const auto* edit = FFilterEdits[static_cast<std::size_t>(AColumn)];
    menu->popup(edit->mapToGlobal(QPoint(0, edit->height())));
    return menu;
}

QMenu* TDataGrid::ShowColumnMenu(int AColumn, const QPoint& AGlobal) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ColumnMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (OnColumnMenu)
        OnColumnMenu(*menu, AColumn);
    if (menu->isEmpty())
        menu->addAction(QStringLiteral("<Nenhuma ação disponível>"))->setEnabled(false);
    menu->popup(AGlobal);
    return menu;
}

void TDataGrid::SetFooterVisible(bool AVisible) {
    FFooter->setVisible(AVisible);
    Relayout();
}

bool TDataGrid::FooterVisible() const { return !FFooter->isHidden(); }

void TDataGrid::SetFooterText(int AColumn, const QString& AText) {
    if (AColumn >= 0 && AColumn < static_cast<int>(FFooterLabels.size()))
        FFooterLabels[static_cast<std::size_t>(AColumn)]->setText(AText);
}

QString TDataGrid::FooterText(int AColumn) const {
    if (AColumn >= 0 && AColumn < static_cast<int>(FFooterLabels.size()))
        return FFooterLabels[static_cast<std::size_t>(AColumn)]->text();
    return {};
}

void TDataGrid::SetNavigatorVisible(bool AVisible) { FNavigator->setVisible(AVisible); }

void TDataGrid::SetPrintHandler(std::function<void()> AHandler) {
    FPrintHandler = std::move(AHandler);
    FPrint->setVisible(static_cast<bool>(FPrintHandler));
}

void TDataGrid::UpdateInfo() {
    const int rows = FModel->rowCount();
    const QString total = FModel->AtEnd() ? QString::number(rows) : QString::number(rows) + QStringLiteral("+");
    FInfo->setText(QStringLiteral("Registro %1 de %2").arg(CurrentRow() + 1).arg(total));
}

bool TDataGrid::eventFilter(QObject* AObject, QEvent* AEvent) {
    if (AObject == FTable && AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && OnEnter) {
            OnEnter();
            return true;
        }
    }
    if (AEvent->type() == QEvent::Resize)
        Relayout();
    return QWidget::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------------- output

QString TDataGrid::HtmlTable(const QString& ATitle) const {
    QString html = QStringLiteral("<h3>") + ATitle.toHtmlEscaped() + QStringLiteral("</h3>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>");
    const auto& columns = FModel->Columns();
    auto* header = FTable->horizontalHeader();
    std::vector<int> shown;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!FTable->isColumnHidden(logical))
            shown.push_back(logical);
    }
    for (int c : shown)
        html += QStringLiteral("<th>") + columns[static_cast<std::size_t>(c)].Caption.toHtmlEscaped() +
                QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const auto& row : FModel->Rows()) {
        html += QStringLiteral("<tr>");
        for (int c : shown) {
            const auto& column = columns[static_cast<std::size_t>(c)];
            html += column.Kind == TGridValueKind::Number ? QStringLiteral("<td align=\"right\">")
                                                          : QStringLiteral("<td>");
            html += TGridModel::DisplayText(row[static_cast<std::size_t>(c)], column.Kind).toHtmlEscaped() +
                    QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    if (FooterVisible()) {
        html += QStringLiteral("<tr>");
        for (int c : shown)
            html += QStringLiteral("<td align=\"right\"><b>") + FooterText(c).toHtmlEscaped() +
                    QStringLiteral("</b></td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

void TDataGrid::Print(QPrinter& APrinter, const QString& AHeaderHtml, const QString& AFooterHtml) const {
    QTextDocument doc;
    doc.setHtml(AHeaderHtml + HtmlTable(QStringLiteral("Título do relatório")) + AFooterHtml);
    doc.print(&APrinter);
}

bool TDataGrid::ExportXlsx(const std::string& APath, std::string& AError) {
    FModel->FetchAll();
    lxw_workbook* workbook = workbook_new(APath.c_str());
    if (!workbook) {
        AError = "Não foi possível criar o arquivo " + APath;
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(workbook);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    const auto& columns = FModel->Columns();
    auto* header = FTable->horizontalHeader();
    std::vector<int> shown;
    for (int v = 0; v < header->count(); ++v)
        if (!FTable->isColumnHidden(header->logicalIndex(v)))
            shown.push_back(header->logicalIndex(v));
    for (std::size_t c = 0; c < shown.size(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                               columns[static_cast<std::size_t>(shown[c])].Caption.toStdString().c_str(), bold);
    lxw_row_t r = 1;
    for (const auto& row : FModel->Rows()) {
        for (std::size_t c = 0; c < shown.size(); ++c) {
            const TValue& v = row[static_cast<std::size_t>(shown[c])];
            const auto col = static_cast<lxw_col_t>(c);
            switch (v.Type()) {
            case TVarType::Null: break;
            case TVarType::Integer:
            case TVarType::Int64:
            case TVarType::Decimal:
            case TVarType::Double: worksheet_write_number(sheet, r, col, v.AsDouble(), nullptr); break;
            case TVarType::DateTime: {
                const auto p = Platform::Rtl::DecodeDateTime(v.AsDateTime());
                lxw_datetime dt{p.Year, p.Month, p.Day, p.Hour, p.Minute, static_cast<double>(p.Second)};
                const bool onlyDate = columns[static_cast<std::size_t>(shown[c])].Kind == TGridValueKind::Date ||
                                      (p.Hour == 0 && p.Minute == 0 && p.Second == 0);
                worksheet_write_datetime(sheet, r, col, &dt, onlyDate ? date : dateTime);
                break;
            }
            default:
                worksheet_write_string(sheet, r, col, TGridModel::DisplayText(v, TGridValueKind::Text).toStdString().c_str(),
                                       nullptr);
            }
        }
        ++r;
    }
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        AError = std::string("Erro ao gravar o arquivo: ") + lxw_strerror(error);
        return false;
    }
    return true;
}

} // namespace Platform::Widgets
