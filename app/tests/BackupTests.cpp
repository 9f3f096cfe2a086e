// The backup and restore engine on the loopback server: archive, restore over a copy, refused archives.
#include <gtest/gtest.h>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include "AppTestEnvironment.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Db.Zip.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Threads.h"
#include "UBackupRestore.h"
#include "app/UFuncoes.h"

using namespace Zuv::App;
namespace fs = std::filesystem;

namespace {

// Runs real backup and restore threads against the test server and judges them by the messages
// they send, the files they leave and the rows that read back. Each run follows one path:
// configure the thread, attach a receiver, start it, then pump the main loop until it has
// finished, and only then look at the results. The backup folder, the program folder and the
// database are shared by the whole executable, so the tests either remove what they made or count
// from what was there before. Crafted zip archives are built by hand here, so that entry names no
// normal backup would have can be tried.
struct RMessage {
    TBackupRestoreMessage Kind;
    std::string Text;
    bool OnMainThread;
};

// The returned receiver holds a reference to the vector, so the vector must outlive the run. It
// takes no lock: it relies on messages being delivered on the main thread, the one that later
// reads them.
TBackupRestoreNotify Recorder(std::vector<RMessage>& messages) {
    return [&messages](TBackupRestoreMessage kind, const std::string& text) {
        messages.push_back({kind, text, Platform::Rtl::TThread::IsMainThread()});
    };
}

// A template because the backup and the restore thread share these fields. It must be called
// before Start. The database is the source for a backup and the target for a restore.
template <class T> void Configure(T& thread, const std::string& database) {
    const auto server = Platform::Db::Testing::FirebirdServerSettings();
    thread.Host = server.Host;
    thread.Port = server.Port;
    thread.Database = database;
    thread.User = server.User;
    thread.Password = server.Password;
}

// Leaves the log lines out, so a test can compare the exact sequence of start, finish and error
// whatever progress texts come in between.
std::vector<TBackupRestoreMessage> Kinds(const std::vector<RMessage>& messages) {
    std::vector<TBackupRestoreMessage> kinds;
    for (const auto& m : messages)
        if (m.Kind != TBackupRestoreMessage::brLog)
            kinds.push_back(m.Kind);
    return kinds;
}

// Matches the whole text and only among log messages; the same text sent as a start, finish or
// error does not count.
bool HasLog(const std::vector<RMessage>& messages, const std::string& text) {
    for (const auto& m : messages)
        if (m.Kind == TBackupRestoreMessage::brLog && m.Text == text)
            return true;
    return false;
}

// The CRC-32 that zip archives carry, worked out bit by bit without a table. Empty data gives 0,
// since the starting value is inverted on return.
std::uint32_t Crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // When the low bit is 1, 0u - 1 is all ones and the polynomial is mixed in; when it is 0
        // the mask is 0 and the step is a plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A stored (uncompressed) zip archive with the given entries, written byte by byte.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out, central;
    // Zip numbers are stored low byte first, whatever the machine's own order: 20 becomes the
    // bytes 14 00.
    auto u16 = [](std::string& s, unsigned v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    // Low half first, so 0x04034b50 is written as 50 4B 03 04, the "PK" mark that opens a local
    // header.
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    for (const auto& [name, data] : entries) {
        // The offset is taken before this entry's header is appended, because the central
        // directory must point at the header's first byte. For "a.fbk" with "x" followed by
        // "b.fbk", the offsets are 0 and 36: a 30-byte header, 5 bytes of name and 1 of data.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size()), crc = Crc32(data);
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        // Method 0 means stored, which is why the compressed and the plain size below are the same
        // number.
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u32(out, crc);
        u32(out, data.size());
        u32(out, data.size());
        u16(out, name.size());
        u16(out, 0);
        out += name + data;
        // The central directory repeats each entry's name, sizes and checksum. It grows in its own
        // string, since it has to follow the last entry's data.
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, crc);
        u32(central, data.size());
        u32(central, data.size());
        u16(central, name.size());
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        // Links the directory record back to the local header; a wrong offset would make the
        // archive unreadable instead of merely badly named.
        u32(central, offset);
        central += name;
    }
    // Must be read before the directory is appended: the end record states where the directory
    // begins, not where it ends.
    const std::uint32_t start = static_cast<std::uint32_t>(out.size());
    out += central;
    // The end record is written even with no entries, so an empty list gives a valid 22-byte
    // archive and not an empty file.
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, entries.size());
    u16(out, entries.size());
    u32(out, central.size());
    u32(out, start);
    u16(out, 0);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a restore opens it.
    std::ofstream(path, std::ios::binary) << out;
}

