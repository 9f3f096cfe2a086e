// Raw request bytes as the listener reads them: the same parser with the listener's header and body limits,
// then what our code does with the request: the target split into path and query, the choice of module by
// prefix, the request log's header lines, query and body masking and login-path test, and the token
// middleware on the request's Authorization header. The URL-prefix reader gets the target too (it raises
// EHttpServerConfigError for anything it does not accept).
#include <charconv>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include "FuzzSupport.h"
#include "Platform.Http.Server.h"
#include "Vantrel.Middleware.Logging.h"
#include "Vantrel.XData.Jwt.h"

namespace http = boost::beast::http;
using namespace Platform::Http;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const THttpServerSettings settings;
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(settings.MaxHeaderSize));
    parser.body_limit(settings.MaxBodySize);
    parser.eager(true);
    boost::beast::error_code ec;
    std::size_t used = 0;
    while (used < size && !parser.is_done()) {
        std::size_t n = parser.put(boost::asio::buffer(data + used, size - used), ec);
        if (ec || n == 0)
            break;
        used += n;
    }
    if (!ec && !parser.is_done())
        parser.put_eof(ec);

    static const TUrlPrefix prefixes[] = {TUrlPrefix::Parse("http://+:8080/"),
                                          TUrlPrefix::Parse("http://+:8080/acesso"),
                                          TUrlPrefix::Parse("https://127.0.0.1:443/acesso/api")};
    if (!ec && parser.is_done()) {
        auto& req = parser.get();
        THttpHeaders headers;
        for (const auto& field : req)
            headers.Add(std::string(field.name_string()), std::string(field.value()));
        std::int64_t contentLength = 0;
        if (auto text = req[http::field::content_length]; !text.empty())
            std::from_chars(text.data(), text.data() + text.size(), contentLength);
        THttpServerContext context;
        THttpServerRequest& request = context.Request();
        const unsigned version = req.version();
        request.Assign(std::string(req.method_string()), std::string(req.target()),
                       static_cast<int>(version / 10), static_cast<int>(version % 10), "127.0.0.1", headers,
                       req.body(), contentLength);
        for (const auto& prefix : prefixes)
            (void)prefix.Matches(request.UriPath());
        (void)Vantrel::XData::THttpLogMasking::HeaderLines(request.Headers());
        (void)Vantrel::XData::THttpLogMasking::Content(request.Content(), 256);
        (void)Vantrel::XData::THttpLogMasking::IsLoginPath(request.UriPath());
        (void)Vantrel::XData::THttpLogMasking::Query(request.UriQuery());
        static Vantrel::XData::TJwtMiddleware jwt("chave-de-teste-do-fuzz");
        try {
            jwt.ProcessRequest(context, [](THttpServerContext& AContext) {
                if (const auto& user = AContext.Request().User())
                    (void)user->FindClaim("sub");
            });
        } catch (const EHttpServerException&) {
        }
    }
    // The body scanner on the bytes themselves, whatever the parser made of them.
    (void)Vantrel::XData::THttpLogMasking::Content(
        std::string_view(reinterpret_cast<const char*>(data), size),
        Vantrel::XData::THttpLogMasking::DefaultMaxContent);
    try {
        auto prefix = TUrlPrefix::Parse(ZuvFuzz::Text(data, size));
        (void)prefix.Matches("/acesso/api");
    } catch (const EHttpServerConfigError&) {
    }
    return 0;
}
