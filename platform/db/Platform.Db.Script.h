// The script runner: splits an SQL script into commands and runs each one, committed on its own.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

// The commands of a script, in order. Commands end at the terminator (";" until a "SET TERM <new> <old>"
// command changes it; SET TERM itself is not a command). Under ";" the body of CREATE [OR ALTER] / ALTER /
// RECREATE PROCEDURE, TRIGGER or FUNCTION and of EXECUTE BLOCK stays one command up to the END that closes
// it. Terminators inside string literals, quoted identifiers, comments and dollar-quoted bodies do not count;
// comments before a command and commands holding nothing but blanks and comments are dropped.
std::vector<std::string> SplitScript(std::string_view script);

// A text as an SQL string literal: in apostrophes, each apostrophe in it doubled. For the statements written
// out in full with texts of the program's own (the fixed rows a migration step brings, a script for a tool
// that binds nothing); a value typed by a user or read from outside is bound instead.
std::string TextLiteral(std::string_view text);

// Runs scripts on one connection. Every command runs in a transaction of its own that is committed as soon as
// the command succeeds (inside a transaction the caller has open, the commands join it instead). A failed
// command does not stop the script: the error handler hears of it, the error is counted and the next command
// runs.
class TDBScript {
public:
    using TErrorEvent = std::function<void(const std::string& command, const std::exception& error)>;

    explicit TDBScript(IDBConnectionPtr connection);
    ~TDBScript();
    TDBScript(const TDBScript&) = delete;
    TDBScript& operator=(const TDBScript&) = delete;

    void SetOnError(TErrorEvent handler) { FOnError = std::move(handler); }
    // Runs every command of script and returns the number of commands that failed (also ErrorCount).
    int ExecuteAll(std::string_view script);
    // Errors and the last error's message of the last ExecuteAll.
    int ErrorCount() const { return FErrorCount; }
    const std::string& LastErrorMessage() const { return FLastErrorMessage; }

private:
    IDBConnectionPtr FConnection;
    TErrorEvent FOnError;
    int FErrorCount = 0;
    std::string FLastErrorMessage;
};

} // namespace Platform::Db
