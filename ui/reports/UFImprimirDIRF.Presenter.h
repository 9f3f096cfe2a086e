// The rules of the DIRF conference listing's filter dialog ("Imprimir DIRF"), free of widgets: the year
// proposed and its range, the "all takers" box and the public-body taker, the Enter order and the launcher
// the answers call.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include "Platform.Rtl.DateTime.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::Ui::Reports {

// The dialog's controls that take the focus.
enum class TCampoImprimirDIRF { ed_ano, ed_tomador, bt_ok };

struct RImprimirDIRFCampos {
    std::string Ano;                // ed_ano ("Ano Calendário:")
    bool SomenteComIR = true;       // ckImprimirSomenteContribuintesComImpostoRetidoNaFonte
    bool IncluirTodos = true;       // ckIncluirTodosOsTomadores
    std::string Tomador;            // ed_tomador: up to seven digits, the taker's id
    std::string NomeTomador;        // lb_tomador
    bool TomadorHabilitado = false; // ed_tomador and lb_tomador
    TCampoImprimirDIRF Foco = TCampoImprimirDIRF::ed_ano;
};

// What OK prints: one taker's listing or all takers'.
struct RImpressaoDIRF {
    bool PorTomador = false;
    int Ano = 0;
    int Tomador = 0;
    bool SomenteComIR = false;
    bool operator==(const RImpressaoDIRF&) const = default;
};

class TImprimirDIRFPresenter {
public:
    static constexpr const char* Titulo = "Imprimir DIRF";
    static constexpr const char* AnoInvalido = "Digite um ano válido!";
    static constexpr const char* TituloBusca = "Escolha o Tomador do Serviço";
    static constexpr const char* TomadorNaoEncontrado = "Tomador não encontrado!";
    // Only public-body takers can be chosen.
    static constexpr const char* FiltroTomador = "(orgao_publico = 'S')";
    // How the year shows while its edit is not being typed in.
    static constexpr const char* FormatoAno = ",0";

    // The name of the public-body taker of an id; none when there is no such taker.
    using TBuscaTomador = std::function<std::optional<std::string>(int)>;
    explicit TImprimirDIRFPresenter(TBuscaTomador ABusca);

    // On show: the year before the server's (AHoje), the focus on the year; the taker edit and label disabled
    // and empty while "all takers" is ticked.
    void AoMostrar(RImprimirDIRFCampos& ACampos, Platform::Rtl::TDateTime AHoje) const;
    // "Incluir todos os tomadores de serviços" changed: the taker edit and label are enabled exactly when it
    // is not ticked; ticking it clears both.
    void IncluirTodosMudou(RImprimirDIRFCampos& ACampos) const;
    // Enter (character 13) in the year or the taker edit moves the focus to "OK".
    void Enter(RImprimirDIRFCampos& ACampos) const;
    // The year in its display format ("2025" "2.025"); the digits of a shown year are the year typed.
    static std::string AnoExibido(std::string_view AAno);
    static std::string AnoDigitado(std::string_view ATexto);
    // What the taker edit keeps of a typed text: its digits, at most seven.
    static std::string FiltrarTomador(std::string_view ATexto);
    // Leaving the taker edit: the taker's name in the label, or the label emptied and the not-found message
    // (an empty edit finds nothing and says nothing).
    std::string SairTomador(RImprimirDIRFCampos& ACampos) const;
    // "OK": empty when the dialog may close; else the message to show, with the focus back on the year (a
    // year below 2000 or above 2100, or no year).
    std::string Ok(RImprimirDIRFCampos& ACampos) const;
    // After OK: one taker's listing when "all takers" is not ticked and a taker was typed, else all takers'.
    static RImpressaoDIRF Impressao(const RImprimirDIRFCampos& ACampos);
    // Calls the launcher of the answer (ImprimirDIRFPorTomador or ImprimirDIRF).
    static void Imprimir(const RImprimirDIRFCampos& ACampos);

private:
    TBuscaTomador FBusca;
};

// The lookup of the dialog on a connection: the name of the public-body taker of an id, its value bound.
std::optional<std::string> TomadorPublico(Platform::Db::IDBConnection& AConexao, int AId);

} // namespace Zuv::Ui::Reports