// Gives each row as "id|nome", for example "1|Imposto Predial". The order by id lets two databases
// be compared element by element. The table exists only once the backup-and-restore test has
// created it.
std::vector<std::string> Rows(Platform::Db::IDBConnection& connection) {
    auto query = connection.CreateQuery();
    query->SetSQLText("select id, nome from dados order by id");
    query->Open();
    std::vector<std::string> rows;
    for (query->First(); !query->Eof(); query->Next())
        rows.push_back(query->Fields()[0].AsString() + "|" + query->Fields()[1].AsString());
    return rows;
}

} // namespace

// Pins the name's format: parts are padded with zeros, so month 3 becomes "03" and names sort by
// time. The name ends in ".fbk"; the archive adds ".zip" to it.
TEST(Backup, NamesAndFolder) {
    EXPECT_EQ(TBackupThread::NomeArquivoBackup(Platform::Rtl::EncodeDateTime(2024, 3, 3, 14, 5, 9, 0)),
              "BACKUP_ZUV_2024-03-03_14-05-09.fbk");
    EXPECT_EQ(TBackupThread::PastaBackup(), AppTest::AppFolder() + "backup/");
}

// The archive's name is the server's time, whatever the workstation's clock says: the process's own time zone
// is moved ten hours ahead of the server's (which runs apart), and the difference taken on the server's
// connection brings the name back to the server's time.
TEST(Backup, TheArchiveIsNamedByTheServersClockNotTheWorkstations) {
    auto conexao = AppTest::ConnectDatabase();
    const char* antes = std::getenv("TZ");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    const std::string fuso = antes ? antes : "";
    const int minutos = Platform::Rtl::LocalUtcOffsetMinutes(Platform::Rtl::Now()) + 600;
    char adiantado[32];
    // The sign in TZ is reversed: it states what to add to local time to reach UTC. At UTC-3,
    // minutos is -180 + 600 = 420 and the text is "<ZUV>-7:00", which means seven hours ahead of
    // UTC.
    std::snprintf(adiantado, sizeof adiantado, "<ZUV>%c%d:%02d", minutos >= 0 ? '-' : '+',
                  std::abs(minutos) / 60, std::abs(minutos) % 60);
    setenv("TZ", adiantado, 1);
    tzset();
    const Platform::Rtl::TDateTime estacao = Platform::Rtl::Now();
    std::int64_t diferenca = 0;
    Platform::Rtl::TDateTime servidor;
    // The zone belongs to the whole process, so it is put back on failure too; otherwise later
    // tests would run ten hours ahead.
    try {
        diferenca = TBackupThread::DiferencaRelogioServidor(conexao);
        servidor = TFuncoes::getDataHoraCliente(conexao);
    } catch (...) {
        // A variable that was not set is removed, not set to an empty text, because an empty TZ
        // selects UTC instead of the system's zone.
        antes ? setenv("TZ", fuso.c_str(), 1) : unsetenv("TZ");
        tzset();
        throw;
    }
    antes ? setenv("TZ", fuso.c_str(), 1) : unsetenv("TZ");
    tzset();
    // Proves that the shift took effect. The clocks should be about ten hours apart, and nine
    // leaves room for the time the calls take.
    EXPECT_GT(Platform::Rtl::MilliSecondsBetween(estacao, servidor), 9 * 3600 * 1000LL);
    // The difference is what must be added to the workstation's time, here about -36,000,000 ms,
    // and the result has to fall within a minute of the server's.
    EXPECT_LT(Platform::Rtl::MilliSecondsBetween(Platform::Rtl::IncMilliSecond(estacao, diferenca), servidor),
              60000);

    // A run names its archive by the workstation's clock moved by the difference it was given.
    AppTest::TMainLoop loop;
    auto backup = TBackupThread::New();
    EXPECT_LT(std::abs(backup->DiferencaServidorMs), 60000)
        << "the same machine's clock, read through the server";
    Configure(*backup, AppTest::DatabasePath());
    // Two days cannot come from a slow run, so finding that date in the name shows that the run
    // uses this field and does not read the clock alone.
    backup->DiferencaServidorMs = 2 * 24 * 3600 * 1000LL;
    const Platform::Rtl::TDateTime inicio = Platform::Rtl::Now();
    std::vector<RMessage> messages;
    backup->setNotifyProc(Recorder(messages));
    backup->Start();
    loop.RunUntil([&] { return backup->Finished(); });
    ASSERT_FALSE(backup->BackupFileName().empty()) << (messages.empty() ? "" : messages.back().Text);
    const std::string dia = Platform::Rtl::FormatDateTime("yyyy-mm-dd", Platform::Rtl::IncDay(inicio, 2));
    // Finding the prefix at position 0 means the name starts with it. Only the date is compared,
    // as the run reads the clock some time after inicio.
    EXPECT_EQ(backup->BackupFileName().rfind("BACKUP_ZUV_" + dia, 0), 0u) << backup->BackupFileName();
    std::error_code ignorado;
    fs::remove(TBackupThread::PastaBackup() + backup->BackupFileName(), ignorado);
}

