// Log appenders for the debugger output (stderr), a memo of text lines and a file.
#include "Vantrel.Logging.Appenders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "Platform.Rtl.DateTime.h"

namespace Vantrel::Core {

using namespace Platform::Rtl;

TVLogAppenderBase::TVLogAppenderBase() {
    SetLevels(LogLevelsAll());
}

std::string TVLogAppenderBase::FormatLine(const TLogEvent& event) const {
    // A Value event with message "mode" and text "on" comes back from FormatLogMessage as "mode:
    // on", so its finished line ends in "mode: onmode on" without that last space.
    std::string line = FormatDateTime("yyyy-mm-dd hh:nn:ss", event.TimeStamp) + " " +
                       LogLevelTag(event.Level) + " " + FormatLogMessage(event);
    // The established line form repeats the message and the value's text behind a Value event's line.
    if (event.EventType == TLogEventType::Value)
        line += event.Msg + event.Data.AsString();
    return line;
}

void TDebugLogAppender::DoSend(const TLogEvent& event) {
    if (!::isatty(STDERR_FILENO))
        return;
    std::string line = FormatLine(event) + "\n";
    // One write per line keeps lines of concurrent tasks whole.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void TMemoLines::Delete(int index) {
    // Checked first because erasing through an iterator outside the vector is undefined behaviour.
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    FLines.erase(FLines.begin() + index);
}

TMemoLogAppender::TMemoLogAppender(std::shared_ptr<IMemoLines> aLines, int aRowLimit)
    : FLines(std::move(aLines)), FRowLimit(aRowLimit) {
    // Tests the member, since the parameter was emptied by the move.
    if (!FLines)
        throw EArgumentException("Memo lines must not be null");
    // Replaces the full set from the base constructor, so Send drops Trace, Debug and Text events
    // before DoSend.
    SetLevels({TLogLevel::Info, TLogLevel::Warn, TLogLevel::Error, TLogLevel::Fatal});
}

void TMemoLogAppender::DoSend(const TLogEvent& event) {
    const std::string line = FormatLine(event);
    std::lock_guard lock(FLock);
    FLines->Add(line);
    if (FRowLimit > 0 && FLines->Count() > FRowLimit)
        FLines->Delete(0);
}

TVFileLogAppender::TVFileLogAppender(const std::string& aFileName) : FFileName(aFileName) {
    // Truncation discards what an earlier run left under this name.
    FFile = ::open(aFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FFile < 0)
        throw EInOutError("Cannot create file \"" + aFileName + "\": " + std::strerror(errno));
    SetLevels(LogLevelsAll());
}

TVFileLogAppender::~TVFileLogAppender() {
    if (FFile >= 0)
        ::close(FFile);
}

void TVFileLogAppender::DoSend(const TLogEvent& event) {
    const std::string line = FormatDateTime("hh:nn:ss:zzz", event.TimeStamp) + ": " +
                             LogLevelTag(event.Level) + " " + FormatLogMessage(event) + "\r\n";
    // Held across the whole loop, so a line written in several pieces is not split by another
    // thread's line.
    std::lock_guard lock(FLock);
    std::size_t done = 0;
    while (done < line.size()) {
        // May accept only part: if 50 of 80 bytes go out, the next pass sends the remaining 30
        // from offset 50.
        ssize_t n = ::write(FFile, line.data() + done, line.size() - done);
        if (n < 0) {
            // An interrupted call wrote nothing, so it is repeated with the same offset.
            if (errno == EINTR)
                continue;
            throw EInOutError("Cannot write file \"" + FFileName + "\": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace Vantrel::Core
