// The update window's texts and page choice, free of the window: the release notes of a version list, the
// version line, and the page each check result or download report leads to.
#pragma once
#include <string>
#include <vector>
#include "UAtualizacao.h"

namespace Zuv::App {

enum class TPaginaAtualizacao { carregando, nova_versao, baixando, concluido, erro };

class TFAtualizacaoTextos {
public:
    TFAtualizacaoTextos() = delete;
    // "O ZUV <newest> está agora disponível (você tem a versão <running>)."
    static std::string LinhaVersao(const std::vector<RVersion>& AVersoes, const std::string& AVersaoAtual);
    // For each version, newest first: "Versão %s lançada em %s:" and its items, one per line, three blanks
    // before each, ";" after each but the last, which ends in ".".
    static std::string NotasDeLancamento(const std::vector<RVersion>& AVersoes);
    // The page after a check.
    static TPaginaAtualizacao PaginaDoResultado(bool ANovaVersao, bool AErro);
};

} // namespace Zuv::App
