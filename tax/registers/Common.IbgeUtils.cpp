// The built-in tables of Brazilian municipalities (IBGE and TOM codes) and of the 27 states.
#include "Common.IbgeUtils.h"

#include <memory>
#include <unordered_map>
#include <vector>
#include "Common.IbgeUtils.Data.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Registers {

namespace {

// The enum value is the row's index, so the state rows must stay in the order of TUF; the row's
// own UF is not compared here. A number cast to TUF outside 0 to 26, such as 27, raises instead of
// reading past the rows.
const REstadoRow& EstadoRow(TUF AUF) {
    const int index = static_cast<int>(AUF);
    if (index < 0 || index >= QuantidadeEstados)
        throw EIbgeUtils("Estado inválido: " + std::to_string(index) + ".");
    return EstadoRowsData()[index];
}

// is_transparent here and the std::equal_to<> of the map together let find take a string_view
// without building a std::string. The standard guarantees that both text types hash alike.
struct THashTexto {
    using is_transparent = void;
    std::size_t operator()(std::string_view AText) const { return std::hash<std::string_view>{}(AText); }
};

// The list owns the entries; the maps point into it.
struct TTabela {
    // Each entry has its own allocation, so the pointers in the maps survive a move of the list's
    // elements.
    std::vector<std::unique_ptr<TMunicipioInfo>> Lista;
    std::unordered_map<std::string, const TMunicipioInfo*, THashTexto, std::equal_to<>> PorIbge;
    std::unordered_map<int, const TMunicipioInfo*> PorTom;
};

// Runs inside the initialization of the static in Tabela, so nothing called from here may call
// Tabela again. The TMunicipioInfo constructor keeps to this, since Estado reads the state rows
// alone. When a check raises, the unique_ptr frees the partly built table.
std::unique_ptr<TTabela> ConstruirTabela() {
    auto tabela = std::make_unique<TTabela>();
    const auto rows = MunicipioRowsData();
    tabela->Lista.reserve(rows.size());
    int porEstado[QuantidadeEstados] = {};
    for (const RMunicipioRow& row : rows) {
        auto& info = tabela->Lista.emplace_back(
            std::make_unique<TMunicipioInfo>(row.CodigoIbge, row.CodigoTom, row.Municipio, row.UF));
        // Plain insertion: a key met twice is a damaged table, never a replaced entry.
        if (!tabela->PorIbge.emplace(info->CodigoIbge(), info.get()).second)
            throw EIbgeUtils("Tabela de municípios inválida: o código IBGE \"" + info->CodigoIbge() +
                             "\" aparece mais de uma vez.");
        if (!tabela->PorTom.emplace(info->CodigoTom(), info.get()).second)
            throw EIbgeUtils("Tabela de municípios inválida: o código TOM " +
                             std::to_string(info->CodigoTom()) + " aparece mais de uma vez.");
        ++porEstado[static_cast<int>(info->UF())];
    }
    int total = 0;
    for (const REstadoRow& estado : EstadoRowsData()) {
        const int quantidade = porEstado[static_cast<int>(estado.UF)];
        if (quantidade != estado.Municipios)
            throw EIbgeUtils("Tabela de municípios inválida: " + std::string(estado.Sigla) + " tem " +
                             std::to_string(quantidade) + " municípios, a tabela de estados indica " +
                             std::to_string(estado.Municipios) + ".");
        total += estado.Municipios;
    }
    // Catches what the comparison by state lets through: if a state with 5 municipalities had two
    // equal rows, both would match its count, but the total would be 5 more than the list.
    if (static_cast<int>(tabela->Lista.size()) != total)
        throw EIbgeUtils("Tabela de municípios inválida: " + std::to_string(tabela->Lista.size()) +
                         " municípios, a tabela de estados indica " + std::to_string(total) + ".");
    return tabela;
}

// Built on first use; a build that raised is tried again by the next caller (and raises again).
const TTabela& Tabela() {
    // While one thread builds, others arriving here wait. The entries live until the static is
    // destroyed at program exit, and so do the references that Municipio hands out.
    static const std::unique_ptr<TTabela> tabela = ConstruirTabela();
    return *tabela;
}

[[noreturn]] void MunicipioIbgeNaoEncontrado(std::string_view ACodigo) {
    throw EIbgeUtils("Município não encontrado para o código IBGE \"" + std::string(ACodigo) + "\".");
}

[[noreturn]] void MunicipioTomNaoEncontrado(int ACodigo) {
    throw EIbgeUtils("Município não encontrado para o código TOM " + std::to_string(ACodigo) + ".");
}

} // namespace

