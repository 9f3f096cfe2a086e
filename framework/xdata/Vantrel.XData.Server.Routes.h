// The route table of a REST module: the one place where the wire format of service operations is fixed.
//
//   path      {base}/{Stem}/{Operation}: Stem is the contract name without the leading "I" and a trailing
//             "Service" (IExercicioService -> Exercicio), Operation the declared name; exact match
//   input     GET and DELETE: arguments in the query string by parameter name (.../Get?Id=7); POST, PUT and
//             PATCH: the body is one JSON object with one member per parameter ({"Entity": {...}})
//   output    200 with JSON for a result; 204 for no result or a nil object; a list is {"value": [...]} and
//             takes the query options $top, $skip and $orderby (mapped member names only, "asc"/"desc")
//   errors    the status with {"error": {"code": <status>, "message": "<text>"}}; refusals of middleware stay
//             text/plain; a path or method without a route is 404; key violations and update conflicts 409; a
//             lost database connection 503 (a GET or HEAD runs once more first)
//   paths     split on "/" before escapes are decoded ("%2F" stays in its segment); HEAD answers as GET
//   dates     ISO 8601 (see TXDataSerializer)
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "Vantrel.XData.Reflection.h"

namespace Vantrel::XData {

struct RRoute {
    THttpMethod Method;
    std::string Path; // "Exercicio/Get", relative to the module's base URL
    std::shared_ptr<const TServiceContract> Contract;
    const TServiceOperation* Operation = nullptr;
};

class TRouteTable {
public:
    // Every operation of the contract; EVantrelCoreException for a path that another contract already has.
    void AddContract(std::shared_ptr<const TServiceContract> AContract);
    // The route of exactly that method and path; null when none.
    const RRoute* Find(THttpMethod AMethod, std::string_view APath) const;
    bool HasPath(std::string_view APath) const;
    const std::vector<RRoute>& Routes() const { return FRoutes; }

private:
    std::vector<RRoute> FRoutes;
    std::map<std::string, std::size_t, std::less<>> FIndex; // method + " " + path
};

// The query string as (name, value) pairs, percent escapes and "+" decoded; EXDataBadRequest for a broken
// escape or text that is not UTF-8.
std::vector<std::pair<std::string, std::string>> ParseQueryString(std::string_view AQuery);
std::string PercentDecode(std::string_view AText, bool APlusIsSpace);

// $top, $skip and $orderby of a list; EXDataBadRequest for a value that is not a count, a member the class
// does not map as a plain column, or any other "$" option.
struct RQueryOptions {
    int Top = -1;
    int Skip = 0;
    std::vector<std::pair<std::string, bool>> OrderBy; // member, ascending
    static RQueryOptions Parse(const std::vector<std::pair<std::string, std::string>>& AQuery,
                               const Platform::Orm::TClassMap& AMap);
    void ApplyTo(Platform::Orm::TCriteria<>& ACriteria) const;
};

// The answers of the wire format.
void WriteJsonResponse(THttpServerContext& AContext, int AStatusCode, const std::string& AJson);
void WriteErrorResponse(THttpServerContext& AContext, int AStatusCode, const std::string& AMessage);
void WriteNoContent(THttpServerContext& AContext);

} // namespace Vantrel::XData