TEST(Backup, ABackupIsZippedCopiedAndRestoredOverACopyThatReadsBackEqual) {
    {
        // The block ends the query and the connection before the backup starts. The accented name
        // in the second row shows whether text survives the round trip.
        auto source = AppTest::ConnectDatabase();
        auto query = source->CreateQuery();
        query->ExecSQL("create table dados (id integer not null primary key, nome varchar(40))");
        query->ExecSQL("insert into dados values (1, 'Imposto Predial')");
        query->ExecSQL("insert into dados values (2, 'São João')");
    }
    AppTest::TMainLoop loop;
    // A folder apart from the backup folder, so the archive and its copy can be checked
    // separately.
    const std::string destination = AppTest::AppFolder() + "destino";
    fs::create_directories(destination);

    std::vector<RMessage> messages;
    auto backup = TBackupThread::New();
    Configure(*backup, AppTest::DatabasePath());
    backup->BackupFilePath = destination; // without the final separator
    backup->setNotifyProc(Recorder(messages));
    backup->Start();
    loop.RunUntil([&] { return backup->Finished(); });

    ASSERT_EQ(Kinds(messages), (std::vector<TBackupRestoreMessage>{TBackupRestoreMessage::brStart,
                                                                   TBackupRestoreMessage::brFinish}))
        << (messages.empty() ? "" : messages.back().Text);
    for (const auto& m : messages)
        EXPECT_TRUE(m.OnMainThread);
    EXPECT_EQ(messages.front().Text, "Backup Iniciado...");
    EXPECT_EQ(messages.back().Text, "Backup Finalizado com Sucesso!");
    EXPECT_TRUE(HasLog(messages, "Compactando Arquivo para Armazenamento..."));
    EXPECT_TRUE(HasLog(messages, "Copiando backup para o destino escolhido..."));
    const std::string archive = TBackupThread::PastaBackup() + backup->BackupFileName();
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_TRUE(fs::exists(destination + "/" + backup->BackupFileName()));
    // The run completes the path in its own field: "destino" was given and "destino/" is read
    // back.
    EXPECT_EQ(backup->BackupFilePath, destination + "/");
    // The uncompressed backup must be gone once it is zipped. The extension is the last part only,
    // so "x.fbk.zip" counts as ".zip" and passes.
    for (const auto& entry : fs::directory_iterator(TBackupThread::PastaBackup()))
        EXPECT_NE(entry.path().extension(), ".fbk");
    // Cutting the four characters of ".zip" gives the name the archive's single entry must have.
    const std::string entry = backup->BackupFileName().substr(0, backup->BackupFileName().size() - 4);
    EXPECT_EQ(Platform::Db::ZipEntryNames(archive), std::vector<std::string>{entry});

    // Restored over a copy of the database, the copy holds the same rows.
    const std::string copy = AppTest::DatabaseFolder() + "copia.fdb";
    // The vector is used again for the restore; the backup has finished and adds nothing more.
    messages.clear();
    auto restore = TRestoreThread::New();
    Configure(*restore, copy);
    // Restores from the copy at the destination, not from the first archive, so the copy is shown
    // to be complete as well.
    restore->BackupFile = destination + "/" + backup->BackupFileName();
    restore->setNotifyProc(Recorder(messages));
    restore->Start();
    loop.RunUntil([&] { return restore->Finished(); });
    ASSERT_EQ(Kinds(messages), (std::vector<TBackupRestoreMessage>{TBackupRestoreMessage::brStart,
                                                                   TBackupRestoreMessage::brFinish}))
        << messages.back().Text;
    EXPECT_TRUE(HasLog(messages, "Descompactando arquivo de backup..."));
    EXPECT_TRUE(HasLog(messages, "Removendo arquivos temporários..."));
    EXPECT_TRUE(fs::exists(destination + "/" + backup->BackupFileName()));
    // The restore unpacks under a "restore-" name in the program folder, and none of these may
    // remain after it.
    for (const auto& e : fs::directory_iterator(AppTest::AppFolder()))
        EXPECT_EQ(e.path().filename().string().rfind("restore-", 0), std::string::npos) << e.path();

    auto params = AppTest::DatabaseParams();
    params.SetValue("Database", copy);
    auto restored = Platform::Db::CreateConnection(params);
    restored->Connect();
    auto original = AppTest::ConnectDatabase();
    EXPECT_EQ(Rows(*restored), Rows(*original));
    // Two empty tables would also be equal; this makes sure that both rows were really restored.
    EXPECT_EQ(Rows(*restored).size(), 2u);
    // Firebird refuses to drop a database while another connection is attached, so this one is
    // closed first.
    restored->Disconnect();
    Platform::Db::DropFirebirdDatabase(params);
}

