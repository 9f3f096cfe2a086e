// Test support of the access module: a fresh access database with its tables and the object manager of a
// request made current (what the data services run on), people and tenants written straight into it, and the
// suite's test host with a local SMTP server, e-mail templates and requests with JSON bodies.
#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "Acesso.Entidades.h"
#include "Acesso.Senha.h"
#include "Config.Entidades.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Http.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Threads.h"
#include "Suite.Host.Bootstrap.h"
#include "Suite.Host.Testing.h"
#include "Vantrel.Email.Client.h"
#include "Vantrel.Email.Testing.h"
#include "Vantrel.Persistence.OperationContext.h"
#include "Vantrel.XData.Json.h"

namespace AcessoTest {

using namespace Suite::Acesso;
using Platform::Rtl::TValue;

// Fast digests: the tests log in often, and the iterations travel with each digest.
inline void FastDigests() {
    TSenhaUtils::SetIteracoes(1000);
}

// People, tenants and credentials written through a manager of the access model.
class TCadastro {
public:
    // The manager is asked for at each write: a fixture may give each request a new one.
    explicit TCadastro(std::function<Platform::Orm::TObjectManager&()> AManager)
        : FManager(std::move(AManager)) {}

    std::shared_ptr<TUsuario> Usuario(const std::string& AUsuario, const std::string& AEmail,
                                      const std::string& ASenhaArmazenada, bool ASuporte = false,
                                      bool AAtivo = true) {
        auto u = std::make_shared<TUsuario>();
        u->SetUsuario(AUsuario);
        u->SetNome("Nome de " + AUsuario);
        u->SetSenha(ASenhaArmazenada);
        u->SetAtivo(AAtivo);
        u->SetSuporte(ASuporte);
        u->SetPodeAlterarSenha(true);
        auto e = std::make_shared<TUsuarioEmail>();
        e->SetEmail(AEmail);
        e->SetPrincipal(true);
        u->Emails().Add(e);
        Commit([&] { FManager().Save(u); });
        return u;
    }
    std::shared_ptr<TEmpresaLicenciada> Empresa(const std::string& ASlug, const std::string& ACnpj) {
        auto e = std::make_shared<TEmpresaLicenciada>();
        e->SetCnpj(ACnpj);
        e->SetRazaoSocial("Empresa " + ASlug);
        e->SetSlug(ASlug);
        Commit([&] { FManager().Save(e); });
        return e;
    }
    std::shared_ptr<TUsuarioCredenciamento> Credenciar(const std::shared_ptr<TUsuario>& AUsuario,
                                                       const std::shared_ptr<TEmpresaLicenciada>& AEmpresa,
                                                       bool AAdministrador, bool AAtivo, int ADiasAtras) {
        auto c = std::make_shared<TUsuarioCredenciamento>();
        c->SetUsuario(AUsuario);
        c->SetEmpresaLicenciada(AEmpresa);
        c->SetAdministrador(AAdministrador);
        c->SetAtivo(AAtivo);
        c->SetDataHoraCredenciamento(Platform::Rtl::IncDay(Platform::Rtl::Now(), -ADiasAtras));
        Commit([&] { FManager().Save(c); });
        return c;
    }
    template <class F> void Commit(F&& AWork) {
        auto t = FManager().Connection()->BeginTransaction();
        AWork();
        FManager().Flush();
        t->Commit();
    }
    Platform::Orm::TObjectManager& Manager() { return FManager(); }

private:
    std::function<Platform::Orm::TObjectManager&()> FManager;
};

using TParametros = std::initializer_list<std::pair<const char*, TValue>>;

inline std::unique_ptr<Platform::Db::IDBQuery> Consulta(Platform::Db::IDBConnection& AConnection,
                                                        const std::string& ASql, TParametros AParams) {
    auto q = AConnection.CreateQuery();
    q->SetSQLText(ASql);
    for (const auto& [name, value] : AParams)
        q->ParamByName(name).SetValue(value);
    return q;
}

// One statement with bound values on a connection, for what the tests change behind the services' back.
inline void Exec(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                 TParametros AParams = {}) {
    Consulta(AConnection, ASql, AParams)->ExecSQL();
}

inline std::string Scalar(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                          TParametros AParams = {}) {
    auto q = Consulta(AConnection, ASql, AParams);
    q->Open();
    return q->Eof() || q->Fields()[0].IsNull() ? std::string() : q->Fields()[0].AsString();
}

// A fresh access database with its tables, and a manager of the access model made the current request's.
class TAcessoBanco {
public:
    TAcessoBanco() {
        FastDigests();
        Suite::Host::RegisterSuiteClasses();
        FConnection = FDatabase.Connect();
        Suite::Host::RunBootstrapScript(*FConnection, Suite::Host::TDatabaseKind::Acesso);
        Platform::Orm::TDatabaseManager update(FConnection, Platform::Orm::TMappingExplorer::Get("Acesso"));
        update.SetIgnoreConstraintName(true);
        update.UpdateDatabase();
        NovaRequisicao();
    }
    ~TAcessoBanco() {
        FScope.reset();
        FManager.reset();
    }
    // A new manager, as the next request would have: nothing cached from before.
    void NovaRequisicao() {
        FScope.reset();
        FManager = std::make_unique<Platform::Orm::TObjectManager>(
            FConnection, std::make_shared<Platform::Orm::TMappingExplorer>(
                             Platform::Orm::TMappingSetup().AddModel("Acesso")));
        FScope.emplace(*FManager);
    }
    Platform::Orm::TObjectManager& Manager() { return *FManager; }
    Platform::Db::IDBConnection& Connection() { return *FConnection; }
    // Another session on the same database.
    std::shared_ptr<Platform::Db::IDBConnection> NovaConexao() { return FDatabase.Connect(); }
    TCadastro Cadastro() {
        return TCadastro([this]() -> Platform::Orm::TObjectManager& { return *FManager; });
    }

private:
    Platform::Db::Testing::TTempPostgresDatabase FDatabase;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::unique_ptr<Platform::Orm::TObjectManager> FManager;
    std::optional<Vantrel::Persistence::TRequestOperationContext::TScope> FScope;
};

// The templates of the five e-mails, each naming its placeholders in another letter case, one twice.
inline void EscreverModelos(const std::filesystem::path& AFolder) {
    std::filesystem::create_directories(AFolder / "email");
    auto write = [&](const char* AName, const std::string& AText) {
        std::ofstream(AFolder / "email" / AName) << AText;
    };
    write("usuario_solicitacao_cadastro.html",
          "<html><body>\n<p>Conta {{usuario_email}}</p>\n<a href=\"{{LINK_ATIVACAO}}\">ativar</a>\n"
          "<p>{{Link_Ativacao}}</p>\n</body></html>\n");
    write("usuario_confirmacao_cadastro.html",
          "<p>Bem-vindo {{USUARIO_EMAIL}}</p>\n<a href=\"{{LINK}}\">entrar</a>\n");
    write("usuario_solicitacao_recuperacao_senha.html",
          "<p>Recuperar {{USUARIO_EMAIL}}</p>\n<a href=\"{{link_ativacao}}\">nova senha</a>\n");
    write("usuario_confirmacao_recuperacao_senha.html",
          "<p>Senha nova de {{USUARIO_EMAIL}}</p>\n<p>{{LINK}}</p>\n");
    write("usuario_erro_confirmacao_cadastro.html",
          "<p>Erro: {{MOTIVO}}</p><a href=\"{{LINK}}\">central</a>\n");
}

inline constexpr const char* SFrontEnd = "https://central.example.org";

// The token of a link in a mail body: what follows "token=" up to the closing quote, percent escapes undone.
inline std::string TokenDoLink(const std::string& ABody) {
    const auto at = ABody.find("reset?token=");
    if (at == std::string::npos)
        return {};
    const auto start = at + 12;
    const auto end = ABody.find('"', start);
    const std::string escaped = ABody.substr(start, end - start);
    std::string token;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '%' && i + 2 < escaped.size()) {
            token += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            token += escaped[i];
        }
    }
    return token;
}

