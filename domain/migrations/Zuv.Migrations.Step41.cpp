// Version 41: the credit-information flag of payment orders and the activity codes of CNAE 2.3.
#include <memory>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Steps37To58.h"
#include "Migration.Schema.Sequence.h"

namespace Zuv::Migrations {

using namespace Vantrel::Migration;
using namespace Later;

namespace {

// The seven 2.2 subclasses that 2.3 replaced become inactive; these rows take their place.
const std::vector<RCnaeRow> kCnae23 = {
    {"C", "16", "16.1", "16.10-2", "1610-2/03", "Serrarias com desdobramento de madeira em bruto"},
    {"C", "16", "16.1", "16.10-2", "1610-2/05", "Serviço de tratamento de madeira realizado sob contrato"},
    {"C", "16", "16.1", "16.10-2", "1610-2/04",
     "Serrarias sem desdobramento de madeira em bruto - Resseragem"},
    {"G", "45", "45.4", "45.41-2", "4541-2/06",
     "Comércio a varejo de peças e acessórios novos para motocicletas e motonetas"},
    {"G", "45", "45.4", "45.41-2", "4541-2/07",
     "Comércio a varejo de peças e acessórios usados para motocicletas e motonetas"},
    {"G", "47", "47.1", "47.13-0", "4713-0/04",
     "Lojas de departamentos ou magazines, exceto lojas francas (Duty free)"},
    {"G", "47", "47.1", "47.13-0", "4713-0/05",
     "Lojas francas (Duty Free) de aeroportos, portos e em fronteiras terrestres"},
    {"I", "56", "56.1", "56.11-2", "5611-2/04",
     "Bares e outros estabelecimentos especializados em servir bebidas, sem entretenimento"},
    {"I", "56", "56.1", "56.11-2", "5611-2/05",
     "Bares e outros estabelecimentos especializados em servir bebidas, com entretenimento"},
    {"Q", "87", "87.2", "87.20-4", "8720-4/99",
     "Atividades de assistência psicossocial e à saúde a portadores de distúrbios psíquicos, deficiência "
     "mental e "
     "dependência química e grupos similares não especificadas anteriormente"},
};

} // namespace

// Prepares the parameters table and TI_CNAE, then moves the activity list to its new edition in
// three ordered passes: mark the whole table as 2.2 and active, switch off the replaced
// subclasses, insert kCnae23. Structure comes first because the passes write to the columns VERSAO
// and ATIVO.
class TMigration_41 : public TMigration {
public:
    void Up() override {
        if (!Execute->ColumnExists("EXIBIR_INFO_CREDITO_CC_OP", "TB_PARAMETROS")) {
            Log(*this, 41, "Criando campo \"EXIBIR_INFO_CREDITO_CC_OP\" na tabela \"TB_PARAMETROS\"");
            // Created nullable because rows already in the table have no value for it; the
            // not-null rule can follow once the update has given them 'N'.
            Execute->AddColumn(NewColumn("EXIBIR_INFO_CREDITO_CC_OP", TDefine::DataTypes::dtVARCHAR, 1, true),
                               "TB_PARAMETROS", "PREENCHER_DATA_NA_OP");
            Execute->ExecuteScript("UPDATE TB_PARAMETROS SET EXIBIR_INFO_CREDITO_CC_OP = 'N';");
            Execute->SetNullableColumn("EXIBIR_INFO_CREDITO_CC_OP", "TB_PARAMETROS", false);
        }
        if (!Execute->ColumnExists("VERSAO", "TI_CNAE")) {
            Log(*this, 41, "Criando campo \"VERSAO\" na tabela \"TI_CNAE\"");
            Execute->AddColumn(NewColumn("VERSAO", TDefine::DataTypes::dtVARCHAR, 4, true), "TI_CNAE");
        }
        if (!Execute->ColumnExists("ATIVO", "TI_CNAE")) {
            Log(*this, 41, "Criando campo \"ATIVO\" na tabela \"TI_CNAE\"");
            Execute->AddColumn(NewColumn("ATIVO", TDefine::DataTypes::dtVARCHAR, 1, true), "TI_CNAE");
        }
        const TSequence generator = NewSequence("TI_CNAE_PK");
        // The start value is set just for a sequence created here. One that already exists keeps
        // its position, since moving it back could hand out keys that are already in use.
        if (!Execute->SequenceExists(generator.Name())) {
            Execute->CreateSequence(generator);
            Execute->SetSequenceValue(generator, 2384);
        }
        // Both columns are named in the updates below, and a statement naming an absent column
        // would fail.
        if (Execute->ColumnExists("ATIVO", "TI_CNAE") && Execute->ColumnExists("VERSAO", "TI_CNAE")) {
            // Has no WHERE clause, so it must come before the insert; run afterwards, it would
            // stamp the new rows 2.2 as well.
            Execute->ExecuteScript("UPDATE ti_cnae SET versao = '2.2', ativo = 'S';");
            // 8720-4/99 stands both in this list and in kCnae23. The old row is switched off here,
            // before its replacement is inserted; in the opposite order the filter on subclasse
            // would switch off the new row too.
            Execute->ExecuteScript(
                "UPDATE ti_cnae SET ativo = 'N', versao = '2.2' WHERE subclasse = '1610-2/01' OR subclasse = "
                "'1610-2/02' OR subclasse = '4541-2/05' OR subclasse = '4713-0/01' OR subclasse = "
                "'4713-0/03' OR "
                "subclasse = '5611-2/02' OR subclasse = '8720-4/99';");
            // The "S" is the same letter that the first update writes to ATIVO for codes in use.
            InsertCnaeRows(*this, kCnae23, "S");
        }
    }
    void Down() override {}
};

void RegisterStep41() {
    TReflection::RegisterMigration<TMigration_41>(41);
}

} // namespace Zuv::Migrations
