// Return files of the municipal collection in the layout RCB001, as read from a file and as text kept in the
// database. The layout answers with a verdict, an error text and records with their errors; it never raises.
#include <fstream>
#include "FuzzSupport.h"
#include "UArquivoRetorno.h"

namespace {

void Read(Zuv::Dam::IArquivoRetornoLayout& layout) {
    if (!layout.IsValidLayout()) {
        (void)layout.getError();
        return;
    }
    auto header = layout.getInfoHeader();
    (void)header.QtdRegistros;
    for (const auto& registro : layout.getRegistros()) {
        (void)registro.valor_recebido.ToString();
        // A stored line read again, as the locate step does.
        (void)Zuv::Dam::TArquivoRetornoRCB001::LerRegistro(registro.conteudo, 2);
    }
    (void)layout.getLinhasIgnoradas();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto layout = Zuv::Dam::TArquivoRetornoFactory::getLayout(Zuv::Dam::TLayoutType::arRCB001);
    const auto file = ZuvFuzz::ScratchFolder() / "rcb001.ret";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    layout->setFile(file.string());
    Read(*layout);
    // The same bytes as stored text (the database keeps the return as UTF-8).
    layout->setConteudo(ZuvFuzz::Text(data, size));
    Read(*layout);
    return 0;
}
