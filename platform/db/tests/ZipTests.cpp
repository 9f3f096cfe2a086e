// Tests of the backup archives: packing one file, unpacking it, and refusing entries that leave the folder.
#include <gtest/gtest.h>
#include <zip.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "Platform.Db.Testing.h"
#include "Platform.Db.Zip.h"

using namespace Platform::Db;
namespace fs = std::filesystem;

namespace {

// Exercises ZipFile, ZipEntryNames and UnzipFile on real files, each case inside its own scratch
// folder. Archives with awkward entry names are built directly with libzip, since ZipFile names
// its entry after the file it packs. Contents are then read back from disk and compared, and
// failures are expected as EZipError.
void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as an empty string, so a comparison with the expected content
// still fails.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An archive whose entries are stored under exactly the names given, as a hostile archive would hold them.
void MakeArchive(const fs::path& path, const std::vector<std::string>& names) {
    // The ASSERT macros leave the function with a plain return, which is why this helper returns
    // void.
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    // libzip keeps only a pointer to this buffer and reads it at zip_close, so it must outlive the
    // loop; static storage ensures that.
    static const char content[] = "payload";
    for (const std::string& name : names) {
        // The size leaves out the terminating zero, so 7 bytes are stored; the last argument 0
        // tells libzip not to free the buffer.
        zip_source_t* source = zip_source_buffer(archive, content, sizeof content - 1, 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW), 0) << name;
    }
    // The archive is written to disk only here; until then the entries are just queued.
    ASSERT_EQ(zip_close(archive), 0);
}

} // namespace

TEST(Zip, PacksOneFileUnderItsNameAndUnpacksItUnchanged) {
    Testing::TTempFolder folder("zuv-zip");
    const fs::path file = folder.Path() / "BACKUP_ZUV_2024-01-31_10-20-30.fbk";
    std::string content(300000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // Gives 0, 138, 25 and so on, running through all values from 0 to 250 before repeating.
        // Zero bytes and line ends are among them, so text handling or a stop at a zero byte would
        // show up as a difference.
        content[i] = static_cast<char>((i * 7919) % 251);
    }
    WriteFile(file, content);

    const std::string archive = ZipFile(file.string());
    EXPECT_EQ(archive, file.string() + ".zip");
    EXPECT_EQ(ZipEntryNames(archive), std::vector<std::string>{"BACKUP_ZUV_2024-01-31_10-20-30.fbk"});

    // The test does not create this folder, so unpacking has to.
    const fs::path target = folder.Path() / "out";
    const std::vector<std::string> written = UnzipFile(archive, target.string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(fs::path(written[0]), target / "BACKUP_ZUV_2024-01-31_10-20-30.fbk");
    EXPECT_EQ(ReadFile(written[0]), content);
}

TEST(Zip, RefusesEntriesLeavingTheTargetFolderAndWritesNothing) {
    // The names climb directly, after going down first (a/b/../../../evil.txt goes two down and
    // three up), or start from a root. The backslash and drive forms must be refused too, although
    // Linux treats them as ordinary characters.
    for (const std::string& bad :
         std::vector<std::string>{"../evil.txt", "sub/../../evil.txt", "/tmp/evil.txt", "..\\evil.txt",
                                  "C:/evil.txt", "a/b/../../../evil.txt"}) {
        Testing::TTempFolder folder("zuv-zip");
        const fs::path archive = folder.Path() / "bad.zip";
        // The harmless entry comes first: it must not be written either.
        MakeArchive(archive, {"good.txt", bad});
        const fs::path target = folder.Path() / "out";
        try {
            UnzipFile(archive.string(), target.string());
            ADD_FAILURE() << bad << " was accepted";
        } catch (const EZipError& e) {
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
        // Even the target folder must be absent, so every name has to be checked before anything
        // is created.
        EXPECT_FALSE(fs::exists(target)) << bad;
        // This is where ../evil.txt would land when resolved against out.
        EXPECT_FALSE(fs::exists(folder.Path() / "evil.txt")) << bad;
    }
}

TEST(Zip, KeepsSubfoldersInsideTheTarget) {
    Testing::TTempFolder folder("zuv-zip");
    const fs::path archive = folder.Path() / "nested.zip";
    // A dot segment stays inside the target, so it is accepted and dropped from the path.
    MakeArchive(archive, {"a/./b/c.txt"});
    const std::vector<std::string> written = UnzipFile(archive.string(), (folder.Path() / "out").string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(ReadFile(folder.Path() / "out" / "a" / "b" / "c.txt"), "payload");
}

TEST(Zip, MissingFilesAreClearErrors) {
    Testing::TTempFolder folder("zuv-zip");
    EXPECT_THROW(ZipFile((folder.Path() / "none.fbk").string()), EZipError);
    EXPECT_THROW(UnzipFile((folder.Path() / "none.zip").string(), folder.Path().string()), EZipError);
    // Here the file exists but is no archive, which must end in the same exception type as a
    // missing one.
    WriteFile(folder.Path() / "broken.zip", "not an archive");
    EXPECT_THROW(UnzipFile((folder.Path() / "broken.zip").string(), folder.Path().string()), EZipError);
}
