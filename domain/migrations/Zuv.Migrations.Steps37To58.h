// Shared pieces of the schema steps 37 to 58: their progress texts, quoting and the guarded column adds.
#pragma once
#include <string>
#include <vector>
#include "Migration.Define.h"
#include "Platform.Db.Script.h"
#include "Zuv.Migrations.Support.h"

namespace Vantrel::Migration {
class TMigration;
}

namespace Zuv::Migrations::Later {

// "NAME" with the double quotes the progress texts put around table and column names.
std::string Quoted(const std::string& name);
// 'text' as an SQL literal, its apostrophes doubled.
using Platform::Db::TextLiteral;

// One column that a step adds at the end of its table when the table lacks it.
struct RNewColumn {
    std::string Table;
    std::string Column;
    Vantrel::Migration::TDefine::DataTypes Type;
    int Length = -1;
};
// Announces ("Criando coluna "C" na tabela "T"") and adds each missing column, nullable, in list order.
void AddMissingColumns(Vantrel::Migration::TMigration& step, int version,
                       const std::vector<RNewColumn>& columns);

// One activity-code row of the 2.3 table, inserted with the next code of TI_CNAE_PK.
struct RCnaeRow {
    const char* Sessao;
    const char* Divisao;
    const char* Grupo;
    const char* Classe;
    const char* Subclasse;
    const char* Denominacao;
};
std::string CnaeInsert(const RCnaeRow& row, const std::string& ativo);
void InsertCnaeRows(Vantrel::Migration::TMigration& step, const std::vector<RCnaeRow>& rows,
                    const std::string& ativo);

} // namespace Zuv::Migrations::Later
