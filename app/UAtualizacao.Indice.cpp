// The update index as the update site publishes it: an INI text, one section per version, newest first. It is
// outside input, read and checked before anything of it is kept.
#include "Platform.Rtl.Text.h"
#include "UAtualizacao.h"

namespace Zuv::App {

namespace {

// Numbers separated by single dots.
bool VersaoValida(const std::string& AVersao) {
    // True while the last character read was a digit, so a dot is accepted only after a number and
    // the text must end in one. "1.10.2" passes; "", ".1", "1..2" and "1." do not.
    bool digit = false;
    for (char c : AVersao) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && digit)
            digit = false;
        else
            return false;
    }
    return digit;
}

bool Https(const std::string& AUrl) {
    return AUrl.size() > 8 && Platform::Rtl::LowerCase(AUrl.substr(0, 8)) == "https://";
}

} // namespace

// Keeps the sections that stand above the installed version. With 3.2, 3.1 and 3.0 in the index
// and 3.1 installed, the result is 3.2 alone; if the installed version is not listed, every
// section is kept. Position and equal text decide, as numbers are not compared.
std::vector<RVersion> TAtualizacao::LerIndice(const std::string& ATexto, const std::string& AVersaoAtual) {
    std::vector<RVersion> versions;
    RVersion* current = nullptr;
    bool stop = false;
    int number = 0;
    std::string text = ATexto;
    // A byte order mark would otherwise stand before the first "[" and keep that line from being
    // seen as a section.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    for (const std::string& raw : Platform::Rtl::SplitString(text, "\n")) {
        // Counted before blanks and comments are skipped, so messages give the line's place in the
        // file.
        ++number;
        const std::string line = Platform::Rtl::Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                throw EAtualizacaoInvalida("Índice de atualizações inválido: seção malformada na linha " +
                                           std::to_string(number) + ".");
            const std::string name = Platform::Rtl::Trim(line.substr(1, line.size() - 2));
            if (!VersaoValida(name))
                throw EAtualizacaoInvalida("Índice de atualizações inválido: a versão \"" + name +
                                           "\" não é formada por números e pontos.");
            if (name == AVersaoAtual)
                stop = true;
            // Once set, the flag stays set: later section names are still validated, but nothing
            // of those sections is kept.
            if (stop) {
                current = nullptr;
                continue;
            }
            versions.push_back({name, "", "", ""});
            // Taken again after each push_back, since growing the vector may move its elements and
            // leave an earlier pointer dangling.
            current = &versions.back();
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            throw EAtualizacaoInvalida("Índice de atualizações inválido: linha " + std::to_string(number) +
                                       " não é uma chave e um valor.");
        // Lines before the first section or in skipped sections must still have a key and "=", but
        // their values are ignored.
        if (!current)
            continue;
        const std::string key = Platform::Rtl::LowerCase(Platform::Rtl::Trim(line.substr(0, eq)));
        const std::string value = Platform::Rtl::Trim(line.substr(eq + 1));
        // A key other than these three is passed over without an error.
        if (key == "data")
            current->data = value;
        else if (key == "novidades")
            current->changelog = value;
        else if (key == "download") {
            // An empty address is allowed and kept as empty; any other must be https, or the whole
            // index is refused.
            if (!value.empty() && !Https(value))
                throw EAtualizacaoInvalida(
                    "Índice de atualizações inválido: o endereço de download da versão " + current->versao +
                    " não é https.");
            current->link_download = value;
        }
    }
    // The result always has at least one element: "0.0.0" with empty fields stands for no version
    // above the installed one.
    if (versions.empty())
        versions.push_back({"0.0.0", "", "", ""});
    return versions;
}

} // namespace Zuv::App
