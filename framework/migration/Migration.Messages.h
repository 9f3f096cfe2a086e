// The messages a migration run reports: start, finish, progress texts and the error that ended a run.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace Vantrel::Migration {

class IMigrateMessage {
public:
    virtual ~IMigrateMessage() = default;
    virtual std::string getMessage() const = 0;
    virtual int getVersion() const = 0;
    // The exception that ended the run, or none; valid only while the notification that carries it runs.
    virtual const std::exception* getError() const = 0;
};

using IMigrateMessagePtr = std::shared_ptr<IMigrateMessage>;
using TProcNotify = std::function<void(const IMigrateMessagePtr&)>;

class TMessageStart : public IMigrateMessage {
public:
    std::string getMessage() const override { return {}; }
    int getVersion() const override { return -1; }
    const std::exception* getError() const override { return nullptr; }
};

class TMessageFinish : public IMigrateMessage {
public:
    std::string getMessage() const override { return {}; }
    int getVersion() const override { return -1; }
    const std::exception* getError() const override { return nullptr; }
};

class TMessageLog : public IMigrateMessage {
public:
    TMessageLog(int AVersion, std::string AMsg) : FVersion(AVersion), FMsg(std::move(AMsg)) {}
    std::string getMessage() const override { return FMsg; }
    int getVersion() const override { return FVersion; }
    const std::exception* getError() const override { return nullptr; }

private:
    int FVersion;
    std::string FMsg;
};

// Does not own the exception.
class TMessageError : public IMigrateMessage {
public:
    TMessageError(int AVersion, const std::exception& AError) : FVersion(AVersion), FError(&AError) {}
    std::string getMessage() const override { return FError->what(); }
    int getVersion() const override { return FVersion; }
    const std::exception* getError() const override { return FError; }

private:
    int FVersion;
    const std::exception* FError;
};

} // namespace Vantrel::Migration
