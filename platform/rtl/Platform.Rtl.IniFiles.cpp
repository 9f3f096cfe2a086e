// INI files held in memory: sections and keys in file order, names compared without case.
#include "Platform.Rtl.IniFiles.h"

#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Rtl {

namespace {

// A line of a section: a key and its value, or a comment kept as it was written (no key).
struct RIniLine {
    std::string Key;
    // For a comment this holds the whole line with its marker, and Key stays empty.
    std::string Value;
    bool IsComment = false;
};

struct RIniSection {
    std::string Name;
    std::vector<RIniLine> Lines;
};

// Invalid sequences decode to U+FFFD, which re-encodes to other bytes: a text survives the round trip only
// when it was valid UTF-8.
bool IsValidUtf8(const std::string& text) {
    return Utf32ToUtf8(Utf8ToUtf32(text)) == text;
}

} // namespace

struct TMemIniFile::TState {
    std::string FileName;
    std::vector<RIniSection> Sections;

    // Returns a pointer into Sections, which is valid only until a section is added or erased.
    // SetText and WriteString therefore take the pointer again after push_back.
    RIniSection* Find(const std::string& name) {
        for (auto& s : Sections)
            if (SameText(s.Name, name))
                return &s;
        return nullptr;
    }
    // Shares the search above; the cast is sound because that search changes nothing and the
    // result is const again.
    const RIniSection* Find(const std::string& name) const { return const_cast<TState*>(this)->Find(name); }

    static RIniLine* FindKey(RIniSection& section, const std::string& key) {
        // Comments are skipped explicitly, since their empty Key would otherwise match a search
        // for an empty name.
        for (auto& line : section.Lines)
            if (!line.IsComment && SameText(line.Key, key))
                return &line;
        return nullptr;
    }
    const RIniLine* FindKey(const std::string& section, const std::string& key) const {
        const RIniSection* s = Find(section);
        return s ? FindKey(const_cast<RIniSection&>(*s), key) : nullptr;
    }
};

TMemIniFile::TMemIniFile() : FState(std::make_unique<TState>()) {}

// A missing file is no error: the object stays empty but keeps the name, so UpdateFile can create
// it. An existing file that cannot be read raises from ReadFileBytes.
TMemIniFile::TMemIniFile(std::string fileName) : TMemIniFile() {
    FState->FileName = std::move(fileName);
    if (!FileExists(FState->FileName))
        return;
    std::string text = ReadFileBytes(FState->FileName);
    // The byte order mark must go before parsing, or it would sit in front of the first "[" and
    // hide that section header.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    // Text that is not valid UTF-8 is read as Windows-1252. What is held in memory is UTF-8, and
    // GetText gives it back that way without a byte order mark.
    SetText(IsValidUtf8(text) ? text : Win1252ToUtf8(text));
}

TMemIniFile::~TMemIniFile() = default;

const std::string& TMemIniFile::FileName() const {
    return FState->FileName;
}

// Replaces the whole content. Blank lines are dropped, so GetText returns a normalised text and
// not the original layout.
void TMemIniFile::SetText(const std::string& text) {
    FState->Sections.clear();
    RIniSection* current = nullptr;
    for (std::string raw : SplitString(text, "\n")) {
        const std::string line = Trim(raw);
        if (line.empty())
            continue;
        // A lone "[" fails the second test, so a header has at least two characters and the size -
        // 2 below cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = Trim(line.substr(1, line.size() - 2));
            current = FState->Find(name);
            // A repeated header continues the earlier section, which keeps names unique without
            // regard to case. EraseSection and the lookups rely on this by stopping at the first
            // match.
            if (!current) {
                FState->Sections.push_back({name, {}});
                current = &FState->Sections.back();
            }
            continue;
        }
        if (!current)
            continue; // lines before the first section belong to no section
        if (line.front() == ';' || line.front() == '#') {
            current->Lines.push_back({{}, line, true});
            continue;
        }
        // Only the first "=" separates, so "a=b=c" has the value "b=c". A line without one becomes
        // a key with an empty value, and GetText writes it back with a "=".
        const std::size_t eq = line.find('=');
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
        // For a repeated key the last value wins, but the key stays at its first place and keeps
        // its first spelling.
        if (RIniLine* existing = TState::FindKey(*current, key))
            existing->Value = value;
        else
            current->Lines.push_back({key, value, false});
    }
}

