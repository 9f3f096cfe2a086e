// The first sheet of an Excel 97-2003 workbook (.xls) read with libfreexl, and the reader a file asks for.
#include "UPlanilhaXls.h"
#include <freexl.h>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include "Platform.Rtl.Text.h"

namespace Zuv::App {

namespace {

// The column letters and row number of a cell ("F8").
std::string NomeCelula(unsigned ALinha, unsigned AColuna) {
    std::string letras;
    // Column letters count from 1 without a zero digit, hence the minus one at each step. Column 5
    // starts as 6 and gives "F"; column 27 starts as 28, gives "B", goes on with 1 and puts "A" in
    // front: "AB".
    for (unsigned c = AColuna + 1; c > 0; c = (c - 1) / 26)
        letras.insert(letras.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letras + std::to_string(ALinha + 1);
}

// A number that is not finite becomes an empty text, which Ler then treats as a missing cell.
// Below 1e15 a whole number fits long long and is held exactly by a double; larger ones take the
// shortest form, which may be an exponent such as "1e+15".
std::string Numero(double AValor) {
    if (!std::isfinite(AValor))
        return {};
    // Whole numbers as the .xlsx reader sees them ("5", not "5.0").
    if (AValor == std::trunc(AValor) && std::fabs(AValor) < 1e15)
        return std::to_string(static_cast<long long>(AValor));
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValor);
    return std::string(buffer, result.ptr);
}

// Owns the freexl handle from the constructor to the destructor. Copying is barred because two
// owners would close the same handle twice.
class TArquivoXls {
public:
    explicit TArquivoXls(const std::string& AArquivo) : FArquivo(AArquivo) {
        const int erro = ::freexl_open(AArquivo.c_str(), &FHandle);
        if (erro != FREEXL_OK) {
            // The destructor does not run when a constructor throws, so a handle left by a failed
            // open has to be closed here.
            if (FHandle)
                ::freexl_close(FHandle);
            FHandle = nullptr;
            if (erro == FREEXL_FILE_NOT_FOUND)
                throw EPlanilhaInvalida("O arquivo \"" + AArquivo + "\" não foi encontrado.");
            throw EPlanilhaInvalida("O arquivo \"" + AArquivo +
                                    "\" não é uma planilha do Excel (.xls) válida.");
        }
    }
    ~TArquivoXls() {
        if (FHandle)
            ::freexl_close(FHandle);
    }
    TArquivoXls(const TArquivoXls&) = delete;
    TArquivoXls& operator=(const TArquivoXls&) = delete;

    // Works in two passes: the first gathers the non-empty cells, the second sizes the rows from
    // what was found. One unreadable cell refuses the whole sheet.
    std::vector<std::vector<std::string>> Ler() {
        unsigned info = 0;
        if (::freexl_get_info(FHandle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
            info == FREEXL_BIFF_OBFUSCATED)
            throw EPlanilhaInvalida("A planilha \"" + FArquivo +
                                    "\" está protegida por senha e não pode ser lida.");
        // The sheet must be selected before its dimensions and cells are asked for; index 0 is the
        // first one.
        if (::freexl_get_info(FHandle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0 ||
            ::freexl_select_active_worksheet(FHandle, 0) != FREEXL_OK)
            throw EPlanilhaInvalida("A pasta de trabalho não possui a primeira planilha.");
        unsigned linhas = 0;
        unsigned short colunas = 0;
        if (::freexl_worksheet_dimensions(FHandle, &linhas, &colunas) != FREEXL_OK)
            throw EPlanilhaInvalida("Não foi possível ler as dimensões da primeira planilha de \"" +
                                    FArquivo + "\".");
        // Being sparse, the map leaves out blank rows and columns at the end of the declared
        // dimensions. With only C1 and A3 filled the result has three rows, of widths 3, 0 and 1.
        std::map<unsigned, std::map<unsigned, std::string>> celulas;
        for (unsigned r = 0; r < linhas; ++r)
            for (unsigned c = 0; c < colunas; ++c) {
                FreeXL_CellValue celula;
                if (::freexl_get_cell_value(FHandle, r, static_cast<unsigned short>(c), &celula) != FREEXL_OK)
                    throw EPlanilhaInvalida("Não foi possível ler a célula " + NomeCelula(r, c) +
                                            " da planilha.");
                std::string valor;
                switch (celula.type) {
                case FREEXL_CELL_INT:
                    valor = std::to_string(celula.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    valor = Numero(celula.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (celula.value.text_value)
                        valor = celula.value.text_value;
                    break;
                default:
                    break;
                }
                // Trimming comes before the test, so a cell of blanks alone counts as missing and
                // does not widen its row.
                valor = Platform::Rtl::Trim(valor);
                if (!valor.empty())
                    celulas[r][c] = std::move(valor);
            }
        // The map is ordered, so its last key is the last filled row; without cells there is no
        // last key to read, and the result has no rows.
        std::vector<std::vector<std::string>> rows(celulas.empty() ? 0 : celulas.rbegin()->first + 1);
        for (auto& [r, colunasDaLinha] : celulas) {
            auto& row = rows[r];
            row.resize(colunasDaLinha.rbegin()->first + 1);
            for (auto& [c, valor] : colunasDaLinha)
                row[c] = std::move(valor);
        }
        return rows;
    }

private:
    std::string FArquivo;
    const void* FHandle = nullptr;
};

// The content is tried first, so an .xls file under another name still finds its reader. The
// extension decides when the first 8 bytes differ or cannot be read, and thus a damaged or missing
// ".xls" file fails with the .xls reader's message.
bool PareceXls(const std::string& AArquivo) {
    static const unsigned char assinatura[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::ifstream in(AArquivo, std::ios::binary);
    unsigned char inicio[8] = {};
    if (in.read(reinterpret_cast<char*>(inicio), 8) && std::equal(inicio, inicio + 8, assinatura))
        return true;
    const std::string nome = Platform::Rtl::LowerCase(AArquivo);
    return nome.size() >= 4 && nome.compare(nome.size() - 4, 4, ".xls") == 0;
}

} // namespace

std::vector<std::vector<std::string>> TPlanilhaXls::PrimeiraPlanilha(const std::string& AArquivo) {
    // The temporary lives until the end of the statement, so the file is closed after Ler returns
    // or throws.
    return TArquivoXls(AArquivo).Ler();
}

std::vector<std::vector<std::string>> PrimeiraPlanilhaDaPastaDeTrabalho(const std::string& AArquivo) {
    return PareceXls(AArquivo) ? TPlanilhaXls::PrimeiraPlanilha(AArquivo)
                               : TPlanilhaXlsx::PrimeiraPlanilha(AArquivo);
}

} // namespace Zuv::App
