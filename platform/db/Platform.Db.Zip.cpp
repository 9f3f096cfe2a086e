// Zip archives of database backups over libzip.
#include "Platform.Db.Zip.h"
#include <zip.h>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Platform::Db {

namespace fs = std::filesystem;

namespace {

// Discards instead of closing, so an archive abandoned by an exception is dropped with its pending
// changes unwritten. A successful zip_close must therefore be followed by release().
struct TArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;

struct TEntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The message belongs to the zip_error_t, so it is copied into a string before zip_error_fini
// frees it.
std::string OpenErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// A failed zip_open leaves no handle to ask, so the reason comes through the code it fills in. The
// result is never null.
TArchive OpenArchive(const std::string& path, int flags) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), flags, &code);
    if (!archive) {
        throw EZipError("Cannot open archive \"" + path + "\": " + OpenErrorText(code));
    }
    return TArchive(archive);
}

// The entry's path below the target folder, or empty when the name is absolute, names a drive or climbs out
// with "..". Both separators count, since archives made on Windows may use "\".
fs::path SafeRelativePath(const std::string& name) {
    // A colon is refused anywhere in the name, not just after a drive letter: "a:b.txt" gives an
    // empty path too.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) {
        return {};
    }
    fs::path relative;
    std::string part;
    // Runs one step past the last character, so the final part is handled as if a separator
    // followed it. "a/./b\c" becomes a/b/c, while "a/../b" is refused at its second part although
    // it would end up inside the folder.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (part == "..") {
                return {};
            }
            if (!part.empty() && part != ".") {
                relative /= part;
            }
            part.clear();
        } else {
            part += name[i];
        }
    }
    return relative;
}

} // namespace

std::string ZipFile(const std::string& filePath, const std::string& archivePath) {
    const std::string target = archivePath.empty() ? filePath + ".zip" : archivePath;
    std::error_code ec;
    // With the error code overload, a path that cannot be examined counts as not found instead of
    // raising a filesystem error.
    if (!fs::is_regular_file(filePath, ec)) {
        throw EZipError("File \"" + filePath + "\" not found");
    }
    TArchive archive = OpenArchive(target, ZIP_CREATE | ZIP_TRUNCATE);
    // Start 0 and length 0 mean the whole file. Its data is read during zip_close, so the file
    // must stay in place until then.
    zip_source_t* source = zip_source_file(archive.get(), filePath.c_str(), 0, 0);
    if (!source) {
        throw EZipError("Cannot read \"" + filePath + "\": " + zip_strerror(archive.get()));
    }
    const std::string entryName = fs::path(filePath).filename().string();
    const zip_int64_t index = zip_file_add(archive.get(), entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over the source only when the add succeeds; after a failure it must be
        // freed here.
        zip_source_free(source);
        throw EZipError("Cannot add \"" + filePath + "\" to the archive: " + zip_strerror(archive.get()));
    }
    zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    // zip_close writes the archive; on failure the handle stays ours to discard.
    if (zip_close(archive.get()) != 0) {
        const std::string message = zip_strerror(archive.get());
        throw EZipError("Cannot write archive \"" + target + "\": " + message);
    }
    (void)archive.release();
    return target;
}

std::vector<std::string> ZipEntryNames(const std::string& archivePath) {
    TArchive archive = OpenArchive(archivePath, ZIP_RDONLY);
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // A name that cannot be read becomes an empty string, which keeps positions in the list
        // equal to entry indexes.
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::vector<std::string> UnzipFile(const std::string& archivePath, const std::string& targetFolder) {
    std::error_code ec;
    if (!fs::is_regular_file(archivePath, ec)) {
        throw EZipError("Archive \"" + archivePath + "\" not found");
    }
    TArchive archive = OpenArchive(archivePath, ZIP_RDONLY);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);

    // Entries are opened later by index, because the cleaned path can differ from the stored name.
    struct REntry {
        zip_uint64_t Index;
        fs::path Relative;
        bool Folder;
    };
    std::vector<REntry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        const std::string name = rawName ? rawName : "";
        fs::path relative = SafeRelativePath(name);
        if (relative.empty()) {
            throw EZipError("Archive entry \"" + name +
                            "\" is outside the target folder; nothing was unpacked");
        }
        // back() needs a name that is not empty; an empty one has already been refused through its
        // empty relative path.
        const bool folder = name.back() == '/' || name.back() == '\\';
        entries.push_back({index, std::move(relative), folder});
    }

    const fs::path root(targetFolder);
    fs::create_directories(root, ec);
    if (ec) {
        throw EZipError("Cannot create folder \"" + targetFolder + "\": " + ec.message());
    }
    // Files written before a later entry fails stay on disk, and the exception means the caller
    // gets no list of them.
    std::vector<std::string> written;
    std::vector<char> buffer(1 << 16);
    for (const REntry& entry : entries) {
        const fs::path target = root / entry.Relative;
        if (entry.Folder) {
            fs::create_directories(target, ec);
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        std::unique_ptr<zip_file_t, TEntryCloser> file(zip_fopen_index(archive.get(), entry.Index, 0));
        if (!file) {
            throw EZipError("Cannot read archive entry \"" + entry.Relative.string() +
                            "\": " + zip_strerror(archive.get()));
        }
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw EZipError("Cannot create file \"" + target.string() + "\"");
        }
        // Reads at most 65536 bytes a turn until zip_fread returns 0, so 150000 bytes take at
        // least three reads and a last empty one. An empty entry still leaves an empty file.
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
            if (n < 0) {
                throw EZipError("Cannot read archive entry \"" + entry.Relative.string() +
                                "\": " + zip_file_strerror(file.get()));
            }
            if (n == 0) {
                break;
            }
            out.write(buffer.data(), static_cast<std::streamsize>(n));
        }
        // Closing flushes what is still buffered, and a failed write in the loop leaves the
        // stream's error state set, so the one test after it catches both.
        out.close();
        if (!out) {
            throw EZipError("Cannot write file \"" + target.string() + "\"");
        }
        written.push_back(target.string());
    }
    return written;
}

} // namespace Platform::Db
