// The reference data the public-accounting modules write when they are built: the budget classification of a
// tenant and the 2016 revenue classification of the global module.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Wox.Seed.Data.h"

namespace Platform::Db {
class IDBConnectionPool;
}
namespace Platform::Orm {
class TMappingExplorer;
}

namespace Suite::Wox {

// One code table of the budget classification and its rows.
struct RTabelaSemente {
    std::string Classe; // the mapped class, as the explorer names it
    std::vector<RCodigoDescricao> Linhas;
};

// The ten tables in the order they are filled.
const std::vector<RTabelaSemente>& TabelasClassificacaoOrcamentaria();

// Fills each of the ten tables of the model "Wox" that holds no row, table after table, each through a
// data-access object of its own over one connection of the pool (Replicate, Flush and Evict of every row). A
// table's rows are written in one transaction: either all are stored or none, so a start that fails fills the
// table again at the next start; a table that holds a row is left as it is. The first failure ends the
// seeding with its error, and the tables after it are not touched.
void SemearClassificacaoOrcamentaria(const std::shared_ptr<Platform::Db::IDBConnectionPool>& APool,
                                     const std::shared_ptr<Platform::Orm::TMappingExplorer>& AExplorer);

// Fills the 2016 revenue classification (model "WoxGlobal") when it holds no row: Save and Evict of every
// row, all in one transaction.
void SemearReceitaModelo2016(const std::shared_ptr<Platform::Db::IDBConnectionPool>& APool,
                             const std::shared_ptr<Platform::Orm::TMappingExplorer>& AExplorer);

} // namespace Suite::Wox
