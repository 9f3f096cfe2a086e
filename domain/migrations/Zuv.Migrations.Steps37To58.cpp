// Shared pieces of the schema steps 37 to 58: their progress texts, quoting and the guarded column adds.
#include "Zuv.Migrations.Steps37To58.h"
#include <memory>
#include <mutex>
#include "Migration.Execute.h"
#include "Migration.Reflection.h"
#include "Migration.Schema.Column.h"
#include "Zuv.Migrations.Registration.h"

namespace Zuv::Migrations {

// Each step's file defines its registration beside its class.
void RegisterStep37();
void RegisterStep38();
void RegisterStep39();
void RegisterStep40();
void RegisterStep41();
void RegisterStep42();
void RegisterStep43();
void RegisterStep44();
void RegisterStep45();
void RegisterStep46();
void RegisterStep47();
void RegisterStep48();
void RegisterStep49();
void RegisterStep50();
void RegisterStep51();
void RegisterStep52();
void RegisterStep53();
void RegisterStep54();
void RegisterStep55();
void RegisterStep56();
void RegisterStep57();
void RegisterStep58();

// Runs each step's registration function once, in version order, however often it is called. A new
// step needs both a declaration above and a call here; without the call its version is never
// registered.
void RegisterSteps37To58() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterStep37();
        RegisterStep38();
        RegisterStep39();
        RegisterStep40();
        RegisterStep41();
        RegisterStep42();
        RegisterStep43();
        RegisterStep44();
        RegisterStep45();
        RegisterStep46();
        RegisterStep47();
        RegisterStep48();
        RegisterStep49();
        RegisterStep50();
        RegisterStep51();
        RegisterStep52();
        RegisterStep53();
        RegisterStep54();
        RegisterStep55();
        RegisterStep56();
        RegisterStep57();
        RegisterStep58();
    });
}

} // namespace Zuv::Migrations

namespace Zuv::Migrations::Later {

using namespace Vantrel::Migration;

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Creates the listed columns in order and logs each one just before it is added. Only the name is
// tested, so an existing column with another type or length stays as it is.
void AddMissingColumns(TMigration& step, int version, const std::vector<RNewColumn>& columns) {
    for (const auto& c : columns) {
        if (step.Execute->ColumnExists(c.Column, c.Table))
            continue;
        Log(step, version, "Criando coluna " + Quoted(c.Column) + " na tabela " + Quoted(c.Table));
        // A length above zero selects the form with a length, such as VARCHAR(80); otherwise the
        // type stands alone. The final true makes the column nullable, so tables that already hold
        // rows accept it.
        step.Execute->AddColumn(c.Length > 0 ? NewColumn(c.Column, c.Type, c.Length, true)
                                             : NewColumn(c.Column, c.Type, true),
                                c.Table);
    }
}

// Builds a complete statement with the values written as literals, because ExecuteScript receives
// only text. The key comes from the generator TI_CNAE_PK and the version is fixed at '2.3', so
// rows of another CNAE version cannot use this function unchanged.
std::string CnaeInsert(const RCnaeRow& row, const std::string& ativo) {
    return "INSERT INTO ti_cnae(codigo, sessao, divisao, grupo, classe, subclasse, denominacao, versao, "
           "ativo) "
           "VALUES (GEN_ID(TI_CNAE_PK,1), " +
           TextLiteral(row.Sessao) + "," + TextLiteral(row.Divisao) + "," + TextLiteral(row.Grupo) + "," +
           TextLiteral(row.Classe) + "," + TextLiteral(row.Subclasse) + "," + TextLiteral(row.Denominacao) +
           ",'2.3'," + TextLiteral(ativo) + ");";
}

// Runs one script per row, in list order, with the same active mark for all; an empty list does
// nothing.
void InsertCnaeRows(TMigration& step, const std::vector<RCnaeRow>& rows, const std::string& ativo) {
    for (const auto& row : rows)
        step.Execute->ExecuteScript(CnaeInsert(row, ativo));
}

} // namespace Zuv::Migrations::Later