std::string TMemIniFile::GetText() const {
    std::string out;
    for (const auto& section : FState->Sections) {
        out += "[" + section.Name + "]\r\n";
        for (const auto& line : section.Lines)
            out += (line.IsComment ? line.Value : line.Key + "=" + line.Value) + "\r\n";
        out += "\r\n";
    }
    return out;
}

// The default is for a missing section or key only; a key that is present with an empty value
// returns the empty text.
std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
    const RIniLine* line = FState->FindKey(section, key);
    return line ? line->Value : def;
}

// Text that TryStrToInt refuses gives the default too, so a malformed number is not reported to
// the caller.
long long TMemIniFile::ReadInteger(const std::string& section, const std::string& key, long long def) const {
    long long value = 0;
    return TryStrToInt(ReadString(section, key, std::string()), value) ? value : def;
}

// Numbers are tried first, with any nonzero value as true, then the words in any case; other text
// gives the default.
bool TMemIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    const std::string text = ReadString(section, key, std::string());
    long long value = 0;
    if (TryStrToInt(text, value))
        return value != 0;
    if (SameText(text, "true"))
        return true;
    if (SameText(text, "false"))
        return false;
    return def;
}

// Changes memory only; UpdateFile puts it on disk. Missing sections and keys are added at the end,
// and an existing key keeps its place and spelling.
void TMemIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // A line break in a name or value would write lines the reader does not give back.
    const auto oneLine = [](const std::string& s) {
        return StringReplaceAll(StringReplaceAll(s, "\r", " "), "\n", " ");
    };
    // Names are cleaned before the lookup so that they match what SetText would have stored, and a
    // name with outer blanks does not create a second entry.
    const std::string cleanSection = Trim(oneLine(section)), cleanKey = Trim(oneLine(key));
    RIniSection* s = FState->Find(cleanSection);
    if (!s) {
        FState->Sections.push_back({cleanSection, {}});
        s = &FState->Sections.back();
    }
    if (RIniLine* line = TState::FindKey(*s, cleanKey))
        line->Value = Trim(oneLine(value));
    else
        s->Lines.push_back({cleanKey, Trim(oneLine(value)), false});
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
    WriteString(section, key, IntToStr(value));
}

void TMemIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    // The digits read back through the numeric branch of ReadBool.
    WriteString(section, key, value ? "1" : "0");
}

bool TMemIniFile::SectionExists(const std::string& section) const {
    return FState->Find(section) != nullptr;
}

bool TMemIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FState->FindKey(section, key) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& s : FState->Sections)
        names.push_back(s.Name);
    return names;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    if (const RIniSection* s = FState->Find(section))
        for (const auto& line : s->Lines)
            if (!line.IsComment)
                keys.push_back(line.Key);
    return keys;
}

// Comments inside the section go with it. An unknown name does nothing.
void TMemIniFile::EraseSection(const std::string& section) {
    auto& sections = FState->Sections;
    for (auto it = sections.begin(); it != sections.end(); ++it)
        if (SameText(it->Name, section)) {
            sections.erase(it);
            // Returning at once matters, because erase invalidates the iterator that the loop
            // would advance.
            return;
        }
}

// Removes the key's line alone: comments around it stay, and so does the section even when it has
// no keys left.
void TMemIniFile::DeleteKey(const std::string& section, const std::string& key) {
    RIniSection* s = FState->Find(section);
    if (!s)
        return;
    for (auto it = s->Lines.begin(); it != s->Lines.end(); ++it)
        if (!it->IsComment && SameText(it->Key, key)) {
            s->Lines.erase(it);
            return;
        }
}

// Writes everything held in memory, so the file then contains exactly what GetText returns.
// Without this call, changes are lost with the object.
void TMemIniFile::UpdateFile(unsigned mode) const {
    WriteFileBytes(FState->FileName, GetText(), mode);
}

} // namespace Platform::Rtl
