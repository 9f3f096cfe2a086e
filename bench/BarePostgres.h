// The database side of the bare baselines: on each server thread a libpq connection of the thread's own, with
// the benchmark's statements prepared once on it.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include <libpq-fe.h>
#include "Platform.Db.Connection.h"

namespace Bench {

class TBarePostgres {
public:
    // AStatements: name and SQL text of each statement to prepare ($1, $2... for its parameters).
    TBarePostgres(Platform::Db::TConnectionParams AParams,
                  std::vector<std::pair<std::string, std::string>> AStatements)
        : FParams(std::move(AParams)), FStatements(std::move(AStatements)) {}
    // The calling thread's connection, made and prepared on first use.
    PGconn* Connection() {
        PGconn*& c = ThreadConnection();
        if (c)
            return c;
        const std::string text[] = {FParams.Value("Server"), FParams.Value("Port"), FParams.Value("Database"),
                                    FParams.Value("User_Name"), FParams.Value("Password")};
        const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {text[0].c_str(), text[1].c_str(), text[2].c_str(),
                                text[3].c_str(), text[4].c_str(), nullptr};
        c = PQconnectdbParams(keys, values, 0);
        for (const auto& [name, sql] : FStatements)
            PQclear(PQprepare(c, name.c_str(), sql.c_str(), 0, nullptr));
        return c;
    }
    // Run on each server thread as it ends.
    static void ThreadEnd() {
        if (ThreadConnection())
            PQfinish(ThreadConnection());
        ThreadConnection() = nullptr;
    }

private:
    static PGconn*& ThreadConnection() {
        thread_local PGconn* connection = nullptr;
        return connection;
    }
    Platform::Db::TConnectionParams FParams;
    std::vector<std::pair<std::string, std::string>> FStatements;
};

} // namespace Bench
