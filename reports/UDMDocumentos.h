// The municipality's parameters row of every report's header ("frParametros"), read fresh for each launch.
#pragma once
#include <memory>
#include "Platform.Report.Data.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Reports {

class TdmDocumentos {
public:
    TdmDocumentos() = delete;
    // The statement of qParametros: the first parameters row with its street, street type, city and district.
    static const char* const SQL_qParametros;
    // A new row set "frParametros" read with a new query: at most one row, with the calculated UF_DESCRICAO
    // (the state's preposition and name). Left joins: a row without street or district still gives its name
    // and CNPJ, with those parts empty.
    static std::shared_ptr<Platform::Report::TRowSet> qParametros(Platform::Db::IDBConnection& AConnection);
};

} // namespace Zuv::Reports
