// The address lookups of a register form: the city restricted to the chosen state, street and district to the
// city found, their titles naming it and their popups told its code.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "Vantrel.UI.Base.Types.h"

class QLabel;

namespace Platform::Widgets {
class TButtonEdit;
}
namespace Zuv::Model {
class TCidade;
class TParametro;
} // namespace Zuv::Model

namespace Zuv::Ui::Registers {

// The municipality's own city, from the parameters row's street.
struct RCidadeMunicipio {
    std::string Codigo;
    std::string Descricao;
    std::string Uf;
};
// The city of the parameters row's street; none without a row or a street.
std::optional<RCidadeMunicipio> CidadeDoParametro(const std::shared_ptr<Zuv::Model::TParametro>& AParametros);
// That of the row as the parameters service reads it now.
std::optional<RCidadeMunicipio> CidadeDoMunicipio();

// The city the typed code found: its key filters the street and district lookups, its name their titles.
struct RCidadeDoEndereco {
    std::optional<int> Id;
    std::optional<std::string> Nome;
    void Definir(const std::shared_ptr<Zuv::Model::TCidade>& ACidade);
};

struct REnderecoLookups {
    Platform::Widgets::TButtonEdit *Cidade = nullptr, *Logradouro = nullptr, *Bairro = nullptr;
    QLabel *RotuloCidade = nullptr, *RotuloLogradouro = nullptr, *RotuloBairro = nullptr;
    std::function<std::string()> Uf;            // the chosen state
    std::function<void(bool)> CidadeEncontrada; // after every city lookup
    // The popups' mode of the street and district lookups; empty: the binder's default, whose buttons let a
    // missing street or district be added from the popup.
    TModo ModoLogradouroBairro{};
};

// Binds the three edits; ACidade is the form's own and outlives the bindings.
void VincularEndereco(const REnderecoLookups& AEndereco, RCidadeDoEndereco& ACidade);

} // namespace Zuv::Ui::Registers
