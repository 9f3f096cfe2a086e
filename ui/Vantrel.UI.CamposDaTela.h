// The fields of a form named by typed ids, free of Qt: the table of each field's control name and kind, in
// the order of the ids and checked so when it is compiled, and the values of the fields by id, which the
// presenter and the form exchange. Only ids cross between a form and its rules; a control's name is the
// form's business (its object name, and finding which field a widget is).
#pragma once
#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Ui {

template <class TCampo, class TControle> struct RCampoDaTela {
    TCampo Campo;
    const char* Nome; // the control's object name ("ed_tipo")
    TControle Controle;
};

// Whether a table holds the ids 0, 1, ... in its order, each once, and gives each a name of its own: a
// table written out of order, with an id left out or a name given twice, fails the static_assert beside it.
template <class TCampo, class TControle, std::size_t N>
constexpr bool TabelaNaOrdemDosCampos(const std::array<RCampoDaTela<TCampo, TControle>, N>& ATabela,
                                      std::size_t ANumeroDeCampos) {
    if (N != ANumeroDeCampos)
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(ATabela[i].Campo) != i || ATabela[i].Nome == nullptr ||
            std::string_view(ATabela[i].Nome).empty())
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (std::string_view(ATabela[i].Nome) == std::string_view(ATabela[j].Nome))
                return false;
    }
    return true;
}

// The name of a field of a table in the order of its ids (Platform::Rtl::EArgumentException for an id the
// table does not reach).
template <class TCampo, class TControle>
const RCampoDaTela<TCampo, TControle>& CampoNaTabela(std::span<const RCampoDaTela<TCampo, TControle>> ATabela,
                                                     TCampo ACampo) {
    const auto i = static_cast<std::size_t>(ACampo);
    if (i >= ATabela.size())
        throw Platform::Rtl::EArgumentException("Campo fora da tabela da tela: " + std::to_string(i));
    return ATabela[i];
}

// The field whose control has the name; none for a name of no field.
template <class TCampo, class TControle>
std::optional<TCampo> CampoDoNomeNaTabela(std::span<const RCampoDaTela<TCampo, TControle>> ATabela,
                                          std::string_view ANome) {
    for (const auto& c : ATabela)
        if (ANome == c.Nome)
            return c.Campo;
    return std::nullopt;
}

// What a form's field ids stand for, specialised beside the ids: the form's table (Campos(), in the order of
// the ids).
template <class TCampo> struct TCamposDaTela;

template <class TCampo> const auto& DescricaoDoCampo(TCampo ACampo) {
    return CampoNaTabela(TCamposDaTela<TCampo>::Campos(), ACampo);
}
template <class TCampo> const char* NomeDoCampo(TCampo ACampo) {
    return DescricaoDoCampo(ACampo).Nome;
}
template <class TCampo> std::optional<TCampo> CampoDoNome(std::string_view ANome) {
    return CampoDoNomeNaTabela(TCamposDaTela<TCampo>::Campos(), ANome);
}

// Whose number a CPF/CNPJ box holds, which gives its mask: a person's CPF or a company's CNPJ.
enum class TTipoPessoa { Fisica, Juridica };

// The values of some fields by id.
template <class TCampo, class TValor> class TValoresPorCampo {
public:
    using TValores = std::map<TCampo, TValor>;
    TValoresPorCampo() = default;
    TValoresPorCampo(std::initializer_list<typename TValores::value_type> AValores) : FValores(AValores) {}

    TValor& operator[](TCampo ACampo) { return FValores[ACampo]; }
    const TValor& at(TCampo ACampo) const { return FValores.at(ACampo); }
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
