// The generic entity client of the public-accounting server: get, list, create, replace and delete.
#include "Vantrel.XData.Client.Wox.h"

#include <cctype>
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Format.h"
#include "UHttpCliente.h"
#include "Vantrel.Config.Interfaces.h"
#include "Vantrel.XData.Json.h"
#include "Vantrel.XData.Serializer.h"

namespace Zuv::App {

using Platform::Orm::TObjectRef;
using Vantrel::XData::TJsonValue;
using Vantrel::XData::TXDataSerializer;

namespace {

// A key as the entity-set path writes it: texts quoted with their quotes doubled, numbers as they are.
std::string KeyText(const Platform::Rtl::TValue& AValue) {
    // The variant's type decides, not the look of the text: the integer 42 gives 42, while the
    // string "42" gives '42'.
    if (AValue.Type() != Platform::Rtl::TVarType::String)
        return AValue.AsString();
    // Doubling keeps a quote inside the key from ending the literal early: O'Neil becomes
    // 'O''Neil'.
    std::string text = "'";
    for (char c : AValue.AsString()) {
        text += c;
        if (c == '\'')
            text += '\'';
    }
    return text + "'";
}

// Percent-encodes byte by byte, so a multi-byte character becomes several escapes. Quotes and
// parentheses pass through, which leaves the quoting added by KeyText readable in the path. The
// loop variable is unsigned because std::isalnum and the shift below need values from 0 to 255.
std::string Encode(const std::string& AText) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : AText) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '\'' || c == '(' ||
            c == ')')
            out += static_cast<char>(c);
        else {
            // The high four bits pick the first digit and the low four the second: '/' is 0x2F,
            // giving 2 and 15, so "%2F". A slash within a key therefore can't split the path.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Turns the parser's own exceptions into EXDataCliente, so Get and List report a malformed body
// with the same type as a failed call.
TJsonValue ParseAnswer(const std::string& ABody) {
    try {
        return TJsonValue::Parse(ABody);
    } catch (const std::exception&) {
        throw EXDataCliente("Resposta inválida do servidor: o conteúdo não é JSON.");
    }
}

} // namespace

// Server and port are read once, here: a client already built keeps its address when the
// configuration changes later. Both configuration interfaces must be resolvable from the global
// container before this runs.
TVantrelXDataClient::TVantrelXDataClient() : FExplorer(Platform::Orm::TMappingExplorer::Default()) {
    auto& container = Platform::Di::GlobalContainer();
    const bool production = container.Resolve<Vantrel::Core::IApplicationConfig>()->InProduction();
    const auto config = container.Resolve<Vantrel::Core::IXDataConfig>();
    FBaseUrl =
        Platform::Rtl::Format("http://%s:%d/wox", {production ? config->ProdServer() : config->TestServer(),
                                                   production ? config->ProdPort() : config->TestPort()});
}

// ABaseUrl is taken without a trailing slash, since Url puts one before the entity set's name.
TVantrelXDataClient::TVantrelXDataClient(std::string ABaseUrl,
                                         std::shared_ptr<const Platform::Orm::TMappingExplorer> AExplorer)
    : FBaseUrl(std::move(ABaseUrl)), FExplorer(std::move(AExplorer)) {}

std::string TVantrelXDataClient::Url(std::type_index AClazz) const {
    return FBaseUrl + "/" + Vantrel::XData::EntitySetName(FExplorer->GetClassMap(AClazz));
}

// Address of one existing entity, used by Put and Delete. The key comes from the instance through
// its mapping; a class with no key column or a composite one throws here, before a request is
// sent. A key of 7 ends the address in "(7)".
std::string TVantrelXDataClient::Url(const TObjectRef& AEntity) const {
    const auto& map = FExplorer->GetClassMap(AEntity.Class);
    const auto ids = map.GetIdValues(AEntity.Instance.get());
    if (ids.size() != 1)
        throw EXDataCliente("A entidade " + Vantrel::XData::EntitySetName(map) +
                            " não tem uma chave simples.");
    return Url(AEntity.Class) + "(" + Encode(KeyText(ids.front())) + ")";
}

