// Tests of paths and whole-file reading and writing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Files.h"
#include "RtlTestSupport.h"

using namespace Platform::Rtl;

// Checks path handling and whole-file access against the real file system. The path functions only
// take the text apart, while the reading and writing tests create their files under a TTempDir and
// expect EInOutError on failure. The first test compares with the literal name of the test
// program, so renaming that executable breaks it.
TEST(Files, ApplicationPathIsTheFolderOfTheExecutable) {
    const std::string exe = ApplicationFileName();
    EXPECT_TRUE(FileExists(exe));
    EXPECT_EQ(ExtractFileName(exe), "platform_rtl_tests");
    EXPECT_EQ(ApplicationPath() + "platform_rtl_tests", exe);
    EXPECT_EQ(ApplicationPath().back(), '/');
}

TEST(Files, PathParts) {
    struct Case {
        std::string name, path, file, ext, changed;
    };
    // The extension starts at the last dot after the last slash: "/a.b/c" has none and "c.tar.gz"
    // has only ".gz". Without one, ChangeFileExt appends.
    for (const auto& c : std::vector<Case>{{"/a/b/c.txt", "/a/b/", "c.txt", ".txt", "/a/b/c.ini"},
                                           {"c.tar.gz", "", "c.tar.gz", ".gz", "c.tar.ini"},
                                           {"/a.b/c", "/a.b/", "c", "", "/a.b/c.ini"},
                                           {"/a/", "/a/", "", "", "/a/.ini"}}) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
        EXPECT_EQ(ChangeFileExt(c.name, ".ini"), c.changed) << c.name;
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

TEST(Files, WritesAtomicallyWithTheModeGiven) {
    RtlTests::TTempDir dir;
    const std::string name = dir.Path() + "x/y/data.bin";
    ForceDirectories(ExtractFilePath(name));
    EXPECT_TRUE(DirectoryExists(dir.Path() + "x/y"));
    // The explicit length keeps the zero byte, at which a plain C string would end.
    const std::string bytes("a\0b\xFF", 4);
    // The same file is rewritten each time, so the mode must also apply when a file is replaced.
    for (unsigned mode : {0600u, 0644u, 0640u}) {
        WriteFileBytes(name, bytes, mode);
        struct stat st {};
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
        EXPECT_EQ(ReadFileBytes(name), bytes);
    }
    WriteFileBytes(name, "");
    EXPECT_EQ(ReadFileBytes(name), "");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path() + "x/y"))
        ++entries;
    EXPECT_EQ(entries, 1); // no temporary file left behind
}

TEST(Files, MissingFilesAndFoldersRaise) {
    RtlTests::TTempDir dir;
    EXPECT_FALSE(FileExists(dir.Path() + "none"));
    // A folder does not count as a file.
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_THROW(ReadFileBytes(dir.Path() + "none"), EInOutError);
    EXPECT_THROW(ReadFileBytes(dir.Path()), EInOutError);
    EXPECT_THROW(WriteFileBytes(dir.Path() + "no/such/folder/f", "x"), EInOutError);
    EXPECT_THROW(WriteFileBytes("", "x"), EInOutError);
    EXPECT_THROW(WriteFileBytes(dir.Path(), "x"), EInOutError);
    WriteFileBytes(dir.Path() + "file", "x");
    // A plain file stands where a folder is needed.
    EXPECT_THROW(ForceDirectories(dir.Path() + "file/sub"), EInOutError);
}
