// Test support of the suite's data modules: one test host per test executable (started on first use, shared
// by the tests, since building every tenant's modules is the costly part), requests with JSON bodies, tokens
// for any user and role, and single values read from a database.
#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Http.Testing.h"
#include "Suite.Host.Testing.h"

namespace Suite::Zuv::Testing {

using Suite::Host::Testing::TSuiteTestHost;

// The executable's host with the tenants "demo" and "outra", started.
TSuiteTestHost& Servidor();

// A token of the test secret for the user of the tenant (no tenant when ASlug is empty).
std::string TokenDe(const std::string& ASlug, const std::string& AUsuarioId, bool ASuporte = false);
// A token of the tenant's administrator, with the tenant's id from the access database.
std::string TokenDeAdministrador(const std::string& ASlug, const std::string& AUsuarioId);

// The request with the bearer token, a JSON body when given (POST, PUT, PATCH) and extra headers.
Platform::Http::Testing::TClientResponse
Enviar(const std::string& AMethod, const std::string& AUrl, const std::string& AToken,
       const std::string& ABody = {}, std::vector<std::pair<std::string, std::string>> AHeaders = {});

// The first field of the first row as text ("<none>" without a row, "<null>" for NULL).
std::string Valor(Platform::Db::IDBConnection& AConnection, const std::string& ASql);
// The statement run outside any transaction.
void Executar(Platform::Db::IDBConnection& AConnection, const std::string& ASql);

// Runs the shell command in the folder and answers its exit status and what it wrote to standard error (a
// generator's refusal).
struct RExecucao {
    int Status;
    std::string Erro;
};
RExecucao Rodar(const std::string& AComando, const std::string& APasta);

// The message of an error answer {"error": {"code": ..., "message": "..."}}; the body itself otherwise.
std::string Mensagem(const Platform::Http::Testing::TClientResponse& AResponse);

} // namespace Suite::Zuv::Testing
