// JSON text of a query's records.
#pragma once
#include <string>

namespace Platform::Db {
class IDBQuery;
}

namespace Zuv::App {

class TFuncoesSO {
public:
    TFuncoesSO() = delete;
    // A compact JSON array with one object per record from the first: text as strings, 32-bit integers as
    // numbers, Booleans, dates "yyyy-mm-dd", date-times "yyyy-mm-dd hh:nn:ss", floating and fixed-point
    // values as numbers with at most four decimals, anything else (and NULL) as null; non-ASCII characters
    // escaped.
    static std::string DatasetToJSON(Platform::Db::IDBQuery& Dataset);
};

} // namespace Zuv::App
