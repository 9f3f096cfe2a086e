// The suite server's readers of outside input: the host settings file "server.ini" as a hand-edited or
// damaged file, and a sealed tenant password as the access database holds it. The settings end in their
// settings or EHostSettings; a sealed value opens or ends in ECifraConfig, and a value sealed here always
// opens again.
#include "FuzzSupport.h"
#include "Config.Cifra.h"
#include "Suite.Host.Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    try {
        (void)Suite::Host::ParseHostSettings(text, "server.ini", "/srv/zuv");
    } catch (const Suite::Host::EHostSettings&) {
    }
    static const bool keyed = [] {
        Suite::Acesso::TCifraConfig::SetChave(std::string(64, '7'));
        return true;
    }();
    (void)keyed;
    try {
        (void)Suite::Acesso::TCifraConfig::Abrir(text, "demo");
    } catch (const Suite::Acesso::ECifraConfig&) {
    }
    if (Suite::Acesso::TCifraConfig::Abrir(Suite::Acesso::TCifraConfig::Selar(text, "demo"), "demo") != text)
        __builtin_trap();
    return 0;
}
