// Municipality codes and state abbreviations typed by users or read from documents: the lookups answer an
// entry or EIbgeUtils, and ExisteMunicipio agrees with Municipio.
#include <stdexcept>
#include "Common.IbgeUtils.h"
#include "FuzzSupport.h"

using namespace Zuv::Registers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    const bool existe = TIbgeUtils::ExisteMunicipio(text);
    try {
        const TMunicipioInfo& info = TIbgeUtils::Municipio(text);
        if (!existe || info.CodigoIbge() != text || TIbgeUtils::CodigoIbge(info.CodigoTom()) != text)
            throw std::logic_error("an IBGE lookup disagrees");
    } catch (const EIbgeUtils&) {
        if (existe)
            throw std::logic_error("an existing IBGE code was not found");
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i)
        bits = bits << 8 | data[i];
    const int tom = static_cast<int>(bits); // negative codes too
    try {
        if (TIbgeUtils::Municipio(tom).CodigoTom() != tom || !TIbgeUtils::ExisteMunicipio(tom))
            throw std::logic_error("a TOM lookup disagrees");
    } catch (const EIbgeUtils&) {
    }
    try {
        (void)TUFHelper(TIbgeUtils::Estado(text)).EstadoPorExtenso();
    } catch (const EIbgeUtils&) {
    }
    return 0;
}
