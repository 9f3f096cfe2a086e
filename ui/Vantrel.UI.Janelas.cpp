#include "Vantrel.UI.Janelas.h"
#include <QBoxLayout>
#include <QPushButton>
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

QPushButton* BotaoNomeado(QWidget* AJanela, const char* ANome, const char* ATexto, QBoxLayout* ABarra) {
    auto* b = new QPushButton(QString::fromUtf8(ATexto), AJanela);
    b->setObjectName(QString::fromLatin1(ANome));
    if (ABarra)
        ABarra->addWidget(b);
    return b;
}

} // namespace Zuv::Ui
