// The rules of the connection settings window, free of widgets: the fields of "config.ini" and their save.
#include "UFConfiguracaoConexaoCliente.Presenter.h"
#include <memory>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "UArquivoINI.h"
#include "UFuncoesPath.h"

namespace Zuv::Ui {

namespace {

// Loads the connection values from the INI file into a plain struct, swaps in the default account
// on request and writes the values back. Carregar and Salvar each open their own TArquivoINI
// through the helper below, which uses that class's default constructor when the path is empty, so
// no file object is held between calls. MarcarPadrao changes just the struct it is given; its
// result reaches the file when that struct is passed to Salvar.
std::unique_ptr<Zuv::App::TArquivoINI> Abrir(const std::string& AArquivo) {
    return AArquivo.empty() ? std::make_unique<Zuv::App::TArquivoINI>()
                            : std::make_unique<Zuv::App::TArquivoINI>(AArquivo);
}

} // namespace

TConfiguracaoConexaoPresenter::TConfiguracaoConexaoPresenter(std::string AArquivo, std::string ASenhaPadrao)
    : FArquivo(std::move(AArquivo)), FSenhaPadrao(std::move(ASenhaPadrao)) {}

RConexaoCampos TConfiguracaoConexaoPresenter::Carregar() const {
    auto ini = Abrir(FArquivo);
    RConexaoCampos c;
    c.Servidor = Platform::Rtl::Trim(ini->HostName).empty() ? "127.0.0.1" : ini->HostName;
    c.Pasta = Platform::Rtl::Trim(ini->Folder).empty() ? Zuv::App::TFuncoesPath::PastaAplicacao() + "dados"
                                                       : ini->Folder;
    // One of user and password being filled is enough to keep both, and the port, as stored. When
    // both are empty the three defaults come in together and the stored port is ignored.
    if (!ini->User.empty() || !ini->Password.empty()) {
        c.Usuario = ini->User;
        c.Senha = ini->Password;
        c.Porta = std::to_string(ini->Port);
    } else {
        c.Usuario = UsuarioPadrao;
        c.Senha = FSenhaPadrao;
        c.Porta = PortaPadrao;
    }
    c.Padrao = c.Usuario == UsuarioPadrao && c.Senha == FSenhaPadrao && c.Porta == PortaPadrao;
    return c;
}

void TConfiguracaoConexaoPresenter::MarcarPadrao(RConexaoCampos& ACampos, bool APadrao) const {
    ACampos.Padrao = APadrao;
    if (!APadrao)
        return;
    ACampos.Usuario = UsuarioPadrao;
    ACampos.Senha = FSenhaPadrao;
    ACampos.Porta = PortaPadrao;
}

bool TConfiguracaoConexaoPresenter::Salvar(const RConexaoCampos& ACampos) const {
    for (const std::string* field :
         {&ACampos.Pasta, &ACampos.Servidor, &ACampos.Usuario, &ACampos.Senha, &ACampos.Porta})
        if (field->empty())
            return false;
    std::size_t used = 0;
    int port = 0;
    // stoi stops at the first character it can't use: "30a5" gives 30 with used = 2 against a size
    // of 4, and is refused below. When it throws, for no digits or a number too large for int,
    // used goes to 0, which can't equal the size because an empty port has already returned false.
    try {
        port = std::stoi(ACampos.Porta, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != ACampos.Porta.size())
        throw Platform::Rtl::EConvertError("'" + ACampos.Porta + "' is not a valid integer value");
    auto ini = Abrir(FArquivo);
    ini->HostName = ACampos.Servidor;
    ini->Folder = ACampos.Pasta;
    ini->Port = port;
    ini->User = ACampos.Usuario;
    ini->Password = ACampos.Senha;
    ini->Salvar();
    return true;
}

} // namespace Zuv::Ui
