// The code tables that the migration steps load: the CNAE subclass tree (TI_CNAE) and the service list of
// Complementary Law 116/2003 (TI_LCP116), compiled into the program so that a new installation needs nothing
// beside it.
#pragma once
#include <span>

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Migrations {

// One row of TI_CNAE in table order; nullptr stands for NULL.
struct RCnaeSeedRow {
    int Codigo;
    const char* Sessao;
    const char* Divisao;
    const char* Grupo;
    const char* Classe;
    const char* Subclasse;
    const char* Denominacao;
    const char* NotaExplicativa;
};

struct RLcp116SeedRow {
    const char* Codigo;
    const char* Descricao;
};

// The rows in their stored order.
std::span<const RCnaeSeedRow> CnaeSeedRows();
std::span<const RLcp116SeedRow> Lcp116SeedRows();

// Rows per level of the CNAE tree (sections, divisions, groups, classes, subclasses) and in all.
inline constexpr int CnaeSeedLevelCounts[5] = {21, 87, 285, 673, 1318};
inline constexpr int CnaeSeedRowCount = 2384;
inline constexpr int Lcp116SeedRowCount = 238;
inline constexpr int Lcp116SeedVetoedCount = 5;

// Check the compiled rows against the counts above; Platform::Rtl::Exception naming the table otherwise.
void CheckCnaeSeed();
void CheckLcp116Seed();

// Insert every seed row into the (empty) table with one prepared statement inside one transaction of the
// connection: either all rows are written or none. The rows are checked first.
void LoadCnaeSeed(Platform::Db::IDBConnection& AConnection);
void LoadLcp116Seed(Platform::Db::IDBConnection& AConnection);

} // namespace Zuv::Migrations
