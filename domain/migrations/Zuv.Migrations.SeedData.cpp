// Checks and loading of the compiled code tables: one prepared insert, all rows in one transaction.
#include "Zuv.Migrations.SeedData.h"
#include <cstring>
#include <string>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Migrations {

namespace {

// Checks the compiled code tables against their expected counts and writes them to the database.
// Each loader runs its check first, so a wrong table raises an exception before a transaction
// begins. The loader then prepares one insert, binds the parameters again for each row and commits
// after the last. SeedText turns a null pointer into a NULL value, so absent codes and notes reach
// the table as NULL and not as empty text.
Platform::Rtl::TValue SeedText(const char* AValue) {
    return AValue ? Platform::Rtl::TValue(AValue) : Platform::Rtl::TValue(nullptr);
}

[[noreturn]] void SeedError(const std::string& ATable, const std::string& AWhat) {
    throw Platform::Rtl::Exception("Os dados de \"" + ATable +
                                   "\" compilados no programa estão incompletos: " + AWhat);
}

} // namespace

void CheckCnaeSeed() {
    const auto rows = CnaeSeedRows();
    if (static_cast<int>(rows.size()) != CnaeSeedRowCount)
        SeedError("TI_CNAE",
                  std::to_string(rows.size()) + " linhas em vez de " + std::to_string(CnaeSeedRowCount));
    // One counter for each level; index 0 counts rows that have only a Sessao. The expected counts
    // 21 + 87 + 285 + 673 + 1318 add up to the 2384 rows tested above.
    int levels[5] = {};
    for (const auto& row : rows) {
        const char* codes[5] = {row.Sessao, row.Divisao, row.Grupo, row.Classe, row.Subclasse};
        int depth = 0;
        // The depth is the number of leading codes before the first null. A row with Sessao and
        // Divisao but no Grupo stops at 2 and is counted in levels[1], which must end at 87.
        while (depth < 5 && codes[depth])
            ++depth;
        // A row without a Sessao must be refused here, since depth 0 would make the index below
        // -1.
        if (depth == 0 || !row.Denominacao)
            SeedError("TI_CNAE", "linha " + std::to_string(row.Codigo));
        ++levels[depth - 1];
    }
    for (int i = 0; i < 5; ++i)
        if (levels[i] != CnaeSeedLevelCounts[i])
            SeedError("TI_CNAE", std::to_string(levels[i]) + " linhas no nível " + std::to_string(i + 1) +
                                     " em vez de " + std::to_string(CnaeSeedLevelCounts[i]));
}

void CheckLcp116Seed() {
    const auto rows = Lcp116SeedRows();
    if (static_cast<int>(rows.size()) != Lcp116SeedRowCount)
        SeedError("TI_LCP116",
                  std::to_string(rows.size()) + " linhas em vez de " + std::to_string(Lcp116SeedRowCount));
    int vetoed = 0;
    // The whole text must match, with its two leading spaces; a change of spacing in the data
    // would change the count.
    for (const auto& row : rows)
        if (std::strcmp(row.Descricao, "  (VETADO)") == 0)
            ++vetoed;
    if (vetoed != Lcp116SeedVetoedCount)
        SeedError("TI_LCP116", std::to_string(vetoed) + " itens vetados em vez de " +
                                   std::to_string(Lcp116SeedVetoedCount));
}

void LoadCnaeSeed(Platform::Db::IDBConnection& AConnection) {
    CheckCnaeSeed();
    const auto transaction = AConnection.BeginTransaction();
    const auto query = AConnection.CreateQuery();
    query->SetSQLText("INSERT INTO TI_CNAE (CODIGO, SESSAO, DIVISAO, GRUPO, CLASSE, SUBCLASSE, DENOMINACAO, "
                      "NOTA_EXPLICATIVA) VALUES (:CODIGO, :SESSAO, :DIVISAO, :GRUPO, :CLASSE, :SUBCLASSE, "
                      ":DENOMINACAO, :NOTA_EXPLICATIVA)");
    for (const auto& row : CnaeSeedRows()) {
        query->ParamByName("CODIGO").SetValue(row.Codigo);
        query->ParamByName("SESSAO").SetValue(SeedText(row.Sessao));
        query->ParamByName("DIVISAO").SetValue(SeedText(row.Divisao));
        query->ParamByName("GRUPO").SetValue(SeedText(row.Grupo));
        query->ParamByName("CLASSE").SetValue(SeedText(row.Classe));
        query->ParamByName("SUBCLASSE").SetValue(SeedText(row.Subclasse));
        query->ParamByName("DENOMINACAO").SetValue(SeedText(row.Denominacao));
        query->ParamByName("NOTA_EXPLICATIVA").SetValue(SeedText(row.NotaExplicativa));
        query->ExecSQL();
    }
    // Reached only when each insert has succeeded; an exception from ExecSQL leaves the function
    // before the commit.
    transaction->Commit();
}

void LoadLcp116Seed(Platform::Db::IDBConnection& AConnection) {
    CheckLcp116Seed();
    const auto transaction = AConnection.BeginTransaction();
    const auto query = AConnection.CreateQuery();
    query->SetSQLText("INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES (:CODIGO, :DESCRICAO)");
    // Rows go in by their stored order, with the text code itself as CODIGO.
    for (const auto& row : Lcp116SeedRows()) {
        query->ParamByName("CODIGO").SetValue(SeedText(row.Codigo));
        query->ParamByName("DESCRICAO").SetValue(SeedText(row.Descricao));
        query->ExecSQL();
    }
    transaction->Commit();
}

} // namespace Zuv::Migrations
