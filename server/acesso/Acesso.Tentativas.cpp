// The count of failed logins per login and per address.
#include "Acesso.Tentativas.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace Suite::Acesso {

namespace {

using TRelogio = std::chrono::steady_clock;

// Keys kept at most in each table: beyond it the entries whose failures have all left the window go first.
// Filling a table with live entries takes that many digests within one window, which the digest lane's few
// turns do not allow.
constexpr std::size_t SMaxChaves = 100000;

// The failures of one key within the window, oldest first, at most as many as its limit.
using TFalhas = std::deque<TRelogio::time_point>;

struct TEstado {
    std::mutex Lock;
    RTentativasSettings Settings;
    std::unordered_map<std::string, TFalhas> PorLogin;
    std::unordered_map<std::string, TFalhas> PorEndereco;
};

TEstado& Estado() {
    static TEstado estado;
    return estado;
}

std::string Chave(const std::string& ALogin) {
    std::string key = ALogin;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

void Esquecer(TFalhas& AFalhas, TRelogio::time_point AAgora, TRelogio::duration AJanela) {
    while (!AFalhas.empty() && AFalhas.front() + AJanela <= AAgora)
        AFalhas.pop_front();
}

// What the key still has to wait; zero below its limit.
TRelogio::duration Espera(std::unordered_map<std::string, TFalhas>& ATabela, const std::string& AChave,
                          int ALimite, TRelogio::time_point AAgora, TRelogio::duration AJanela) {
    const auto it = ATabela.find(AChave);
    if (it == ATabela.end())
        return {};
    Esquecer(it->second, AAgora, AJanela);
    if (it->second.empty()) {
        ATabela.erase(it);
        return {};
    }
    if (static_cast<int>(it->second.size()) < ALimite)
        return {};
    return it->second.front() + AJanela - AAgora;
}

void Registrar(std::unordered_map<std::string, TFalhas>& ATabela, const std::string& AChave, int ALimite,
               TRelogio::time_point AAgora, TRelogio::duration AJanela) {
    if (ATabela.size() >= SMaxChaves && !ATabela.count(AChave)) {
        for (auto it = ATabela.begin(); it != ATabela.end();) {
            Esquecer(it->second, AAgora, AJanela);
            it = it->second.empty() ? ATabela.erase(it) : std::next(it);
        }
        while (ATabela.size() >= SMaxChaves)
            ATabela.erase(ATabela.begin());
    }
    auto& falhas = ATabela[AChave];
    Esquecer(falhas, AAgora, AJanela);
    falhas.push_back(AAgora);
    while (static_cast<int>(falhas.size()) > ALimite)
        falhas.pop_front();
}

} // namespace

void TTentativasLogin::Configure(const RTentativasSettings& ASettings) {
    auto& estado = Estado();
    std::lock_guard guard(estado.Lock);
    estado.Settings = ASettings;
    estado.Settings.FalhasPorLogin = std::max(1, ASettings.FalhasPorLogin);
    estado.Settings.FalhasPorEndereco = std::max(1, ASettings.FalhasPorEndereco);
    estado.Settings.JanelaSegundos = std::max(1, ASettings.JanelaSegundos);
    estado.PorLogin.clear();
    estado.PorEndereco.clear();
}

RTentativasSettings TTentativasLogin::Settings() {
    auto& estado = Estado();
    std::lock_guard guard(estado.Lock);
    return estado.Settings;
}

int TTentativasLogin::Espera(const std::string& ALogin, const std::string& AEndereco) {
    auto& estado = Estado();
    std::lock_guard guard(estado.Lock);
    const auto agora = TRelogio::now();
    const auto janela = std::chrono::seconds(estado.Settings.JanelaSegundos);
    const auto espera = std::max(
        Suite::Acesso::Espera(estado.PorLogin, Chave(ALogin), estado.Settings.FalhasPorLogin, agora, janela),
        Suite::Acesso::Espera(estado.PorEndereco, AEndereco, estado.Settings.FalhasPorEndereco, agora,
                              janela));
    if (espera <= TRelogio::duration::zero())
        return 0;
    // Rounded up: a caller that waits the seconds given is taken.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(espera).count());
}

void TTentativasLogin::RegistrarFalha(const std::string& ALogin, const std::string& AEndereco) {
    auto& estado = Estado();
    std::lock_guard guard(estado.Lock);
    const auto agora = TRelogio::now();
    const auto janela = std::chrono::seconds(estado.Settings.JanelaSegundos);
    Registrar(estado.PorLogin, Chave(ALogin), estado.Settings.FalhasPorLogin, agora, janela);
    Registrar(estado.PorEndereco, AEndereco, estado.Settings.FalhasPorEndereco, agora, janela);
}

void TTentativasLogin::RegistrarSucesso(const std::string& ALogin) {
    auto& estado = Estado();
    std::lock_guard guard(estado.Lock);
    estado.PorLogin.erase(Chave(ALogin));
}

std::string TTentativasLogin::LoginParaLog(const std::string& ALogin) {
    std::string out;
    std::size_t characters = 0;
    for (unsigned char c : ALogin) {
        if ((c & 0xC0) != 0x80 && ++characters > 100) {
            out += "...";
            break;
        }
        if (c < 32 || c == 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace Suite::Acesso
