// The launchers of the general listings and the state names of the report headers.
//
// Each launcher runs the launch sequence (Zuv.Reports.Launch.h) for its report: its permission key where it
// has one, its arguments for the report's data step, its logos and its variables. The templates and data
// steps come from the catalogue (Zuv.Reports.Catalog.h), registered by the modules that hold the listings; a
// launcher whose report is not registered raises after its permission check. The launchers open no dialog and
// return while the preview stays open.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Zuv::Reports {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

class TFuncoesRelatorios {
public:
    TFuncoesRelatorios() = delete;

    // The state of a two-letter code (any letter case): its preposition ("DO", "DA", "DE") and its name in
    // upper case with accents; empty texts for any other code.
    static std::string getPreposicaoEstado(std::string_view UF);
    static std::string getNomeEstado(std::string_view UF);

    // Period launchers: the arguments "data1" and "data2" (dates) and the variables "data1" and "data2".
    // Every launcher with a period refuses one whose end precedes its start ("Período inválido") before
    // reading anything.
    static void ImprimirAlvarasCancelados(TDateTime AD1, TDateTime AD2);
    static void ImprimirAlvarasEmitidos(TDateTime AD1, TDateTime AD2);
    static void ImprimirDAMsCancelados(TDateTime AD1, TDateTime AD2);
    static void ImprimirDAMsEmitidos(TDateTime AD1, TDateTime AD2);
    static void ImprimirDAMsPagos(TDateTime AD1, TDateTime AD2);
    static void ImprimirINSS(TDateTime AD1, TDateTime AD2);
    static void ImprimirIRRF(TDateTime AD1, TDateTime AD2);
    static void ImprimirNotasServicos(TDateTime AD1, TDateTime AD2);
    static void ImprimirNotasCanceladas(TDateTime AD1, TDateTime AD2);
    // Also "data3" and "data4" (the same period, for the collected figures).
    static void ImprimirReceitasApuradas(TDateTime AD1, TDateTime AD2);
    // The arguments "dt_inicio" and "dt_fim" (dates); the variables "data1" and "data2".
    static void ImprimirHabiteSeCancelados(TDateTime AD1, TDateTime AD2);
    static void ImprimirHabiteSeEmitidos(TDateTime AD1, TDateTime AD2);
    static void ImprimirITBIsCancelados(TDateTime AD1, TDateTime AD2);
    static void ImprimirITBIsEmitidos(TDateTime AD1, TDateTime AD2);
    // The list "receitas" (the chosen slip-type descriptions) besides the period.
    static void ImprimirDAMsEmitidosReceita(TDateTime AD1, TDateTime AD2,
                                            const std::vector<std::string>& AListReceita);
    // "status_dam" (text) and the period; only "logomarca1"; the taxpayer ("contribuinte_id") or property
    // ("imovel_id") as text.
    static void ImprimirDAMsIPTU(TDateTime AD1, TDateTime AD2, const std::string& _status_dam);
    static void ImprimirDAMsIPTUContribuinte(TDateTime AD1, TDateTime AD2,
                                             const std::string& _contribuinte_id,
                                             const std::string& _status_dam);
    static void ImprimirDAMsIPTUImovel(TDateTime AD1, TDateTime AD2, const std::string& _imovel_id,
                                       const std::string& _status_dam);
    // By status: "L" issued, "P" paid, "C" cancelled slips of a taxpayer ("contribuinte"); any other status
    // shows nothing, and an empty taxpayer the warning "Informe o contribuinte!" and nothing else.
    static void ImprimirDAMsStatusContribuinte(TDateTime AD1, TDateTime AD2, const std::string& _contribuinte,
                                               const std::string& _status);
    // "REL_DIRF": "ano" (integer) and "somente_com_ir" (integer 1 or 0); the variables "ano" and
    // "somente_com_ir" (a Boolean); the second also "id_tomador".
    static void ImprimirDIRF(int AAno, bool AImprimirSomenteContribuintesComIRRF);
    static void ImprimirDIRFPorTomador(int AAno, int ATomadorId, bool AImprimirSomenteContribuintesComIRRF);
    // Registers: "REL_IMO_BAIR", "REL_IMO_LOGR" with "id_cidade", the city of the parameters' district (null
    // when the parameters name no district); "REL_IMO_FAT" without arguments.
    static void ImprimirBairros();
    static void ImprimirLogradouros();
    static void ImprimirImovelFator();
    // "contribuinte_id" (only "logomarca1"); the registration certificate of the document module with
    // "id_contribuinte".
    static void ImprimirCadastroEconomico(int _contribuinte_id);
    static void ImprimirInscricaoMunicipal(int _contribuinte_id);
    // "simples_nacional" (text); only "logomarca1".
    static void ImprimirContribuinteTipoRegime(const std::string& _simples_nacional);
    // Invoice listings: the period, the variable "observacao" (empty); by value also "operador" (one of "=",
    // "<>", "<", "<=", ">", ">=", anything else refused before any query) and "valor", with the note
    // "*Valor da Nota " + operator + " " + the value ("###,##0.00") + " "; by provider "id_prestador", by
    // taker "id_tomador" (0 for all).
    static void ImprimirNotasEmitidas(TDateTime AD1, TDateTime AD2);
    static void ImprimirNotasEmitidasValor(TDateTime AD1, TDateTime AD2, const std::string& AOperador,
                                           const TDecimal& AValor);
    static void ImprimirNotasPrestador(TDateTime AD1, TDateTime AD2, int _id_prestador);
    static void ImprimirNotasTomador(TDateTime AD1, TDateTime AD2, int _id_tomador);
    // Declared for the revenue export; does nothing.
    static void ExportarReceitas(TDateTime AD1, TDateTime AD2);
};

} // namespace Zuv::Reports
