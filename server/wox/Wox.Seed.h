// The reference data the public-accounting modules write when they are built: the budget classification of a
// tenant and the 2016 revenue classification of the global module.
#pragma once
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
    std::string Classe;   // the mapped class, as the explorer names it
    std::vector<RCodigoDescricao> Linhas;
};

// The ten tables in the order they are filled.
const std::vector<RTabelaSemente>& TabelasClassificacaoOrcamentaria();

// Fills each of the ten tables of the model "Wox" that holds no row. Each table is written in one transaction
// by one statement: either all its rows are stored or none, so a start that fails fills the table again at
// the next start; a table that holds a row is left as it is. The first failure ends the seeding with its
// error.
void SemearClassificacaoOrcamentaria(Platform::Db::IDBConnectionPool& APool,
                                     const Platform::Orm::TMappingExplorer& AExplorer);

// Fills the 2016 revenue classification (model "WoxGlobal") when it holds no row: the root rows and their 2016
// rows in one transaction.
void SemearReceitaModelo2016(Platform::Db::IDBConnectionPool& APool, const Platform::Orm::TMappingExplorer& AExplorer);

} // namespace Suite::Wox
