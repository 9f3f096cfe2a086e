// The rules of the service invoices' print-options dialog and report filters.
#include "UFNotaFiscalDialogos.Presenter.h"
#include "DataService.Interfaces.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Text.h"
#include "app/UFuncoes.h"
#include "UFuncoesRelatorios.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Nfse {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

namespace {

// Trims spaces, tabs and line breaks from both ends, so "  12 " gives "12". Text that is blank
// throughout returns early, which means the second search below is sure to find a character and
// the length can't wrap around.
std::string ApararNota(const std::string& ATexto) {
    const auto inicio = ATexto.find_first_not_of(" \t\r\n");
    if (inicio == std::string::npos)
        return {};
    return ATexto.substr(inicio, ATexto.find_last_not_of(" \t\r\n") - inicio + 1);
}

// Its result is always false, so a validator can warn, point at the field to correct and refuse in
// one return statement. AFoco may be null when the caller has no use for the field.
bool RecusarPeriodo(const char* AMensagem, TCampoPeriodo ACampo, TCampoPeriodo* AFoco) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtWarning);
    if (AFoco)
        *AFoco = ACampo;
    return false;
}

// The period of both filters: both dates filled, swapped when typed backwards.
bool LerPeriodo(const std::string& AData1, const std::string& AData2, TDateTime& AInicio, TDateTime& AFim,
                TCampoPeriodo* AFoco) {
    // A blank date and an unreadable one both come back empty, so they share one message, and the
    // focus is set to the first date whichever of the two failed.
    const auto d1 = LerDataNota(AData1), d2 = LerDataNota(AData2);
    if (!d1 || !d2)
        return RecusarPeriodo("Preencha os campos!", TCampoPeriodo::Data1, AFoco);
    // The outputs are written only once both dates have been read, so a refused period leaves the
    // caller's values as they were. Typing 31/01/2024 and then 01/01/2024 gives a period from the
    // 1st to the 31st.
    AInicio = std::min(*d1, *d2);
    AFim = std::max(*d1, *d2);
    return true;
}

// Accepts a field with no digits at all, since a date may still be blank while the user moves
// between fields; LerPeriodo is what demands both. A partial entry such as "12/0_/____" has digits
// but doesn't read as a date, so it is refused with a warning.
bool ValidarDataDigitada(const std::string& ATexto) {
    // A date edit's mask leaves its separators in a blank field.
    std::string digitos;
    for (char c : ATexto)
        if (c >= '0' && c <= '9')
            digitos += c;
    if (digitos.empty() || LerDataNota(ATexto))
        return true;
    TDialogUtils::ShowMessage("Data Inválida!", TMsgDlgType::mtWarning);
    return false;
}

} // namespace

// Reduces an answer to its first letter in upper case, or to an empty string when that letter
// isn't in APermitidas. With "SN", " sim" gives "S" and "x" gives an empty string, which callers
// treat as no valid choice.
std::string LetraPermitida(const std::string& ATexto, const std::string& APermitidas) {
    const std::string t = Platform::Rtl::AsciiUpperCase(ApararNota(ATexto));
    if (t.empty() || APermitidas.find(t[0]) == std::string::npos)
        return {};
    return t.substr(0, 1);
}

std::optional<TDateTime> LerDataNota(const std::string& ATexto) {
    const std::string t = ApararNota(ATexto);
    TDateTime d;
    // The length test comes first and requires a full ten-character date, so a short form such as
    // 1/2/24 is refused without depending on how the converter would read it.
    if (t.size() != 10 || !Platform::Rtl::TryStrToDate(t, d))
        return std::nullopt;
    return d;
}

// Reads an amount with or without the currency sign: "R$ 1.234,56" loses its prefix, is trimmed
// again and reaches the parser as "1.234,56". Blank text and text the parser rejects both give an
// empty optional, not zero.
std::optional<TDecimal> LerValorNota(const std::string& ATexto) {
    std::string t = ApararNota(ATexto);
    if (t.rfind("R$", 0) == 0)
        t = ApararNota(t.substr(2));
    if (t.empty())
        return std::nullopt;
    try {
        return TDecimal::ParseBR(t);
    } catch (const Platform::Rtl::Exception&) {
        return std::nullopt;
    }
}

// ---- print options ----

