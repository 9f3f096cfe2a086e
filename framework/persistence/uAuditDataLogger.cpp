// The audit sink's record: user, keys, action, the column diff and the drop of repeated changes.
#include "uAuditDataLogger.h"

#include <cstdio>
#include <optional>
#include "Log.Entidades.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"

namespace Vantrel::Persistence {

using Platform::Rtl::TValue;
using Platform::Rtl::TVarType;
using Vantrel::Core::TAuditState;
using Vantrel::Core::TCommandType;

namespace {

// Turns one entity change into an audit record and hands it to the logger. DoLog takes the acting
// user from the installed claims provider, reads table and keys through the class mapping, and has
// ColumnDiff render the changed columns as JSON. The result is compared with the last change this
// sink wrote, and only a different one is logged. Two locks guard separate state: this one the
// provider shared by all sinks, and a member lock each sink's last written change.
std::mutex ClaimsLock;
TAuditClaimsProvider ClaimsProvider;

RAuditUserClaims CurrentClaims() {
    // The provider is copied under the lock and called after its release, so a slow provider holds
    // up no other thread and one that calls SetClaimsProvider does not deadlock.
    TAuditClaimsProvider provider;
    {
        std::lock_guard lock(ClaimsLock);
        provider = ClaimsProvider;
    }
    return provider ? provider() : RAuditUserClaims{};
}

std::string JsonString(const std::string& utf8) {
    return Platform::Rtl::JsonQuote(utf8);
}

// Key parts are joined in the order given: 7 and 12 become "7|12", a single key stays "7", and no
// values give an empty text.
std::string KeyText(const std::vector<TValue>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "|" : "") + TAuditDataLogger::ValueText(values[i]);
    return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The size check comes first because the unsigned subtraction would wrap on a text shorter
    // than the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

TAuditDataLogger::TAuditDataLogger(const std::string& ASlug,
                                   const Vantrel::Core::TLogAppenderList& ALogAppenders,
                                   bool AUseQueueOnLogging)
    : FLogger(Vantrel::Core::TVLogger::Create(ASlug, "AuditDataLogger", AUseQueueOnLogging)) {
    for (const auto& appender : ALogAppenders)
        FLogger->AddAppender(appender);
}

// The provider is process-wide and replaces the earlier one; an empty function brings back
// anonymous records.
void TAuditDataLogger::SetClaimsProvider(TAuditClaimsProvider AProvider) {
    std::lock_guard lock(ClaimsLock);
    ClaimsProvider = std::move(AProvider);
}

std::string TAuditDataLogger::ValueText(const TValue& AValue) {
    switch (AValue.Type()) {
    case TVarType::Null:
        return {};
    case TVarType::Decimal:
        return AValue.AsDecimal().ToStringBR();
    case TVarType::Double:
        return Platform::Rtl::FloatToStr(AValue.AsDouble());
    case TVarType::Boolean:
        return AValue.AsBoolean() ? "True" : "False";
    default:
        return AValue.AsString();
    }
}

// SENHA and HASH must be the whole name: "senha" matches, "SENHA_ANTIGA" does not and is masked
// only if its mapping marks it Secret.
bool TAuditDataLogger::IsSecretColumn(const std::string& AColumn) {
    const std::string name = Platform::Rtl::UpperCase(AColumn);
    return name == "SENHA" || name == "HASH" || EndsWith(name, "_SECRET") || EndsWith(name, "_PASSWORD");
}

std::string TAuditDataLogger::ColumnDiff(TCommandType ACommandType, const TAuditState& ANewState,
                                         const TAuditState& AOldState,
                                         const Platform::Orm::TClassMap* AClassMap) {
    // An insertion or list inclusion has only new values, a deletion or list removal only old
    // ones, and an update both.
    const bool hasNew =
        ACommandType != TCommandType::ctDelete && ACommandType != TCommandType::ctRemoveFromList;
    const bool hasOld = ACommandType == TCommandType::ctUpdate || ACommandType == TCommandType::ctDelete ||
                        ACommandType == TCommandType::ctRemoveFromList;
    std::vector<std::string> columns;
    if (hasNew)
        for (const auto& [column, value] : ANewState)
            columns.push_back(column);
    // New columns come first; an update then adds only those missing from the new state, so no
    // column is listed twice.
    if (hasOld)
        for (const auto& [column, value] : AOldState)
            if (!hasNew || !ANewState.count(column))
                columns.push_back(column);

    // An absent value is "empty" when its whole state is missing and null when only the column is.
    auto valueOf = [](bool given, const TAuditState& state,
                      const std::string& column) -> std::optional<TValue> {
        if (!given)
            return std::nullopt;
        auto it = state.find(column);
        return it == state.end() ? TValue() : it->second;
    };

    std::string json = "[";
    bool first = true;
    for (const auto& column : columns) {
        // These two columns never enter the diff, so an update that touches nothing else yields
        // "[]".
        if (column == "ARQUIVO_XML" || column == "CONTEUDO")
            continue;
        const auto oldValue = valueOf(hasOld, AOldState, column);
        const auto newValue = valueOf(hasNew, ANewState, column);
        // Only updates drop unchanged columns; the other commands have one state and list all its
        // columns, nulls included.
        if (ACommandType == TCommandType::ctUpdate && oldValue == newValue)
            continue;
        // Without a class map, or for a column it does not know, only the name decides whether the
        // value is masked.
        const auto* mapped = AClassMap ? AClassMap->FindColumnByName(column) : nullptr;
        const bool secret = IsSecretColumn(column) || (mapped && mapped->Secret);
        auto text = [secret](const std::optional<TValue>& v) {
            return secret ? std::string("***") : v ? ValueText(*v) : std::string();
        };
        // The comma depends on what was written, not on the loop position, so skipped columns
        // leave no stray separator.
        json += first ? "" : ",";
        first = false;
        json += "{\"Column\":" + JsonString(column);
        // Old is left out only for a null in an existing old state: NOME updated from null to Ana
        // gives {"Column":"NOME","New":"Ana"}, while inserting it gives "Old":"" as well.
        if (!oldValue || !oldValue->IsNull())
            json += ",\"Old\":" + JsonString(text(oldValue));
        json += ",\"New\":" + JsonString(text(newValue)) + "}";
    }
    return json + "]";
}

void TAuditDataLogger::DoLog(TCommandType ACommandType, const Vantrel::Core::TAuditObject& AEntity,
                             const Vantrel::Core::TAuditObject& AItem, const TAuditState& ANewState,
                             const TAuditState& AOldState,
                             const Platform::Orm::TMappingExplorer* AMappingExplorer,
                             const std::shared_ptr<Platform::Db::IDBConnection>&) {
    const RAuditUserClaims claims = CurrentClaims();
    const std::string usuario =
        claims.UsuarioId.empty() ? std::string("(anônimo)")
                                 : Platform::Rtl::Format("%s (%s)", {claims.UsuarioNome, claims.UsuarioId});
    const std::string empresaId = claims.Suporte ? std::string() : claims.EmpresaLicenciadaId;

    // The explorer is dereferenced unchecked, so callers must pass one. Keys are read from the
    // instance now, so they must already be set on it.
    const auto& entityMap = AMappingExplorer->GetClassMap(AEntity.Class);
    RLastWritten change;
    change.Tabela = entityMap.Table;
    change.Chave = KeyText(entityMap.GetIdValues(AEntity.Instance.get()));
    if (ACommandType == TCommandType::ctIncludeInList || ACommandType == TCommandType::ctRemoveFromList) {
        const auto& itemMap = AMappingExplorer->GetClassMap(AItem.Class);
        change.TabelaAssociada = itemMap.Table;
        change.RegistroAssociadoChave = KeyText(itemMap.GetIdValues(AItem.Instance.get()));
    }
    // The recorded action is the enumerator's value plus one, so reordering TCommandType would
    // change the meaning of stored numbers.
    change.TipoAcao = static_cast<int>(ACommandType) + 1;
    const bool listCommand =
        ACommandType == TCommandType::ctIncludeInList || ACommandType == TCommandType::ctRemoveFromList;
    // For list commands the states are checked against the item's mapping, as its Secret flags are
    // the ones that apply.
    change.Dados = ColumnDiff(ACommandType, ANewState, AOldState,
                              listCommand ? AMappingExplorer->FindClassMap(AItem.Class) : &entityMap);

    {
        // The same change reported twice in a row by this sink is written once.
        std::lock_guard lock(FLastLock);
        // Only the immediately preceding change counts: A, A, B, A is written as A, B, A. FHasLast
        // keeps the first change from being compared with a blank record.
        if (FHasLast && FLast.Tabela == change.Tabela && FLast.Chave == change.Chave &&
            FLast.TabelaAssociada == change.TabelaAssociada &&
            FLast.RegistroAssociadoChave == change.RegistroAssociadoChave &&
            FLast.TipoAcao == change.TipoAcao && Platform::Rtl::SameText(FLast.Dados, change.Dados))
            return;
        FLast = change;
        FHasLast = true;
    }

    auto record = std::make_unique<TAuditDataLog>(
        FLogger->GetSlug(), FLogger->GetLoggerName(), change.Tabela, change.Chave, change.TabelaAssociada,
        change.RegistroAssociadoChave, change.TipoAcao, change.Dados, empresaId, usuario, claims.Suporte,
        claims.Administrador);
    // The message is taken from the record before the next statement moves it into the event;
    // afterwards the pointer is empty.
    Vantrel::Core::TLogEvent event(Vantrel::Core::TLogLevel::Info, Vantrel::Core::TLogEventType::Text,
                                   record->Message());
    event.DataObject = std::move(record);
    FLogger->Log(std::move(event));
}

} // namespace Vantrel::Persistence
