// The general listings of the report catalogue (invoices, withholding, DIRF and revenue; payment slips;
// permits, certificates, transfer tax and registers) and the statements their data steps build from the
// launch's arguments.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Zuv::Reports {

// Registers every general listing in the report catalogue (again when called again: a registration replaces
// the entry of its name); RegisterReportsClasses calls it.
void RegisterListingTemplates();

// The six comparison operators of the value listing: "=", "<>", "<", "<=", ">", ">=".
bool OperadorComparacaoValido(std::string_view AOperador);

// The invoice statement of the four invoice listings. Values are parameters: ":data1" and ":data2" always,
// ":id_contribuinte" when AIdPrestador > 0, ":id_tomador" when AIdTomador > 0, ":valor" when an operator is
// given (EReportError for any operator outside the six, before anything is built). Order: by provider name
// (provider listing), by taker name (taker listing), else by emission date.
enum class TOrdemNotas { Data, Prestador, Tomador };
std::string SqlNotasEmitidas(int AIdPrestador, int AIdTomador, std::string_view AOperador,
                             TOrdemNotas AOrdem);
// The revenue totals of the invoices the statement above lists with the same arguments, with the same
// parameters.
std::string SqlTotalReceitas(int AIdPrestador, int AIdTomador, std::string_view AOperador = {});

// The issued slips of the chosen slip types: ":data1", ":data2" and one text parameter ":tipo1" .. ":tipoN"
// per chosen description (none chosen: a condition that matches nothing).
std::string SqlDAMsEmitidosReceita(std::size_t AQuantidadeTipos);

// The taxpayers by Simples Nacional option: empty, the option not set; "S" or "N", bound as
// ":simples_nacional"; any other value, every taxpayer.
std::string SqlContribuinteTipoRegime(std::string_view ASimplesNacional);
// True when the option is bound as ":simples_nacional" by the statement above.
bool SimplesNacionalComParametro(std::string_view ASimplesNacional);

} // namespace Zuv::Reports
