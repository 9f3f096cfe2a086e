// The DIRF filter dialog's rules.
#include "UFImprimirDIRF.Presenter.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "UFuncoesRelatorios.h"

namespace Zuv::Ui::Reports {

namespace {

// Holds the rules of the DIRF filter dialog without touching a widget. Each step takes the
// dialog's state as a record, changes its fields and its focus target, and leaves the caller to
// copy the result back to the screen. Methods that can refuse return the message to show, an empty
// string meaning there is nothing to report. A printing run should pass Ok first, because
// Impressao turns an unusable year into 0 instead of refusing it. TomadorPublico is the database
// lookup that can be plugged in as the presenter's search function.
std::optional<int> Numero(std::string_view ATexto) {
    const std::string text = Platform::Rtl::Trim(ATexto);
    // At most nine digits get through, so the largest value, 999999999, fits an int and stoi
    // cannot throw. Signs and separators fail too: "2.025" gives no number.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

} // namespace

TImprimirDIRFPresenter::TImprimirDIRFPresenter(TBuscaTomador ABusca) : FBusca(std::move(ABusca)) {}

void TImprimirDIRFPresenter::AoMostrar(RImprimirDIRFCampos& ACampos, Platform::Rtl::TDateTime AHoje) const {
    // A date in 2026 proposes "2025".
    ACampos.Ano = std::to_string(Platform::Rtl::YearOf(AHoje) - 1);
    IncluirTodosMudou(ACampos);
    ACampos.Foco = TCampoImprimirDIRF::ed_ano;
}

void TImprimirDIRFPresenter::IncluirTodosMudou(RImprimirDIRFCampos& ACampos) const {
    // Unticking only enables the taker; an id cleared earlier does not come back.
    ACampos.TomadorHabilitado = !ACampos.IncluirTodos;
    if (ACampos.IncluirTodos) {
        ACampos.Tomador.clear();
        ACampos.NomeTomador.clear();
    }
}

void TImprimirDIRFPresenter::Enter(RImprimirDIRFCampos& ACampos) const {
    if (ACampos.Foco == TCampoImprimirDIRF::ed_ano || ACampos.Foco == TCampoImprimirDIRF::ed_tomador)
        ACampos.Foco = TCampoImprimirDIRF::bt_ok;
}

std::string TImprimirDIRFPresenter::AnoDigitado(std::string_view ATexto) {
    std::string out;
    for (char c : ATexto)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

std::string TImprimirDIRFPresenter::AnoExibido(std::string_view AAno) {
    const std::string digitos = AnoDigitado(AAno);
    // Text without digits, or with too many, is returned as it came. Formatting twice is harmless,
    // since "2.025" is reduced to "2025" first.
    if (digitos.empty() || digitos.size() > 9)
        return std::string(AAno);
    return Platform::Rtl::FormatFloat(FormatoAno, Platform::Rtl::TDecimal::Parse(digitos));
}

std::string TImprimirDIRFPresenter::FiltrarTomador(std::string_view ATexto) {
    std::string out;
    for (char c : ATexto)
        if (c >= '0' && c <= '9' && out.size() < 7)
            out += c;
    return out;
}

std::string TImprimirDIRFPresenter::SairTomador(RImprimirDIRFCampos& ACampos) const {
    ACampos.Tomador = FiltrarTomador(ACampos.Tomador);
    // Cleared before the lookup, so a failed search cannot leave the previous taker's name beside
    // a new id.
    ACampos.NomeTomador.clear();
    if (ACampos.Tomador.empty())
        return {};
    // Seven digits at most remain, so stoi stays in range. Without a search function every id
    // counts as not found.
    const auto nome = FBusca ? FBusca(std::stoi(ACampos.Tomador)) : std::nullopt;
    if (!nome) {
        ACampos.Foco = TCampoImprimirDIRF::ed_tomador;
        return TomadorNaoEncontrado;
    }
    ACampos.NomeTomador = *nome;
    return {};
}

std::string TImprimirDIRFPresenter::Ok(RImprimirDIRFCampos& ACampos) const {
    const auto ano = Numero(ACampos.Ano);
    if (!ano || *ano < 2000 || *ano > 2100) {
        ACampos.Foco = TCampoImprimirDIRF::ed_ano;
        return AnoInvalido;
    }
    return {};
}

RImpressaoDIRF TImprimirDIRFPresenter::Impressao(const RImprimirDIRFCampos& ACampos) {
    RImpressaoDIRF out;
    out.Ano = Numero(ACampos.Ano).value_or(0);
    out.SomenteComIR = ACampos.SomenteComIR;
    const std::string tomador = FiltrarTomador(ACampos.Tomador);
    // An unticked box with an empty taker still yields the listing of all takers.
    if (!ACampos.IncluirTodos && !tomador.empty()) {
        out.PorTomador = true;
        out.Tomador = std::stoi(tomador);
    }
    return out;
}

void TImprimirDIRFPresenter::Imprimir(const RImprimirDIRFCampos& ACampos) {
    const RImpressaoDIRF impressao = Impressao(ACampos);
    if (impressao.PorTomador)
        Zuv::Reports::TFuncoesRelatorios::ImprimirDIRFPorTomador(impressao.Ano, impressao.Tomador,
                                                                 impressao.SomenteComIR);
    else
        Zuv::Reports::TFuncoesRelatorios::ImprimirDIRF(impressao.Ano, impressao.SomenteComIR);
}

std::optional<std::string> TomadorPublico(Platform::Db::IDBConnection& AConexao, int AId) {
    auto query = AConexao.CreateQuery();
    // The public-body condition is the constant the register search also uses; only the id varies,
    // and it is bound as a parameter.
    query->SetSQLText("select t.nome from tb_tomador t where t.id_tomador = :id and " +
                      std::string(TImprimirDIRFPresenter::FiltroTomador));
    query->Params().ParamByName("id").SetValue(Platform::Rtl::TValue(AId));
    query->Open();
    if (query->Eof())
        return std::nullopt;
    return query->FieldByName("NOME").AsString();
}

} // namespace Zuv::Ui::Reports
