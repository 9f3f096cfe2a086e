// The rules of the DIRF export screen without Qt: the input checks in their order, the user's stored
// settings, the permission, the monthly totals of the taker's issued invoices, the declaration of the chosen
// year and the file offered through the save dialog.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "Platform.Rtl.DateTime.h"
#include "UUsuarioConf.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Ui::Dirf {

// The controls a failed check puts the focus on.
enum class TCampoDirf { Tomador, ResponsavelCpf, ResponsavelNome, ResponsavelDdd, ResponsavelTelefone };

// What the presenter asks of the window.
class IDirfAnualView {
public:
    virtual ~IDirfAnualView() = default;
    virtual void Foco(TCampoDirf ACampo) = 0;
    // The controls while an export runs (disabled) and after it (enabled again).
    virtual void Habilitar(bool AHabilitado) = 0;
    // The progress panel: shown with its maximum, advanced, hidden (AVisivel false).
    virtual void Progresso(bool AVisivel, int AMaximo, int APosicao) = 0;
    // The save dialog in the folder with the name proposed; the chosen path, none when cancelled.
    virtual std::optional<std::string> EscolherArquivo(const std::string& APasta,
                                                       const std::string& ANome) = 0;
};

// The screen's values when the export is pressed.
struct RDirfEntrada {
    std::string AnoReferencia;  // as shown in the year list
    std::string Tomador;        // the taker's id as typed
    std::string TomadorNome;    // lb_tomador
    std::string TomadorCnpj;    // lb_cnpj (formatted)
    std::string ResponsavelCpf; // the masked text, literals included
    std::string ResponsavelNome;
    std::string ResponsavelDdd;
    std::string ResponsavelTelefone;
    bool SomenteComImpostoRetido = true;
};

// What the screen reaches outside itself; empty members take the program's own.
struct RDirfAmbiente {
    std::string Usuario;                                        // the logged user's login name
    std::shared_ptr<Platform::Db::IDBConnection> Conexao;       // the calling thread's connection
    std::function<void(const std::string&)> VerificarPermissao; // the access control's check
    std::function<Platform::Rtl::TDateTime()> DataHoraServidor; // the database server's time
    std::string PastaSaida;                                     // "$XDG_DATA_HOME/zuv/dirf/"
};

class TDirfAnualPresenter {
public:
    static constexpr const char* Permissao = "LAN_DIRF_EXP";
    static const char* const SqlDirf;

    TDirfAnualPresenter(IDirfAnualView& AView, RDirfAmbiente AAmbiente);
    ~TDirfAnualPresenter();

    // The window's creation: the user's stored settings.
    void Criar();
    const Zuv::App::TUsuarioConfJson& UsuarioConf() const { return *FUsuarioConf; }
    // The year list's items, newest first.
    static std::vector<std::string> Anos();

    // The export. A check that fails shows its message, puts the focus on its field and ends it; the settings
    // are stored before the permission is checked (whose refusal, like a database error or an amount the
    // layout cannot hold, leaves as an exception). Pressed again while running, nothing happens. True when a
    // file was written.
    bool Exportar(const RDirfEntrada& AEntrada);
    bool Exportando() const { return FExportando; }
    // The file name for a reference year at a server time: "dirf2025_20250227_143015.txt".
    static std::string NomeArquivo(const std::string& AAnoReferencia, Platform::Rtl::TDateTime ADataHora);

private:
    bool Validar(const RDirfEntrada& AEntrada);
    void GuardarConfiguracao(const RDirfEntrada& AEntrada);
    bool Gerar(const RDirfEntrada& AEntrada);

    IDirfAnualView& FView;
    RDirfAmbiente FAmbiente;
    std::unique_ptr<Zuv::App::TUsuarioConfJson> FUsuarioConf;
    bool FExportando = false;
};

} // namespace Zuv::Ui::Dirf