TEST(Restore, CraftedArchivesAreRefusedBeforeAnythingIsWritten) {
    AppTest::TMainLoop loop;
    const std::string folder = AppTest::AppFolder() + "crafted/";
    fs::create_directories(folder);
    const std::string target = AppTest::DatabaseFolder() + "nunca.fdb";
    // In order: a parent folder, two entries, a subfolder, a drive prefix, a parent folder with a
    // backslash, and no entry. An archive is acceptable only with exactly one entry that is a
    // plain file name.
    const std::vector<std::vector<std::pair<std::string, std::string>>> archives = {
        {{"../fora.fbk", "x"}}, {{"a.fbk", "x"}, {"b.fbk", "y"}},
        {{"sub/a.fbk", "x"}},   {{"C:a.fbk", "x"}},
        {{"..\\a.fbk", "x"}},   {},
    };
    int n = 0;
    for (const auto& entries : archives) {
        // The counter gives each case its own file, "arquivo0.zip" to "arquivo5.zip", which the
        // failure text then names.
        const std::string archive = folder + "arquivo" + std::to_string(n++) + ".zip";
        WriteZip(archive, entries);
        std::vector<RMessage> messages;
        auto restore = TRestoreThread::New();
        Configure(*restore, target);
        restore->BackupFile = archive;
        restore->setNotifyProc(Recorder(messages));
        restore->Start();
        loop.RunUntil([&] { return restore->Finished(); });
        ASSERT_FALSE(messages.empty());
        // Only the last message is checked, so a start or log line may come before the error.
        EXPECT_EQ(messages.back().Kind, TBackupRestoreMessage::brError) << archive;
        EXPECT_NE(messages.back().Text.find("Arquivo de backup inválido"), std::string::npos)
            << messages.back().Text;
        EXPECT_FALSE(fs::exists(target));
        // Where "../fora.fbk" would land if it were unpacked from a folder directly under the
        // program folder.
        EXPECT_FALSE(fs::exists(AppTest::AppFolder() + "fora.fbk"));
        for (const auto& e : fs::directory_iterator(AppTest::AppFolder()))
            EXPECT_EQ(e.path().filename().string().rfind("restore-", 0), std::string::npos) << e.path();
    }
    // A missing archive sends only the error.
    std::vector<RMessage> messages;
    // Left without server settings: the run must stop at the missing file, before it needs a
    // server and before it sends the start message.
    auto restore = TRestoreThread::New();
    restore->BackupFile = folder + "nao-existe.zip";
    restore->setNotifyProc(Recorder(messages));
    restore->Start();
    loop.RunUntil([&] { return restore->Finished(); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Kind, TBackupRestoreMessage::brError);
    EXPECT_EQ(messages[0].Text, "Arquivo de backup não localizado.");
}

// Two runs in one second (the update's copy right after a clerk's backup): the later takes the next free
// second, and the archives of the earlier runs read back as they were.
TEST(Backup, ARunInTheSecondOfAnEarlierArchiveLeavesItAsItWas) {
    AppTest::TMainLoop loop;
    const std::string pasta = TBackupThread::PastaBackup();
    fs::create_directories(pasta);
    auto backup = TBackupThread::New();
    Configure(*backup, AppTest::DatabasePath());
    // The chosen destination is the folder the archive is already in, and the run must still end
    // in success.
    backup->BackupFilePath = pasta;
    // Every second around now, on the clock the run names its archive by, holds an earlier archive.
    const auto agora = Platform::Rtl::IncMilliSecond(Platform::Rtl::Now(), backup->DiferencaServidorMs);
    std::vector<std::string> anteriores;
    // Fifteen seconds are taken, from 5 before to 9 after, so a run that starts a little late
    // still meets an occupied name.
    for (int s = -5; s < 10; ++s) {
        anteriores.push_back(
            pasta + TBackupThread::NomeArquivoBackup(Platform::Rtl::IncMilliSecond(agora, s * 1000LL)) +
            ".zip");
        Platform::Rtl::WriteFileBytes(anteriores.back(), "anterior");
    }
    std::vector<RMessage> messages;
    backup->setNotifyProc(Recorder(messages));
    backup->Start();
    loop.RunUntil([&] { return backup->Finished(); });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().Text, "Backup Finalizado com Sucesso!");
    const std::string feito = pasta + backup->BackupFileName();
    // The name must be new, and the contents checked below must still be "anterior"; either check
    // alone would miss a kind of overwriting.
    EXPECT_TRUE(std::find(anteriores.begin(), anteriores.end(), feito) == anteriores.end()) << feito;
    EXPECT_TRUE(fs::exists(feito));
    for (const auto& anterior : anteriores) {
        EXPECT_EQ(Platform::Rtl::ReadFileBytes(anterior), "anterior") << anterior;
        fs::remove(anterior);
    }
    fs::remove(feito);
}

