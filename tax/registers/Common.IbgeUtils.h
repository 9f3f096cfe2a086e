// The built-in table of Brazilian municipalities (IBGE and TOM codes, state) and the table of the 27 states,
// answered from memory without the database.
#pragma once
#include <string>
#include <string_view>
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Registers {

// A code or abbreviation that the tables do not hold, and a table that does not hold what it must.
ZUV_DECLARE_EXCEPTION(EIbgeUtils, Platform::Rtl::EConvertError)

// The states in the order of the state table, which is also the order Estado tries them in. Tocantins is TO_
// ("TO"), since TO is taken.
enum class TUF {
    AC,
    AL,
    AP,
    AM,
    BA,
    CE,
    DF,
    ES,
    GO,
    MA,
    MT,
    MS,
    MG,
    PA,
    PB,
    PR,
    PE,
    PI,
    RJ,
    RN,
    RS,
    RO,
    RR,
    SC,
    SP,
    SE,
    TO_
};

inline constexpr int QuantidadeEstados = 27;

// The columns of the state table for one state.
class TUFHelper {
public:
    constexpr TUFHelper(TUF AUF) : FUF(AUF) {}
    std::string Sigla() const;
    std::string Nome() const;
    int CodigoIbge() const;
    std::string Preposicao() const;
    // "Estado " + preposition + " " + name: "Estado de São Paulo".
    std::string EstadoPorExtenso() const;
    // The state's entries in the built-in municipality table.
    int QuantidadeMunicipios() const;

private:
    TUF FUF;
};

// One municipality; owned by the table, read by callers and never freed by them.
class TMunicipioInfo {
public:
    // The state comes from its abbreviation through TIbgeUtils::Estado, with that operation's error.
    TMunicipioInfo(std::string ACodigoIbge, int ACodigoTom, std::string AMunicipio, std::string_view AUF);

    const std::string& CodigoIbge() const { return FCodigoIbge; }
    int CodigoTom() const { return FCodigoTom; }
    const std::string& Municipio() const { return FMunicipio; }
    TUF UF() const { return FUF; }

private:
    std::string FCodigoIbge;
    int FCodigoTom;
    std::string FMunicipio;
    TUF FUF;
};

// Lookups in the table of the 5,571 municipalities. The table is built on first use, once, whatever the
// threads; it then never changes, so lookups need no lock. A table whose counts differ from the state table
// raises EIbgeUtils on every use.
class TIbgeUtils {
public:
    TIbgeUtils() = delete;

    // IBGE codes are matched as exact text: no trimming, no zero filling.
    static bool ExisteMunicipio(std::string_view CodigoIbge);
    static bool ExisteMunicipio(int CodigoTom);
    // EIbgeUtils "Município não encontrado para o código IBGE "<code as passed>"." on a miss.
    static const TMunicipioInfo& Municipio(std::string_view CodigoIbge);
    // EIbgeUtils "Município não encontrado para o código TOM <code>." on a miss.
    static const TMunicipioInfo& Municipio(int CodigoTom);
    // The other code of the same entry, with the same errors as Municipio.
    static int CodigoTom(std::string_view CodigoIbge);
    static std::string CodigoIbge(int CodigoTom);
    // Blanks and control characters around the text are ignored, and case. EIbgeUtils "Estado não encontrado
    // para a sigla "<text as passed>"." when no state has it.
    static TUF Estado(std::string_view Sigla);
    // The number of entries of the table.
    static int QuantidadeMunicipios();
};

} // namespace Zuv::Registers
