// The three steps of a bank return file (store it with one row per detail record, locate the slip of each
// row, settle the located slips) and the deletion of a stored return. Each step runs in one transaction on
// the data-access object it is given, which the import window makes on the step's own thread and connection.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Rtl.Variant.h"
#include "UArquivoRetorno.h"
#include "Vantrel.Exceptions.h"

namespace Platform::Db {
class IDBConnection;
}
namespace Vantrel::Persistence {
template <class T> class IDAO;
}

namespace Zuv::Dam {

// A file whose bank, agreement and file sequence were imported before.
ZUV_DECLARE_EXCEPTION(ERetornoJaImportado, Vantrel::Core::EBusinessException)
// A file that cannot be stored as it is (two details with one sequence number, a header field too long).
ZUV_DECLARE_EXCEPTION(ERetornoInvalido, Vantrel::Core::EBusinessException)

// How far a step got; called on the step's thread after the rows are known and after each row. An error
// raised here ends the step like any other: its transaction is rolled back.
struct TProgressoRetorno {
    std::function<void(int ATotal)> Iniciar;
    std::function<void()> Avancar;
};

// The rows a step works on: the statement of the records grid (the window's SQL under the user's filter, with
// its values bound) and its values; ":id_retorno", where the text has it, is bound to the return. Only rows
// of the return count, whatever else the statement lists.
struct RConsultaRegistros {
    std::vector<std::string> Sql;
    std::vector<std::pair<std::string, Platform::Rtl::TValue>> Parametros;
};

class TProcessamentoRetorno {
public:
    // The statement of the records grid of a return without any filter.
    static RConsultaRegistros ConsultaPadrao();

    explicit TProcessamentoRetorno(std::shared_ptr<Vantrel::Persistence::IDAO<void>> ADAO);

    // Stores the file read by the layout (its frame already checked) as a new return "I" with one row per
    // detail: "E" with the record's error, else "I". A file of the same bank, agreement and sequence that is
    // already stored raises ERetornoJaImportado ("Esse arquivo já foi importado."); two details with one
    // sequence number raise ERetornoInvalido naming it; nothing is stored then. Answers the new return's key.
    int Importar(IArquivoRetornoLayout& ALayout, const std::string& ANomeArquivo,
                 const TProgressoRetorno& AProgresso);
    // Rows "I" or "E" with a slip key whose line reads whole get "L" when the slip exists, is not paid or
    // cancelled and has the record's barcode, else "E" with the reason. A row whose line did not read keeps
    // the error of its import: it has no payment date or value to settle a slip with.
    void Localizar(int AIdRetorno, const RConsultaRegistros& AConsulta, const TProgressoRetorno& AProgresso);
    // Rows "L" settle their slip ("P", kind "R", the record's date, value, return and sequence) after reading
    // it again: a slip paid, cancelled, missing or of another barcode makes the row "E" instead. The return
    // becomes "P" at its first settled slip. Answers how many slips were settled and how many rows refused.
    struct RResultadoBaixa {
        int Baixados = 0;
        int Recusados = 0;
    };
    RResultadoBaixa Baixar(int AIdRetorno, const RConsultaRegistros& AConsulta,
                           const TProgressoRetorno& AProgresso);

    // Deletes a return and its rows in one transaction; a processed return, or one with a settled row, is
    // refused with "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.".
    static void Excluir(int AIdRetorno, Platform::Db::IDBConnection& AConnection);

    // The barcode a record of the collection layout carries (line positions 38 to 81).
    static std::string CodigoBarrasDoRegistro(const std::string& AConteudo);
    // Whether the locate step looks at a row of this status, slip key and stored line: "I", or "E" with a
    // slip key, and a line that reads without error.
    static bool Localizavel(const std::string& AStatus, bool ATemDam, const std::string& AConteudo);

private:
    std::vector<int> Registros(int AIdRetorno, const RConsultaRegistros& AConsulta);

    std::shared_ptr<Vantrel::Persistence::IDAO<void>> FDAO;
};

} // namespace Zuv::Dam
