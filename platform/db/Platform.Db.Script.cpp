// The script runner: the command splitter and the command-by-command execution with error counting.
#include "Platform.Db.Script.h"
#include "Platform.Db.SqlNames.h"
#include <cctype>
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Db {

namespace {

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Position after the comment that starts at i, or i when none starts there. An unterminated block comment
// runs to the end of the text.
std::size_t SkipComment(std::string_view s, std::size_t i) {
    if (s.compare(i, 2, "--") == 0) {
        const std::size_t eol = s.find('\n', i);
        return eol == std::string_view::npos ? s.size() : eol + 1;
    }
    if (s.compare(i, 2, "/*") == 0) {
        const std::size_t close = s.find("*/", i + 2);
        return close == std::string_view::npos ? s.size() : close + 2;
    }
    return i;
}

std::size_t SkipBlanksAndComments(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        if (IsBlank(s[i])) {
            ++i;
            continue;
        }
        const std::size_t after = SkipComment(s, i);
        if (after == i) {
            break;
        }
        i = after;
    }
    return i;
}

// A quoted literal or identifier starting at i; a doubled quote stands for itself.
std::size_t SkipQuoted(std::string_view s, std::size_t i) {
    const char quote = s[i];
    ++i;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

// A PostgreSQL dollar-quoted body ($$...$$ or $tag$...$tag$) starting at i; i when "$" opens none.
std::size_t SkipDollarQuoted(std::string_view s, std::size_t i) {
    if (i > 0 && SqlNames::IsIdentChar(s[i - 1])) {
        return i;
    }
    std::size_t j = i + 1;
    if (j < s.size() && SqlNames::IsIdentStart(s[j])) {
        while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) != 0 || s[j] == '_')) {
            ++j;
        }
    }
    if (j >= s.size() || s[j] != '$') {
        return i;
    }
    const std::string_view tag = s.substr(i, j - i + 1);
    const std::size_t close = s.find(tag, j + 1);
    return close == std::string_view::npos ? s.size() : close + tag.size();
}

// The first words of the command, read past blanks and comments.
std::vector<std::string> LeadingWords(std::string_view s, std::size_t start, std::size_t count) {
    std::vector<std::string> words;
    std::size_t i = start;
    while (words.size() < count) {
        i = SkipBlanksAndComments(s, i);
        if (i >= s.size() || !SqlNames::IsIdentStart(s[i])) {
            break;
        }
        const std::size_t begin = i;
        while (i < s.size() && SqlNames::IsIdentChar(s[i])) {
            ++i;
        }
        words.push_back(Platform::Rtl::AsciiUpperCase(s.substr(begin, i - begin)));
    }
    return words;
}

bool IsRoutineKind(const std::string& word) {
    return word == "PROCEDURE" || word == "TRIGGER" || word == "FUNCTION";
}

// Commands whose body is procedure language, where ";" ends statements of the body, not the command.
bool StartsRoutine(std::string_view s, std::size_t start) {
    const std::vector<std::string> w = LeadingWords(s, start, 4);
    if (w.size() >= 2 && w[0] == "EXECUTE" && w[1] == "BLOCK") {
        return true;
    }
    if (w.size() >= 2 && (w[0] == "CREATE" || w[0] == "ALTER" || w[0] == "RECREATE") && IsRoutineKind(w[1])) {
        return true;
    }
    return w.size() >= 4 && w[0] == "CREATE" && w[1] == "OR" && w[2] == "ALTER" && IsRoutineKind(w[3]);
}

// Follows the words of a routine command to tell when a terminator ends it: not while a BEGIN (or CASE) block
// is open, nor between AS and the first BEGIN (the declarations). A body given as a literal right after AS
// (PostgreSQL's quoted function bodies) is not procedure language, so its terminator counts at once.
class TRoutineState {
public:
    explicit TRoutineState(bool routine) : FRoutine(routine) {}

    void Word(const std::string& word) {
        if (!FRoutine) {
            return;
        }
        FAfterAs = false;
        if (word == "AS" && !FSeenAs && FDepth == 0) {
            FSeenAs = true;
            FAfterAs = true;
        } else if (word == "BEGIN") {
            ++FDepth;
            FSeenBegin = true;
        } else if (word == "CASE" && FDepth > 0) {
            ++FDepth;
        } else if (word == "END" && FDepth > 0) {
            --FDepth;
        }
    }

