// Paths and whole-file reading and writing; writes go through a temporary file and a rename.
#include "Platform.Rtl.Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Guid.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Rtl {

namespace fs = std::filesystem;

namespace {

// Index just past the last slash, or 0 without one. A path that ends in a slash yields its full
// length, so its file name is empty.
std::size_t NameStart(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// The error number is a parameter because cleanup calls made before raising may overwrite errno.
[[noreturn]] void RaiseIo(const std::string& what, std::string_view fileName, int error) {
    throw EInOutError(what + " \"" + std::string(fileName) + "\". " + std::strerror(error));
}

} // namespace

// Linux exposes the running program as this link. A failed read gives an empty string, and
// ApplicationPath is then empty too.
std::string ApplicationFileName() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string ApplicationPath() {
    return ExtractFilePath(ApplicationFileName());
}

// An empty path comes back as "/".
std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string result(path);
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

std::string ExtractFilePath(std::string_view fileName) {
    return std::string(fileName.substr(0, NameStart(fileName)));
}

std::string ExtractFileName(std::string_view fileName) {
    return std::string(fileName.substr(NameStart(fileName)));
}

std::string ExtractFileExt(std::string_view fileName) {
    const std::size_t start = NameStart(fileName);
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before the file name belongs to a folder, so "/a.d/file" has no extension. The result
    // includes the dot, and ".profile" counts as all extension.
    return dot == std::string_view::npos || dot < start ? std::string() : std::string(fileName.substr(dot));
}

// The new extension must bring its own dot; a name without an extension simply gets it appended.
std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
    const std::size_t start = NameStart(fileName);
    const std::size_t dot = fileName.find_last_of('.');
    const std::size_t stem = dot == std::string_view::npos || dot < start ? fileName.size() : dot;
    return std::string(fileName.substr(0, stem)) + std::string(ext);
}

bool FileExists(std::string_view fileName) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(fileName), ec);
}

bool DirectoryExists(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

void ForceDirectories(std::string_view path) {
    std::error_code ec;
    // An already existing folder is not an error, and missing parents are created as well.
    fs::create_directories(fs::path(path), ec);
    if (ec)
        throw EInOutError("Cannot create folder \"" + std::string(path) + "\". " + ec.message());
}

std::string ReadFileBytes(std::string_view fileName) {
    const std::string name(fileName);
    // Cleared so that an old error code is not reported; when the stream leaves errno at 0, a
    // general code stands in.
    errno = 0;
    std::ifstream in(name, std::ios::binary);
    // On Linux a folder can be opened for reading, so it is refused explicitly.
    if (!in || DirectoryExists(name))
        RaiseIo("Cannot open file", fileName, errno ? errno : ENOENT);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Only bad() is tested on the input: copying an empty file sets the fail state on buffer, and
    // the result is rightly an empty string.
    if (in.bad())
        RaiseIo("Cannot read file", fileName, errno ? errno : EIO);
    return buffer.str();
}

void WriteFileBytes(std::string_view fileName, std::string_view bytes, unsigned mode) {
    const std::string target(fileName);
    if (target.empty() || target.back() == '/')
        RaiseIo("Cannot create file", fileName, ENOENT);
    unsigned char random[8];
    RandomBytes(random, sizeof random);
    // The temporary file lies beside the target because rename cannot cross file systems.
    const std::string temporary = target + ".tmp" + BytesToHex(random, sizeof random);
    // O_EXCL makes the call fail if the name already exists instead of writing into someone else's
    // file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (fd < 0)
        RaiseIo("Cannot create file", fileName, errno);
    const auto fail = [&](const char* what) {
        // Saved first, since close and unlink may change errno.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        RaiseIo(what, fileName, error);
    };
    // The umask must not loosen or tighten what the caller asked for.
    if (::fchmod(fd, mode & 07777) != 0)
        fail("Cannot set the mode of file");
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may accept fewer bytes than offered, so the loop continues from the count
        // reached and repeats interrupted calls.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write file");
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must reach storage before the rename, or a crash could leave the target name on
    // incomplete content.
    if (::fsync(fd) != 0)
        fail("Cannot write file");
    // Close can report a late write error. The fail helper is not used here because it would close
    // the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        RaiseIo("Cannot write file", fileName, error);
    }
    // Rename swaps the file in one step, so readers see the old content or the new, never a
    // mixture.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        RaiseIo("Cannot replace file", fileName, error);
    }
}

} // namespace Platform::Rtl
