// The query object over the database layer's query.
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Persistence.SqlBuilder.h"

namespace Vantrel::Persistence {

using Platform::Db::TRecordCountMode;
using Platform::Rtl::TValue;

// Puts one database-layer query and its connection behind the program's query interface and
// forwards most calls straight to that query. Construction runs through SetConnection, which makes
// the inner query, so the forwarding methods dereference it without a check. A later change of
// connection builds a replacement query and carries over the SQL, the parameter values and the
// record-count mode. Procedure calls become SQL text in TSQLBuilder and leave through ExecSQL.
TFireDacQuery::TFireDacQuery(std::shared_ptr<IDBConnection> AConnection, bool ARecordCountModeTotal)
    : FRecordCountModeTotal(ARecordCountModeTotal) {
    SetConnection(std::move(AConnection));
}

TFireDacQuery::~TFireDacQuery() = default;

IQueryPtr TFireDacQuery::New(std::shared_ptr<IDBConnection> AConnection, bool ARecordCountModeTotal) {
    return std::make_shared<TFireDacQuery>(std::move(AConnection), ARecordCountModeTotal);
}

Platform::Db::IDBQuery& TFireDacQuery::Query() {
    return *FQuery;
}
const Platform::Db::IDBQuery& TFireDacQuery::Query() const {
    return *FQuery;
}

void TFireDacQuery::SetConnection(std::shared_ptr<IDBConnection> Value) {
    if (!Value)
        throw Core::EDBConnectionIsNull(Core::SDBConnectionIsNull);
    // The statement lines and parameters move to the new connection's query, as a component keeps them when
    // its connection is changed.
    auto query = Value->CreateQuery();
    // The mode is read from the field because on the constructor's call there is no earlier query
    // to ask.
    query->SetRecordCountMode(FRecordCountModeTotal ? TRecordCountMode::Total : TRecordCountMode::Visible);
    if (FQuery) {
        // The text goes in before the values, since the loop can only fill parameters the new
        // query already has.
        query->SetSQL(FQuery->SQL());
        // Values are matched by position and the shorter list ends the loop: with three old
        // parameters and two new ones, indexes 0 and 1 are copied.
        for (int i = 0; i < FQuery->Params().Count() && i < query->Params().Count(); ++i)
            query->Params()[i].SetValue(FQuery->Params()[i].Value());
    }
    // Both members change only after the new query is complete, so an exception above leaves the
    // old pair in use. The new query is not opened here, even if the old one was.
    FQuery = std::move(query);
    FConnection = std::move(Value);
}

std::shared_ptr<IDBConnection> TFireDacQuery::GetConnection() const {
    return FConnection;
}

void TFireDacQuery::Close() {
    Query().Close();
}
void TFireDacQuery::Open() {
    Query().Open();
}
void TFireDacQuery::ExecSQL() {
    Query().ExecSQL();
}
void TFireDacQuery::ExecSQL(std::string_view ASQL) {
    Query().ExecSQL(ASQL);
}
Platform::Db::IDBQuery& TFireDacQuery::getDataset() {
    return Query();
}
bool TFireDacQuery::GetActive() const {
    return Query().Active();
}
void TFireDacQuery::SetActive(bool Value) {
    Query().SetActive(Value);
}
int TFireDacQuery::GetRecordCount() {
    return Query().RecordCount();
}
const std::vector<std::string>& TFireDacQuery::GetSQL() const {
    return Query().SQL();
}
void TFireDacQuery::SetSQL(const std::vector<std::string>& Value) {
    Query().SetSQL(Value);
}
TValue TFireDacQuery::getParamValue(std::string_view Name) {
    return Query().ParamByName(Name).Value();
}
TValue TFireDacQuery::getParamValue(int Index) {
    return Query().Params()[Index].Value();
}
std::string TFireDacQuery::getParamName(int Index) {
    return Query().Params()[Index].Name();
}
int TFireDacQuery::GetParamCount() {
    return Query().ParamCount();
}
TFields& TFireDacQuery::GetFields() {
    return Query().Fields();
}

void TFireDacQuery::setParamValue(std::string_view Name, const TValue& Value) {
    Query().ParamByName(Name).SetValue(Value);
}

void TFireDacQuery::setParamValue(int Index, const TValue& Value) {
    Query().Params()[Index].SetValue(Value);
}

bool TFireDacQuery::GetRecordCountModeTotal() const {
    return Query().RecordCountMode() == TRecordCountMode::Total;
}

void TFireDacQuery::SetRecordCountModeTotal(bool Value) {
    // The field is updated along with the live query; otherwise the next SetConnection would bring
    // back the earlier mode.
    FRecordCountModeTotal = Value;
    Query().SetRecordCountMode(Value ? TRecordCountMode::Total : TRecordCountMode::Visible);
}

void TFireDacQuery::ExecuteProcedure(std::string_view AProcName, const std::vector<TValue>& AParamValues) {
    // The text form of ExecSQL makes the call the query's only line, so SQL set earlier is
    // replaced.
    ExecSQL(TSQLBuilder::getSqlExecuteProcedure(AProcName, AParamValues));
}

} // namespace Vantrel::Persistence
