// The update index as the update site sends it: every text ends in the versions or EAtualizacaoInvalida.
#include "FuzzSupport.h"
#include "UAtualizacao.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto versions = Zuv::App::TAtualizacao::LerIndice(ZuvFuzz::Text(data, size), "1.46.5");
        if (versions.empty())
            __builtin_trap();
    } catch (const Zuv::App::EAtualizacaoInvalida&) {
    }
    return 0;
}
