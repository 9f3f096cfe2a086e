// The suite's server program: reads the host settings, mounts the modules and serves until SIGTERM or SIGINT;
// or registers one tenant in the access database.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include "Suite.Host.h"
#include "Vantrel.Logging.Appenders.h"

namespace {

const char* const SUsage =
    "Uso: zuv-server --settings <server.ini>\n"
    "     zuv-server --settings <server.ini> --register-tenant <slug> --cnpj <cnpj> --name <razão social>\n"
    "                --database <banco> --database-user <usuário>\n"
    "     (ao registrar uma empresa, a senha do banco de dados é lida da entrada padrão)\n";

// The host's messages from Info up, one line each on stderr.
class TStderrAppender : public Vantrel::Core::TVLogAppenderBase {
public:
    TStderrAppender() {
        using Vantrel::Core::TLogLevel;
        SetLevels(
            Vantrel::Core::TLogLevels{TLogLevel::Info, TLogLevel::Warn, TLogLevel::Error, TLogLevel::Fatal});
    }

protected:
    void DoSend(const Vantrel::Core::TLogEvent& AEvent) override {
        const std::string line = FormatLine(AEvent);
        std::lock_guard lock(FLock);
        std::cerr << line << std::endl;
    }

private:
    std::mutex FLock;
};

int Serve(const Suite::Host::RHostSettings& ASettings) {
    // Every thread the host starts inherits the blocked signals, so only the wait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Suite::Host::TSuiteHost host(ASettings, {std::make_shared<TStderrAppender>()});
    host.Start();
    std::cerr << "Servidor em execução (TLS na porta " << ASettings.TlsPort << ", HTTP na porta "
              << ASettings.HttpPort << ")." << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    std::cerr << "Sinal " << strsignal(received) << " recebido: parando o servidor." << std::endl;
    host.Stop();
    std::cerr << "Servidor parado." << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::cerr << SUsage;
            return 2;
        }
        options[name.substr(2)] = argv[++i];
    }
    static const char* const known[] = {"settings", "register-tenant", "cnpj",
                                        "name",     "database",        "database-user"};
    for (const auto& [name, value] : options)
        if (std::find(std::begin(known), std::end(known), name) == std::end(known)) {
            std::cerr << "Opção desconhecida --" << name << "\n" << SUsage;
            return 2;
        }
    if (!options.count("settings")) {
        std::cerr << SUsage;
        return 2;
    }
    try {
        const auto settings = Suite::Host::ReadHostSettings(options["settings"]);
        if (!options.count("register-tenant"))
            return Serve(settings);
        for (const char* required : {"cnpj", "name", "database", "database-user"})
            if (!options.count(required)) {
                std::cerr << "Falta a opção --" << required << "\n" << SUsage;
                return 2;
            }
        std::string password;
        std::getline(std::cin, password);
        if (password.empty()) {
            std::cerr << "A senha do banco de dados da empresa não foi informada na entrada padrão.\n";
            return 2;
        }
        Suite::Host::TSuiteHost::RegisterTenant(settings,
                                                {options["register-tenant"], options["cnpj"], options["name"],
                                                 options["database"], options["database-user"], password});
        std::cerr << "Empresa " << options["register-tenant"] << " registrada." << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
}