TImprimirNotaFiscalPresenter::TImprimirNotaFiscalPresenter(const ROpcoesEmissaoNota& APresets)
    : FPresets(APresets) {
    // The issue dialog presets the invoice and payment-order boxes: "S" and the parameters' choice when the
    // document is shown, "N" for both when a slip is reissued without it.
    if (APresets.MostrarDocumento ? *APresets.MostrarDocumento : APresets.ImprimirNota) {
        // MostrarDocumento, when set, takes precedence over ImprimirNota. When it is unset and
        // ImprimirNota is false, neither branch runs and both boxes keep their initial values
        // until Mostrar normalises them.
        Nota = "S";
        Op = APresets.ImprimirOp ? "S" : "N";
    } else if (APresets.MostrarDocumento) {
        Nota = Op = "N";
    }
    // The type chosen for this printing wins over the general TipoRecibo. A letter outside B, L
    // and S leaves the field empty, and Mostrar then turns it into "B".
    TipoRecibo = LetraPermitida(
        APresets.ImprimirTipoRecibo.empty() ? APresets.TipoRecibo : APresets.ImprimirTipoRecibo, "BLS");
    ViasDam = APresets.DamFolhaSeparada;
}

// Puts the fields in a valid state before display and returns the field to start on. The defaults
// must be filled in before the taker is checked, because Op is cleared last when it doesn't apply
// and would otherwise be set back to "S".
TImprimirNotaFiscalPresenter::TCampo TImprimirNotaFiscalPresenter::Mostrar() {
    Nota = LetraPermitida(Nota, "SN");
    Op = LetraPermitida(Op, "SN");
    if (Nota.empty())
        Nota = "S";
    if (Op.empty())
        Op = "S";
    Dam = "S";
    if (TipoRecibo.empty())
        TipoRecibo = "B";
    const int tomador =
        Platform::Di::GlobalContainer().Resolve<Zuv::Model::INotaFiscalService>()->getIdTomador(
            FPresets.NotaId);
    // An invoice without a taker (id 0) stops at the first test, so the public-body lookup isn't
    // made for it.
    OpHabilitado = tomador > 0 && Zuv::App::TFuncoesTomador::getTomadorOrgaoPublico(tomador);
    if (!OpHabilitado)
        Op.clear();
    return TCampo::Nota;
}

// Gives the field that follows ACampo, skipping Op while it is disabled. Vias and any value not
// listed lead to Emitir.
TImprimirNotaFiscalPresenter::TCampo TImprimirNotaFiscalPresenter::Proximo(TCampo ACampo) const {
    switch (ACampo) {
    case TCampo::Nota:
        return OpHabilitado ? TCampo::Op : TCampo::Dam;
    case TCampo::Op:
        return TCampo::Dam;
    case TCampo::Dam:
        return TCampo::Vias;
    default:
        return TCampo::Emitir;
    }
}

ROpcoesEmissaoNota TImprimirNotaFiscalPresenter::Emitir() const {
    // Starting from a copy of the presets keeps the values this dialog doesn't edit, such as
    // NotaId.
    ROpcoesEmissaoNota r = FPresets;
    r.ImprimirNota = LetraPermitida(Nota, "SN") == "S";
    // OpHabilitado is tested again here, so an "S" left in Op can't request a payment order for a
    // taker that isn't a public body.
    r.ImprimirOp = OpHabilitado && LetraPermitida(Op, "SN") == "S";
    r.ImprimirDam = LetraPermitida(Dam, "SN") == "S";
    r.ImprimirTipoRecibo = LetraPermitida(TipoRecibo, "BLS");
    r.DamFolhaSeparada = ViasDam;
    return r;
}

// ---- issued invoices by taker or provider ----

std::string TEscolherPeriodoNotasEmitidasPresenter::TituloGrupo() const {
    // Any break other than qrTomador counts as the provider. The texts, the entity, the query in
    // Nome and the report in Imprimir all branch the same way and must stay in step.
    return quebra == TQuebraRelatorio::qrTomador ? "Tomador de Serviço" : "Prestador de Serviço";
}
std::string TEscolherPeriodoNotasEmitidasPresenter::Entidade() const {
    return quebra == TQuebraRelatorio::qrTomador ? "TTomador" : "TContribuinte";
}
std::string TEscolherPeriodoNotasEmitidasPresenter::TituloBusca() const {
    return quebra == TQuebraRelatorio::qrTomador ? "Escolha o Tomador do Serviço"
                                                 : "Escolha o Prestador do Serviço";
}
std::string TEscolherPeriodoNotasEmitidasPresenter::MensagemNaoEncontrado() const {
    return quebra == TQuebraRelatorio::qrTomador ? "Tomador não encontrado!" : "Prestador não encontrado!";
}
bool TEscolherPeriodoNotasEmitidasPresenter::ValidarData(const std::string& ATexto) const {
    return ValidarDataDigitada(ATexto);
}

