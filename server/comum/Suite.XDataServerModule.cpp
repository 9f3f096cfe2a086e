// The base of every suite module.
#include "Suite.XDataServerModule.h"

#include "Vantrel.XData.Reflection.h"
#include "Vantrel.XData.Serializer.h"

#include <mutex>
#include <set>

namespace Suite::Comum {

namespace {

// Gives the suite's modules their addresses, their initial loads and their access rules. The
// listen settings are shared by the whole process: Configure stores them under this lock and the
// URL functions read a copy. A module's scripts pass a path check before they run. Its middleware
// is added in a fixed order, and its entity sets are then cut down to what their contracts grant.
std::mutex ListenLock;
// Hands out the shared object itself, so callers must hold ListenLock while they use it.
RSuiteListenSettings& Listen() {
    static RSuiteListenSettings settings;
    return settings;
}

// Takes ListenLock through Current, so it must not be called with the lock held: the mutex is not
// recursive. The result ends in a slash, and paths are appended without a leading one.
std::string Prefix(const char* AScheme, unsigned short APort) {
    const auto s = TSuiteUrls::Current();
    return std::string(AScheme) + "://" + s.Host + ":" + std::to_string(APort) + "/";
}

// Compares whole path elements rather than text. For the folder /srv/data, the path
// /srv/database/a.sql fails at "data" against "database", though a plain prefix test would accept
// it.
bool Inside(const std::filesystem::path& AFolder, const std::filesystem::path& APath) {
    auto f = AFolder.begin();
    auto p = APath.begin();
    for (; f != AFolder.end(); ++f, ++p) {
        if (f->empty())
            continue;
        if (p == APath.end() || *f != *p)
            return false;
    }
    return true;
}

} // namespace

// Replaces all settings at once. URLs built earlier are plain strings and keep the old host and
// port, so this belongs before the modules are created.
void TSuiteUrls::Configure(const RSuiteListenSettings& ASettings) {
    std::lock_guard lock(ListenLock);
    Listen() = ASettings;
}

// Returns a copy, made before the lock is released, so the caller can read it freely.
RSuiteListenSettings TSuiteUrls::Current() {
    std::lock_guard lock(ListenLock);
    return Listen();
}

std::string TSuiteUrls::Global(const std::string& APath) {
    return Prefix("https", Current().TlsPort) + APath;
}

// With slug "x1" and path "comum", the part after the host and port is "x1/comum".
std::string TSuiteUrls::Tenant(const std::string& ASlug, const std::string& APath) {
    return Prefix("https", Current().TlsPort) + ASlug + "/" + APath;
}

std::string TSuiteUrls::Plain(const std::string& APath) {
    return Prefix("http", Current().HttpPort) + APath;
}

// Turns a script's name into a full path below the data folder or throws EInitialLoadScript. The
// name is judged first as written, then again after links are resolved.
std::filesystem::path TSuiteXDataServerModule::CheckedScriptPath(const std::string& AFileName) {
    std::string name = AFileName;
    // Where the backslash is an ordinary character, "..\a.sql" would be one element and the test
    // for ".." would miss it.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    const std::filesystem::path relative(name);
    bool climbs = false;
    // Refuses ".." anywhere, even where the path would stay inside, as in "a/../b.sql".
    for (const auto& part : relative)
        climbs = climbs || part == "..";
    const auto refuse = [&] {
        return EInitialLoadScript("O script " + AFileName + " está fora da pasta de dados.");
    };
    if (name.empty() || relative.is_absolute() || climbs)
        throw refuse();
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist, so a missing script is not
    // reported here but when it is run.
    const auto folder = std::filesystem::weakly_canonical(DataFolder(), ec);
    if (ec)
        throw refuse();
    // Links are followed: a link inside the folder that points elsewhere leaves it.
    const auto path = std::filesystem::weakly_canonical(folder / relative, ec);
    if (ec || !Inside(folder, path))
        throw refuse();
    return path;
}

void TSuiteXDataServerModule::CreateSchemasIfNotExist(std::initializer_list<const char*> ASchemas) {
    for (const char* schema : ASchemas)
        CreateSchemaIfNotExists(schema);
}

// Runs the scripts in the order given and stops at the first failure; those before it have already
// run.
void TSuiteXDataServerModule::ExecuteInitialScripts(std::initializer_list<const char*> AFileNames) {
    for (const char* name : AFileNames) {
        // Stands outside the try, so a refused name keeps its own message instead of being wrapped
        // in the one below.
        CheckedScriptPath(name);
        try {
            ExecuteScriptFile(name);
        } catch (const std::exception& e) {
            throw EInitialLoadScript("Erro ao executar o script " + std::string(name) + ": " + e.what());
        }
    }
}

// The token is handled before the steps that judge it: anonymous, expired, then the user's right
// to this company. The entity sets are limited last, from the permissions in force at that moment.
void TSuiteXDataServerModule::AddTenantMiddleware(const std::string& ASlug) {
    AddCorsMiddleware();
    AddJwtMiddleware();
    AddRejectAnonymousAccessMiddleware();
    AddRejectExpiredJwtMiddleware();
    AddUsuarioCredenciadoNaEmpresaMiddleware(ASlug);
    LimitEntitySetsToContracts();
}

namespace {

// One set for the whole process: a class guarded once is guarded for each module that is limited
// afterwards.
struct TGuardedReads {
    std::mutex Lock;
    std::set<std::type_index> Classes;
};

TGuardedReads& GuardedReads() {
    static TGuardedReads state;
    return state;
}

} // namespace

// Has to run before the module's LimitEntitySetsToContracts, which reads the set once; a class
// added later leaves permissions already set unchanged. Adding the same class twice has no effect.
void TSuiteXDataServerModule::ReadOnlyThroughContract(std::type_index AClass) {
    auto& g = GuardedReads();
    std::lock_guard lock(g.Lock);
    g.Classes.insert(AClass);
}

void TSuiteXDataServerModule::LimitEntitySetsToContracts() {
    using Vantrel::XData::TVantrelXDataReflection;
    auto& g = GuardedReads();
    std::lock_guard lock(g.Lock);
    for (const auto& map : Explorer()->Classes()) {
        const std::string name = Vantrel::XData::EntitySetName(*map);
        std::uint8_t granted = TVantrelXDataReflection::GetEntitySetPermissions(
                                   TVantrelXDataReflection::GetRestDataServiceInterfaceType(map->Class))
                                   .Bits();
        // A guarded class loses its whole entity set, whatever its contract grants, so that it is
        // read through the contract's own methods.
        if (g.Classes.count(map->Class))
            granted = 0;
        // The bitwise AND can take permissions away but not add them: current bits 0111 with
        // granted 0011 leave 0011, and current 0001 stays 0001. The cast is needed because the AND
        // yields an int.
        SetEntitySetPermissions(
            name, Vantrel::XData::TEntitySetPermissions::FromBits(
                      static_cast<std::uint8_t>(GetEntitySetPermissions(name).Bits() & granted)));
    }
}

} // namespace Suite::Comum
