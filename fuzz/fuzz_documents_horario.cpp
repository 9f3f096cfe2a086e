// A permit's stored opening hours as the database hands them back (anyone who can write the column can put
// any text there): the reader answers six fields or nothing, and what it read is written back to the same
// text.
#include <stdexcept>
#include "FuzzSupport.h"
#include "Zuv.Documents.Alvara.Modelo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    const auto horario = Zuv::Documents::HorarioDeTexto(text);
    if (horario && Zuv::Documents::HorarioParaTexto(*horario) != text)
        throw std::logic_error("opening hours did not write back to their text");
    return 0;
}
