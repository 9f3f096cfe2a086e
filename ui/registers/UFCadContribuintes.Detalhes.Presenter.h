// The mode of a taxpayer detail page ("Situação Cadastral", "CNAEs", "Representantes"), free of Qt: browsing
// its rows, typing a new entry or changing the current one, and what that leaves shown and enabled on the
// page.
#pragma once

namespace Zuv::Ui::Registers {

// The letters are the register's own ('B' browse, 'I' insert, 'E' edit).
enum class TModoDetalhe : char { Navegar = 'B', Incluir = 'I', Editar = 'E' };

// What the page's grid holds when its mode is asked for.
struct RGradeDetalhe {
    bool Lista = true; // the taxpayer's list of entries is loaded
    int Linhas = 0;
    bool LinhaAtual = false;
};

// The page's panels and buttons.
struct RPaineisDetalhe {
    bool Botoes = false;  // the button panel
    bool Edicao = false;  // the edit panel
    bool Novo = false;    // "Incluir"
    bool Finais = false;  // the buttons that end an entry ("Salvar", "Cancelar")
    bool Excluir = false; // on the pages that delete an entry
};

class TDetalhePresenter {
public:
    // AExigeLista: an entry is typed only with the taxpayer's list loaded.
    explicit TDetalhePresenter(bool AExigeLista = false) : FExigeLista(AExigeLista) {}

    // Shows (AVisivel) or hides the page's panels in AModo and gives the mode taken: a change needs a current
    // row and, on a page that requires it, an entry needs the list; otherwise the page browses. A hidden page
    // browses.
    TModoDetalhe Controlar(bool AVisivel, TModoDetalhe AModo, const RGradeDetalhe& AGrade);
    TModoDetalhe Modo() const { return FModo; }
    // An entry is being typed: the page control keeps its page meanwhile.
    bool EmEdicao() const { return FModo != TModoDetalhe::Navegar; }
    const RPaineisDetalhe& Paineis() const { return FPaineis; }

private:
    bool FExigeLista;
    TModoDetalhe FModo = TModoDetalhe::Navegar;
    RPaineisDetalhe FPaineis;
};

} // namespace Zuv::Ui::Registers
