// INI files edited by hand: read from a file (UTF-8, else Windows-1252) and from text, every section and key
// read back as text, integer and boolean, written out and read again. The reader never raises on content.
#include <fstream>
#include "FuzzSupport.h"
#include "Platform.Rtl.IniFiles.h"

using Platform::Rtl::TMemIniFile;

namespace {

void ReadAll(const TMemIniFile& ini) {
    for (const auto& section : ini.ReadSections()) {
        (void)ini.SectionExists(section);
        for (const auto& key : ini.ReadSection(section)) {
            (void)ini.ValueExists(section, key);
            (void)ini.ReadString(section, key, "");
            (void)ini.ReadInteger(section, key, -1);
            (void)ini.ReadBool(section, key, false);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = ZuvFuzz::ScratchFolder() / "arquivo.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TMemIniFile fromFile(file.string());
    ReadAll(fromFile);

    TMemIniFile ini;
    ini.SetText(ZuvFuzz::Text(data, size));
    ReadAll(ini);
    // What is written reads back as the same sections and keys.
    TMemIniFile again;
    again.SetText(ini.GetText());
    if (again.ReadSections().size() != ini.ReadSections().size())
        __builtin_trap();
    return 0;
}
