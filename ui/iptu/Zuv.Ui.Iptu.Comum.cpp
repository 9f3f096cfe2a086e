// What the IPTU windows share.
#include "Zuv.Ui.Iptu.Comum.h"
#include <algorithm>
#include "DataService.Interfaces.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Iptu {

namespace {
// One null value that lives as long as the program. TLinha's operator[] returns a reference, so
// for an absent column it needs an object that outlasts the call.
const TValue& NuloComum() {
    static const TValue nulo;
    return nulo;
}
// Set and operator[] both pass the column name through here, which makes the names of a row
// independent of case.
std::string Maiusculas(const std::string& ATexto) {
    return Platform::Rtl::AsciiUpperCase(ATexto);
}
} // namespace

// Cuts blanks, tabs and line ends from both ends and keeps those inside. For "  12 " the first
// kept position is 2 and the last 3, so two characters are taken.
std::string Aparar(const std::string& ATexto) {
    const auto ini = ATexto.find_first_not_of(" \t\r\n");
    // Text of blanks only must leave here, as substr throws on a start of npos.
    if (ini == std::string::npos)
        return {};
    const auto fim = ATexto.find_last_not_of(" \t\r\n");
    return ATexto.substr(ini, fim - ini + 1);
}

// A column the query did not return reads the same as one that is null, so a misspelt name gives
// no error.
const TValue& TLinha::operator[](const std::string& AColuna) const {
    auto it = FCampos.find(Maiusculas(AColuna));
    return it == FCampos.end() ? NuloComum() : it->second;
}
// Null and absent both become 0; a caller that must tell them from a real zero has to test
// operator[] itself. Texto and Decimal follow the same rule with "" and a default TDecimal.
int TLinha::Inteiro(const std::string& AColuna) const {
    const auto& v = (*this)[AColuna];
    return v.IsNull() ? 0 : v.AsInteger();
}
std::string TLinha::Texto(const std::string& AColuna) const {
    const auto& v = (*this)[AColuna];
    return v.IsNull() ? std::string() : v.AsString();
}
TDecimal TLinha::Decimal(const std::string& AColuna) const {
    const auto& v = (*this)[AColuna];
    return v.IsNull() ? TDecimal() : v.AsDecimal();
}
// A name already present is overwritten, so of two query columns with the same name the later one
// stays.
void TLinha::Set(const std::string& AColuna, TValue AValor) {
    FCampos[Maiusculas(AColuna)] = std::move(AValor);
}

// Reads the whole result into memory, so the rows returned no longer depend on the query, which
// ends with this call.
std::vector<TLinha> Linhas(Platform::Db::IDBConnection& AConexao, const std::string& ASql,
                           const TParametrosSql& AParams) {
    auto q = AConexao.CreateQuery();
    q->SetSQLText(ASql);
    for (const auto& [nome, valor] : AParams)
        q->Params().ParamByName(nome).SetValue(valor);
    q->Open();
    // The names are read once, in field order; position i in nomes must match position i of every
    // record taken below.
    std::vector<std::string> nomes;
    for (int i = 0; i < q->FieldCount(); ++i)
        nomes.push_back(q->Fields()[i].FieldName());
    std::vector<TLinha> linhas;
    for (auto& valores : q->TakeRecords()) {
        TLinha& linha = linhas.emplace_back();
        // The values are moved out of the record, which is not used again.
        for (std::size_t i = 0; i < nomes.size(); ++i)
            linha.Set(nomes[i], std::move(valores[i]));
    }
    return linhas;
}

