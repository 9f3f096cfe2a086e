// Schema version 17: property-bound slips of type 5 removed, the taxpayer-number formatting procedure, and
// the batch-editing permission.
#include "Migration.Execute.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;

// Deletes a group of slips, installs a stored procedure that punctuates taxpayer numbers and then
// handles one permission. No step looks at the schema first: a repeated delete finds nothing more,
// and the procedure is replaced if it exists.
void TMigration_17::Up() {
    // Both conditions must hold, so slips of type 5 without a property stay.
    Execute->ExecuteScript("DELETE FROM TB_DAM WHERE ID_IMOVEL IS NOT NULL AND ID_TIPO_DAM = 5;");

    Log(*this, 17, "Criando procedure " + Q("CPF_CNPJ"));
    // The length alone picks the pattern, so VALOR must come without punctuation or padding.
    // '12345678901' gives '123.456.789-01', and '12345678901234' gives '12.345.678/9012-34', whose
    // 18 characters set the size of RETORNO. Blank, null or any other length gives null. The
    // suspend hands out the row; without it a select from the procedure would return nothing.
    Execute->ExecuteScript(Lines({"create or alter procedure CPF_CNPJ (",
                                  "VALOR varchar(14))",
                                  "returns (",
                                  "RETORNO varchar(18))",
                                  "as",
                                  "begin",
                                  "/* Procedure Text */",
                                  "",
                                  "if (Trim(VALOR) = '') then",
                                  "  retorno = null;",
                                  "else if (char_length(VALOR) = 11) then",
                                  "  retorno = substring(VALOR FROM  1 FOR 3) || '.' ||",
                                  "            substring(VALOR FROM  4 FOR 3) || '.' ||",
                                  "            substring(VALOR FROM  7 FOR 3) || '-' ||",
                                  "            substring(VALOR FROM 10 FOR 2);",
                                  "else if (char_length(VALOR) = 14) then",
                                  "  retorno = substring(VALOR FROM  1 FOR 2) || '.' ||",
                                  "            substring(VALOR FROM  3 FOR 3) || '.' ||",
                                  "            substring(VALOR FROM  6 FOR 3) || '/' ||",
                                  "            substring(VALOR FROM  9 FOR 4) || '-' ||",
                                  "            substring(VALOR FROM 13 FOR 2);",
                                  "else",
                                  "  retorno = null;",
                                  "",
                                  "suspend;",
                                  "end"}));

    GrantByFlag(*this, 17, {{"LAN_IPTU_LOTE_EDI", false}});
}

} // namespace Zuv::Migrations
