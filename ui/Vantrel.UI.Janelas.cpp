#include "Vantrel.UI.Janelas.h"
#include <algorithm>
#include <QBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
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
                               std::shared_ptr<Platform::Db::IDBConnection>& AConexaoJanela, TcxGridManager* AManager,
                               const std::string& AChave) {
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
    const int barra = tabela.verticalScrollBar()->isVisible() ? 0 : tabela.verticalScrollBar()->sizeHint().width();
    const int falta = colunas + barra - tabela.viewport()->width();
    if (falta <= 0)
        return;
    const QScreen* tela = AJanela.screen();
    const QRect area = tela ? tela->availableGeometry() : QRect(0, 0, AJanela.width() + falta, AJanela.height());
    const int moldura = AJanela.frameGeometry().width() - AJanela.width();
    const int largura = std::min(AJanela.width() + falta, area.width() - moldura);
    if (largura <= AJanela.width())
        return;
    AJanela.resize(largura, AJanela.height());
    // Kept inside the screen: a dialog centred over its owner grows to the right.
    if (AJanela.isWindow() && AJanela.frameGeometry().right() > area.right())
        AJanela.move(std::max(area.left(), area.right() - AJanela.frameGeometry().width() + 1), AJanela.y());
}

QPushButton* BotaoNomeado(QWidget* AJanela, const char* ANome, const char* ATexto, QBoxLayout* ABarra) {
    auto* b = new QPushButton(QString::fromUtf8(ATexto), AJanela);
    b->setObjectName(QString::fromLatin1(ANome));
    if (ABarra)
        ABarra->addWidget(b);
    return b;
}

} // namespace Zuv::Ui
