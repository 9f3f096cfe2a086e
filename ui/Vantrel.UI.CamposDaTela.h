// The fields of a form named by typed ids, free of Qt: the table of each field's control name and kind, in
// the order of the ids, and the values of the fields by id, which the presenter and the form exchange. A
// field may also be named by its control ("ed_tipo"), for the callers that speak by name; a name of no field
// is refused.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Zuv::Ui {

template <class TCampo, class TControle> struct RCampoDaTela {
    TCampo Campo;
    const char* Nome; // the control's object name ("ed_tipo")
    TControle Controle;
};

// The name of a field of a table in the order of its ids.
template <class TCampo, class TControle>
const char* NomeNaTabela(const std::vector<RCampoDaTela<TCampo, TControle>>& ATabela, TCampo ACampo) {
    return ATabela.at(static_cast<std::size_t>(ACampo)).Nome;
}

// The field whose control has the name; none for a name of no field.
template <class TCampo, class TControle>
std::optional<TCampo> CampoNaTabela(const std::vector<RCampoDaTela<TCampo, TControle>>& ATabela,
                                    const std::string& ANome) {
    for (const auto& c : ATabela)
        if (ANome == c.Nome)
            return c.Campo;
    return std::nullopt;
}

// The same, a name of no field refused with std::out_of_range ("Campo do <ADono> desconhecido: ...").
template <class TCampo, class TControle>
TCampo CampoNomeadoNaTabela(const std::vector<RCampoDaTela<TCampo, TControle>>& ATabela,
                            const std::string& ANome, const char* ADono) {
    if (const auto campo = CampoNaTabela(ATabela, ANome))
        return *campo;
    throw std::out_of_range(std::string("Campo do ") + ADono + " desconhecido: " + ANome);
}

// What a form's field ids stand for, specialised beside the ids: the form's table (Campos(), in the order of
// the ids) and whose fields they are (Dono, "contribuinte", for the refusal's message).
template <class TCampo> struct TCamposDaTela;

template <class TCampo> const char* NomeDoCampo(TCampo ACampo) {
    return NomeNaTabela(TCamposDaTela<TCampo>::Campos(), ACampo);
}
template <class TCampo> std::optional<TCampo> CampoDoNome(const std::string& ANome) {
    return CampoNaTabela(TCamposDaTela<TCampo>::Campos(), ANome);
}
template <class TCampo> TCampo CampoNomeado(const std::string& ANome) {
    return CampoNomeadoNaTabela(TCamposDaTela<TCampo>::Campos(), ANome, TCamposDaTela<TCampo>::Dono);
}

// The values of some fields by id; a field may also be named by its control (std::out_of_range for a name of
// none).
template <class TCampo, class TValor> class TValoresPorCampo {
public:
    using TValores = std::map<TCampo, TValor>;
    TValoresPorCampo() = default;
    TValoresPorCampo(std::initializer_list<typename TValores::value_type> AValores) : FValores(AValores) {}
    TValoresPorCampo(std::initializer_list<std::pair<std::string, TValor>> AValores) {
        for (const auto& [nome, valor] : AValores)
            FValores[CampoNomeado<TCampo>(nome)] = valor;
    }

    TValor& operator[](TCampo ACampo) { return FValores[ACampo]; }
    TValor& operator[](const std::string& ANome) { return FValores[CampoNomeado<TCampo>(ANome)]; }
    const TValor& at(TCampo ACampo) const { return FValores.at(ACampo); }
    const TValor& at(const std::string& ANome) const { return FValores.at(CampoNomeado<TCampo>(ANome)); }
    // The value of a field; the empty value for one not given.
    TValor Valor(TCampo ACampo) const {
        const auto it = FValores.find(ACampo);
        return it == FValores.end() ? TValor() : it->second;
    }
    bool Contem(TCampo ACampo) const { return FValores.count(ACampo) > 0; }
    void Remover(TCampo ACampo) { FValores.erase(ACampo); }
    void Limpar() { FValores.clear(); }
    typename TValores::iterator find(TCampo ACampo) { return FValores.find(ACampo); }
    typename TValores::const_iterator find(TCampo ACampo) const { return FValores.find(ACampo); }
    typename TValores::iterator begin() { return FValores.begin(); }
    typename TValores::iterator end() { return FValores.end(); }
    typename TValores::const_iterator begin() const { return FValores.begin(); }
    typename TValores::const_iterator end() const { return FValores.end(); }

private:
    TValores FValores;
};

} // namespace Zuv::Ui
