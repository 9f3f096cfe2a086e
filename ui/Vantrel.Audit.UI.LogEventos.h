// The audit-log viewer: the row-change log LOG_TABELAS, newest first, optionally only one table's rows and
// one row key's, on the server-mode grid (its columns in their order and colours, the centred headers and
// cells, no grouping). The opener sets nome_tabela and chave (or leaves them empty), shows it modally and
// releases it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "Platform.Db.Connection.h"
#include "Vantrel.UI.Base.h"

namespace Zuv::Ui {

class IGridManager;
class TcxGridManager;
class TServerGridView;

class TFVantrelAuditUILogEventos : public TFVantrelUIBase {
    Q_OBJECT
public:
    // The query's design text.
    static const char* const SQL_LOG_TABELAS;

    explicit TFVantrelAuditUILogEventos(
        QWidget* AParent = nullptr,
        std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection = nullptr,
        IGridManager* AGridManager = nullptr);
    ~TFVantrelAuditUILogEventos() override;

    std::string nome_tabela;
    std::string chave;

    TServerGridView* viewTabela() const { return FView; }
    // The text of DADOS of the current row as the double click shows it ("" without rows).
    std::string MensagemDados() const;
    // Registers the view, applies the table and key filters and loads (what showing does).
    void Carregar();

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    TServerGridView* FView;
    TcxGridManager& FGridManager;
    bool FLoaded = false;
};

} // namespace Zuv::Ui
