// Test support of the suite's data modules.
#include "Suite.Modulos.Testing.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <gtest/gtest.h>
#include "Platform.Db.Query.h"
#include "Vantrel.XData.Json.h"
#include "Vantrel.XData.Jwt.h"

namespace Suite::Zuv::Testing {

namespace {

// Stops the host and drops its databases when the tests end, before the process's static objects (the class
// registries the host's threads still use) go.
class TAmbienteServidor : public ::testing::Environment {
public:
    // The host is started by the first caller rather than in a SetUp, because the environment may
    // be registered while tests are already running. An executable whose tests never ask for it
    // never pays for the start.
    TSuiteTestHost& Host() {
        if (!FHost) {
            FHost = std::make_unique<TSuiteTestHost>();
            FHost->Start();
        }
        return *FHost;
    }
    void TearDown() override { FHost.reset(); }

private:
    std::unique_ptr<TSuiteTestHost> FHost;
};

} // namespace

TSuiteTestHost& Servidor() {
    // gtest owns and tears down the environment.
    static TAmbienteServidor* ambiente =
        static_cast<TAmbienteServidor*>(::testing::AddGlobalTestEnvironment(new TAmbienteServidor));
    // The static above registers the environment once, on the first call; later calls go straight
    // to the same host.
    return ambiente->Host();
}

namespace {

std::string AssinarToken(const std::string& AEmpresaId, const std::string& ASlug,
                         const std::string& AUsuarioId, bool ASuporte, bool AAdministrador) {
    using Vantrel::XData::TJsonValue;
    // Whole seconds since the epoch, the unit in which a JWT states its expiry.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    auto usuario = TJsonValue::Object();
    usuario.Set("id", TJsonValue::String(AUsuarioId));
    usuario.Set("nome", TJsonValue::String("Usuário " + AUsuarioId));
    usuario.Set("suporte", TJsonValue::Boolean(ASuporte));
    auto payload = TJsonValue::Object();
    // The token is valid for one hour from signing: signed at 1700000000, it expires at
    // 1700003600.
    payload.Set("exp", TJsonValue::Integer(now + 3600));
    payload.Set("usuario", std::move(usuario));
    // Without a slug the whole "empresa" object is left out, so AEmpresaId and AAdministrador have
    // no effect on such a token.
    if (!ASlug.empty()) {
        auto empresa = TJsonValue::Object();
        empresa.Set("id", TJsonValue::String(AEmpresaId));
        empresa.Set("slug", TJsonValue::String(ASlug));
        empresa.Set("nome", TJsonValue::String("Empresa " + ASlug));
        empresa.Set("administrador", TJsonValue::Boolean(AAdministrador));
        payload.Set("empresa", std::move(empresa));
    }
    // The list is present but empty, so the token itself names no permission. Tests that expect a
    // write to be refused rely on this.
    payload.Set("permissoes", TJsonValue::Array());
    return Vantrel::XData::TJwt::Sign(payload.ToString(), Suite::Host::Testing::STestTokenSecret);
}

} // namespace

std::string TokenDe(const std::string& ASlug, const std::string& AUsuarioId, bool ASuporte) {
    // The tenant id is made up from the slug, "e-demo" for "demo", and matches no row on purpose
    // of access. Use TokenDeAdministrador where the real id matters.
    return AssinarToken("e-" + ASlug, ASlug, AUsuarioId, ASuporte, false);
}

std::string TokenDeAdministrador(const std::string& ASlug, const std::string& AUsuarioId) {
    // Servidor() starts the host if needed, so the access database exists before it is queried.
    auto acesso = Servidor().Acesso().Connect();
    auto q = acesso->CreateQuery();
    q->SetSQLText("SELECT ID FROM acesso.TB_EMPRESA_LICENCIADA WHERE SLUG = :SLUG");
    q->ParamByName("SLUG").SetValue(Platform::Rtl::TValue(ASlug));
    q->Open();
    // An unknown slug stops the test here, instead of signing a token with an empty tenant id that
    // would fail later and less clearly.
    if (q->Eof())
        throw std::runtime_error("no tenant " + ASlug);
    return AssinarToken(q->Fields()[0].AsString(), ASlug, AUsuarioId, false, true);
}

Platform::Http::Testing::TClientResponse Enviar(const std::string& AMethod, const std::string& AUrl,
                                                const std::string& AToken, const std::string& ABody,
                                                std::vector<std::pair<std::string, std::string>> AHeaders) {
    Platform::Http::Testing::TClientRequest request(AMethod, AUrl, std::move(AHeaders), ABody);
    // These headers are appended to the caller's and replace none, so a test that passes its own
    // Content-Type with a body, or its own Authorization with a token, sends both.
    if (!ABody.empty())
        request.Headers.emplace_back("Content-Type", "application/json");
    if (!AToken.empty())
        request.Headers.emplace_back("Authorization", "Bearer " + AToken);
    // The request is given the host's own CA file, which makes any call to Enviar start the host.
    request.CaFile = Servidor().CaFile();
    return Platform::Http::Testing::Send(request);
}

std::string Valor(Platform::Db::IDBConnection& AConnection, const std::string& ASql) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText(ASql);
    query->Open();
    // The two markers keep a missing row, a NULL and an empty string apart, so a test can compare
    // the answer with one string in all three cases.
    if (query->Eof())
        return "<none>";
    const auto& field = query->Fields()[0];
    return field.IsNull() ? std::string("<null>") : field.AsString();
}

void Executar(Platform::Db::IDBConnection& AConnection, const std::string& ASql) {
    AConnection.CreateQuery()->ExecSQL(ASql);
}

RExecucao Rodar(const std::string& AComando, const std::string& APasta) {
    // The path reaches the shell unquoted, so the folder's name must hold no spaces or shell
    // characters. Each run in the same folder overwrites the previous output.
    const std::string saida = APasta + "/stderr.txt";
    // This is the raw value of std::system, which on POSIX is a wait status: an exit code of 1
    // reads as 256. Compare it with zero only.
    const int status = std::system((AComando + " 2> " + saida).c_str());
    std::ifstream erro(saida);
    return {status, std::string((std::istreambuf_iterator<char>(erro)), std::istreambuf_iterator<char>())};
}

std::string Mensagem(const Platform::Http::Testing::TClientResponse& AResponse) {
    // A body that is not JSON makes Parse throw, and the empty handler lets the function fall
    // through to the raw body. JSON without an error message takes the same way out, so a failed
    // comparison still shows what the server sent.
    try {
        const auto json = Vantrel::XData::TJsonValue::Parse(AResponse.Body);
        if (const auto* error = json.Find("error"))
            if (const auto* message = error->Find("message"))
                return message->Text();
    } catch (const std::exception&) {
    }
    return AResponse.Body;
}

} // namespace Suite::Zuv::Testing
