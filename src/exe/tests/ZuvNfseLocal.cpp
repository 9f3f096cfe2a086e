// The local double of the NFS-e web API and its token service as a program of its own, for the tests that
// drive the built program: it listens on loopback, writes its plain-HTTP base address
// ("http://127.0.0.1:<port>") to the file named by its argument once it answers, and serves until SIGTERM or
// SIGINT, or until the process that started it has gone. A second argument is the municipality's CNPJ, which
// its tenant profile then names.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <pthread.h>
#include <unistd.h>
#include "Zuv.Nfse.Api.Testing.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "uso: %s <arquivo do endereço> [CNPJ da prefeitura]\n", argv[0]);
        return 2;
    }
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    // Blocked before the listener's threads start, so that only the wait below takes them.
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    const pid_t pai = getppid();
    Zuv::Nfse::Api::Testing::TNfseApiDouble servidor;
    if (argc == 3)
        servidor.SetTenantProfile(
            std::string(R"({"id":"tenant-1","created_at":"2026-01-02T10:00:00.000Z",)"
                        R"("updated_at":"2026-01-02T10:00:00.000Z","status":"active","cnpj":")") +
            argv[2] +
            R"(","razao_social":"Municipio","nome_fantasia":"Prefeitura",)"
            R"("codigo_ibge":"3550308"})");
    {
        const std::string temporario = std::string(argv[1]) + ".tmp";
        std::ofstream(temporario) << servidor.HttpUrl() << "\n";
        std::rename(temporario.c_str(), argv[1]);
    }
    std::printf("NFS-e local: %s\n", servidor.HttpUrl().c_str());
    std::fflush(stdout);
    const timespec segundo{1, 0};
    while (getppid() == pai) {
        const int sinal = sigtimedwait(&sinais, nullptr, &segundo);
        if (sinal == SIGTERM || sinal == SIGINT)
            break;
    }
    std::printf("NFS-e local: %d envios recebidos\n", servidor.SubmissionCount());
    return 0;
}
