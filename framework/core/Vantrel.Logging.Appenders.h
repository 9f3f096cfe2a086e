// Log appenders for the debugger output (stderr), a memo of text lines and a file.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Vantrel.Logging.h"

namespace Vantrel::Core {

// The base of the framework's appenders: the line form "yyyy-mm-dd hh:nn:ss [TAG  ] message".
class TVLogAppenderBase : public TLogAppenderBase {
public:
    TVLogAppenderBase();
    virtual std::string FormatLine(const TLogEvent& event) const;
};

// Stands in for the debugger output: writes the line to stderr when stderr is a terminal, else nothing.
class TDebugLogAppender : public TVLogAppenderBase {
protected:
    void DoSend(const TLogEvent& event) override;
};

// The list of text lines a memo shows. A window's form must bring Add and Delete to its own thread itself.
class IMemoLines {
public:
    virtual ~IMemoLines() = default;
    virtual void Add(const std::string& line) = 0;
    virtual int Count() const = 0;
    virtual void Delete(int index) = 0;
};

// The plain in-memory form of a memo's lines.
class TMemoLines : public IMemoLines {
public:
    void Add(const std::string& line) override { FLines.push_back(line); }
    int Count() const override { return static_cast<int>(FLines.size()); }
    void Delete(int index) override;
    const std::vector<std::string>& Lines() const { return FLines; }

private:
    std::vector<std::string> FLines;
};

// Adds one line per Info, Warn, Error and Fatal event; with a row limit above 0 it keeps the newest lines
// only. Events of a task-mode logger arrive on several threads at once: adding a line and trimming the oldest
// happen under one lock, so the lines are never written concurrently.
class TMemoLogAppender : public TVLogAppenderBase {
public:
    explicit TMemoLogAppender(std::shared_ptr<IMemoLines> aLines, int aRowLimit = -1);

protected:
    void DoSend(const TLogEvent& event) override;

private:
    std::shared_ptr<IMemoLines> FLines;
    int FRowLimit;
    std::mutex FLock;
};

// Writes "hh:nn:ss:zzz: [TAG  ] message" lines ending in CR LF, UTF-8 without a byte-order mark, to a file it
// creates anew and holds open for its life.
class TVFileLogAppender : public TLogAppenderBase {
public:
    explicit TVFileLogAppender(const std::string& aFileName);
    ~TVFileLogAppender() override;
    TVFileLogAppender(const TVFileLogAppender&) = delete;
    TVFileLogAppender& operator=(const TVFileLogAppender&) = delete;

protected:
    void DoSend(const TLogEvent& event) override;

private:
    std::string FFileName;
    int FFile = -1;
    std::mutex FLock;
};

} // namespace Vantrel::Core