std::shared_ptr<Platform::Db::IDBConnection> ConexaoPrincipal() {
    return Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

std::string TextoExercicio(TDateTime AData) {
    return Platform::Rtl::FormatDateTime("dd.mm.yyyy", AData);
}
// Reverses TextoExercicio: "01.01.2024" becomes "01/01/2024" and goes to LerData. Text already
// written with slashes is accepted too.
std::optional<TDateTime> LerExercicio(const std::string& ATexto) {
    std::string t = Aparar(ATexto);
    for (auto& c : t)
        if (c == '.')
            c = '/';
    return LerData(t);
}
std::string TextoData(const std::optional<TDateTime>& AData) {
    return AData ? Platform::Rtl::FormatDateTime("dd/mm/yyyy", *AData) : std::string();
}
std::optional<TDateTime> LerData(const std::string& ATexto) {
    const std::string t = Aparar(ATexto);
    TDateTime d;
    // Ten characters are required, so "1/1/2024", with eight, is refused before any parsing.
    if (t.size() != 10 || !Platform::Rtl::TryStrToDate(t, d))
        return std::nullopt;
    return d;
}
std::string DataSql(TDateTime AData) {
    return Platform::Rtl::FormatDateTime("yyyy-mm-dd", AData);
}
// Takes text as an editor shows it: "R$ 1.234,50" loses "R$", then the blank left behind, and is
// parsed as 1234.50. Empty text and text that is no number both give nullopt.
std::optional<TDecimal> LerNumero(const std::string& ATexto) {
    std::string t = Aparar(ATexto);
    // The editors show their formats' decorations; the value is what is left.
    for (const char* deco : {"R$", "%"}) {
        // Only the first of each decoration is removed, wherever it stands; a second one stays in
        // the text for the parser.
        auto p = t.find(deco);
        if (p != std::string::npos)
            t.erase(p, std::string(deco).size());
    }
    // Trimmed again because "12 %" leaves "12 " once the sign is gone.
    t = Aparar(t);
    if (t.empty())
        return std::nullopt;
    try {
        return TDecimal::ParseBR(t);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
std::string TextoNumero(const std::optional<TDecimal>& AValor, int ACasas) {
    if (!AValor)
        return {};
    // Thousands grouped, as the windows' ",0.00" formats show numbers.
    return Platform::Rtl::FormatFloat(
        ACasas <= 0 ? "#,0" : "#,0." + std::string(static_cast<std::size_t>(ACasas), '0'), *AValor);
}
// Shows at least ACasas decimals and more when the value has them. With ACasas 2, 1.2500 is
// written "1,2500" and cut to "1,25", while 1.5000 stops at "1,50".
std::string TextoNumeroInteiro(const std::optional<TDecimal>& AValor, int ACasas) {
    if (!AValor)
        return {};
    // Formatting with the larger of the two scales avoids rounding; the surplus zeros go
    // afterwards.
    std::string texto = TextoNumero(AValor, std::max(ACasas, AValor->Scale()));
    const auto virgula = texto.find(',');
    if (virgula == std::string::npos)
        return texto;
    while (texto.size() > virgula + 1 + static_cast<std::size_t>(ACasas) && texto.back() == '0')
        texto.pop_back();
    // With ACasas 0, "3,00" is cut down to "3,", so the comma must go as well.
    if (texto.back() == ',')
        texto.pop_back();
    return texto;
}

TValue Valor(const std::optional<TDecimal>& AValor) {
    return AValor ? TValue(*AValor) : TValue();
}
// A date is passed as yyyy-mm-dd text, without its time of day; an empty one becomes null.
TValue Valor(const std::optional<TDateTime>& AData) {
    return AData ? TValue(DataSql(*AData)) : TValue();
}
std::string Contador(long long AValor) {
    return Platform::Rtl::FormatFloat("#,0", static_cast<double>(AValor));
}

// An unknown code gives "". The pairs must stay equal to those in CaseStatusLancamento, which does
// the same in SQL.
std::string DescricaoStatusLancamento(const std::string& AStatus) {
    static const std::map<std::string, std::string> nomes{{"N", "NOVO"},          {"C", "CANCELADO"},
                                                          {"P", "PROCESSADO"},    {"Z", "ISENTO"},
                                                          {"I", "INCONSISTENTE"}, {"E", "EMITIDO"}};
    auto it = nomes.find(AStatus);
    return it == nomes.end() ? std::string() : it->second;
}
// AColuna is put into the SQL as it stands, so it must be a column expression, not a value. With
// no ELSE, an unknown code yields NULL.
std::string CaseStatusLancamento(const std::string& AColuna) {
    return "CASE " + AColuna +
           " WHEN 'N' THEN 'NOVO' WHEN 'C' THEN 'CANCELADO' WHEN 'P' THEN 'PROCESSADO' WHEN 'Z' THEN "
           "'ISENTO' "
           "WHEN 'I' THEN 'INCONSISTENTE' WHEN 'E' THEN 'EMITIDO' END";
}

// Returns false only after the warning has been shown, so the caller just has to stop.
bool ExercicioAbertoOuAvisar(TDateTime AExercicio) {
    if (!Zuv::Iptu::TFuncoesCalculoIPTU::ExercicioEncerrado(AExercicio))
        return true;
    Vantrel::Core::TDialogUtils::ShowMessage(
        "O exercício " + Platform::Rtl::FormatDateTime("dd/mm/yyyy", AExercicio) + " já está encerrado!",
        Vantrel::Core::TMsgDlgType::mtWarning);
    return false;
}

template <class I> std::shared_ptr<I> Servico() {
    return Platform::Di::GlobalContainer().Resolve<I>();
}
// The template's body is in this file, so a unit that sees only its declaration can link just the
// services listed here; a new one needs its own line.
template std::shared_ptr<Zuv::Model::IParametroIptuService> Servico();
template std::shared_ptr<Zuv::Model::IImovelService> Servico();
template std::shared_ptr<Zuv::Model::IIptuLoteService> Servico();
template std::shared_ptr<Zuv::Model::IIptuLancamentoService> Servico();
template std::shared_ptr<Zuv::Model::IDamService> Servico();
template std::shared_ptr<Zuv::Model::IContribuinteService> Servico();

} // namespace Zuv::Ui::Iptu
