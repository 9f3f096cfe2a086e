// The workstation's own installation: the program's data folder, a Firebird server of its own on loopback,
// and the first run that makes the installation's secrets, the connection settings and the taxation database.
#pragma once
#include <functional>
#include <string>
#include "Vantrel.Exceptions.h"

namespace Platform::Db {
class TConnectionParams;
}

namespace Zuv::App {

using TInstalacaoBase = Platform::Rtl::Exception;
ZUV_DECLARE_EXCEPTION(EInstalacaoLocal, TInstalacaoBase)
// The port is taken by a server that is not the installation's own (another installation's, started
// meanwhile).
ZUV_DECLARE_EXCEPTION(EPortaOcupada, EInstalacaoLocal)

class TInstalacaoLocal {
public:
    // Progress lines for the person who started the program (never a secret).
    using TLog = std::function<void(const std::string&)>;

    // "$XDG_DATA_HOME/zuv/", else "$HOME/.local/share/zuv/".
    static std::string PastaDados();
    // The message when the process has no screen to show windows on; empty when it has one.
    static std::string VerificarTela();

    // The data folder (it becomes the program's folder: "config.ini", "instalacao.ini", "backup/", "dados/").
    explicit TInstalacaoLocal(std::string APasta, TLog ALog = nullptr);

    // Makes what is missing and starts what is not running, in this order: the installation's secrets, the
    // local server (when the connection settings name this workstation and the server is ours; on the next
    // free port, which the connection settings then name, when another server holds its own), the connection
    // settings, the database at the program's schema version. Nothing that exists is made again, but a
    // database whose making a first run left unfinished, which is dropped and made anew. EInstalacaoLocal,
    // with nothing changed, for a damaged, incomplete or unprotected "instalacao.ini", a damaged
    // "config.ini", or the installation's database gone.
    void Preparar();

    // When the connection settings name this workstation's own server and it does not answer on its port (it
    // was killed or ended; one still ending is given three seconds to let go of the port), starts it again
    // and waits until it answers: true then. The program's folder must be set (Preparar sets it).
    // EInstalacaoLocal when it does not come up.
    bool ReiniciarServidorSeParado();

    // The installation's own Firebird server in "firebird/": made on a port with its administrator's password
    // (anything there before is replaced), and started detached, waiting until it listens on the port. The
    // server is known by the process number it leaves in "firebird/firebird.pid": when another server answers
    // on the port instead (a port is chosen free, and another installation's server may take it before this
    // one starts), this one is ended and EPortaOcupada thrown, so that the installation never talks to a
    // server that is not its own.
    void CriarServidor(int APorta, const std::string& ASenha);
    void IniciarServidor(int APorta);
    // Starts the installation's own server on APorta or, while another server holds the port, on the next
    // free one (its configuration follows); returns the port it listens on.
    int IniciarServidorProprio(int APorta);
    // Whether the installation's own server (the process of its pid file) listens on APorta.
    bool ServidorProprioEscuta(int APorta) const;

    // Whether Preparar made the database in this run.
    bool BancoCriado() const { return FBancoCriado; }

    const std::string& Pasta() const { return FPasta; }
    std::string PastaServidor() const { return FPasta + "firebird/"; }
    std::string ArquivoInstalacao() const;
    // Present from the start of a first run until its database is whole.
    std::string ArquivoCriacaoPendente() const;

    // Writes "instalacao.ini" (0600) with every secret it lacks, each drawn from the random source: the row
    // digests' key, the support-password base, the database administrator's password and the key of the
    // stored client secrets. Values present are kept.
    static void GerarSegredos(const std::string& AArquivo);
    // What is wrong with an existing "instalacao.ini" (lines that are no settings, a cut or malformed key),
    // and with ACompleto also a value it lacks (the database password only with ASenhaBanco); empty when
    // sound.
    static std::string ProblemaInstalacao(const std::string& AArquivo, bool ACompleto, bool ASenhaBanco);

    // Writes the program folder's connection settings ("config.ini") for the installation's own server:
    // loopback at APorta, the data in APasta + "dados/", its administrator SYSDBA with ASenha.
    static void GravarConexaoLocal(const std::string& APasta, int APorta, const std::string& ASenha);

    // Whether the database stops short of the first migration step's version (no version table or row, or
    // version 0): what a first run of an earlier version, which left no note, leaves when it is killed
    // half-way. False when it cannot be reached (the login then says why).
    static bool BancoIncompleto(const Platform::Db::TConnectionParams& AParams);

    // A loopback port that nothing answers on, from APreferida upwards.
    static int PortaLivre(int APreferida);
    // Whether something accepts a TCP connection on 127.0.0.1:APorta within 500 ms.
    static bool PortaResponde(int APorta);

private:
    void Log(const std::string& ALinha) const;
    bool ServidorProprio() const;
    void VerificarArquivoInstalacao(bool APrimeira) const;
    bool CriacaoInterrompida(const Platform::Db::TConnectionParams& AParams) const;
    void CriarBanco();

    std::string FPasta;
    TLog FLog;
    bool FBancoCriado = false;
};

} // namespace Zuv::App