bool TEscolherPeriodoNotasEmitidasPresenter::Confirmar(const std::string& AData1, const std::string& AData2,
                                                       TCampoPeriodo* AFoco) {
    // Cleared first, so after a successful call the caller finds Nenhum and not a field from an
    // earlier refusal.
    if (AFoco)
        *AFoco = TCampoPeriodo::Nenhum;
    return LerPeriodo(AData1, AData2, data1, data2, AFoco);
}

// Turns the typed code into an id, with 0 for a blank field. Anything but digits throws a business
// exception, signs included.
int TEscolherPeriodoNotasEmitidasPresenter::CodigoDoTexto(const std::string& ACodigo) {
    const std::string t = ApararNota(ACodigo);
    if (t.empty())
        return 0;
    // Seven digits at most means the largest value is 9999999, which fits an int, so stoi below
    // can't overflow or meet a character it doesn't know.
    if (t.size() > 7 || t.find_first_not_of("0123456789") != std::string::npos)
        throw Vantrel::Core::EBusinessException("Código inválido: " + t);
    return std::stoi(t);
}

std::string TEscolherPeriodoNotasEmitidasPresenter::Nome(int ACodigo) const {
    auto query = Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>()->CreateQuery();
    query->SetSQLText(quebra == TQuebraRelatorio::qrTomador
                          ? "SELECT NOME FROM TB_TOMADOR WHERE ID_TOMADOR = :ID"
                          : "SELECT NOME FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = :ID");
    query->ParamByName("ID").SetValue(Platform::Rtl::TValue(ACodigo));
    query->Open();
    // An id with no row gives an empty name, not an exception.
    return query->IsEmpty() ? std::string() : query->Fields()[0].AsString();
}

// Uses the period stored by Confirmar, which must have succeeded first. The code is parsed before
// either report is called, so an invalid one throws with nothing printed; a blank one is passed on
// as 0.
void TEscolherPeriodoNotasEmitidasPresenter::Imprimir(const std::string& ACodigo) const {
    const int codigo = CodigoDoTexto(ACodigo);
    if (quebra == TQuebraRelatorio::qrTomador)
        Zuv::Reports::TFuncoesRelatorios::ImprimirNotasTomador(data1, data2, codigo);
    else
        Zuv::Reports::TFuncoesRelatorios::ImprimirNotasPrestador(data1, data2, codigo);
}

// ---- issued invoices by value ----

const std::vector<std::pair<std::string, std::string>>&
TEscolherPeriodoValorNotasEmitidasPresenter::Operadores() {
    // Each pair holds the operator itself and the caption for it. The list is static, so the
    // returned reference stays valid between calls.
    static const std::vector<std::pair<std::string, std::string>> lista = {
        {"=", "= - Igual"},     {"<>", "<> - Diferente"},
        {"<", "< - Menor que"}, {"<=", "<= - Menor ou Igual a"},
        {">", "> - Maior que"}, {">=", ">= - Maior ou Igual a"}};
    return lista;
}

// Compares the exact text, without trimming, so callers trim first; "=>" is refused although ">="
// passes.
bool TEscolherPeriodoValorNotasEmitidasPresenter::OperadorValido(const std::string& AOperador) {
    for (const auto& [op, texto] : Operadores())
        if (op == AOperador)
            return true;
    return false;
}

bool TEscolherPeriodoValorNotasEmitidasPresenter::ValidarData(const std::string& ATexto) const {
    return ValidarDataDigitada(ATexto);
}

bool TEscolherPeriodoValorNotasEmitidasPresenter::Confirmar(const std::string& AData1,
                                                            const std::string& AData2,
                                                            const std::string& AOperador,
                                                            const std::string& AValor, TCampoPeriodo* AFoco) {
    if (AFoco)
        *AFoco = TCampoPeriodo::Nenhum;
    // The dates are read into locals because the operator or the value may still be refused after
    // them.
    TDateTime d1, d2;
    if (!LerPeriodo(AData1, AData2, d1, d2, AFoco))
        return false;
    // The operator reaches the report's statement: only the list's own texts pass.
    const std::string op = ApararNota(AOperador);
    if (!OperadorValido(op))
        return RecusarPeriodo("Preencha o campo de operador!", TCampoPeriodo::Operador, AFoco);
    const auto v = LerValorNota(AValor);
    if (!v)
        return RecusarPeriodo("Preencha o campo de valor!", TCampoPeriodo::Valor, AFoco);
    // All four filters change together, only after every check has passed, so Imprimir never sees
    // a new period combined with an old operator or value.
    data1 = d1, data2 = d2, operador = op, valor = *v;
    return true;
}

void TEscolherPeriodoValorNotasEmitidasPresenter::Imprimir() const {
    Zuv::Reports::TFuncoesRelatorios::ImprimirNotasEmitidasValor(data1, data2, operador, valor);
}

} // namespace Zuv::Ui::Nfse
