// The files the server ships for its data folder.
#include "Suite.Host.DataFiles.h"

#include <fstream>
#include <sstream>
#include "Platform.Db.Script.h"
#include "Platform.Rtl.Exceptions.h"

namespace Suite::Host {

namespace {

// Marks the shipped files that are scripts. It is also the part cut from the path to get the
// table's name, so it keeps its final slash.
constexpr std::string_view SScripts = "carga_inicial/empresa/";

} // namespace

std::vector<std::string> ShipDataFiles(const std::filesystem::path& AFolder) {
    std::vector<std::string> written;
    for (const auto& file : ShippedFiles()) {
        const auto path = AFolder / std::filesystem::path(std::string(file.Path));
        std::error_code ec;
        // Looks at the entry itself and does not follow a link, so even a link with no target
        // counts as present and is left alone. An error here reads as absent and shows up in the
        // steps below.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            continue;
        std::filesystem::create_directories(path.parent_path());
        // Written beside and renamed, so that an interrupted start never leaves half a script to run.
        const auto partial = path.parent_path() / (path.filename().string() + ".parcial");
        {
            // Truncates, so a partial file left by an interrupted start is replaced.
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(file.Text.data(), static_cast<std::streamsize>(file.Text.size()));
            // Closed before the test, because an error may appear only when the last buffered
            // bytes are written.
            out.close();
            if (!out)
                throw Platform::Rtl::EInOutError("O arquivo " + partial.string() + " não pôde ser gravado.");
        }
        // The same folder means the same filesystem, where a rename puts the whole file in place
        // in one step.
        std::filesystem::rename(partial, path);
        written.emplace_back(file.Path);
    }
    return written;
}

std::vector<std::string> TablesWithoutInitialRows(const std::filesystem::path& AFolder) {
    std::vector<std::string> tables;
    for (const auto& file : ShippedFiles()) {
        if (!file.Path.starts_with(SScripts))
            continue;
        // Reads the folder's copy and not the shipped text, so a script the installation has
        // filled in is no longer listed. A file that cannot be opened is skipped, not reported.
        std::ifstream in(AFolder / std::filesystem::path(std::string(file.Path)), std::ios::binary);
        if (!in)
            continue;
        std::stringstream text;
        text << in.rdbuf();
        if (Platform::Db::SplitScript(text.str()).empty()) {
            std::string table(file.Path.substr(SScripts.size()));
            // Drops the four characters of ".sql": "comum.ti_banco.sql" gives "comum.ti_banco".
            tables.push_back(table.substr(0, table.size() - 4));
        }
    }
    return tables;
}

} // namespace Suite::Host
