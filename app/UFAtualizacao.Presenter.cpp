// The update window's texts and page choice: release notes, the version line, the page of each report.
#include "UFAtualizacao.Presenter.h"

#include "Platform.Rtl.Text.h"

namespace Zuv::App {

// Builds display text and picks a page from plain values, with no state of its own. The version
// list must come newest first, because the front entry is taken as the newest; an empty list gives
// "0.0.0" instead of reading a missing element.
std::string TFAtualizacaoTextos::LinhaVersao(const std::vector<RVersion>& AVersoes,
                                             const std::string& AVersaoAtual) {
    const std::string newest = AVersoes.empty() ? std::string("0.0.0") : AVersoes.front().versao;
    return "O ZUV " + newest + " está agora disponível (você tem a versão " + AVersaoAtual + ").";
}

std::string TFAtualizacaoTextos::NotasDeLancamento(const std::vector<RVersion>& AVersoes) {
    std::string memo;
    for (const RVersion& version : AVersoes) {
        if (!memo.empty())
            memo += "\n";
        memo += "Versão " + version.versao + " lançada em " + version.data + ":";
        // A version with a blank changelog keeps its heading line but gets no items.
        if (Platform::Rtl::Trim(version.changelog).empty())
            continue;
        const std::vector<std::string> items = Platform::Rtl::SplitString(version.changelog, "|");
        // The changelog "A|B" becomes "   A;" and "   B.", each on its own line.
        for (std::size_t i = 0; i < items.size(); ++i)
            memo += "\n   " + Platform::Rtl::Trim(items[i]) + (i + 1 == items.size() ? "." : ";");
    }
    return memo;
}

TPaginaAtualizacao TFAtualizacaoTextos::PaginaDoResultado(bool ANovaVersao, bool AErro) {
    // An error wins over ANovaVersao, so a failed check doesn't offer an update.
    if (AErro)
        return TPaginaAtualizacao::erro;
    return ANovaVersao ? TPaginaAtualizacao::nova_versao : TPaginaAtualizacao::concluido;
}

} // namespace Zuv::App
