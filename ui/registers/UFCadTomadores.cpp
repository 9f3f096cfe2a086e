// The service takers register ("Tomadores de Serviços") on the generic register form.
#include "UFCadTomadores.h"
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Zuv.Registers.Tributarios.h"
#include "Zuv.Ui.Registers.Campos.h"
#include "Zuv.Ui.Registers.Endereco.h"
#include "Zuv.Ui.Registers.Tributarios.h"

namespace Zuv::Ui::Registers {

using Platform::Widgets::TButtonEdit;
using Zuv::Registers::TRegrasTomador;

TFCadTomadores::TFCadTomadores(QWidget* AParent, TConexao AConnection)
    : TFCadRegistro("TFCadTomadores", AParent, std::move(AConnection)) {
    // Runs in the body, after the base constructor, because it looks up controls that must already
    // exist.
    VincularEndereco();
}

// Hands the address controls and their labels to the shared address cascade, with FCidade as the
// city that the cascade and PreencherCampos both work on.
void TFCadTomadores::VincularEndereco() {
    using T = TCampoTomador;
    REnderecoLookups e;
    e.Cidade = ControleDoTipo<TButtonEdit>(T::Cidade);
    e.Logradouro = ControleDoTipo<TButtonEdit>(T::Logradouro);
    e.Bairro = ControleDoTipo<TButtonEdit>(T::Bairro);
    e.RotuloCidade = RotuloLookup(T::Cidade);
    e.RotuloLogradouro = RotuloLookup(T::Logradouro);
    e.RotuloBairro = RotuloLookup(T::Bairro);
    // A function, not a text: the state is read from the form whenever the cascade asks, not fixed
    // at binding time.
    e.Uf = [this] { return Texto(Zuv::Ui::NomeDoCampo(T::Uf)); };
    e.CidadeEncontrada = [this](bool AEncontrada) { TomadorCidadeEncontrada(Regras(), AEncontrada); };
    // The qualifier is needed, since the bare name would find this class's own method of the same
    // name.
    Registers::VincularEndereco(e, FCidade);
}

void TFCadTomadores::PreencherCampos() {
    using T = TCampoTomador;
    const auto tomador = ObjetoAs<Zuv::Model::TTomador>();
    // The city is reached through the street, so a record without a street has no city either, and
    // the four address fields end up blank.
    const auto logradouro = tomador ? tomador->Logradouro() : nullptr;
    const auto cidade = logradouro ? logradouro->Cidade() : nullptr;
    FCidade.Definir(cidade);
    TFCadRegistro::PreencherCampos();
    TCamposDoCadastro<TCampoTomador> c(Regras());
    // Copied after the base has filled the fields and before the state and city are set, which
    // empties them.
    const std::string rua = c.Texto(T::Logradouro), bairro = c.Texto(T::Bairro);
    // The state empties the city and the city empties street and district: the shown row's own come back
    // after them, in that order.
    c.DefinirTexto(T::Uf, cidade ? cidade->Uf() : std::string());
    c.DefinirTexto(T::Cidade, cidade ? cidade->Codigo() : std::string());
    c.DefinirTexto(T::Logradouro, cidade ? rua : std::string());
    c.DefinirTexto(T::Bairro, cidade ? bairro : std::string());
}

void TFCadTomadores::PreencherObjeto() {
    // The fields are copied to the object first; adjusting before that would let the edits
    // overwrite the adjusted values.
    TFCadRegistro::PreencherObjeto();
    if (const auto tomador = ObjetoAs<Zuv::Model::TTomador>())
        TRegrasTomador::AjustarParaGravar(*tomador);
}

} // namespace Zuv::Ui::Registers

#include "moc_UFCadTomadores.cpp"
