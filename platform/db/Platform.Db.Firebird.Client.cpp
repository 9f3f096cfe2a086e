// The Firebird client's master interface, status handling and error texts.
#include "Platform.Db.Firebird.Client.h"
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>
#include <unistd.h>
#include "Platform.Rtl.Text.h"

namespace Platform::Db::FirebirdClient {

Firebird::IMaster* Master() {
    return Firebird::fb_get_master_interface();
}

TStatus::TStatus() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}

TStatus::~TStatus() {
    FStatus->dispose();
}

std::string ErrorText(const Firebird::IStatus* status, bool win1252) {
    const ISC_STATUS* vector = status->getErrors();
    std::string text;
    char line[1024];
    while (fb_interpret(line, sizeof line, &vector) > 0) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    if (text.empty())
        text = "Unknown Firebird error";
    return win1252 ? Platform::Rtl::Win1252ToUtf8(text) : text;
}

namespace {

// What the engine's codes mean for the caller, and the constraint a key violation names (its first text
// argument). The codes are looked for anywhere in the vector: the engine puts the general code first (a
// deadlock) and the precise one after it (an update conflict, a lock time-out).
TDatabaseErrorKind ClassifyError(const ISC_STATUS* vector, std::string& constraint, bool win1252) {
    bool conflict = false, timeout = false, lost = false, unique = false, foreign = false, translit = false;
    for (const ISC_STATUS* p = vector; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_cstring) {
            p += 2;
            continue;
        }
        const ISC_STATUS value = *p++;
        if (kind != isc_arg_gds)
            continue;
        switch (value) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_att_shutdown:
        case isc_shutdown:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_bad_db_handle:
            lost = true;
            break;
        case isc_unique_key_violation:
        case isc_no_dup:
            unique = true;
            break;
        case isc_foreign_key:
            foreign = true;
            break;
        case isc_lock_timeout:
            timeout = true;
            break;
        case isc_deadlock:
        case isc_update_conflict:
        case isc_lock_conflict:
            conflict = true;
            break;
        case isc_transliteration_failed:
            translit = true;
            break;
        case isc_random:
            // A wait for a row that a concurrent transaction then deleted ends in this text alone.
            if (*p == isc_arg_string && std::strstr(reinterpret_cast<const char*>(p[1]), "erased record"))
                conflict = true;
            break;
        default:
            break;
        }
        if ((value == isc_unique_key_violation || value == isc_foreign_key) && constraint.empty() &&
            *p == isc_arg_string) {
            const char* name = reinterpret_cast<const char*>(p[1]);
            constraint = win1252 ? Platform::Rtl::Win1252ToUtf8(name) : std::string(name);
        }
    }
    if (lost)
        return TDatabaseErrorKind::ConnectionLost;
    if (unique)
        return TDatabaseErrorKind::UniqueViolation;
    if (foreign)
        return TDatabaseErrorKind::ForeignKeyViolation;
    if (timeout)
        return TDatabaseErrorKind::LockTimeout;
    if (conflict)
        return TDatabaseErrorKind::UpdateConflict;
    if (translit)
        return TDatabaseErrorKind::Unrepresentable;
    return TDatabaseErrorKind::Other;
}

} // namespace

void RaiseError(const Firebird::IStatus* status, bool win1252) {
    const ISC_STATUS* vector = status->getErrors();
    int code = 0;
    if (vector[0] == isc_arg_gds)
        code = static_cast<int>(vector[1]);
    char state[8] = {};
    fb_sqlstate(state, vector);
    std::string constraint;
    const TDatabaseErrorKind kind = ClassifyError(vector, constraint, win1252);
    throw EDatabaseError(ErrorText(status, win1252), code, state, kind, std::move(constraint));
}

void PrepareEmbeddedEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("FIREBIRD_LOCK"))
            return;
        // The engine's own default; kept when usable so that the embedded engine and a local server agree.
        std::error_code ec;
        const std::filesystem::path standard = "/tmp/firebird";
        std::filesystem::create_directories(standard, ec);
        if (!ec && access(standard.c_str(), W_OK | X_OK) == 0)
            return;
        const auto lock =
            std::filesystem::temp_directory_path(ec) / ("zuv-firebird-lock-" + std::to_string(getuid()));
        std::filesystem::create_directories(lock, ec);
        if (!ec)
            setenv("FIREBIRD_LOCK", lock.c_str(), 0);
    });
}

} // namespace Platform::Db::FirebirdClient
