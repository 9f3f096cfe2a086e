// Tests of the INI files: order, case-insensitive names, typed values, and the file written with its mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.IniFiles.h"
#include "RtlTestSupport.h"

using namespace Platform::Rtl;

// Runs INI text through parsing, typed reads, edits and files on disk. Section and key names are
// matched without regard to case, accented letters included, yet keep the spelling and order in
// which they first came. Edits stay in memory until UpdateFile writes them.
TEST(IniFiles, KeepsOrderAndFindsNamesWithoutCase) {
    TMemIniFile ini;
    // The second header, [banco], differs in case alone, so its key joins the first [Banco]
    // section.
    ini.SetText(
        "; cabeçalho ignorado\r\n[Banco]\r\nServidor = localhost \r\n; porta padrão\r\nPorta=3050\r\n\r\n"
        "[Geral]\r\nLogo=a=b\r\nVazio=\r\n[banco]\r\nUsuario=SYSDBA\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Banco", "Geral"}));
    EXPECT_EQ(ini.ReadSection("BANCO"), (std::vector<std::string>{"Servidor", "Porta", "Usuario"}));
    EXPECT_EQ(ini.ReadString("banco", "SERVIDOR", "x"), "localhost");
    EXPECT_EQ(ini.ReadString("Geral", "Logo", ""), "a=b");
    // A key that exists with an empty value returns that value; the default is for keys that don't
    // exist.
    EXPECT_EQ(ini.ReadString("Geral", "Vazio", "def"), "");
    EXPECT_EQ(ini.ReadString("Geral", "Falta", "def"), "def");
    EXPECT_EQ(ini.ReadString("Outra", "Logo", "def"), "def");
    EXPECT_TRUE(ini.ValueExists("GERAL", "vazio"));
    EXPECT_FALSE(ini.SectionExists("Outra"));
    // The comment ahead of the first section is dropped and the one inside a section keeps its
    // place. Spaces around the equals sign go, and each section ends with a blank line.
    EXPECT_EQ(ini.GetText(),
              "[Banco]\r\nServidor=localhost\r\n; porta padrão\r\nPorta=3050\r\nUsuario=SYSDBA\r\n\r\n"
              "[Geral]\r\nLogo=a=b\r\nVazio=\r\n\r\n");
}

TEST(IniFiles, TypedValuesAndEdits) {
    TMemIniFile ini;
    ini.WriteInteger("S", "N", -42);
    ini.WriteBool("S", "B", true);
    // A line break would end the value in the file, so CR and LF each become a space, which gives
    // two spaces when read back.
    ini.WriteString("S", "T", "linha1\r\nlinha2");
    ini.WriteString("s", "n", "7"); // replaces in place
    ini.WriteString("S", "Lixo", "abc");
    EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"N", "B", "T", "Lixo"}));
    EXPECT_EQ(ini.ReadInteger("S", "N", 0), 7);
    // Text that doesn't parse as the type asked for yields the default, just like an absent key.
    EXPECT_EQ(ini.ReadInteger("S", "Lixo", 5), 5);
    EXPECT_TRUE(ini.ReadBool("S", "B", false));
    EXPECT_TRUE(ini.ReadBool("S", "Lixo", true));
    EXPECT_EQ(ini.ReadString("S", "T", ""), "linha1  linha2");
    // Replaces the whole content, so section S is gone afterwards.
    ini.SetText("[X]\nA=true\nB=False\nC=0\n");
    EXPECT_TRUE(ini.ReadBool("X", "A", false));
    EXPECT_FALSE(ini.ReadBool("X", "B", true));
    EXPECT_FALSE(ini.ReadBool("X", "C", true));
    ini.DeleteKey("x", "b");
    EXPECT_EQ(ini.ReadSection("X"), (std::vector<std::string>{"A", "C"}));
    ini.EraseSection("X");
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_THROW(ini.UpdateFile(), EInOutError); // no file name to write to
}

TEST(IniFiles, UpdateFileWritesTheModeGivenAndReadsBack) {
    RtlTests::TTempDir dir;
    const std::string name = dir.Path() + "zuv.ini";
    {
        TMemIniFile ini(name);
        // A file that doesn't exist yet reads as empty.
        EXPECT_TRUE(ini.ReadSections().empty());
        ini.WriteString("Conexão", "Senha", "çé");
        ini.WriteString("Conexão", "Host", "db");
        ini.UpdateFile(0600);
    }
    struct stat st {};
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    // The mask cuts off the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFileBytes(name), "[Conexão]\r\nSenha=çé\r\nHost=db\r\n\r\n");
    TMemIniFile again(name);
    EXPECT_EQ(again.FileName(), name);
    EXPECT_EQ(again.ReadString("CONEXÃO", "senha", ""), "çé");
}

TEST(IniFiles, ReadsWindows1252AndByteOrderMarkedFiles) {
    RtlTests::TTempDir dir;
    // The byte E3 followed by "o" is not valid UTF-8, so the content is read as Windows-1252.
    WriteFileBytes(dir.Path() + "a.ini", "[S]\r\nNome=Jo\xE3o\r\n");
    WriteFileBytes(dir.Path() + "b.ini", "\xEF\xBB\xBF[S]\r\nNome=João\r\n");
    EXPECT_EQ(TMemIniFile(dir.Path() + "a.ini").ReadString("S", "Nome", ""), "João");
    EXPECT_EQ(TMemIniFile(dir.Path() + "b.ini").ReadString("S", "Nome", ""), "João");
}
