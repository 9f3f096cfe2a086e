// The files the server ships for its data folder: the initial-load scripts of the tenants' tables (the cities
// and the CNAE tree from the program's own reference tables, the others with comments only, for the
// installation to fill) and the templates of the access module's mails.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Suite::Host {

struct RShippedFile {
    std::string_view Path; // relative to the data folder, "/"-separated
    std::string_view Text;
};

// Every shipped file, in a fixed order (generated at build time).
const std::vector<RShippedFile>& ShippedFiles();

// Writes each shipped file the folder lacks, making its folders; a file already there is never touched, so an
// installation's own scripts and templates stay. Answers the paths written; a file that cannot be written
// raises Platform::Rtl::EInOutError (a folder that cannot be made, the filesystem's own error).
std::vector<std::string> ShipDataFiles(const std::filesystem::path& AFolder);

// The tables ("comum.ti_banco") whose initial-load script in the folder holds no statement: they start empty.
std::vector<std::string> TablesWithoutInitialRows(const std::filesystem::path& AFolder);

} // namespace Suite::Host
