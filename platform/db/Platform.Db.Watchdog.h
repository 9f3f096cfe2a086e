// Time limits of statements that wait on the server with no limit of their own (a stopped server never
// answers), and the notice the program's window takes to show that it waits for the database.
#pragma once
#include <chrono>
#include <cstddef>

namespace Platform::Db {

// Called on the main thread as a statement of the main thread goes to the server, so that the window can show
// that it waits (the user interface sets its wait cursor, which the display shows even while the thread is
// held in the call, and restores it once its event loop is idle again). Null: nothing is called.
using TStatementWaitHook = void (*)();
void SetStatementWaitHook(TStatementWaitHook hook);
// Run by the drivers before a statement of the calling thread goes to the server.
void NotifyStatementWait();

// What a watched connection does when its statement passed the limit: first asks the server to cancel the
// statement (a working server stops it and the call returns with an error, the connection stays usable); when
// the call has still not returned a moment later, closes the connection, which ends any wait on a server that
// does not answer at all. Called on the watchdog's thread, never at the same time as the disarm of its watch.
class IStatementCancel {
public:
    virtual ~IStatementCancel() = default;
    virtual void CancelStatement(bool closeConnection) noexcept = 0;
};

// One connection's watch: armed while its statement runs. Not shared between connections.
struct RStatementWatch {
    enum TStage { Armed, CancelAsked, ConnectionClosed };
    std::chrono::steady_clock::time_point Deadline;
    IStatementCancel* Target = nullptr;
    TStage Stage = Armed;
    std::size_t Slot = 0; // its place in the watchdog's list while armed
};

// The process's watchdog thread (made at the first watch, never ended).
class TStatementWatchdog {
public:
    // How long after the cancel request the connection is closed.
    static constexpr std::chrono::milliseconds CloseGrace{1000};
    static TStatementWatchdog& Instance();
    void Arm(RStatementWatch& watch, IStatementCancel& target, std::chrono::steady_clock::duration limit);
    // Takes the watch out; returns how far the watchdog went with it.
    RStatementWatch::TStage Disarm(RStatementWatch& watch);

private:
    TStatementWatchdog();
    void Run();
    struct TState;
    TState* FState;
};

} // namespace Platform::Db
