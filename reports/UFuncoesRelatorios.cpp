// The launchers of the general listings and the table of the 27 federative units.
#include "UFuncoesRelatorios.h"

#include <array>
#include "Entidades.Zuv.h"
#include "UDialogUtils.h"
#include "Platform.Report.Data.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "uGlobalConfig.h"
#include "Zuv.Reports.Launch.h"
#include "Zuv.Reports.Listagens.h"

namespace Zuv::Reports {

namespace {

struct REstado {
    const char* Codigo;
    const char* Preposicao;
    const char* Nome;
};

// The prepositions are the ones the printed documents have always carried ("DO SERGIPE", where common usage
// has "DE SERGIPE"); kept for confirmation by the finance department.
constexpr std::array<REstado, 27> Estados = {{
    {"AC", "DO", "ACRE"},          {"AL", "DE", "ALAGOAS"},          {"AM", "DO", "AMAZONAS"},
    {"AP", "DO", "AMAPÁ"},         {"BA", "DA", "BAHIA"},            {"CE", "DO", "CEARÁ"},
    {"DF", "DO", "DISTRITO FEDERAL"}, {"ES", "DO", "ESPÍRITO SANTO"}, {"GO", "DE", "GOIÁS"},
    {"MA", "DO", "MARANHÃO"},      {"MG", "DE", "MINAS GERAIS"},     {"MS", "DO", "MATO GROSSO DO SUL"},
    {"MT", "DO", "MATO GROSSO"},   {"PA", "DO", "PARÁ"},             {"PB", "DA", "PARAÍBA"},
    {"PE", "DE", "PERNAMBUCO"},    {"PI", "DO", "PIAUÍ"},            {"PR", "DO", "PARANÁ"},
    {"RJ", "DO", "RIO DE JANEIRO"}, {"RN", "DO", "RIO GRANDE DO NORTE"}, {"RO", "DE", "RONDÔNIA"},
    {"RR", "DE", "RORAIMA"},       {"RS", "DO", "RIO GRANDE DO SUL"}, {"SC", "DE", "SANTA CATARINA"},
    {"SE", "DO", "SERGIPE"},       {"SP", "DE", "SÃO PAULO"},        {"TO", "DO", "TOCANTINS"},
}};

const REstado* Estado(std::string_view UF) {
    const std::string codigo = Platform::Rtl::AsciiUpperCase(UF);
    for (const REstado& estado : Estados)
        if (codigo == estado.Codigo)
            return &estado;
    return nullptr;
}

TValue Data(TDateTime AData) { return TValue(AData); }

// A period whose end precedes its start is refused before anything is read (the dialogs swap such dates).
void VerificarPeriodo(TDateTime _D1, TDateTime _D2) {
    if (_D2 < _D1)
        throw Platform::Report::EReportError("Período inválido");
}

// A period listing: both dates as arguments and as variables, both logos.
TReportLaunch Periodo(std::string ARelatorio, TDateTime _D1, TDateTime _D2) {
    VerificarPeriodo(_D1, _D2);
    TReportLaunch launch(std::move(ARelatorio));
    launch.Argumento("data1", Data(_D1)).Argumento("data2", Data(_D2));
    launch.Variavel("data1", Data(_D1)).Variavel("data2", Data(_D2)).Logomarcas(2);
    return launch;
}

// The template query period of the certificate and declaration listings: "dt_inicio" and "dt_fim".
TReportLaunch PeriodoInicioFim(std::string ARelatorio, TDateTime _D1, TDateTime _D2) {
    VerificarPeriodo(_D1, _D2);
    TReportLaunch launch(std::move(ARelatorio));
    launch.Argumento("dt_inicio", Data(_D1)).Argumento("dt_fim", Data(_D2));
    launch.Variavel("data1", Data(_D1)).Variavel("data2", Data(_D2)).Logomarcas(2);
    return launch;
}

TReportLaunch DAMsIPTU(std::string ARelatorio, TDateTime _D1, TDateTime _D2, const std::string& _status_dam) {
    VerificarPeriodo(_D1, _D2);
    TReportLaunch launch(std::move(ARelatorio));
    launch.Argumento("status_dam", TValue(_status_dam)).Argumento("data1", Data(_D1)).Argumento("data2", Data(_D2));
    launch.Logomarcas(1);
    return launch;
}

TReportLaunch Dirf(std::string ARelatorio, int _Ano, bool ASomenteComIR) {
    TReportLaunch launch(std::move(ARelatorio));
    launch.Permissao("REL_DIRF");
    launch.Argumento("ano", TValue(_Ano)).Argumento("somente_com_ir", TValue(ASomenteComIR ? 1 : 0));
    launch.Variavel("ano", TValue(_Ano)).Variavel("somente_com_ir", TValue(ASomenteComIR)).Logomarcas(2);
    return launch;
}

// The city of the parameters' district; null when the parameters name no district.
TValue CidadeDosParametros() {
    const auto parametros = Zuv::App::GlobalParametros();
    if (!parametros || !parametros->Bairro() || !parametros->Bairro()->Cidade())
        return TValue();
    return TValue(parametros->Bairro()->Cidade()->IdCidade());
}

}

std::string TFuncoesRelatorios::getPreposicaoEstado(std::string_view UF) {
    const REstado* estado = Estado(UF);
    return estado ? estado->Preposicao : "";
}

std::string TFuncoesRelatorios::getNomeEstado(std::string_view UF) {
    const REstado* estado = Estado(UF);
    return estado ? estado->Nome : "";
}

void TFuncoesRelatorios::ImprimirAlvarasCancelados(TDateTime _D1, TDateTime _D2) {
    Periodo("frxAlvarasCancelados", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirAlvarasEmitidos(TDateTime _D1, TDateTime _D2) {
    Periodo("frxAlvarasEmitidos", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsCancelados(TDateTime _D1, TDateTime _D2) {
    Periodo("frxDAMsCancelados", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsEmitidos(TDateTime _D1, TDateTime _D2) {
    Periodo("frxDAMsEmitidos", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsPagos(TDateTime _D1, TDateTime _D2) {
    Periodo("frxDAMsPagos", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirINSS(TDateTime _D1, TDateTime _D2) { Periodo("frxINSS", _D1, _D2).Executar(); }

void TFuncoesRelatorios::ImprimirIRRF(TDateTime _D1, TDateTime _D2) { Periodo("frxIRRF", _D1, _D2).Executar(); }

void TFuncoesRelatorios::ImprimirNotasServicos(TDateTime _D1, TDateTime _D2) {
    Periodo("frxNotasServicos", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirNotasCanceladas(TDateTime _D1, TDateTime _D2) {
    Periodo("frxNotasCanceladas", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirReceitasApuradas(TDateTime _D1, TDateTime _D2) {
    Periodo("frxReceitasApuradas", _D1, _D2).Argumento("data3", Data(_D1)).Argumento("data4", Data(_D2)).Executar();
}

void TFuncoesRelatorios::ImprimirHabiteSeCancelados(TDateTime _D1, TDateTime _D2) {
    PeriodoInicioFim("frxHabiteSeCancelados", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirHabiteSeEmitidos(TDateTime _D1, TDateTime _D2) {
    PeriodoInicioFim("frxHabiteSeEmitidos", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirITBIsCancelados(TDateTime _D1, TDateTime _D2) {
    PeriodoInicioFim("frxItbiCancelados", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirITBIsEmitidos(TDateTime _D1, TDateTime _D2) {
    PeriodoInicioFim("frxItbiEmitidos", _D1, _D2).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsEmitidosReceita(TDateTime _D1, TDateTime _D2,
                                                     const std::vector<std::string>& _ListReceita) {
    Periodo("frxDAMsEmitidosReceita", _D1, _D2).Lista("receitas", _ListReceita).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsIPTU(TDateTime _D1, TDateTime _D2, const std::string& _status_dam) {
    DAMsIPTU("frxDAMsIPTU", _D1, _D2, _status_dam).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsIPTUContribuinte(TDateTime _D1, TDateTime _D2,
                                                      const std::string& _contribuinte_id,
                                                      const std::string& _status_dam) {
    DAMsIPTU("frxDAMsIPTUContribuinte", _D1, _D2, _status_dam)
        .Argumento("contribuinte_id", TValue(_contribuinte_id))
        .Executar();
}

void TFuncoesRelatorios::ImprimirDAMsIPTUImovel(TDateTime _D1, TDateTime _D2, const std::string& _imovel_id,
                                                const std::string& _status_dam) {
    DAMsIPTU("frxDAMsIPTUImovel", _D1, _D2, _status_dam).Argumento("imovel_id", TValue(_imovel_id)).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(TDateTime _D1, TDateTime _D2,
                                                        const std::string& _contribuinte,
                                                        const std::string& _status) {
    std::string relatorio;
    if (_status == "L")
        relatorio = "frxDAMsEmitidoContribuinte";
    else if (_status == "P")
        relatorio = "frxDAMsPagoContribuinte";
    else if (_status == "C")
        relatorio = "frxDAMsCanceladoContribuinte";
    else
        return;
    // Without a taxpayer the listing would show whatever the query last held: the user is told instead.
    if (Platform::Rtl::Trim(_contribuinte).empty()) {
        Zuv::App::TDialogUtils::ShowMessage("Informe o contribuinte!", Vantrel::Core::TMsgDlgType::mtWarning);
        return;
    }
    Periodo(relatorio, _D1, _D2).Argumento("contribuinte", TValue(_contribuinte)).Executar();
}

void TFuncoesRelatorios::ImprimirDIRF(int _Ano, bool _ImprimirSomenteContribuintesComIRRF) {
    Dirf("frxDIRF", _Ano, _ImprimirSomenteContribuintesComIRRF).Executar();
}

void TFuncoesRelatorios::ImprimirDIRFPorTomador(int _Ano, int ATomadorId, bool _ImprimirSomenteContribuintesComIRRF) {
    Dirf("frxDIRFPorTomador", _Ano, _ImprimirSomenteContribuintesComIRRF)
        .Argumento("id_tomador", TValue(ATomadorId))
        .Executar();
}

void TFuncoesRelatorios::ImprimirBairros() {
    TReportLaunch("frxBairro").Permissao("REL_IMO_BAIR").Argumento("id_cidade", CidadeDosParametros()).Logomarcas(2)
        .Executar();
}

void TFuncoesRelatorios::ImprimirLogradouros() {
    TReportLaunch("frxLogradouro").Permissao("REL_IMO_LOGR").Argumento("id_cidade", CidadeDosParametros())
        .Logomarcas(2).Executar();
}

void TFuncoesRelatorios::ImprimirImovelFator() {
    TReportLaunch("frxImovelPorFator").Permissao("REL_IMO_FAT").Logomarcas(2).Executar();
}

void TFuncoesRelatorios::ImprimirCadastroEconomico(int _contribuinte_id) {
    TReportLaunch("frxCadastroEconomico").Argumento("contribuinte_id", TValue(_contribuinte_id)).Logomarcas(1)
        .Executar();
}

void TFuncoesRelatorios::ImprimirInscricaoMunicipal(int _contribuinte_id) {
    TReportLaunch("frxInscricaoMunicipal").Argumento("id_contribuinte", TValue(_contribuinte_id)).Logomarcas(2)
        .Executar();
}

void TFuncoesRelatorios::ImprimirContribuinteTipoRegime(const std::string& _simples_nacional) {
    TReportLaunch("frxContribuinte").Argumento("simples_nacional", TValue(_simples_nacional)).Logomarcas(1)
        .Executar();
}

void TFuncoesRelatorios::ImprimirNotasEmitidas(TDateTime _D1, TDateTime _D2) {
    Periodo("frxNotasEmitidas", _D1, _D2).Variavel("observacao", TValue("")).Executar();
}

void TFuncoesRelatorios::ImprimirNotasEmitidasValor(TDateTime _D1, TDateTime _D2, const std::string& _Operador,
                                                    const TDecimal& _Valor) {
    if (!OperadorComparacaoValido(_Operador))
        throw Platform::Report::EReportError("Operador de comparação inválido: '" + _Operador + "'");
    Periodo("frxNotasEmitidas", _D1, _D2)
        .Argumento("operador", TValue(_Operador))
        .Argumento("valor", TValue(_Valor))
        .Variavel("observacao",
                  TValue("*Valor da Nota " + _Operador + " " + Platform::Rtl::FormatFloat("###,##0.00", _Valor) + " "))
        .Executar();
}

void TFuncoesRelatorios::ImprimirNotasPrestador(TDateTime _D1, TDateTime _D2, int _id_prestador) {
    Periodo("frxNotasPrestadores", _D1, _D2).Argumento("id_prestador", TValue(_id_prestador)).Executar();
}

void TFuncoesRelatorios::ImprimirNotasTomador(TDateTime _D1, TDateTime _D2, int _id_tomador) {
    Periodo("frxNotasTomadores", _D1, _D2).Argumento("id_tomador", TValue(_id_tomador)).Executar();
}

void TFuncoesRelatorios::ExportarReceitas(TDateTime, TDateTime) {}

}
