// The part of a driver's connection that every driver shares: a session that the connection, its transactions
// and its queries hold together, and the connection's side of it (module-internal).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

// TSession keeps the parameters (Params), the open explicit transaction (Explicit, tested as a truth value)
// and its count (ExplicitId), Open/Close/EnsureOpen, BeginExplicit (opens the database transaction),
// ClearStatements and the flags ConnectionGone and Lost. TTransaction is made from the session and whether it
// owns the database transaction.
template <class TSession, class TTransaction> class TSessionConnection : public IDBConnection {
public:
    ~TSessionConnection() override {
        FSession->Close();
        // Queries and transactions that outlive the connection refuse to run instead of connecting anew.
        FSession->ConnectionGone = true;
    }
    void Connect() override { FSession->Open(); }
    void Disconnect() override { FSession->Close(); }
    TConnectionParams& Params() override { return FSession->Params; }
    const TConnectionParams& Params() const override { return FSession->Params; }
    // A real transaction only when none is open; else a handle that leaves the outermost one to end it.
    std::shared_ptr<IDBTransaction> BeginTransaction() override {
        FSession->EnsureOpen();
        if (FSession->Explicit)
            return std::make_shared<TTransaction>(FSession, false);
        FSession->BeginExplicit();
        ++FSession->ExplicitId;
        return std::make_shared<TTransaction>(FSession, true);
    }
    void ReleaseStatements() override { FSession->ClearStatements(); }
    bool Lost() const override { return FSession->Lost; }

protected:
    TSessionConnection(const TConnectionParams& AParams, const std::string& ADriverID)
        : FSession(std::make_shared<TSession>()) {
        FSession->Params = AParams;
        if (FSession->Params.Value("DriverID").empty())
            FSession->Params.SetValue("DriverID", ADriverID);
    }

    std::shared_ptr<TSession> FSession;
};

} // namespace Platform::Db
