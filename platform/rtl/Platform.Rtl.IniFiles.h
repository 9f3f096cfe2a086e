// INI files: sections, keys and values in the order they were read or written; section and key names are
// case-insensitive.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Platform::Rtl {

class TMemIniFile {
public:
    TMemIniFile();
    // Reads the file when it exists (UTF-8; a file that is not valid UTF-8 is read as Windows-1252).
    explicit TMemIniFile(std::string fileName);
    ~TMemIniFile();
    TMemIniFile(const TMemIniFile&) = delete;
    TMemIniFile& operator=(const TMemIniFile&) = delete;

    const std::string& FileName() const;
    void SetText(const std::string& text);
    std::string GetText() const;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    long long ReadInteger(const std::string& section, const std::string& key, long long def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long long value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const; // key names
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    // Writes the file (UTF-8, CRLF line ends). mode is the file's permission bits when it is created or
    // replaced.
    void UpdateFile(unsigned mode = 0644) const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

using TIniFile = TMemIniFile;

} // namespace Platform::Rtl
