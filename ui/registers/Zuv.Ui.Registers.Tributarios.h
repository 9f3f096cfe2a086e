// The revenue codes and service takers registers on the generic register form: their descriptors and their
// named rules ("receita", "tomador"), and what the takers' rule asks of the database.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include "Vantrel.UI.CamposDaTela.h"
#include "Zuv.Registers.Tributarios.h"
#include "Zuv.Ui.Registers.Descritor.h"
#include "Zuv.Ui.Registers.Regras.h"

namespace Zuv::Ui::Registers {

using Zuv::Registers::TCampoReceita;
using Zuv::Registers::TCampoTomador;

// Each register's one table of its fields' controls, in the order of the ids: the descriptor's fields take
// their names and kinds from it, the rules and the screens' own code speak by id.
using RCampoReceitaTela = RCampoDaTela<TCampoReceita, TTipoCampo>;
using RCampoTomadorTela = RCampoDaTela<TCampoTomador, TTipoCampo>;
inline constexpr std::size_t NumeroDeCamposReceita = static_cast<std::size_t>(TCampoReceita::Convenio) + 1;
inline constexpr std::size_t NumeroDeCamposTomador =
    static_cast<std::size_t>(TCampoTomador::EnderecoEstrangeiro) + 1;
std::span<const RCampoReceitaTela> CamposReceita();
std::span<const RCampoTomadorTela> CamposTomador();

} // namespace Zuv::Ui::Registers

template <> struct Zuv::Ui::TCamposDaTela<Zuv::Registers::TCampoReceita> {
    static std::span<const Ui::Registers::RCampoReceitaTela> Campos() {
        return Ui::Registers::CamposReceita();
    }
};
template <> struct Zuv::Ui::TCamposDaTela<Zuv::Registers::TCampoTomador> {
    static std::span<const Ui::Registers::RCampoTomadorTela> Campos() {
        return Ui::Registers::CamposTomador();
    }
};

namespace Zuv::Ui::Registers {

class TCadRegistroPresenter;

RDescritorCadastro DescritorReceitas();
RDescritorCadastro DescritorTomadores();

RRegraCadastro RegraReceita();
RRegraCadastro RegraTomador();

// Whether a taker other than the key (0: any) holds the digits, and the municipality's own CNPJ. By default
// the calling thread's connection and the parameters row; tests give their own.
struct RServicosTomador {
    std::function<bool(const std::string&, int)> ExisteTomador;
    std::function<std::string()> CnpjMunicipio;
};
RServicosTomador& ServicosTomador();

// The city lookup's answer: street and district are enabled exactly when the typed city was found, and both
// are emptied.
void TomadorCidadeEncontrada(TCadRegistroPresenter& P, bool AEncontrada);
// The document check of a taker: true when the number may be kept (no digits, no other holder but the
// municipality itself, valid check digits); otherwise the message was shown and the focus is on the number.
bool TomadorDocumentoAceito(TCadRegistroPresenter& P);

} // namespace Zuv::Ui::Registers
