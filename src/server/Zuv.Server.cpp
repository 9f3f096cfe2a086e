// The suite's server program: reads the host settings, mounts the modules and serves until SIGTERM or SIGINT;
// or registers one tenant, one support user or one tenant administrator in the access database.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include "Common.ValidationUtils.h"
#include "Platform.Rtl.Exceptions.h"
#include "Suite.Host.h"
#include "Suite.Host.Appender.h"

namespace {

// Turns the command line into one run of the host: without a command it serves, with one it
// registers a tenant or a user and ends. main collects the options into a map, refuses unknown
// names, reads the settings and then branches. Passwords come from ReadSecret, and a CNPJ is
// checked first and then brought to its stored form before it goes to the host. Serve blocks the
// two stop signals before it creates the host and waits for one of them to stop it. Messages go to
// the standard error.
const char* const SUsage =
    "Uso: zuv-server --settings <server.ini>\n"
    "     zuv-server --settings <server.ini> --register-tenant <slug> --cnpj <cnpj> --name <razão social>\n"
    "                --database <banco> --database-user <usuário>\n"
    "     zuv-server --settings <server.ini> --add-support-user <usuário> --name <nome> --email <e-mail>\n"
    "     zuv-server --settings <server.ini> --add-administrator <usuário> --tenant <slug>\n"
    "                [--name <nome> --email <e-mail>]\n"
    "     (as senhas, do banco de dados da empresa ou do usuário, são lidas da entrada padrão, nunca da "
    "linha\n"
    "     de comando; o administrador que já é usuário recebe só a credencial e mantém a sua senha)\n";

// One line of the standard input; on a terminal asked for without echo, and asked twice.
std::string ReadSecret(const std::string& APrompt) {
    // Piped input is read once, without prompt or repetition, so a script sends the password as a
    // single line. At end of input the line is empty; the caller decides what that means.
    if (!::isatty(STDIN_FILENO)) {
        std::string line;
        std::getline(std::cin, line);
        // getline removes only the line feed, so input with CRLF ends would leave "\r" as the last
        // character of the password. Spaces are kept.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    termios saved{};
    ::tcgetattr(STDIN_FILENO, &saved);
    // Only the echo bit is cleared; the terminal stays in line mode, so getline still returns at
    // Enter and backspace still works.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The echo is off just for the one line and the saved state returns after it. TCSAFLUSH drops
    // input typed before the prompt, so that stray keys do not become part of the password.
    const auto ask = [&](const std::string& APromptText) {
        std::cerr << APromptText << std::flush;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::string line;
        std::getline(std::cin, line);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter key was not echoed either, so the line break is written here.
        std::cerr << std::endl;
        return line;
    };
    const std::string first = ask(APrompt + ": ");
    // The second line is compared exactly, case and spaces included; a difference ends the command
    // through the exception instead of asking again.
    if (ask("Repita: ") != first)
        throw Platform::Rtl::EArgumentException("As senhas informadas não conferem.");
    return first;
}

std::string CnpjInvalido(const std::string& ACnpj) {
    return "CNPJ inválido \"" + ACnpj +
           "\": informe os 14 caracteres do CNPJ (dígitos, ou letras e dígitos na forma alfanumérica), com "
           "os dois "
           "dígitos verificadores corretos.";
}

// A valid CNPJ as the tenant's row keeps it: its 14 characters without separators, letters in upper case.
std::string CnpjArmazenado(const std::string& ACnpj) {
    std::string stored;
    // Plain range tests keep the result independent of the locale. "12.abc.345/01de-35" becomes
    // "12ABC34501DE35": the dots, slash and hyphen fall out and the letters are raised.
    for (char c : ACnpj)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            stored += c;
        else if (c >= 'a' && c <= 'z')
            stored += static_cast<char>(c - 'a' + 'A');
    return stored;
}

int Serve(const Suite::Host::RHostSettings& ASettings) {
    // Every thread the host starts inherits the blocked signals, so only the wait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The host is created after the mask is set, as a thread takes its signal mask from the one
    // that creates it. An exception from here or from Start leaves Serve and is reported by main.
    Suite::Host::TSuiteHost host(ASettings,
                                 {std::make_shared<Suite::Host::THostAppender>(ASettings.Logging)});
    host.Start();
    // The start's own lines come first.
    Vantrel::Core::TVLogger::Flush();
    std::cerr << "Servidor em execução (TLS na porta " << ASettings.TlsPort << ", HTTP na porta "
              << ASettings.HttpPort << ")." << std::endl;
    int received = 0;
    // Blocks this thread until one of the two signals is pending. No handler runs, so the stop
    // below is ordinary code and may lock, allocate and write.
    sigwait(&signals, &received);
    std::cerr << (received == SIGINT ? "Sinal de interrupção" : "Sinal de término")
              << " recebido: parando o servidor." << std::endl;
    host.Stop();
    std::cerr << "Servidor parado." << std::endl;
    return 0;
}

} // namespace

// Returns 0 when the command is done or the server was stopped, 1 when an exception ends it, and 2
// when the command line or the input is refused here.
int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Options come in pairs of name and value. A name without "--" or without a following
        // argument ends in the usage text.
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::cerr << SUsage;
            return 2;
        }
        // The inner increment consumes the value, so it may itself begin with "--". A repeated
        // option keeps its last value. "--settings a.ini" is stored as "settings" with "a.ini".
        options[name.substr(2)] = argv[++i];
    }
    static const char* const known[] = {"settings",          "register-tenant", "cnpj",  "name",
                                        "database",          "database-user",   "email", "add-support-user",
                                        "add-administrator", "tenant"};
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
        const int commands =
            static_cast<int>(options.count("register-tenant") + options.count("add-support-user") +
                             options.count("add-administrator"));
        // The three command options exclude each other; their counts are 0 or 1, so the sum is the
        // number of commands given.
        if (commands > 1) {
            std::cerr << "Informe um só comando.\n" << SUsage;
            return 2;
        }
        if (commands == 0)
            return Serve(settings);
        if (!options.count("register-tenant")) {
            const bool suporte = options.count("add-support-user") > 0;
            Suite::Host::RUserRegistration user;
            user.Login = suporte ? options["add-support-user"] : options["add-administrator"];
            user.Nome = options["name"];
            user.Email = options["email"];
            user.Suporte = suporte;
            if (suporte) {
                for (const char* required : {"name", "email"})
                    if (!options.count(required)) {
                        std::cerr << "Falta a opção --" << required << "\n" << SUsage;
                        return 2;
                    }
            } else if (!options.count("tenant")) {
                std::cerr << "Falta a opção --tenant\n" << SUsage;
                return 2;
            }
            user.AdministratorOf = options["tenant"];
            user.Password = ReadSecret("Senha do usuário " + user.Login);
            // The result only chooses the wording for an administrator: a new user, or an existing
            // one that received the credential.
            const bool novo = Suite::Host::TSuiteHost::RegisterUser(settings, user);
            if (suporte)
                std::cerr << "Usuário de suporte " << user.Login << " registrado." << std::endl;
            else
                std::cerr << (novo ? "Usuário " : "Usuário existente ") << user.Login
                          << " credenciado como administrador da empresa " << user.AdministratorOf << "."
                          << std::endl;
            return 0;
        }
        for (const char* required : {"cnpj", "name", "database", "database-user"})
            if (!options.count(required)) {
                std::cerr << "Falta a opção --" << required << "\n" << SUsage;
                return 2;
            }
        const std::string cnpj = options["cnpj"];
        // The check runs before the password is asked for, so a mistyped number is refused at
        // once. It sees the text as typed; the separators are removed only for the registration.
        if (!Zof::TDocumentsUtils::IsValidCnpj(cnpj)) {
            std::cerr << CnpjInvalido(cnpj) << std::endl;
            return 2;
        }
        const std::string password = ReadSecret("Senha do banco de dados da empresa");
        if (password.empty()) {
            std::cerr << "A senha do banco de dados da empresa não foi informada na entrada padrão.\n";
            return 2;
        }
        // The braces fill the registration by position: slug, CNPJ, name, database, database user,
        // password. The order here must follow that of the type's fields.
        Suite::Host::TSuiteHost::RegisterTenant(settings, {options["register-tenant"], CnpjArmazenado(cnpj),
                                                           options["name"], options["database"],
                                                           options["database-user"], password});
        std::cerr << "Empresa " << options["register-tenant"] << " registrada." << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
}
