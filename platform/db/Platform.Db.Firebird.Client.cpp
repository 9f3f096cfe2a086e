// The Firebird client's master interface, status handling and error texts.
#include "Platform.Db.Firebird.Client.h"
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>
#include <unistd.h>
#include "Platform.Rtl.Text.h"

namespace Platform::Db::FirebirdClient {

Firebird::IMaster* Master() { return Firebird::fb_get_master_interface(); }

TStatus::TStatus() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}

TStatus::~TStatus() { FStatus->dispose(); }

std::string ErrorText(const Firebird::IStatus* status, bool win1252) {
    const ISC_STATUS* vector = status->getErrors();
    std::string text;
    char line[1024];
    while (fb_interpret(line, sizeof line, &vector) > 0) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    if (text.empty()) text = "Unknown Firebird error";
    return win1252 ? Platform::Rtl::Win1252ToUtf8(text) : text;
}

void RaiseError(const Firebird::IStatus* status, bool win1252) {
    const ISC_STATUS* vector = status->getErrors();
    int code = 0;
    if (vector[0] == isc_arg_gds) code = static_cast<int>(vector[1]);
    char state[8] = {};
    fb_sqlstate(state, vector);
    throw EDatabaseError(ErrorText(status, win1252), code, state);
}

void PrepareEmbeddedEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("FIREBIRD_LOCK")) return;
        // The engine's own default; kept when usable so that the embedded engine and a local server agree.
        std::error_code ec;
        const std::filesystem::path standard = "/tmp/firebird";
        std::filesystem::create_directories(standard, ec);
        if (!ec && access(standard.c_str(), W_OK | X_OK) == 0) return;
        const auto lock = std::filesystem::temp_directory_path(ec) / ("zuv-firebird-lock-" + std::to_string(getuid()));
        std::filesystem::create_directories(lock, ec);
        if (!ec) setenv("FIREBIRD_LOCK", lock.c_str(), 0);
    });
}

}
