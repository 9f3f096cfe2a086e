// The route table, the query string and its list options, and the answers of the wire format.
#include "Vantrel.XData.Server.Routes.h"

#include <algorithm>
#include <charconv>
#include "Vantrel.Exceptions.h"

namespace Vantrel::XData {

namespace {

// Finds the service operation for a request, reads its query string and writes its answer.
// AddContract turns each operation of a contract into a route, kept in FRoutes in the order added,
// while FIndex maps this key (method number, blank, path) to a position there for Find. Query text
// goes through ParseQueryString, which splits it and then decodes it; RQueryOptions::Parse checks
// the list options against the class map, and ApplyTo hands them to a criteria. Bad client input
// is thrown as EXDataBadRequest, and both JSON writers end in WriteJsonResponse.
std::string MethodKey(THttpMethod AMethod, std::string_view APath) {
    return std::to_string(static_cast<int>(AMethod)) + " " + std::string(APath);
}

} // namespace

void TRouteTable::AddContract(std::shared_ptr<const TServiceContract> AContract) {
    const std::string stem = AContract->Stem();
    for (const auto& op : AContract->Operations) {
        // The route points into the contract's own Operations, so it also holds the shared_ptr
        // that keeps them alive.
        RRoute route{op.Method, stem + "/" + op.Name, AContract, &op};
        // Compares the path alone, not the method: two operations cannot share a path even if one
        // is a GET and the other a POST.
        for (const auto& r : FRoutes)
            if (r.Path == route.Path)
                throw Vantrel::Core::EVantrelCoreException("Route " + route.Path + " of " + AContract->Name +
                                                           " is already served by " + r.Contract->Name);
        // The size before the push_back is the position the new route will get, so the index entry
        // must be made first.
        FIndex.emplace(MethodKey(route.Method, route.Path), FRoutes.size());
        FRoutes.push_back(std::move(route));
    }
}

// The pointer leads into FRoutes, which may move its elements when a later AddContract grows it;
// do not keep it across one.
const RRoute* TRouteTable::Find(THttpMethod AMethod, std::string_view APath) const {
    auto it = FIndex.find(MethodKey(AMethod, APath));
    return it == FIndex.end() ? nullptr : &FRoutes[it->second];
}

// Scans the routes because the keys of FIndex start with a method; true when the path exists under
// any method.
bool TRouteTable::HasPath(std::string_view APath) const {
    for (const auto& r : FRoutes)
        if (r.Path == APath)
            return true;
    return false;
}

// Decodes one piece of a URL. APlusIsSpace is for query strings, where "+" means a blank;
// otherwise a "+" is kept as it is.
std::string PercentDecode(std::string_view AText, bool APlusIsSpace) {
    std::string out;
    out.reserve(AText.size());
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        if (c == '+' && APlusIsSpace) {
            out += ' ';
        } else if (c == '%') {
            int v = 0;
            // Both digits must exist before they are read: "%4" at the end of the text has i + 2
            // equal to the size and is refused.
            if (i + 2 >= AText.size())
                throw EXDataBadRequest("Broken percent escape in the URL");
            auto [end, ec] = std::from_chars(AText.data() + i + 1, AText.data() + i + 3, v, 16);
            // from_chars stops quietly at the first character that is no hex digit, so "%4G" would
            // pass as 4 without the test of the end.
            if (ec != std::errc() || end != AText.data() + i + 3)
                throw EXDataBadRequest("Broken percent escape in the URL");
            out += static_cast<char>(v);
            i += 2;
        } else {
            out += c;
        }
    }
    // Checked on the whole result, since one character can be spread over several escapes:
    // "%C3%A9" is a single letter.
    if (!IsValidUtf8(out))
        throw EXDataBadRequest("URL text that is not UTF-8");
    return out;
}

// Splits on "&" and "=" before decoding, so an escaped "%26" or "%3D" stays inside its value.
// "?Id=7&&x" gives (Id, 7) and (x, empty). Duplicate names are kept, in the order they came.
std::vector<std::pair<std::string, std::string>> ParseQueryString(std::string_view AQuery) {
    std::vector<std::pair<std::string, std::string>> result;
    if (!AQuery.empty() && AQuery.front() == '?')
        AQuery.remove_prefix(1);
    while (!AQuery.empty()) {
        const std::size_t amp = AQuery.find('&');
        const std::string_view item = AQuery.substr(0, amp);
        AQuery = amp == std::string_view::npos ? std::string_view{} : AQuery.substr(amp + 1);
        if (item.empty())
            continue;
        const std::size_t eq = item.find('=');
        result.emplace_back(PercentDecode(item.substr(0, eq), true),
                            eq == std::string_view::npos ? std::string()
                                                         : PercentDecode(item.substr(eq + 1), true));
    }
    return result;
}

