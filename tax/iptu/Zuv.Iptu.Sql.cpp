// The module's own statements, with every value bound.
#include "Zuv.Iptu.Sql.h"
#include "Platform.Db.Query.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Persistence.Utils.h"

namespace Zuv::Iptu::Sql {

using Platform::Rtl::TValue;

namespace {

// Runs a single SQL statement on the caller's connection and hands back plain values. Preparar
// creates the query, sets its text and binds the parameters; Valor, Inteiro and Coluna then open
// it to read, and Executar runs it to change rows. The query object dies with the call, so results
// are copied or moved out before returning. The two server-clock functions go through the
// persistence layer's query instead.
std::unique_ptr<Platform::Db::IDBQuery> Preparar(Platform::Db::IDBConnection& AConnection,
                                                 const std::string& ASql, const TParametros& AParams) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText(ASql);
    // The text must be set first, since the parameters are looked up by the names found in it.
    // Names are given without the colon: "LOTE" binds :LOTE.
    for (const auto& [name, value] : AParams)
        query->Params().ParamByName(name).SetValue(value);
    return query;
}

} // namespace

TValue Valor(Platform::Db::IDBConnection& AConnection, const std::string& ASql, const TParametros& AParams) {
    auto query = Preparar(AConnection, ASql, AParams);
    query->Open();
    // An empty result has no current row to read a field from, so null is answered before Fields
    // is touched.
    if (query->IsEmpty())
        return {};
    return query->Fields()[0].Value();
}

int Inteiro(Platform::Db::IDBConnection& AConnection, const std::string& ASql, const TParametros& AParams) {
    const TValue value = Valor(AConnection, ASql, AParams);
    // A stored 0, a null and a missing row all give 0; a caller that must tell them apart uses
    // Valor.
    return value.IsNull() ? 0 : value.AsInteger();
}

std::vector<TValue> Coluna(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                           const TParametros& AParams) {
    auto query = Preparar(AConnection, ASql, AParams);
    query->Open();
    std::vector<TValue> values;
    // The records are taken out of the query, so their first values can be moved instead of
    // copied; nulls keep their place in the list.
    for (auto& row : query->TakeRecords())
        values.push_back(std::move(row[0]));
    return values;
}

std::int64_t Executar(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                      const TParametros& AParams) {
    auto query = Preparar(AConnection, ASql, AParams);
    query->ExecSQL();
    // Read after ExecSQL and from the same query object, which holds the count of its last
    // execution.
    return query->RowsAffected();
}

Platform::Rtl::TDateTime DataHoraServidor(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection) {
    // TFireDacQuery is built from the shared pointer, which is why these two functions take one
    // while the others take a reference.
    auto query = Vantrel::Persistence::TFireDacQuery::New(AConnection);
    return Vantrel::Persistence::TPersistenceUtils::getDataHora(*query);
}

Platform::Rtl::TDateTime DataServidor(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection) {
    auto query = Vantrel::Persistence::TFireDacQuery::New(AConnection);
    return Vantrel::Persistence::TPersistenceUtils::getData(*query);
}

std::string DataBR(Platform::Rtl::TDateTime AData) {
    return Platform::Rtl::FormatDateTime("dd/mm/yyyy", AData);
}

} // namespace Zuv::Iptu::Sql
