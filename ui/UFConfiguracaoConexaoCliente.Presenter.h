// The rules of the connection settings window, free of widgets: the fields from "config.ini" (with the
// defaults the window offers), the "Usar usuário e senha padrão" switch, and the save of the five values.
#pragma once
#include <string>

namespace Zuv::Ui {

struct RConexaoCampos {
    std::string Servidor;
    std::string Pasta;
    std::string Usuario;
    std::string Senha;
    std::string Porta;
    // "Usar usuário e senha padrão": the user, password and port fields hold the defaults and are disabled.
    bool Padrao = false;
};

class TConfiguracaoConexaoPresenter {
public:
    static constexpr const char* MensagemIncompleto = "Preencha todos os campos!";
    static constexpr const char* UsuarioPadrao = "SYSDBA";
    static constexpr const char* PortaPadrao = "3055";

    // The file (empty: "config.ini" in the program's folder) and the installation's default password.
    TConfiguracaoConexaoPresenter(std::string AArquivo, std::string ASenhaPadrao);
    // "config.ini" as the window shows it (the file is made with its defaults when missing).
    RConexaoCampos Carregar() const;
    // Ticking fills the defaults; either way the switch is set.
    void MarcarPadrao(RConexaoCampos& ACampos, bool APadrao) const;
    // False, writing nothing, when a field is empty; else writes the five values. EConvertError for a port
    // that is no number.
    bool Salvar(const RConexaoCampos& ACampos) const;
    const std::string& SenhaPadrao() const { return FSenhaPadrao; }

private:
    std::string FArquivo;
    std::string FSenhaPadrao;
};

} // namespace Zuv::Ui