    void Literal() {
        if (FAfterAs) {
            FRoutine = false;
        }
        FAfterAs = false;
    }

    bool CanEnd() const {
        if (!FRoutine) {
            return true;
        }
        if (FDepth > 0) {
            return false;
        }
        return FSeenBegin || !FSeenAs;
    }

private:
    bool FRoutine;
    bool FSeenAs = false;
    bool FAfterAs = false;
    bool FSeenBegin = false;
    int FDepth = 0;
};

std::string TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(0, end));
}

// "SET TERM <terminator>" (the old terminator already consumed): the new terminator, or empty.
std::string SetTermArgument(const std::string& command) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    // Three words at most: a longer command is no SET TERM, and an initial load of thousands of rows is not
    // cut into its words.
    while (i < command.size() && parts.size() <= 3) {
        while (i < command.size() && IsBlank(command[i])) {
            ++i;
        }
        const std::size_t begin = i;
        while (i < command.size() && !IsBlank(command[i])) {
            ++i;
        }
        if (i > begin) {
            parts.push_back(command.substr(begin, i - begin));
        }
    }
    if (parts.size() == 3 && Platform::Rtl::AsciiUpperCase(parts[0]) == "SET" &&
        Platform::Rtl::AsciiUpperCase(parts[1]) == "TERM") {
        return parts[2];
    }
    return {};
}

} // namespace

std::vector<std::string> SplitScript(std::string_view s) {
    std::vector<std::string> commands;
    std::string terminator = ";";
    std::size_t i = 0;
    while (i < s.size()) {
        i = SkipBlanksAndComments(s, i);
        if (i >= s.size()) {
            break;
        }
        const std::size_t start = i;
        // An explicit SET TERM is the script's own way of keeping bodies whole; the body rule is for ";"
        // only.
        TRoutineState routine(terminator == ";" && StartsRoutine(s, start));
        std::size_t end = s.size();
        std::size_t next = s.size();
        while (i < s.size()) {
            const char c = s[i];
            if (c == '\'' || c == '"') {
                i = SkipQuoted(s, i);
                routine.Literal();
                continue;
            }
            if (const std::size_t after = SkipComment(s, i); after != i) {
                i = after;
                continue;
            }
            if (c == '$') {
                if (const std::size_t after = SkipDollarQuoted(s, i); after != i) {
                    i = after;
                    routine.Literal();
                    continue;
                }
            }
            if (s.compare(i, terminator.size(), terminator) == 0 && routine.CanEnd()) {
                end = i;
                next = i + terminator.size();
                break;
            }
            if (SqlNames::IsIdentStart(c) && (i == 0 || !SqlNames::IsIdentChar(s[i - 1]))) {
                const std::size_t begin = i;
                while (i < s.size() && SqlNames::IsIdentChar(s[i])) {
                    ++i;
                }
                routine.Word(Platform::Rtl::AsciiUpperCase(s.substr(begin, i - begin)));
                continue;
            }
            ++i;
        }
        i = next;
        std::string command = TrimRight(s.substr(start, end - start));
        if (command.empty()) {
            continue;
        }
        if (std::string newTerminator = SetTermArgument(command); !newTerminator.empty()) {
            terminator = std::move(newTerminator);
            continue;
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

TDBScript::TDBScript(IDBConnectionPtr connection) : FConnection(std::move(connection)) {
    if (!FConnection) {
        throw EDatabaseError("Script runner without a connection");
    }
}

TDBScript::~TDBScript() = default;

int TDBScript::ExecuteAll(std::string_view script) {
    FErrorCount = 0;
    FLastErrorMessage.clear();
    const std::vector<std::string> commands = SplitScript(script);
    if (commands.empty()) {
        return 0;
    }
    std::unique_ptr<IDBQuery> query = FConnection->CreateQuery();
    // The commands go to the server as written: a :name in a script belongs to the procedure language.
    query->SetParamCheck(false);
    for (const std::string& command : commands) {
        try {
            std::shared_ptr<IDBTransaction> transaction = FConnection->BeginTransaction();
            query->SetSQLText(command);
            query->ExecSQL();
            transaction->Commit();
        } catch (const std::exception& error) {
            ++FErrorCount;
            FLastErrorMessage = error.what();
            if (FOnError) {
                FOnError(command, error);
            }
        }
    }
    return FErrorCount;
}

std::string TextLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

} // namespace Platform::Db
