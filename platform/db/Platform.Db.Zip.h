// Zip archives of database backups: one file packed into "<name>.zip" and archives unpacked into a folder.
#pragma once
#include <string>
#include <vector>
#include "Platform.Rtl.Exceptions.h"

namespace Platform::Db {

// Raised when an archive cannot be made, read or unpacked, and for an entry that would leave the target
// folder.
class EZipError : public Platform::Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EZipError"; }
};

// Packs the file at filePath, stored under its own file name, into archivePath (default: filePath + ".zip"),
// replacing an existing archive. Returns the archive's path.
std::string ZipFile(const std::string& filePath, const std::string& archivePath = {});

// The names of the archive's entries, as stored.
std::vector<std::string> ZipEntryNames(const std::string& archivePath);

// Unpacks every entry of the archive into targetFolder (created when missing) and returns the paths of the
// files written. Every entry is checked first: when one is absolute or climbs out of the folder ("..") the
// archive is refused with EZipError and nothing is written.
std::vector<std::string> UnzipFile(const std::string& archivePath, const std::string& targetFolder);

} // namespace Platform::Db
