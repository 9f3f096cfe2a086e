// What the IPTU windows share: rows of a statement by column name, the texts of the editors (Brazilian
// numbers and dates), the services from the container and the assessment and batch status names.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Variant.h"
#include "Zuv.Iptu.Sql.h"

namespace Zuv::Ui::Iptu {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using TParametrosSql = Zuv::Iptu::Sql::TParametros;

// One row of a result, its fields by upper-case column name.
class TLinha {
public:
    const TValue& operator[](const std::string& AColuna) const;
    int Inteiro(const std::string& AColuna) const; // 0 for null
    std::string Texto(const std::string& AColuna) const;
    TDecimal Decimal(const std::string& AColuna) const; // 0 for null
    void Set(const std::string& AColuna, TValue AValor);

private:
    std::map<std::string, TValue> FCampos;
};

// Every row of the statement, its values bound.
std::vector<TLinha> Linhas(Platform::Db::IDBConnection& AConexao, const std::string& ASql,
                           const TParametrosSql& AParams = {});

// The calling thread's connection from the container (the user interface's shared one on the main thread).
std::shared_ptr<Platform::Db::IDBConnection> ConexaoPrincipal();

// The text without blanks, tabs and line breaks at both ends.
std::string Aparar(const std::string& ATexto);
// "dd.mm.yyyy", as exercises are shown, and back; nothing for a text that is no date.
std::string TextoExercicio(TDateTime AData);
std::optional<TDateTime> LerExercicio(const std::string& ATexto);
// The date editors' "dd/mm/yyyy"; blank for none, nothing for a text that is no date.
std::string TextoData(const std::optional<TDateTime>& AData);
std::optional<TDateTime> LerData(const std::string& ATexto);
// "yyyy-mm-dd", as dates go into statements.
std::string DataSql(TDateTime AData);
// The number editors: "1.234,56" or "1234,56" (Brazilian) read, "1.234,56" written (thousands grouped), blank
// for none; nothing for blank or bad text.
std::optional<TDecimal> LerNumero(const std::string& ATexto);
std::string TextoNumero(const std::optional<TDecimal>& AValor, int ACasas = 2);
// At least ACasas decimals and every further one the value holds (up to its scale), so that a value shown and
// saved again is never cut to the display's decimals.
std::string TextoNumeroInteiro(const std::optional<TDecimal>& AValor, int ACasas = 2);
// An optional value as a bound parameter (null for none).
TValue Valor(const std::optional<TDecimal>& AValor);
TValue Valor(const std::optional<TDateTime>& AData);
// "#,0" with the Brazilian thousands separator.
std::string Contador(long long AValor);

// "NOVO", "CANCELADO", "PROCESSADO", "ISENTO", "INCONSISTENTE", "EMITIDO" of a status letter.
std::string DescricaoStatusLancamento(const std::string& AStatus);
// The SQL CASE of the same names over a status column.
std::string CaseStatusLancamento(const std::string& AColuna);

// Whether the fiscal year is open; a closed one gets the warning "O exercício dd/mm/yyyy já está encerrado!".
bool ExercicioAbertoOuAvisar(TDateTime AExercicio);

// A service of the container, one new object per request.
template <class I> std::shared_ptr<I> Servico();

} // namespace Zuv::Ui::Iptu