// A receiver that fails ends the run without a further message; what the run wrote goes only while it is not
// whole. A whole archive, and a whole copy of it at the chosen destination, stay: the migration's copy before
// the update and the restore's safety copy are made in such a receiver's hands.
TEST(Backup, AReceiverThatFailsKeepsTheArchiveOnceItIsWhole) {
    // One moment of failure and what must be left: ArchiveStays is about the backup folder,
    // CopyStays about the chosen destination.
    struct Case {
        std::string FailsAt; // the message whose delivery fails
        bool ArchiveStays, CopyStays;
    };
    AppTest::TMainLoop loop;
    const std::string destination = AppTest::AppFolder() + "destino-receptor/";
    // The archive counts as whole from the message about removing temporary files onwards. The
    // copy message comes before the copying, so failing there leaves no copy; only a failure at
    // the final message leaves both.
    for (const Case& c : std::vector<Case>{
             {"Compactando Arquivo para Armazenamento...", false, false},
             {"Removendo Arquivos Temporários...", true, false},
             {"Copiando backup para o destino escolhido...", true, false},
             {"Backup Finalizado com Sucesso!", true, true},
         }) {
        SCOPED_TRACE(c.FailsAt);
        // Each case starts with an empty destination, or a copy from the case before would spoil
        // the check for emptiness at the end.
        fs::remove_all(destination);
        fs::create_directories(destination);
        std::vector<RMessage> messages;
        auto backup = TBackupThread::New();
        Configure(*backup, AppTest::DatabasePath());
        backup->BackupFilePath = destination;
        backup->setNotifyProc([&](TBackupRestoreMessage kind, const std::string& text) {
            // Recorded before the throw, so the failing message is the last one when nothing more
            // is told. The thread flag is a fixed true, as this test does not check it.
            messages.push_back({kind, text, true});
            if (text == c.FailsAt)
                throw std::runtime_error("falha do receptor");
        });
        // Listing a folder that does not exist throws, so it is made before the count.
        fs::create_directories(TBackupThread::PastaBackup());
        // Other tests may have left archives here, so the result is compared with this count and
        // not with zero.
        const auto before = std::distance(fs::directory_iterator(TBackupThread::PastaBackup()), {});
        backup->Start();
        loop.RunUntil([&] { return backup->Finished(); });

        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().Text, c.FailsAt) << "nothing is told after the receiver failed";
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(TBackupThread::PastaBackup()))
            left.push_back(entry.path());
        // The uncompressed file must go in every case, even when the failure comes at the message
        // that announces its removal.
        for (const auto& file : left)
            EXPECT_NE(file.extension(), ".fbk") << file;
        EXPECT_EQ(static_cast<std::ptrdiff_t>(left.size()), before + (c.ArchiveStays ? 1 : 0));
        if (c.ArchiveStays) {
            ASSERT_FALSE(backup->BackupFileName().empty());
            const std::string archive = TBackupThread::PastaBackup() + backup->BackupFileName();
            ASSERT_TRUE(fs::exists(archive));
            // Reading the entry name back opens the archive, which shows that it is complete and
            // not just present.
            EXPECT_EQ(TRestoreThread::EntradaUnica(archive) + ".zip", backup->BackupFileName());
            EXPECT_EQ(fs::exists(destination + backup->BackupFileName()), c.CopyStays);
            if (c.CopyStays) {
                EXPECT_EQ(fs::file_size(destination + backup->BackupFileName()), fs::file_size(archive));
            }
            fs::remove(archive);
        }
        // An iterator equal to the end iterator means an empty folder, so a partial copy under any
        // name would be noticed too.
        EXPECT_EQ(fs::directory_iterator(destination) == fs::directory_iterator(), !c.CopyStays);
    }
    fs::remove_all(destination);
}
