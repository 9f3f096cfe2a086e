// Schema version 28: the procedure that proposes the next automatic number of a service invoice.
#include "Migration.Execute.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;

// Installs a procedure that finds a free invoice number near those used on a given date; it only
// reads, so it reserves nothing.
void TMigration_28::Up() {
    Log(*this, 28, "Criando procedure " + Q("NOTA_FISCAL_PROX_CODIGO"));
    // The search starts at the lowest number of the date, or else at the highest of earlier dates,
    // or else at 0. This relies on a select without a row leaving PROX_CODIGO unchanged. QTD
    // starts at 1 so that the loop runs at least once, and each pass adds 1 until no invoice of
    // any date has the number. With 10, 11 and 13 on the date, it tries 11, then returns 12,
    // filling the gap. With no invoice on the date or before it, the first number tried is 1.
    Execute->ExecuteScript(Lines({"SET TERM ^ ;",
                                  "create or alter procedure NOTA_FISCAL_PROX_CODIGO (",
                                  "    DATA date)",
                                  "returns (",
                                  "    PROX_CODIGO integer)",
                                  "as",
                                  "declare variable QTD integer;",
                                  "begin",
                                  "  PROX_CODIGO = 0;",
                                  "  QTD = 1;",
                                  "",
                                  "  select first 1 nf.codigo_automatico",
                                  "  from tb_nota_fiscal nf",
                                  "  where nf.data_lancamento = :data",
                                  "  order by nf.codigo_automatico asc",
                                  "  into :prox_codigo;",
                                  "",
                                  "  if (prox_codigo = 0) then",
                                  "    select first 1 nf.codigo_automatico",
                                  "    from tb_nota_fiscal nf",
                                  "    where nf.data_lancamento < :data",
                                  "    order by nf.codigo_automatico desc",
                                  "    into :prox_codigo;",
                                  "",
                                  "  while (qtd > 0) do",
                                  "  begin",
                                  "    prox_codigo = prox_codigo + 1;",
                                  "    select count(*) from tb_nota_fiscal nf",
                                  "    where nf.codigo_automatico = :prox_codigo",
                                  "    into :qtd;",
                                  "  end",
                                  "  suspend;",
                                  "end^",
                                  "SET TERM ; ^"}));
}

} // namespace Zuv::Migrations
