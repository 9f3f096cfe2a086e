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

// One line of the state table. The members point to string literals, which live as long as the
// program, so a pointer to an entry or to its texts can be passed around without copying.
struct REstado {
    // Upper case in every entry, because Estado raises only the searched code and then compares
    // exactly.
    const char* Codigo;
    const char* Preposicao;
    const char* Nome;
};

// The prepositions are the ones the printed documents have always carried ("DO SERGIPE", where common usage
// has "DE SERGIPE"); kept for confirmation by the finance department.
constexpr std::array<REstado, 27> Estados = {{
    {"AC", "DO", "ACRE"},
    {"AL", "DE", "ALAGOAS"},
    {"AM", "DO", "AMAZONAS"},
    {"AP", "DO", "AMAPÁ"},
    {"BA", "DA", "BAHIA"},
    {"CE", "DO", "CEARÁ"},
    {"DF", "DO", "DISTRITO FEDERAL"},
    {"ES", "DO", "ESPÍRITO SANTO"},
    {"GO", "DE", "GOIÁS"},
    {"MA", "DO", "MARANHÃO"},
    {"MG", "DE", "MINAS GERAIS"},
    {"MS", "DO", "MATO GROSSO DO SUL"},
    {"MT", "DO", "MATO GROSSO"},
    {"PA", "DO", "PARÁ"},
    {"PB", "DA", "PARAÍBA"},
    {"PE", "DE", "PERNAMBUCO"},
    {"PI", "DO", "PIAUÍ"},
    {"PR", "DO", "PARANÁ"},
    {"RJ", "DO", "RIO DE JANEIRO"},
    {"RN", "DO", "RIO GRANDE DO NORTE"},
    {"RO", "DE", "RONDÔNIA"},
    {"RR", "DE", "RORAIMA"},
    {"RS", "DO", "RIO GRANDE DO SUL"},
    {"SC", "DE", "SANTA CATARINA"},
    {"SE", "DO", "SERGIPE"},
    {"SP", "DE", "SÃO PAULO"},
    {"TO", "DO", "TOCANTINS"},
}};

// Finds the entry of a state code by a linear scan, so the table's alphabetical order is a
// convenience for the reader and not a requirement. The result points into the constant table and
// must not be deleted.
const REstado* Estado(std::string_view UF) {
    // Case is the only thing evened out: "sp" finds SP, but a code with a blank beside it matches
    // no entry.
    const std::string codigo = Platform::Rtl::AsciiUpperCase(UF);
    for (const REstado& estado : Estados)
        if (codigo == estado.Codigo)
            return &estado;
    // Null stands for an unknown or empty code; both public lookups test for it before reading a
    // member.
    return nullptr;
}

TValue Data(TDateTime AData) {
    return TValue(AData);
}

// A period whose end precedes its start is refused before anything is read (the dialogs swap such dates).
void VerificarPeriodo(TDateTime AD1, TDateTime AD2) {
    // The comparison is strict, so a period that starts and ends at the same moment passes, which
    // a listing of a single day needs.
    if (AD2 < AD1)
        throw Platform::Report::EReportError("Período inválido");
}

// A period listing: both dates as arguments and as variables, both logos.
TReportLaunch Periodo(std::string ARelatorio, TDateTime AD1, TDateTime AD2) {
    // The check comes before the launch object is built, so a refused period leaves nothing half
    // prepared.
    VerificarPeriodo(AD1, AD2);
    // The name is moved into the launch; ARelatorio must not be read after this.
    TReportLaunch launch(std::move(ARelatorio));
    launch.Argumento("data1", Data(AD1)).Argumento("data2", Data(AD2));
    launch.Variavel("data1", Data(AD1)).Variavel("data2", Data(AD2)).Logomarcas(2);
    // The launch is returned without being run, so that a caller can still add arguments of its
    // own; nothing happens until that caller ends the chain with Executar.
    return launch;
}

