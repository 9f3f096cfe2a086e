// Schema version 24: the CNAE code table with the whole classification, and the taxpayers' activity codes
// and representatives.
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Migration.Schema.ForeignKey.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"
#include "Zuv.Migrations.SeedData.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using namespace Vantrel::Migration;
using DT = TDefine::DataTypes;

// Builds three tables, each behind its own existence check, so that a repeated run creates just
// what is absent. The code table is filled right after its creation, while the two taxpayer tables
// start empty and hang on TB_CONTRIBUINTE by foreign keys. Each of those two gets its sequence
// first, then the table, then the keys, because a key can only be put on a table that exists. The
// permission at the end is handled on each run, whatever the checks found.
void TMigration_24::Up() {
    // Creation and loading share this check: a TI_CNAE that already exists is neither completed
    // nor reloaded.
    if (!Execute->TableExists("TI_CNAE")) {
        Log(*this, 24, "Criando tabela " + Q("TI_CNAE"));
        Execute->CreateTable(
            NewTable("TI_CNAE",
                     {NewColumn("CODIGO", DT::dtINTEGER, false), NewColumn("SESSAO", DT::dtVARCHAR, 1, false),
                      NewColumn("DIVISAO", DT::dtVARCHAR, 2), NewColumn("GRUPO", DT::dtVARCHAR, 4),
                      NewColumn("CLASSE", DT::dtVARCHAR, 7), NewColumn("SUBCLASSE", DT::dtVARCHAR, 9),
                      NewColumn("DENOMINACAO", DT::dtVARCHAR, 200, false),
                      NewColumn("NOTA_EXPLICATIVA", DT::dtTEXT)}));
        Execute->AddPrimaryKey(NewPrimaryKey("TI_CNAE", "CODIGO"));
        // The 2384 rows go in with one prepared statement in one transaction, not one committed script
        // command each.
        LoadCnaeSeed(*Execute->Connection());
    }

    if (Execute->TableExists("TC_CNAE"))
        Execute->DropTable("TC_CNAE");

    if (!Execute->TableExists("TB_CONTRIBUINTE_CNAE")) {
        Log(*this, 24, "Criando tabela " + Q("TB_CONTRIBUINTE_CNAE"));
        // A sequence is an object apart from its table and can exist without it, so it is checked
        // separately; creating it twice would fail.
        if (!Execute->SequenceExists("TB_CONTRIBUINTE_CNAE_PK"))
            Execute->CreateSequence(NewSequence("TB_CONTRIBUINTE_CNAE_PK"));
        Execute->CreateTable(
            NewTable("TB_CONTRIBUINTE_CNAE", {NewColumn("ID", DT::dtINTEGER, false),
                                              NewColumn("CONTRIBUINTE_ID", DT::dtINTEGER, false),
                                              NewColumn("CNAE", DT::dtVARCHAR, 9, false),
                                              NewColumn("DENOMINACAO", DT::dtVARCHAR, 200, false)}));
        Execute->AddPrimaryKey(NewPrimaryKey("TB_CONTRIBUINTE_CNAE", "ID"));
        // The referenced table and column come before the referencing ones: CONTRIBUINTE_ID here
        // points to ID_CONTRIBUINTE of TB_CONTRIBUINTE. Step 27 drops this constraint by its name,
        // so the name must stay as it is.
        Execute->AddForeignKey(NewForeignKey("TB_CONTRIBUINTE_CNAE_FK01", "TB_CONTRIBUINTE",
                                             "ID_CONTRIBUINTE", "TB_CONTRIBUINTE_CNAE", "CONTRIBUINTE_ID"));
    }

    if (!Execute->TableExists("TB_CONTRIBUINTE_REPRESENTANTE")) {
        Log(*this, 24, "Criando tabela " + Q("TB_CONTRIBUINTE_REPRESENTANTE"));
        // The shortened name keeps within the 31 characters Firebird traditionally allows for an
        // identifier: the full table name has 29, and with "_PK" it would have 32.
        if (!Execute->SequenceExists("TB_CONTRIBUINTE_REPRESEN_PK"))
            Execute->CreateSequence(NewSequence("TB_CONTRIBUINTE_REPRESEN_PK"));
        Execute->CreateTable(NewTable("TB_CONTRIBUINTE_REPRESENTANTE",
                                      {NewColumn("ID", DT::dtINTEGER, false),
                                       NewColumn("CONTRIBUINTE_ID", DT::dtINTEGER, false),
                                       NewColumn("CPF_CNPJ", DT::dtVARCHAR, 14, false),
                                       NewColumn("NOME_RAZAO_SOCIAL", DT::dtVARCHAR, 200, false),
                                       NewColumn("TIPO", DT::dtVARCHAR, 1, false)}));
        // The key is named explicitly here, with the same shortened form as the sequence, instead
        // of being given by table and column alone as for the other tables.
        Execute->AddPrimaryKey(
            NewPrimaryKey("TB_CONTRIBUINTE_REPRESEN_PK", "TB_CONTRIBUINTE_REPRESENTANTE", "ID"));
        Execute->AddForeignKey(NewForeignKey("TB_CONTRIBUINTE_REPRESEN_FK01", "TB_CONTRIBUINTE",
                                             "ID_CONTRIBUINTE", "TB_CONTRIBUINTE_REPRESENTANTE",
                                             "CONTRIBUINTE_ID"));
    }

    GrantByFlag(*this, 24, {{"REL_IMO_BAIR", true}}, "Ajustando permissões do grupo...");
}

} // namespace Zuv::Migrations
