// The program's folder and the path rules of the connection settings.
#include "UFuncoesPath.h"

#include <mutex>
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "UArquivoINI.h"

namespace Zuv::App {

namespace {

// Keeps the program's folder, which can be overridden, and builds database file paths from the
// configured folder. The override is shared by all threads, so it is read and written under the
// lock. Path building does not use it: it works on the folder text it is given, whose separator
// style decides that of the result.
std::mutex GFolderLock;
std::string GFolder;

char SeparatorOf(const std::string& APath) {
    return APath.find('/') != std::string::npos ? '/' : '\\';
}

} // namespace

std::string TFuncoesPath::PastaAplicacao() {
    std::lock_guard lock(GFolderLock);
    return GFolder.empty() ? Platform::Rtl::ApplicationPath() : GFolder;
}

// An empty text removes the override, so the next read falls back to the executable's own path.
void TFuncoesPath::SetPastaAplicacao(const std::string& APasta) {
    std::lock_guard lock(GFolderLock);
    GFolder = APasta.empty() ? std::string() : Platform::Rtl::IncludeTrailingPathDelimiter(APasta);
}

std::string TFuncoesPath::getConnectionUrl(const std::string& ABanco, bool ABancoSistema) {
    TArquivoINI ini;
    return ConnectionUrl(ini.Folder, ABanco, ABancoSistema);
}

std::string TFuncoesPath::ConnectionUrl(const std::string& AFolder, const std::string& ABanco,
                                        bool ABancoSistema) {
    const char separator = SeparatorOf(AFolder);
    // Lowered before the extension test below, so "DADOS.FDB" does not get a second extension. The
    // folder keeps its case.
    const std::string file = Platform::Rtl::LowerCase(ABanco);
    std::string result;
    if (ABancoSistema) {
        result = PastaAnterior(AFolder) + file;
    } else {
        result = AFolder;
        if (result.empty() || result.back() != separator)
            result += separator;
        result += file;
    }
    if (result.find(".fdb") == std::string::npos)
        result += ".fdb";
    // PastaAnterior drops the leading slash, so it is put back here: "/opt/zuv/dados" gives
    // "opt/zuv/" and, for "banco", "/opt/zuv/banco.fdb". The extension added above ensures front()
    // has a character to read.
    if (separator == '/' && result.front() != '/')
        result.insert(result.begin(), '/');
    return result;
}

std::string TFuncoesPath::PastaAnterior(const std::string& APath) {
    const char separator = SeparatorOf(APath);
    std::vector<std::string> pieces;
    for (const std::string& piece : Platform::Rtl::SplitString(APath, std::string(1, separator))) {
        std::string p = Platform::Rtl::TrimLeft(piece);
        // Skipping empty pieces makes doubled or trailing separators harmless: "/a/b/" counts as
        // two folders.
        if (!p.empty())
            pieces.push_back(std::move(p));
    }
    if (pieces.size() < 2)
        return {};
    std::string result;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        result += pieces[i] + separator;
    return result;
}

} // namespace Zuv::App
