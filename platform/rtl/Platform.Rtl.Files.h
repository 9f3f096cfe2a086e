// Paths and files: the program's folder, temporary folders, reading and writing whole files.
#pragma once
#include <string>
#include <string_view>

namespace Platform::Rtl {

// The folder of the running executable, ending in "/".
std::string ApplicationPath();
// The running executable's full path.
std::string ApplicationFileName();
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExtractFilePath(std::string_view fileName); // with the trailing "/"
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName); // with the dot
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
bool FileExists(std::string_view fileName);
bool DirectoryExists(std::string_view path);
void ForceDirectories(std::string_view path);
std::string ReadFileBytes(std::string_view fileName); // EInOutError when unreadable
// Writes atomically (temporary file and rename); mode applies to the new file.
void WriteFileBytes(std::string_view fileName, std::string_view bytes, unsigned mode = 0644);

} // namespace Platform::Rtl
