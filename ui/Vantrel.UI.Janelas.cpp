// What the list windows build alike: their grid manager, the grid on their connection, their buttons.
#include "Vantrel.UI.Janelas.h"
#include <algorithm>
#include <map>
#include <string>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include "Platform.Widgets.DataGrid.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Server.h"

namespace Zuv::Ui {

TcxGridManager* ManagerDaJanela(TcxGridManager* ADado, std::unique_ptr<TcxGridManager>& AProprio) {
    if (ADado)
        return ADado;
    AProprio = std::make_unique<TcxGridManager>();
    return AProprio.get();
}

TServerGridView* GradeDaJanela(QWidget* AJanela, const QString& ANome, const std::vector<std::string>& ASql,
                               const std::function<std::shared_ptr<Platform::Db::IDBConnection>()>& AConexao,
                               std::shared_ptr<Platform::Db::IDBConnection>& AConexaoJanela,
                               TcxGridManager* AManager, const std::string& AChave) {
    std::string sql;
    for (const auto& linha : ASql)
        sql += linha + "\n";
    AConexaoJanela = AConexao();
    TServerGridView::TConnectionProvider daJanela = [conexao = AConexaoJanela] { return conexao; };
    auto* grid = new TServerGridView(ANome, sql, daJanela, AManager, AJanela);
    grid->SetViewKey(AChave);
    return grid;
}

void AlargarParaAGrade(QWidget& AJanela, Platform::Widgets::TDataGrid& AGrade) {
    QTableView& tabela = AGrade.Table();
    int colunas = 0;
    for (int c = 0; c < tabela.horizontalHeader()->count(); ++c)
        if (!tabela.isColumnHidden(c))
            colunas += tabela.columnWidth(c);
    // Room for the vertical scroll bar too, should the rows outgrow the height.
    const int barra =
        tabela.verticalScrollBar()->isVisible() ? 0 : tabela.verticalScrollBar()->sizeHint().width();
    const int falta = colunas + barra - tabela.viewport()->width();
    if (falta <= 0)
        return;
    const QScreen* tela = AJanela.screen();
    const QRect area =
        tela ? tela->availableGeometry() : QRect(0, 0, AJanela.width() + falta, AJanela.height());
    const int moldura = AJanela.frameGeometry().width() - AJanela.width();
    const int largura = std::min(AJanela.width() + falta, area.width() - moldura);
    if (largura <= AJanela.width())
        return;
    AJanela.resize(largura, AJanela.height());
    // Kept inside the screen: a dialog centred over its owner grows to the right.
    if (AJanela.isWindow() && AJanela.frameGeometry().right() > area.right())
        AJanela.move(std::max(area.left(), area.right() - AJanela.frameGeometry().width() + 1), AJanela.y());
}

namespace {

class TAreaRolavel : public QScrollArea {
public:
    explicit TAreaRolavel(QWidget* APai) : QScrollArea(APai) {}
    // QScrollArea caps its wish at a few dozen lines of text; this one wants what its content wants.
    QSize sizeHint() const override {
        const QSize conteudo = widget() ? widget()->sizeHint() : QSize();
        const int moldura = 2 * frameWidth();
        return conteudo.isValid() ? conteudo + QSize(moldura, moldura) : QScrollArea::sizeHint();
    }
};

} // namespace

QScrollArea* AreaRolavel(QWidget* AConteudo, QWidget* APai) {
    auto* area = new TAreaRolavel(APai);
    area->setObjectName(AConteudo->objectName().isEmpty()
                            ? QStringLiteral("AreaRolavel")
                            : AConteudo->objectName() + QStringLiteral("_Rolagem"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area only shows its content: the focus goes through the fields, never to the area itself.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(AConteudo);
    // The content keeps its own background (a page of a tab widget, a form's panel).
    area->viewport()->setAutoFillBackground(false);
    AConteudo->setAutoFillBackground(false);
    return area;
}

void CaberNaTela(QWidget& AJanela) {
    if (!AJanela.isWindow())
        return;
    const QScreen* tela = AJanela.screen();
    if (!tela)
        return;
    const QRect area = tela->availableGeometry();
    const QRect moldura = AJanela.frameGeometry();
    // The frame as the window system drew it; before the first show, none is known yet.
    const int bordaX = std::max(0, moldura.width() - AJanela.width());
    const int bordaY = std::max(0, moldura.height() - AJanela.height());
    const QSize cabe(std::max(1, area.width() - bordaX), std::max(1, area.height() - bordaY));
    const QSize tamanho = AJanela.size().boundedTo(cabe);
    if (tamanho != AJanela.size()) {
        AJanela.setMinimumSize(AJanela.minimumSize().boundedTo(tamanho));
        AJanela.resize(tamanho);
    }
    QRect onde(AJanela.pos(), QSize(tamanho.width() + bordaX, tamanho.height() + bordaY));
    if (onde.right() > area.right())
        onde.moveRight(area.right());
    if (onde.bottom() > area.bottom())
        onde.moveBottom(area.bottom());
    if (onde.left() < area.left())
        onde.moveLeft(area.left());
    if (onde.top() < area.top())
        onde.moveTop(area.top());
    if (onde.topLeft() != AJanela.pos())
        AJanela.move(onde.topLeft());
}

QPushButton* BotaoNomeado(QWidget* AJanela, const char* ANome, const char* ATexto, QBoxLayout* ABarra) {
    auto* b = new QPushButton(QString::fromUtf8(ATexto), AJanela);
    b->setObjectName(QString::fromLatin1(ANome));
    if (ABarra)
        ABarra->addWidget(b);
    return b;
}

} // namespace Zuv::Ui