namespace {

// Accepts decimal digits only, from 0 to the largest int: empty text, "-1", "12x" and an
// overflowing number are all refused.
int CountOption(const std::string& name, const std::string& value) {
    int v = -1;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || v < 0)
        throw EXDataBadRequest("Query option " + name + " expects a count, not \"" + value + "\"");
    return v;
}

// Searches every level of the class chain. Join columns of associations and lazy columns do not
// count, so a list cannot be ordered by them.
bool IsPlainMember(const Platform::Orm::TClassMap& map, const std::string& member) {
    for (const auto* level : map.Chain())
        for (const auto& c : level->Columns)
            if (c.MemberName == member && c.AssociationMember.empty() && !c.Lazy)
                return true;
    return false;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

} // namespace

RQueryOptions RQueryOptions::Parse(const std::vector<std::pair<std::string, std::string>>& AQuery,
                                   const Platform::Orm::TClassMap& AMap) {
    RQueryOptions o;
    std::vector<std::string> seen;
    for (const auto& [name, value] : AQuery) {
        // Names without "$" are not list options and are skipped here without an error.
        if (name.empty() || name[0] != '$')
            continue;
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            throw EXDataBadRequest("Query option " + name + " given twice");
        seen.push_back(name);
        if (name == "$top") {
            o.Top = CountOption(name, value);
        } else if (name == "$skip") {
            o.Skip = CountOption(name, value);
        } else if (name == "$orderby") {
            std::string_view rest = value;
            // Takes one item per round. "Nome desc, Id" gives (Nome, false), then (Id, true), if
            // both are plain members. An empty item, as after a trailing comma, fails the member
            // test.
            while (true) {
                const std::size_t comma = rest.find(',');
                std::string item = Trim(rest.substr(0, comma));
                bool ascending = true;
                const std::size_t blank = item.find(' ');
                const std::string member = item.substr(0, blank);
                if (!IsPlainMember(AMap, member))
                    throw EXDataBadRequest("Query option $orderby: \"" + member + "\" is not a member of " +
                                           EntitySetName(AMap));
                if (blank != std::string::npos) {
                    const std::string direction = Trim(std::string_view(item).substr(blank + 1));
                    if (direction == "desc")
                        ascending = false;
                    else if (direction != "asc")
                        throw EXDataBadRequest("Query option $orderby: \"" + direction +
                                               "\" is neither asc nor desc");
                }
                for (const auto& earlier : o.OrderBy)
                    if (earlier.first == member)
                        throw EXDataBadRequest("Query option $orderby names \"" + member + "\" twice");
                item = member;
                o.OrderBy.emplace_back(item, ascending);
                if (comma == std::string_view::npos)
                    break;
                rest = rest.substr(comma + 1);
            }
        } else {
            throw EXDataBadRequest("Query option " + name + " is not supported");
        }
    }
    return o;
}

// Top is -1 when not given, so a "$top=0" still reaches Take; a Skip of 0 changes nothing and is
// left out.
void RQueryOptions::ApplyTo(Platform::Orm::TCriteria<>& ACriteria) const {
    for (const auto& [member, ascending] : OrderBy)
        ACriteria.AddOrder(member, ascending);
    if (Top >= 0)
        ACriteria.Take(Top);
    if (Skip > 0)
        ACriteria.Skip(Skip);
}

// Status and content type are set before the body is written, and Close ends the answer, so
// nothing may be written after this call.
void WriteJsonResponse(THttpServerContext& AContext, int AStatusCode, const std::string& AJson) {
    auto& response = AContext.Response();
    response.SetStatusCode(AStatusCode);
    response.SetContentType("application/json; charset=utf-8");
    response.Write(AJson);
    response.Close();
}

// The status is repeated as "code" in the body. Building it through TJsonValue leaves the escaping
// of quotes in AMessage to the serializer.
void WriteErrorResponse(THttpServerContext& AContext, int AStatusCode, const std::string& AMessage) {
    TJsonValue error = TJsonValue::Object();
    error.Set("code", TJsonValue::Integer(AStatusCode));
    error.Set("message", TJsonValue::String(AMessage));
    TJsonValue body = TJsonValue::Object();
    body.Set("error", std::move(error));
    WriteJsonResponse(AContext, AStatusCode, body.ToString());
}

void WriteNoContent(THttpServerContext& AContext) {
    auto& response = AContext.Response();
    response.SetStatusCode(204);
    response.Close();
}

} // namespace Vantrel::XData
