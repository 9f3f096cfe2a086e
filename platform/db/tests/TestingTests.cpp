// The test support itself: scratch databases that never share a file identity, and the engine's end.
#include <gtest/gtest.h>
#include <chrono>
#include <dirent.h>
#include <thread>
#include <set>
#include <sys/stat.h>
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"

using Platform::Db::Testing::TTempFirebirdDatabase;

namespace {

int ThreadCount() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

} // namespace

TEST(FirebirdTesting, ScratchDatabasesOfOneProcessNeverReuseADroppedFilesInode) {
    std::set<ino_t> seen;
    for (int i = 0; i < 6; ++i) {
        TTempFirebirdDatabase database;
        database.Connect()->CreateQuery()->ExecSQL("CREATE TABLE T (ID INTEGER)");
        struct stat info {};
        ASSERT_EQ(::stat(database.FilePath().c_str(), &info), 0);
        EXPECT_TRUE(seen.insert(info.st_ino).second) << "inode " << info.st_ino << " again at database " << i;
    }
}

TEST(FirebirdTesting, TheClientShutdownStopsTheEmbeddedEngineThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int before = ThreadCount();
            int during = 0;
            {
                TTempFirebirdDatabase database;
                auto connection = database.Connect();
                auto query = connection->CreateQuery();
                query->SetSQLText("SELECT COUNT(*) FROM RDB$RELATIONS");
                query->Open();
                during = ThreadCount();
                Platform::Db::Testing::ShutdownFirebirdClient();
            }
            // A thread that was told to end may take a moment to be gone from the process's list.
            for (int i = 0; i < 1000 && ThreadCount() > before + 1; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The engine's threads are gone; the client library keeps one thread of its own to the end.
            const int after = ThreadCount();
            std::fprintf(stderr, "threads before %d, with the engine %d, after its shutdown %d\n", before,
                         during, after);
            std::exit(during > before + 1 && after <= before + 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