std::string TUFHelper::Sigla() const {
    return EstadoRow(FUF).Sigla;
}
std::string TUFHelper::Nome() const {
    return EstadoRow(FUF).Nome;
}
int TUFHelper::CodigoIbge() const {
    return EstadoRow(FUF).CodigoIbge;
}
std::string TUFHelper::Preposicao() const {
    return EstadoRow(FUF).Preposicao;
}
// Answered from the state row without building the municipality table, whose build checks that
// both agree.
int TUFHelper::QuantidadeMunicipios() const {
    return EstadoRow(FUF).Municipios;
}

std::string TUFHelper::EstadoPorExtenso() const {
    const REstadoRow& row = EstadoRow(FUF);
    return std::string("Estado ") + row.Preposicao + " " + row.Nome;
}

// An abbreviation that no state has makes the constructor raise, which also ends the table's
// build.
TMunicipioInfo::TMunicipioInfo(std::string ACodigoIbge, int ACodigoTom, std::string AMunicipio,
                               std::string_view AUF)
    : FCodigoIbge(std::move(ACodigoIbge)), FCodigoTom(ACodigoTom), FMunicipio(std::move(AMunicipio)),
      FUF(TIbgeUtils::Estado(AUF)) {}

bool TIbgeUtils::ExisteMunicipio(std::string_view CodigoIbge) {
    const auto& mapa = Tabela().PorIbge;
    return mapa.find(CodigoIbge) != mapa.end();
}

// The argument's type picks the code: an int is looked up as TOM, text as IBGE.
bool TIbgeUtils::ExisteMunicipio(int CodigoTom) {
    return Tabela().PorTom.count(CodigoTom) != 0;
}

const TMunicipioInfo& TIbgeUtils::Municipio(std::string_view CodigoIbge) {
    const auto& mapa = Tabela().PorIbge;
    const auto it = mapa.find(CodigoIbge);
    if (it == mapa.end())
        MunicipioIbgeNaoEncontrado(CodigoIbge);
    return *it->second;
}

const TMunicipioInfo& TIbgeUtils::Municipio(int CodigoTom) {
    const auto& mapa = Tabela().PorTom;
    const auto it = mapa.find(CodigoTom);
    if (it == mapa.end())
        MunicipioTomNaoEncontrado(CodigoTom);
    return *it->second;
}

int TIbgeUtils::CodigoTom(std::string_view CodigoIbge) {
    return Municipio(CodigoIbge).CodigoTom();
}

// The int parameter selects the TOM overload of Municipio; the result is a copy, independent of
// the table.
std::string TIbgeUtils::CodigoIbge(int CodigoTom) {
    return Municipio(CodigoTom).CodigoIbge();
}

// The text is normalized once, then compared with each row: " sp " becomes "SP". The abbreviations
// in the rows must therefore be upper case and without blanks to be found.
TUF TIbgeUtils::Estado(std::string_view Sigla) {
    const std::string sigla = Platform::Rtl::AsciiUpperCase(Platform::Rtl::Trim(Sigla));
    for (const REstadoRow& row : EstadoRowsData())
        if (sigla == row.Sigla)
            return row.UF;
    throw EIbgeUtils("Estado não encontrado para a sigla \"" + std::string(Sigla) + "\".");
}

int TIbgeUtils::QuantidadeMunicipios() {
    return static_cast<int>(Tabela().Lista.size());
}

} // namespace Zuv::Registers