// The template query period of the certificate and declaration listings: "dt_inicio" and "dt_fim".
TReportLaunch PeriodoInicioFim(std::string ARelatorio, TDateTime AD1, TDateTime AD2) {
    VerificarPeriodo(AD1, AD2);
    TReportLaunch launch(std::move(ARelatorio));
    launch.Argumento("dt_inicio", Data(AD1)).Argumento("dt_fim", Data(AD2));
    // Only the arguments change their names here. The variables stay "data1" and "data2", as in
    // Periodo.
    launch.Variavel("data1", Data(AD1)).Variavel("data2", Data(AD2)).Logomarcas(2);
    return launch;
}

// The common part of the three IPTU slip listings. It does not build on Periodo because it sets no
// date variables and asks for one logo; it therefore has to call the period check itself.
TReportLaunch DAMsIPTU(std::string ARelatorio, TDateTime AD1, TDateTime AD2, const std::string& _status_dam) {
    VerificarPeriodo(AD1, AD2);
    TReportLaunch launch(std::move(ARelatorio));
    launch.Argumento("status_dam", TValue(_status_dam))
        .Argumento("data1", Data(AD1))
        .Argumento("data2", Data(AD2));
    launch.Logomarcas(1);
    return launch;
}

// The common part of the two DIRF reports. They go by year, so there is no period to check.
TReportLaunch Dirf(std::string ARelatorio, int AAno, bool ASomenteComIR) {
    TReportLaunch launch(std::move(ARelatorio));
    launch.Permissao("REL_DIRF");
    // The flag goes out in two forms: true becomes the integer 1 as an argument and remains a
    // Boolean as a variable. Code that reads one form must not expect the other.
    launch.Argumento("ano", TValue(AAno)).Argumento("somente_com_ir", TValue(ASomenteComIR ? 1 : 0));
    launch.Variavel("ano", TValue(AAno)).Variavel("somente_com_ir", TValue(ASomenteComIR)).Logomarcas(2);
    return launch;
}

// The city of the parameters' district; null when the parameters name no district.
TValue CidadeDosParametros() {
    const auto parametros = Zuv::App::GlobalParametros();
    // The order of the tests matters: each one follows a pointer that the test before it has found
    // to be set, and the first missing link ends the chain with a null value.
    if (!parametros || !parametros->Bairro() || !parametros->Bairro()->Cidade())
        return TValue();
    return TValue(parametros->Bairro()->Cidade()->IdCidade());
}

} // namespace

// An unknown code gives an empty text, so no string is ever built from a null pointer.
std::string TFuncoesRelatorios::getPreposicaoEstado(std::string_view UF) {
    const REstado* estado = Estado(UF);
    return estado ? estado->Preposicao : "";
}

std::string TFuncoesRelatorios::getNomeEstado(std::string_view UF) {
    const REstado* estado = Estado(UF);
    return estado ? estado->Nome : "";
}