// Each operation goes through here. It returns the body only for a 2xx status and throws
// EXDataCliente for the rest, so callers need no status check of their own.
std::string TVantrelXDataClient::Call(const std::string& AMetodo, const std::string& AUrl,
                                      const std::string& ACorpo) const {
    RRequisicaoHttp request;
    request.Metodo = AMetodo;
    request.Url = AUrl;
    request.Corpo = ACorpo;
    request.Protocolos = "http,https";
    request.Cabecalhos = {"Content-Type: application/json", "Accept: application/json"};
    const RRespostaHttp answer = THttpCliente::Executar(request);
    // No usable HTTP answer came back, so there is no status to look at and the transport's own
    // text is reported.
    if (!answer.Ok)
        throw EXDataCliente("Falha na comunicação com o servidor: " + answer.Erro);
    if (answer.Status >= 200 && answer.Status < 300)
        return answer.Corpo;
    // Fallback text when the body isn't the expected error object; at most 500 bytes, so a long
    // HTML page doesn't fill the message.
    std::string message = answer.Corpo.substr(0, 500);
    // Looks for {"error":{"message":"..."}}. A step that doesn't match leaves the fallback in
    // place, and a body that isn't JSON is ignored here so that the status is still reported. A
    // 404 with the message "X" ends as "O servidor respondeu 404: X".
    try {
        const TJsonValue error = TJsonValue::Parse(answer.Corpo);
        if (const TJsonValue* e = error.IsObject() ? error.Find("error") : nullptr)
            if (const TJsonValue* m = e->IsObject() ? e->Find("message") : nullptr; m && m->IsString())
                message = m->Text();
    } catch (const std::exception&) {
    }
    throw EXDataCliente("O servidor respondeu " + std::to_string(answer.Status) + ": " + message);
}

// The key is given apart from an entity, so it is written straight into the address without the
// single-key check that Url makes for an instance.
TObjectRef TVantrelXDataClient::Get(std::type_index AClazz, const Platform::Rtl::TValue& AIdValue) {
    const std::string body = Call("GET", Url(AClazz) + "(" + Encode(KeyText(AIdValue)) + ")", "");
    const TJsonValue json = ParseAnswer(body);
    if (!json.IsObject())
        throw EXDataCliente("Resposta inválida do servidor: a entidade não é um objeto.");
    return TXDataSerializer(FExplorer).FromJson(json, AClazz);
}

// AQuery goes into the address as given, without passing through Encode, so the caller escapes
// reserved characters in it. Empty text leaves out the "?" as well.
std::vector<TObjectRef> TVantrelXDataClient::List(std::type_index AClazz, const std::string& AQuery) {
    const std::string body = Call("GET", Url(AClazz) + (AQuery.empty() ? "" : "?" + AQuery), "");
    const TJsonValue json = ParseAnswer(body);
    // The pointer is null both when the answer isn't an object and when it lacks "value". An empty
    // array passes the check and gives an empty list.
    const TJsonValue* value = json.IsObject() ? json.Find("value") : nullptr;
    if (!value || !value->IsArray())
        throw EXDataCliente("Resposta inválida do servidor: a lista não tem \"value\".");
    const TXDataSerializer serializer(FExplorer);
    std::vector<TObjectRef> list;
    for (const TJsonValue& item : value->Items())
        list.push_back(serializer.FromJson(item, AClazz));
    return list;
}

// Sent to the set's address, without a key. The answer's body is dropped, so values the server
// assigned are not copied back into AEntity.
void TVantrelXDataClient::Post(const TObjectRef& AEntity) {
    Call("POST", Url(AEntity.Class), TXDataSerializer(FExplorer).ToText(AEntity));
}

// The entity's own key picks the record to replace, so changing the key in memory first would
// address another record.
void TVantrelXDataClient::Put(const TObjectRef& AEntity) {
    Call("PUT", Url(AEntity), TXDataSerializer(FExplorer).ToText(AEntity));
}

void TVantrelXDataClient::Delete(const TObjectRef& AEntity) {
    Call("DELETE", Url(AEntity), "");
}

} // namespace Zuv::App
