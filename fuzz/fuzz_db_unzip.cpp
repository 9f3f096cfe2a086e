// Backup archives as they arrive from outside: the bytes as a zip file, listed and unpacked into a fresh
// folder. A broken or hostile archive ends in EZipError with nothing written outside the folder.
#include <fstream>
#include "FuzzSupport.h"
#include "Platform.Db.Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& scratch = ZuvFuzz::ScratchFolder();
    const auto archive = scratch / "backup.zip";
    const auto target = scratch / "destino";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        (void)Platform::Db::ZipEntryNames(archive.string());
    } catch (const Platform::Db::EZipError&) {
    }
    try {
        for (const auto& path : Platform::Db::UnzipFile(archive.string(), target.string())) {
            // Every file written is inside the target folder.
            const auto relative = std::filesystem::weakly_canonical(path).lexically_relative(
                std::filesystem::weakly_canonical(target));
            if (relative.empty() || *relative.begin() == "..")
                __builtin_trap();
        }
    } catch (const Platform::Db::EZipError&) {
    }
    std::filesystem::remove_all(target);
    return 0;
}
