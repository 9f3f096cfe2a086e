// The mode of a taxpayer detail page, free of Qt: browsing, a new entry or a change, and what it enables.
#include "UFCadContribuintes.Detalhes.Presenter.h"

namespace Zuv::Ui::Registers {

TModoDetalhe TDetalhePresenter::Controlar(bool AVisivel, TModoDetalhe AModo, const RGradeDetalhe& AGrade) {
    if ((FExigeLista && !AGrade.Lista) || (AModo == TModoDetalhe::Editar && !AGrade.LinhaAtual))
        AModo = TModoDetalhe::Navegar;
    const bool entrada = AModo != TModoDetalhe::Navegar;
    FModo = AVisivel ? AModo : TModoDetalhe::Navegar;
    FPaineis.Botoes = AVisivel;
    FPaineis.Edicao = FPaineis.Finais = AVisivel && entrada;
    FPaineis.Novo = AVisivel && !entrada;
    FPaineis.Excluir = AVisivel && !entrada && AGrade.Linhas > 0;
    return FModo;
}

} // namespace Zuv::Ui::Registers
