// Module-internal access to the Firebird client for the driver and the services: never include from a public
// header.
#pragma once
#include <string>
#include <utility>
#include <firebird/Interface.h>
#include "Platform.Db.Connection.h"

namespace Platform::Db::FirebirdClient {

// The client's master interface (the library is loaded with the process).
Firebird::IMaster* Master();

// A status for the client's calls: a failed call throws Firebird::FbException, which Guard turns into
// EDatabaseError.
class TStatus {
public:
    TStatus();
    ~TStatus();
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;
    Firebird::ThrowStatusWrapper* Get() { return &FWrapper; }

private:
    Firebird::IStatus* FStatus;
    Firebird::ThrowStatusWrapper FWrapper;
};

// The client's message lines of a failed status, joined with line breaks; win1252 converts the server's text
// (a user exception's message comes in the connection's character set) to UTF-8.
std::string ErrorText(const Firebird::IStatus* status, bool win1252 = false);
[[noreturn]] void RaiseError(const Firebird::IStatus* status, bool win1252 = false);

// Runs f and turns the client's exceptions into EDatabaseError.
template <class F> decltype(auto) Guard(F&& f, bool win1252 = false) {
    try {
        return std::forward<F>(f)();
    } catch (const Firebird::FbException& e) {
        RaiseError(e.getStatus(), win1252);
    }
}

// Gives the embedded engine a writable lock folder when the environment names none (FIREBIRD_LOCK), so that a
// process with no installed server, root included, can open database files. Safe to call more than once.
void PrepareEmbeddedEngine();

} // namespace Platform::Db::FirebirdClient
