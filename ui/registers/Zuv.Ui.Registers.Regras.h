// The named rules of the small registers: pure steps over the generic form's presenter, each listed by name
// in the descriptors that use it ("natureza_itbi", "cidade_unica", "servico", "banco_codigo", "convenio",
// "data_do_servidor").
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Zuv::Ui::Registers {

class TCadRegistroPresenter;

struct RRegraCadastro {
    std::string Nome;
    // After the base form's "Novo" / "Editar" steps, after the entity was shown.
    std::function<void(TCadRegistroPresenter&)> AoNovo, AoEditar, AoExibir;
    // The focus entered a field / left it / a field's value changed.
    std::function<void(TCadRegistroPresenter&, const std::string&)> AoEntrar, AoSair, AoMudar;
    // Before the save asks its question: false refuses (the rule showed its message and focused its field).
    std::function<bool(TCadRegistroPresenter&)> AntesDeSalvar;
};

// Every rule by name; null for an unknown name.
const RRegraCadastro* RegraCadastro(const std::string& ANome);
std::vector<std::string> NomesDasRegras();

} // namespace Zuv::Ui::Registers
