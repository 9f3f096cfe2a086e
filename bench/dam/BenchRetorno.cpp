// Reads a generated "RCB001 (150)" return file of 100,000 payments through the layout and matches every
// record with its DAM, beside a bare parse of the same file that only cuts the fields out; prints the ratio.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Files.h"
#include "UArquivoRetorno.h"
#include "tax/dam/UFuncoes.h"

using namespace Zuv::Dam;
using Platform::Rtl::TDecimal;

namespace {

// Times two ways of reading the same payments file, each checking its records against the same
// map. Arquivo builds the file text and fills the map in one pass, so the map holds what a correct
// reader must find. main writes the text to a temporary file, runs the layout classes and then the
// bare parse over it, and removes it. Both timings include reading the file and the map lookups.
// The count must stay within six digits together with the two extra lines, as the trailer and the
// bar code's id field have that width.
constexpr int Registros = 100000;

struct RDam {
    TDateTime Vencimento;
    TDecimal Valor;
};

// Values run from 10.00 to 509.99 and due dates cycle through 300 days. For i = 1 the DAM is worth
// 10.01 and is due on 2024-01-02.
std::string Arquivo(std::unordered_map<int, RDam>& dams) {
    Zuv::Model::TConvenio convenio;
    convenio.SetFebrabanProduto(std::string("8"));
    convenio.SetFebrabanSegmento(std::string("1"));
    convenio.SetFebrabanValor(std::string("6"));
    convenio.SetFebrabanEmpresa(std::string("0123"));
    std::string texto = "A2123456              PREFEITURA MUNICIPAL001BANCO DO BRASIL S.A.2024030100001703";
    texto.resize(150, ' ');
    texto += "\r\n";
    for (int i = 1; i <= Registros; ++i) {
        Zuv::Model::TDam dam;
        dam.SetIdDam(i);
        const TDecimal valor = TDecimal::FromUnscaled(1000 + i % 50000, 2);
        const TDateTime vencimento = Platform::Rtl::IncDay(Platform::Rtl::EncodeDate(2024, 1, 1), i % 300);
        dam.SetValorTotal(valor);
        dam.SetDataVencimento(vencimento);
        dams[i] = {vencimento, valor};
        // The widths add up to 150 with the 44-digit bar code: 1 + 20 + 8 + 8 + 44 + 10 + 2 + 7 +
        // 8 + 42. The extra byte is for the terminator.
        char detalhe[151];
        std::snprintf(
            detalhe, sizeof detalhe, "G%20s%s%8s%s%010d%02d%7s%08d%42s", "",
            Platform::Rtl::FormatDateTime("yyyymmdd", Platform::Rtl::IncDay(vencimento, -1)).c_str(), "",
            TFuncoesCodigoBarra::CodigoBarraFEBRABAN(dam, &convenio, std::string()).c_str(),
            static_cast<int>(valor.ToInt64()), static_cast<int>(valor.Mantissa() % 100), "", i, "");
        texto += detalhe;
        texto += "\r\n";
    }
    char trailer[151];
    // The total counts the header and the trailer as well: 100,002 lines.
    std::snprintf(trailer, sizeof trailer, "Z%06d%143s", Registros + 2, "");
    return texto + trailer + "\r\n";
}

// Expects n decimal digits and checks nothing. Up to nine digits fit an int, which is why the
// eleven-digit amount is read in two pieces.
int Digitos(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

template <class F> double Segundos(F&& f) {
    const auto inicio = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

} // namespace

int main() {
    std::unordered_map<int, RDam> dams;
    const auto caminho =
        std::filesystem::temp_directory_path() / ("zuv-bench-dam-" + std::to_string(::getpid()) + ".ret");
    Platform::Rtl::WriteFileBytes(caminho.string(), Arquivo(dams));

    int conferidosLayout = 0;
    const double layout = Segundos([&] {
        TArquivoRetornoRCB001 retorno;
        retorno.setFile(caminho.string());
        // Leaves the count at 0, so the run ends with exit code 1.
        if (!retorno.IsValidLayout())
            return;
        for (const auto& r : retorno.getRegistros()) {
            auto it = dams.find(r.id_dam);
            if (r.erro.empty() && it != dams.end() && it->second.Vencimento == r.data_vencimento &&
                it->second.Valor == r.valor_dam)
                ++conferidosLayout;
        }
    });

    int conferidosBase = 0;
    const double base = Segundos([&] {
        const std::string bytes = Platform::Rtl::ReadFileBytes(caminho.string());
        // Skips the header line.
        std::size_t inicio = bytes.find('\n') + 1;
        while (inicio < bytes.size()) {
            const char* l = bytes.data() + inicio;
            if (l[0] == 'G') {
                // The bar code follows 1 + 20 + 8 + 8 characters of the detail line. These offsets
                // must change together with the format in Arquivo.
                const char* codigo = l + 37;
                const int id = Digitos(codigo + 27, 6);
                const int data = Digitos(codigo + 19, 8);
                // For i = 1 the pieces are 10 and 1, giving 10 * 100 + 1 = 1001 cents, compared as
                // 10.01.
                const long long centavos = Digitos(codigo + 4, 9) * 100LL + Digitos(codigo + 13, 2);
                auto it = dams.find(id);
                if (it != dams.end()) {
                    const auto partes = Platform::Rtl::DecodeDateTime(it->second.Vencimento);
                    // Turns the due date into the same form as the digits read: 2024-01-02 becomes
                    // 20240102.
                    if (partes.Year * 10000 + partes.Month * 100 + partes.Day == data &&
                        it->second.Valor == TDecimal::FromUnscaled(centavos, 2))
                        ++conferidosBase;
                }
            }
            const std::size_t fim = bytes.find('\n', inicio);
            inicio = fim == std::string::npos ? bytes.size() : fim + 1;
        }
    });
    std::filesystem::remove(caminho);

    std::printf("records matched: layout %d, bare %d (of %d)\n", conferidosLayout, conferidosBase, Registros);
    std::printf("layout read and match: %.3f s\nbare parse and match:  %.3f s\nratio layout/bare:     %.2f\n",
                layout, base, base > 0 ? layout / base : 0.0);
    // The ratio means something only when both readers matched every record, so anything less
    // fails the run.
    return conferidosLayout == Registros && conferidosBase == Registros ? 0 : 1;
}
