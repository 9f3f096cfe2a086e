// Lines of collection return files "RCB001 (150)" for the tests: header, detail with a barcode, trailer.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace Zuv::Dam::Testing {

// Each value has the width of the span it replaces, with tipo one character and sequencial six, so
// the record stays at 150. A longer or shorter argument would move the fields behind it.
inline std::string Header(const char* tipo = "2", const char* sequencial = "000017") {
    std::string h(150, ' ');
    h.replace(0, 8, std::string("A") + tipo + "123456");
    h.replace(22, 20, "PREFEITURA MUNICIPAL");
    h.replace(42, 23, "001BANCO DO BRASIL S.A.");
    h.replace(65, 8, "20240301");
    h.replace(73, 6, sequencial);
    h.replace(79, 2, "03");
    return h;
}

// Offsets count from 0, so the 44 characters of codigo start at position 38.
inline std::string Detalhe(const std::string& codigo, const std::string& pagamento = "20240311",
                           const std::string& recebido = "000000012386",
                           const std::string& sequencial = "00000001") {
    std::string d(150, ' ');
    d[0] = 'G';
    d.replace(21, 8, pagamento);
    d.replace(37, 44, codigo);
    d.replace(81, 12, recebido);
    d.replace(100, 8, sequencial);
    return d;
}

inline std::string Trailer(std::size_t linhas) {
    char z[8];
    // The remainder keeps the number within six digits, so "Z", the digits and the closing null
    // fill the eight bytes.
    std::snprintf(z, sizeof z, "Z%06zu", linhas % 1000000);
    return std::string(z) + std::string(143, ' ');
}

inline std::string Arquivo(const std::vector<std::string>& detalhes, long trailer = -1,
                           const std::string& header = Header()) {
    std::string texto = header + "\r\n";
    for (const auto& d : detalhes)
        texto += d + "\r\n";
    // The count includes header and trailer: three details give Z000005. A trailer of 0 or more
    // replaces it, for a count that disagrees.
    return texto + Trailer(trailer < 0 ? detalhes.size() + 2 : static_cast<std::size_t>(trailer)) + "\r\n";
}

} // namespace Zuv::Dam::Testing