// The message of an error answer, or the whole body when it is no error.
inline std::string Erro(const Platform::Http::Testing::TClientResponse& AResponse) {
    const auto json = Vantrel::XData::TJsonValue::ParseLenient(AResponse.Body);
    const auto* error = json && json->IsObject() ? json->Find("error") : nullptr;
    const auto* message = error ? error->Find("message") : nullptr;
    return message ? message->Text() : AResponse.Body;
}

// The rows of a list answer; none when the body holds no "value".
inline std::vector<Vantrel::XData::TJsonValue> Itens(const std::string& ABody) {
    const auto json = Vantrel::XData::TJsonValue::ParseLenient(ABody);
    const auto* value = json && json->IsObject() ? json->Find("value") : nullptr;
    return value && value->IsArray() ? value->Items() : std::vector<Vantrel::XData::TJsonValue>{};
}

// The member at the path of a JSON body; null when the body or a step is missing.
inline Vantrel::XData::TJsonValue Membro(const std::string& ABody, std::initializer_list<const char*> APath) {
    const auto json = Vantrel::XData::TJsonValue::ParseLenient(ABody);
    if (!json)
        return {};
    const Vantrel::XData::TJsonValue* at = &*json;
    for (const char* name : APath)
        if (at = at->IsObject() ? at->Find(name) : nullptr; !at)
            return {};
    return *at;
}