void TFuncoesRelatorios::ImprimirAlvarasCancelados(TDateTime AD1, TDateTime AD2) {
    Periodo("frxAlvarasCancelados", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirAlvarasEmitidos(TDateTime AD1, TDateTime AD2) {
    Periodo("frxAlvarasEmitidos", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsCancelados(TDateTime AD1, TDateTime AD2) {
    Periodo("frxDAMsCancelados", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsEmitidos(TDateTime AD1, TDateTime AD2) {
    Periodo("frxDAMsEmitidos", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsPagos(TDateTime AD1, TDateTime AD2) {
    Periodo("frxDAMsPagos", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirINSS(TDateTime AD1, TDateTime AD2) {
    Periodo("frxINSS", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirIRRF(TDateTime AD1, TDateTime AD2) {
    Periodo("frxIRRF", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirNotasServicos(TDateTime AD1, TDateTime AD2) {
    Periodo("frxNotasServicos", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirNotasCanceladas(TDateTime AD1, TDateTime AD2) {
    Periodo("frxNotasCanceladas", AD1, AD2).Executar();
}

// Both pairs of dates must stay equal: "data3" and "data4" are added to the "data1" and "data2"
// that Periodo has already set.
void TFuncoesRelatorios::ImprimirReceitasApuradas(TDateTime AD1, TDateTime AD2) {
    Periodo("frxReceitasApuradas", AD1, AD2)
        .Argumento("data3", Data(AD1))
        .Argumento("data4", Data(AD2))
        .Executar();
}

void TFuncoesRelatorios::ImprimirHabiteSeCancelados(TDateTime AD1, TDateTime AD2) {
    PeriodoInicioFim("frxHabiteSeCancelados", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirHabiteSeEmitidos(TDateTime AD1, TDateTime AD2) {
    PeriodoInicioFim("frxHabiteSeEmitidos", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirITBIsCancelados(TDateTime AD1, TDateTime AD2) {
    PeriodoInicioFim("frxItbiCancelados", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirITBIsEmitidos(TDateTime AD1, TDateTime AD2) {
    PeriodoInicioFim("frxItbiEmitidos", AD1, AD2).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsEmitidosReceita(TDateTime AD1, TDateTime AD2,
                                                     const std::vector<std::string>& AListReceita) {
    Periodo("frxDAMsEmitidosReceita", AD1, AD2).Lista("receitas", AListReceita).Executar();
}

void TFuncoesRelatorios::ImprimirDAMsIPTU(TDateTime AD1, TDateTime AD2, const std::string& _status_dam) {
    DAMsIPTU("frxDAMsIPTU", AD1, AD2, _status_dam).Executar();
}

// The identifier travels as text here, unlike the integer that ImprimirCadastroEconomico passes
// under the same argument name.
void TFuncoesRelatorios::ImprimirDAMsIPTUContribuinte(TDateTime AD1, TDateTime AD2,
                                                      const std::string& _contribuinte_id,
                                                      const std::string& _status_dam) {
    DAMsIPTU("frxDAMsIPTUContribuinte", AD1, AD2, _status_dam)
        .Argumento("contribuinte_id", TValue(_contribuinte_id))
        .Executar();
}

void TFuncoesRelatorios::ImprimirDAMsIPTUImovel(TDateTime AD1, TDateTime AD2, const std::string& _imovel_id,
                                                const std::string& _status_dam) {
    DAMsIPTU("frxDAMsIPTUImovel", AD1, AD2, _status_dam)
        .Argumento("imovel_id", TValue(_imovel_id))
        .Executar();
}

// The tests run in the order status, taxpayer, period. An unknown status therefore returns
// silently even when the taxpayer is blank, and a reversed period raises only once the other two
// have passed. The status is compared exactly, so "l" is not "L".
void TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(TDateTime AD1, TDateTime AD2,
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
        // A taxpayer made only of blanks ends here too, since the test trims it.
        Zuv::App::TDialogUtils::ShowMessage("Informe o contribuinte!", Vantrel::Core::TMsgDlgType::mtWarning);
        return;
    }
    // Trimming served the test alone; the argument carries the text as it was typed.
    Periodo(relatorio, AD1, AD2).Argumento("contribuinte", TValue(_contribuinte)).Executar();
}

void TFuncoesRelatorios::ImprimirDIRF(int AAno, bool AImprimirSomenteContribuintesComIRRF) {
    Dirf("frxDIRF", AAno, AImprimirSomenteContribuintesComIRRF).Executar();
}

void TFuncoesRelatorios::ImprimirDIRFPorTomador(int AAno, int ATomadorId,
                                                bool AImprimirSomenteContribuintesComIRRF) {
    Dirf("frxDIRFPorTomador", AAno, AImprimirSomenteContribuintesComIRRF)
        .Argumento("id_tomador", TValue(ATomadorId))
        .Executar();
}

void TFuncoesRelatorios::ImprimirBairros() {
    TReportLaunch("frxBairro")
        .Permissao("REL_IMO_BAIR")
        .Argumento("id_cidade", CidadeDosParametros())
        .Logomarcas(2)
        .Executar();
}

void TFuncoesRelatorios::ImprimirLogradouros() {
    TReportLaunch("frxLogradouro")
        .Permissao("REL_IMO_LOGR")
        .Argumento("id_cidade", CidadeDosParametros())
        .Logomarcas(2)
        .Executar();
}

void TFuncoesRelatorios::ImprimirImovelFator() {
    TReportLaunch("frxImovelPorFator").Permissao("REL_IMO_FAT").Logomarcas(2).Executar();
}

void TFuncoesRelatorios::ImprimirCadastroEconomico(int _contribuinte_id) {
    TReportLaunch("frxCadastroEconomico")
        .Argumento("contribuinte_id", TValue(_contribuinte_id))
        .Logomarcas(1)
        .Executar();
}

// The argument is called "id_contribuinte" here but "contribuinte_id" in
// ImprimirCadastroEconomico; the names are not interchangeable. The same identifier also feeds the
// title.
void TFuncoesRelatorios::ImprimirInscricaoMunicipal(int _contribuinte_id) {
    TReportLaunch("frxInscricaoMunicipal")
        .Argumento("id_contribuinte", TValue(_contribuinte_id))
        .Logomarcas(2)
        .Titulo(TituloInscricaoMunicipal(_contribuinte_id))
        .Executar();
}

void TFuncoesRelatorios::ImprimirContribuinteTipoRegime(const std::string& _simples_nacional) {
    TReportLaunch("frxContribuinte")
        .Argumento("simples_nacional", TValue(_simples_nacional))
        .Logomarcas(1)
        .Executar();
}

// ImprimirNotasEmitidasValor launches this same report with "operador" and "valor" added, so a
// change to its template or data step has to hold with and without them.
void TFuncoesRelatorios::ImprimirNotasEmitidas(TDateTime AD1, TDateTime AD2) {
    Periodo("frxNotasEmitidas", AD1, AD2).Variavel("observacao", TValue("")).Executar();
}

void TFuncoesRelatorios::ImprimirNotasEmitidasValor(TDateTime AD1, TDateTime AD2,
                                                    const std::string& AOperador, const TDecimal& AValor) {
    // The operator is checked before Periodo checks the dates, so when both are wrong the error
    // names the operator.
    if (!OperadorComparacaoValido(AOperador))
        throw Platform::Report::EReportError("Operador de comparação inválido: '" + AOperador + "'");
    // The note repeats the filter for the reader of the printout: the operator ">=" with 1500
    // gives "*Valor da Nota >= " and then the value with a thousands separator and two decimals.
    Periodo("frxNotasEmitidas", AD1, AD2)
        .Argumento("operador", TValue(AOperador))
        .Argumento("valor", TValue(AValor))
        .Variavel("observacao", TValue("*Valor da Nota " + AOperador + " " +
                                       Platform::Rtl::FormatFloat("###,##0.00", AValor) + " "))
        .Executar();
}

// The identifier is passed on as it comes, 0 included; choosing between one provider and all is
// left to the report's data step.
void TFuncoesRelatorios::ImprimirNotasPrestador(TDateTime AD1, TDateTime AD2, int _id_prestador) {
    Periodo("frxNotasPrestadores", AD1, AD2).Argumento("id_prestador", TValue(_id_prestador)).Executar();
}

void TFuncoesRelatorios::ImprimirNotasTomador(TDateTime AD1, TDateTime AD2, int _id_tomador) {
    Periodo("frxNotasTomadores", AD1, AD2).Argumento("id_tomador", TValue(_id_tomador)).Executar();
}

void TFuncoesRelatorios::ExportarReceitas(TDateTime, TDateTime) {}

} // namespace Zuv::Reports
