// The readers of the NFS-e web API's REST runtime: ISO 8601 dates, Base64 of both alphabets, JSON answers
// read member by member with every scalar rule, the token answer, and response content through gzip, deflate
// and a character set. Each ends with a result or the runtime's own errors.
#include <cstdlib>
#include "FuzzSupport.h"
#include "OpenApiHttp.h"
#include "Zof2.Utils.h"

using namespace Zuv::Nfse::Api;

namespace {

void ReadEveryScalar(const TCustomJsonConverter& AConverter, const TJsonValue& AValue, int ADepth) {
    auto guarded = [](auto AReader) {
        try {
            AReader();
        } catch (const Platform::Rtl::EConvertError&) {
        }
    };
    guarded([&] { AConverter.IntegerFromJsonValue(&AValue); });
    guarded([&] { AConverter.Int64FromJsonValue(&AValue); });
    guarded([&] { AConverter.DoubleFromJsonValue(&AValue); });
    guarded([&] { AConverter.TDateTimeFromJsonValue(&AValue); });
    AConverter.StringFromJsonValue(&AValue);
    AConverter.BooleanFromJsonValue(&AValue);
    AConverter.TBytesFromJsonValue(&AValue);
    if (ADepth > 8)
        return;
    for (const auto& [name, member] : AValue.Members())
        ReadEveryScalar(AConverter, member, ADepth + 1);
    for (const auto& item : AValue.Items())
        ReadEveryScalar(AConverter, item, ADepth + 1);
}

IRestResponsePtr Response(const std::string& AContent, const char* AEncoding, const char* AContentType) {
    THttpRestResponse::THeaders headers{{"Content-Type", AContentType}};
    if (AEncoding)
        headers.emplace_back("Content-Encoding", AEncoding);
    return std::make_shared<THttpRestResponse>(200, std::move(headers), AContent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);

    TDateTime date;
    TryIso8601ToDateTime(text, date);

    const TBytes decoded = DecodeBase64(text);
    const std::string encoded = EncodeBase64(decoded);
    if (DecodeBase64(encoded) != decoded)
        std::abort(); // what we wrote does not read back

    const TCustomJsonConverter converter;
    if (const auto json = converter.Json().JsonToJsonValue(text))
        ReadEveryScalar(converter, *json, 0);

    TClientCredentialsTokenProvider provider;
    try {
        provider.ProcessTokenResponse(Response(text, nullptr, "application/json"));
    } catch (const EOpenApiClientException&) {
    } catch (const Platform::Rtl::EConvertError&) {
    }

    static const char* const charsets[] = {"text/plain", "text/plain; charset=iso-8859-1",
                                           "text/plain; charset=windows-1252", "text/plain; charset=utf-16",
                                           "text/plain; charset=\"bogus\""};
    const char* contentType = charsets[size % 5];
    for (const char* encoding : {static_cast<const char*>(nullptr), "gzip", "deflate"}) {
        try {
            Response(text, encoding, contentType)->ContentAsString();
        } catch (const Zof::EZDecompressionError&) {
        } catch (const EEncodingError&) {
        }
    }
    return 0;
}