// What the host and its modules log, a line an event with its level's tag, for the tests to read.
class TCaptura : public Vantrel::Core::TLogAppenderBase {
public:
    // Every event is in once the task pool is idle.
    std::string Texto() {
        Platform::Rtl::TTask::WaitForIdle();
        std::lock_guard guard(FLock);
        return FText;
    }

protected:
    void DoSend(const Vantrel::Core::TLogEvent& AEvent) override {
        std::lock_guard guard(FLock);
        FText += std::string(Vantrel::Core::LogLevelTag(AEvent.Level)) + " " + AEvent.Msg + "\n";
    }

private:
    std::mutex FLock;
    std::string FText;
};

// The suite's test host with mail going to a local SMTP server over TLS and the templates in its data folder.
// Tests that need no tenant's modules start none: the host starts in a fraction of the time.
class TServidor {
public:
    // AContas changes the access settings before the host starts.
    explicit TServidor(std::vector<std::string> AEmpresas = {"demo", "outra"},
                       const std::function<void(Suite::Host::RContasSettings&)>& AContas = {})
        : Smtp(FCertificado.CertificateFile(), FCertificado.PrivateKeyFile()) {
        FastDigests();
        Host = std::make_unique<Suite::Host::Testing::TSuiteTestHost>(
            std::move(AEmpresas), Vantrel::Core::TLogAppenderList{Captura});
        auto& contas = Host->Settings().Contas;
        contas.SmtpServer = "127.0.0.1";
        contas.SmtpPort = Smtp.Port();
        contas.SmtpUser = "nao-responda@central.example.org";
        contas.SmtpPassword = "s3nh4-smtp";
        contas.FrontEnd = SFrontEnd;
        contas.PasswordIterations = 1000;
        if (AContas)
            AContas(contas);
        Vantrel::Core::TVantrelEmailClient::SetCaFile(FCertificado.CertificateFile());
        EscreverModelos(Host->DataFolder());
        Host->Start();
        FConnection = Host->Acesso().Connect();
        FManager = std::make_unique<Platform::Orm::TObjectManager>(
            FConnection, std::make_shared<Platform::Orm::TMappingExplorer>(
                             Platform::Orm::TMappingSetup().AddModel("Acesso")));
    }
    ~TServidor() { Vantrel::Core::TVantrelEmailClient::SetCaFile(""); }

    // POST of a JSON body (GET and DELETE carry none) with the bearer token.
    Platform::Http::Testing::TClientResponse Enviar(const std::string& AMethod, const std::string& AUrl,
                                                    const std::string& ABody = {},
                                                    const std::string& AToken = {}) const {
        Platform::Http::Testing::TClientRequest request(AMethod, AUrl);
        if (!ABody.empty())
            request.Headers.emplace_back("Content-Type", "application/json");
        if (!AToken.empty())
            request.Headers.emplace_back("Authorization", "Bearer " + AToken);
        request.Body = ABody;
        request.CaFile = Host->CaFile();
        return Platform::Http::Testing::Send(request);
    }
    std::string Login(const std::string& ALogin, const std::string& ASenha,
                      const std::string& ASistema = "web") const {
        const auto r = Enviar("POST", Host->GlobalUrl("login/Login/Login"),
                              Json({{"Login", ALogin}, {"Senha", ASenha}, {"Sistema", ASistema}}));
        return r.Status == 200 ? Vantrel::XData::TJsonValue::Parse(r.Body).Text() : std::string();
    }
    static std::string Json(std::initializer_list<std::pair<const char*, std::string>> AMembers) {
        auto o = Vantrel::XData::TJsonValue::Object();
        for (const auto& [name, value] : AMembers)
            o.Set(name, Vantrel::XData::TJsonValue::String(value));
        return o.ToString();
    }
    TCadastro Cadastro() {
        return TCadastro([this]() -> Platform::Orm::TObjectManager& { return *FManager; });
    }
    Platform::Db::IDBConnection& Banco() { return *FConnection; }
    std::string EmpresaId(const std::string& ASlug) {
        return Scalar(*FConnection, "SELECT ID FROM acesso.TB_EMPRESA_LICENCIADA WHERE SLUG = :S",
                      {{"S", TValue(ASlug)}});
    }
    std::shared_ptr<TEmpresaLicenciada> Empresa(const std::string& ASlug) {
        return FManager->Find<TEmpresaLicenciada>(TValue(EmpresaId(ASlug)));
    }

private:
    Platform::Http::Testing::TTestCertificate FCertificado;

public:
    std::shared_ptr<TCaptura> Captura = std::make_shared<TCaptura>();
    Vantrel::Core::Testing::TLocalSmtpServer Smtp;
    std::unique_ptr<Suite::Host::Testing::TSuiteTestHost> Host;

private:
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::unique_ptr<Platform::Orm::TObjectManager> FManager;
};

} // namespace AcessoTest
