// The program's folder and the path rules of the connection settings.
#pragma once
#include <string>

namespace Zuv::App {

class TFuncoesPath {
public:
    TFuncoesPath() = delete;

    // The folder beside the executable where the program keeps its files ("config.ini", "profile.ini",
    // "backup/", crash reports), ending in "/". Tests point it elsewhere; an empty text restores the default.
    static std::string PastaAplicacao();
    static void SetPastaAplicacao(const std::string& APasta);

    // The database path for a file name: the configured folder (its parent with ABancoSistema) and the file
    // name in lower case, ".fdb" appended when missing; with "/" separators the path starts with "/".
    static std::string getConnectionUrl(const std::string& ABanco, bool ABancoSistema);
    // The same rule on a given folder, without reading "config.ini".
    static std::string ConnectionUrl(const std::string& AFolder, const std::string& ABanco,
                                     bool ABancoSistema);
    // Every piece of the path but the last, each followed by the separator; empty below two pieces.
    static std::string PastaAnterior(const std::string& APath);
};

} // namespace Zuv::App
