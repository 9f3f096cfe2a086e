// The field rules of the property register window, free of widgets: the factor lists, the occupation,
// situation, frontage, detail-tab and owner rules, the owner's document mask, the save checks in order, the
// controls-to-entity filling and the version a save writes.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Zuv.Ui.Iptu.Comum.h"

namespace Zuv::Model {
class TImovel;
}
namespace Vantrel::Persistence {
template <class T> class TGenericDAO;
}

namespace Zuv::Ui::Iptu {

class TCadImovelPresenter {
public:
    // A choice list: its items (id attached, text) and the chosen position (-1 none).
    struct RLista {
        std::vector<std::pair<int, std::string>> Itens;
        int Posicao = -1;
    };
    // The factor lists "cb_ft_ocu" .. "cb_fe_fac" in the window's order, the land ones first.
    static const std::vector<std::string>& ListasTerreno();
    static const std::vector<std::string>& ListasEdificacao();

    std::function<void(const std::string& AControle)> Focar;

    char Comando = '\0';
    bool ManterSequencial = false;

    // The factor lists from every item of TI_FATOR_ITENS in factor and item-code order; the fixed lists
    // (paving, lighting, cleaning, land plot, the other services, aforamento owner type).
    void CarregarListas();
    std::map<std::string, RLista> Listas;
    std::map<std::string, std::string> Campos;
    bool Habilitado(const std::string& AControle) const;
    bool Obrigatorio(const std::string& AControle) const;
    bool PaginaEdificacao = false, PaginaIsencao = false, PaginaAforamento = false, AreaDetalhe = false;
    std::string PaginaDetalheAtiva;
    std::string RotuloDocumento = "CPF:", MascaraDocumento = "!999.999.999-99;1;_";
    bool NotaItbiVisivel = false;

    // A choice made in a list: the rules that follow it run (AFoco: the list has the focus).
    void Escolher(const std::string& ALista, int APosicao, bool AFoco = false);
    // Entering a detail-tab list: the page of the focused list becomes the active one.
    void Entrar(const std::string& ALista);
    // Leaving the owner's number: its check digits by the owner type ("CPF inválido!", "CNPJ inválido!").
    bool SairDocumento(bool AFocoEmCancelar);
    // A text field changed.
    void Alterar(const std::string& ACampo, const std::string& ATexto);
    // "Novo" / "Editar": owner, detail-tab, frontage and occupation rules, in that order.
    void AposNovoOuEditar(const Zuv::Model::TImovel& AImovel);

    // Leaving "ed_unidade" (AFocoPara: the control that takes the focus): with the five parts filled and the
    // focus not going to another part or "Cancelar", a property at the same location is warned and the focus
    // returns.
    bool SairUnidade(int ACodigoImovel, const std::string& AFocoPara);
    // Entering the owner's name: a taxpayer registered with the document's digits gives the name and the
    // owner id (else the owner id is emptied).
    void EntrarNome(Zuv::Model::TImovel& AImovel);
    // "Usar Endereço do Imóvel" / "Usar Endereço do Proprietário", each after its question; true when copied.
    bool UsarEnderecoImovel();
    bool UsarEnderecoProprietario();
    // Entering the correspondence street: the owner's address (a registered owner and a correspondence part
    // empty), or the property's address (a part of it filled, the correspondence not complete).
    void EntrarCorrespondencia(const Zuv::Model::TImovel& AImovel);

    // The save checks, in order; the first failure's warning (the control focused); true when all pass.
    bool Validar(int ACodigoImovel);
    void PreencherCampos(const Zuv::Model::TImovel& AImovel);
    // Controls to entity; for "I" and "A" a changed exemption writes its history entry at once.
    void PreencherObjeto(Zuv::Model::TImovel& AImovel);
    // Inside the save transaction: the version the save writes (a new property for "I", the next sequential
    // unless ManterSequencial) and the web access code. True when the entity is to be inserted as a new row.
    bool AntesDeSalvar(const std::shared_ptr<Zuv::Model::TImovel>& AImovel);
    // The checks, the filling and the save through the DAO the property was read with: a new version row (a
    // new property for "I") unless ManterSequencial, else the loaded row, whose update carries the values as
    // read (a row another station changed since is refused with EConcurrentUpdate and nothing is written).
    // False when a check stopped it.
    bool Salvar(const std::shared_ptr<Zuv::Model::TImovel>& AImovel,
                Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel>& ADao);
    // The exemption reason id remembered when the property was shown (0 none).
    int IsencaoCarregada() const { return FIsencaoCarregada; }

private:
    void RegraOcupacao();
    void RegraSituacao();
    void RegraTestadas();
    void RegraDetalhes(const std::string& AFoco, bool ASoPagina);
    void RegraProprietario(const Zuv::Model::TImovel& AImovel);
    void HistoricoIsencao(const Zuv::Model::TImovel& AImovel);
    int Posicao(const std::string& ALista) const;
    std::map<std::string, bool> FHabilitado, FObrigatorio;
    int FIsencaoCarregada = 0;
};

} // namespace Zuv::Ui::Iptu
