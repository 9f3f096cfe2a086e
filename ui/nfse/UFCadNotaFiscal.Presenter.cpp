// The rules of the service invoice register window.
#include "UFCadNotaFiscal.Presenter.h"
#include <algorithm>
#include "DataService.Interfaces.h"
#include "DataService.NotaFiscal.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Utils.h"
#include "UFNotaFiscalDialogos.Presenter.h"
#include "UFNotasFiscais.Presenter.h"
#include "app/UFuncoes.h"
#include "UStringUtils.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui::Nfse {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Nfse::RItemNota;
using Zuv::Nfse::TCampoNota;
using namespace Zuv::Model;

namespace {

// Shows the message, points the caller's focus at the offending field and returns false, so a
// check can refuse in a single return statement. AFoco may be null when the caller has no use for
// the focus.
bool RecusarCadastro(const char* AMensagem, TCampoCadastroNota ACampo, TCampoCadastroNota* AFoco) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtInformation);
    if (AFoco)
        *AFoco = ACampo;
    return false;
}

// Any type other than "F" is formatted as a CNPJ, an empty one included.
std::string DocumentoPessoa(const std::string& ATipo, const std::string& ADocumento) {
    return ATipo == "F" ? Zuv::App::TFormatador::CPF(ADocumento) : Zuv::App::TFormatador::CNPJ(ADocumento);
}

// Blank text has to return early: find_first_not_of gives npos there, and substr would throw on
// that start position.
std::string ApararCadastro(const std::string& ATexto) {
    const auto inicio = ATexto.find_first_not_of(" \t\r\n");
    if (inicio == std::string::npos)
        return {};
    return ATexto.substr(inicio, ATexto.find_last_not_of(" \t\r\n") - inicio + 1);
}

// A lookup's code: digits only, at most seven; nothing for anything else.
std::optional<int> CodigoLookup(const std::string& ATexto) {
    // The seven-digit limit comes before the conversion, so the largest value, 9999999, fits an
    // int and std::stoi cannot throw. " 0042 " is trimmed and gives 42; "12a" gives nothing.
    const std::string t = ApararCadastro(ATexto);
    if (t.empty() || t.size() > 7 || t.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(t);
}

// At most ACaracteres characters of a UTF-8 text, never cutting one in two.
std::string CortarTexto(const std::string& ATexto, std::size_t ACaracteres) {
    // Counts lead bytes: a byte of the form 10xxxxxx continues the previous character and is
    // skipped. The cut falls at the lead byte of the first character too many. "AÇO" is four bytes
    // (A, two for Ç, O); with a limit of 2 the count reaches 2 at the O, at index 3, so the first
    // three bytes, "AÇ", are returned.
    std::size_t n = 0;
    for (std::size_t i = 0; i < ATexto.size(); ++i)
        if ((static_cast<unsigned char>(ATexto[i]) & 0xC0) != 0x80 && n++ == ACaracteres)
            return ATexto.substr(0, i);
    return ATexto;
}

std::string TextoValor(const TDecimal& AValor) {
    return Platform::Rtl::FormatFloat("#,0.00", AValor);
}

} // namespace

// Exact comparison of the item's code, leading zero and dot included: "07.02" matches, "7.02" does
// not. AtualizarAbaObra uses the answer to decide whether the work tab is shown.
bool ItemDeObra(const std::string& ACodigoLcp116) {
    static const char* const codigos[] = {"07.02", "07.04", "07.05", "07.06",
                                          "07.07", "07.08", "07.17", "07.19"};
    return std::any_of(std::begin(codigos), std::end(codigos),
                       [&](const char* c) { return ACodigoLcp116 == c; });
}

// Builds the window's state in dependency order: services, parameters, then the save and tax
// helpers that take them, then the edit record, then the labels. An insertion starts from Novo,
// which receives the id to duplicate; the other modes load the stored invoice and throw when it
// does not exist, so FNota is set for them from here on.
TCadNotaFiscalPresenter::TCadNotaFiscalPresenter(TModoCadastroNota AModo, int AIdNota, int AIdParaDuplicar)
    : FModo(AModo), FIdParaDuplicar(AIdParaDuplicar) {
    auto& container = Platform::Di::GlobalContainer();
    // The container hands out the interface, but the save helper is built from the concrete
    // service, hence the cast. It gives null if the container is configured with another
    // implementation, which the next check turns into an exception.
    FServico =
        std::dynamic_pointer_cast<Zuv::Nfse::TNotaFiscalService>(container.Resolve<INotaFiscalService>());
    if (!FServico)
        throw Platform::Rtl::EInvalidOperation(
            "The invoice service of the container is not the invoice service");
    // The parameters' service lives with the window: the row's references are read through its manager.
    FServicoParametros = container.Resolve<IParametroService>();
    FParametros = FServicoParametros->getParametroFromDB();
    FDao = FServico;
    FGravacao = std::make_unique<Zuv::Nfse::TGravacaoNotaFiscal>(FServico, FParametros);
    FCalculo = std::make_unique<Zuv::Nfse::TCalculoImpostosNota>(FParametros, FDao);
    if (AModo == TModoCadastroNota::Insercao) {
        FEdicao = FGravacao->Novo(AIdParaDuplicar);
    } else {
        FNota = FServico->Find(typeid(TNotaFiscal), TValue(AIdNota)).As<TNotaFiscal>();
        if (!FNota)
            throw Vantrel::Core::EBusinessException("Nota fiscal " + std::to_string(AIdNota) +
                                                    " não encontrada.");
        FEdicao = FGravacao->PreencherCampos(*FNota, *FCalculo);
    }
    MostrarNota();
}

TCadNotaFiscalPresenter::~TCadNotaFiscalPresenter() = default;

// Runs the same change handlers the user triggers, to fill the labels, then puts back what those
// handlers overwrite. The copies are taken first because TomadorAlterado resets the receipt type
// and can recompute the taxes, and ServicoAlterado clears them.
void TCadNotaFiscalPresenter::MostrarNota() {
    // The lookups fill their labels from what the invoice holds; a stored invoice keeps its stored charges.
    const auto prestador = FEdicao.Prestador;
    const auto servico = FEdicao.Servico;
    const auto tomador = FEdicao.Tomador;
    const auto tipoRecibo = FEdicao.TipoRecibo;
    const bool calculados = !FEdicao.Inserindo;
    // A full copy of the calculation, not a reference: outside viewing mode the handlers below
    // clear and recompute *FCalculo, and the stored charges would be lost without it.
    Zuv::Nfse::TCalculoImpostosNota guardado = *FCalculo;
    TomadorAlterado(tomador);
    // TomadorAlterado empties the receipt type for a public body so that the user must choose one.
    // Here the choice already exists in the invoice, so it is put back. For other customers the
    // "B" set by the handler stands.
    if (tomador && tomador->OrgaoPublico() == "S")
        FEdicao.TipoRecibo = tipoRecibo;
    // The provider is assigned directly instead of going through PrestadorAlterado, which would
    // replace the invoice's service with the provider's default one.
    FEdicao.Prestador = prestador;
    MostrarPrestador();
    if (servico)
        ServicoAlterado(servico);
    // An invoice that is already stored gets its saved charges back; one being inserted,
    // duplicates included, has its taxes computed now from the filled fields.
    if (calculados) {
        // The stored charges with nothing explained yet: their lines come with the next computation.
        *FCalculo = std::move(guardado);
        FLinhaImposto = -1;
        LimparDetalhamento();
        const int tipo = FEdicao.ObraTipo;
        const auto obra = FEdicao;
        AtualizarAbaObra();
        if (FEdicao.AbaObraVisivel) {
            FEdicao.ObraTipo = tipo;
            FEdicao.ObraCnoCei = obra.ObraCnoCei, FEdicao.ObraCib = obra.ObraCib,
            FEdicao.ObraCep = obra.ObraCep;
            FEdicao.ObraLogradouro = obra.ObraLogradouro, FEdicao.ObraNumero = obra.ObraNumero;
            FEdicao.ObraBairro = obra.ObraBairro;
        }
    } else {
        CalcularImpostos();
    }
    HistoricoAFrente = true;
}

bool TCadNotaFiscalPresenter::Visualizando() const {
    return FModo == TModoCadastroNota::Visualizacao;
}

std::string TCadNotaFiscalPresenter::TextoCodigo() const {
    return FEdicao.Codigo ? std::to_string(*FEdicao.Codigo) : std::string();
}
std::string TCadNotaFiscalPresenter::TextoDataEmissao() const {
    return FEdicao.DataEmissao ? Platform::Rtl::FormatDateTime("dd/mm/yyyy", *FEdicao.DataEmissao)
                               : std::string();
}
std::string TCadNotaFiscalPresenter::TextoDataVencimento() const {
    return FEdicao.DataVencimento ? Platform::Rtl::FormatDateTime("dd/mm/yyyy", *FEdicao.DataVencimento)
                                  : std::string();
}
std::string TCadNotaFiscalPresenter::TotalServicos() const {
    return Zuv::Nfse::TCalculoImpostosNota::TextoTotal(FCalculo->TotalServicos());
}
std::string TCadNotaFiscalPresenter::TotalImpostos() const {
    return Zuv::Nfse::TCalculoImpostosNota::TextoTotal(FCalculo->TotalImpostos());
}
std::string TCadNotaFiscalPresenter::TotalNota() const {
    // The invoice's value is its services' total (the printed invoice's "VALOR TOTAL DA NOTA"); the charges
    // are shown beside it, not taken from it.
    return Zuv::Nfse::TCalculoImpostosNota::TextoTotal(FCalculo->TotalServicos());
}
std::string TCadNotaFiscalPresenter::Detalhamento(const std::string& AChave) const {
    return FCalculo->MontarDetalhamento(AChave);
}

// Zero until the window holds an invoice: a new one has no FNota before its first successful save.
int TCadNotaFiscalPresenter::IdSalva() const {
    return FNota ? FNota->IdNotaFiscal() : 0;
}

// Recomputes all the taxes from the current edit record. Nearly every handler that changes an
// input of the calculation ends here. In viewing mode it does nothing, so the stored charges stay
// as they were saved.
void TCadNotaFiscalPresenter::CalcularImpostos() {
    if (Visualizando())
        return;
    LimparDetalhamento();
    FCalculo->CalcularImpostos(Zuv::Nfse::TGravacaoNotaFiscal::CalculoDe(FEdicao, true));
    // The calculation reports a missing issue date instead of showing it itself; the request for
    // focus is left in FocoPendente for the window to pick up.
    if (FCalculo->FaltouDataEmissao())
        FocoPendente = TCampoCadastroNota::DataEmissao;
    // The rows come in afresh: the memo follows the current one, as when the grid moves to it.
    const int linhas = static_cast<int>(FCalculo->Impostos().size());
    // Without rows the selection is dropped before the clamp, whose upper bound would otherwise be
    // -1, below its lower bound, which std::clamp does not allow. With rows, the old selection is
    // kept where possible: row 4 of a list that shrank to 3 becomes row 2, and -1 becomes row 0.
    if (linhas == 0)
        FLinhaImposto = -1;
    else
        SelecionarImposto(std::clamp(FLinhaImposto, 0, linhas - 1));
}

// Clears the charges and the memo but keeps FLinhaImposto, so that the next computation can return
// to the row that was selected. Like CalcularImpostos, it leaves a viewed invoice alone.
void TCadNotaFiscalPresenter::LimparImpostos() {
    if (Visualizando())
        return;
    FCalculo->LimparImpostos(true);
    LimparDetalhamento();
}

// An index outside the current rows is ignored and leaves both the selection and the memo
// unchanged.
void TCadNotaFiscalPresenter::SelecionarImposto(int ALinha) {
    const auto& impostos = FCalculo->Impostos();
    if (ALinha < 0 || ALinha >= static_cast<int>(impostos.size()))
        return;
    FLinhaImposto = ALinha;
    ExibirDetalhamento(impostos[static_cast<std::size_t>(ALinha)].tipo_imposto);
}

void TCadNotaFiscalPresenter::ExibirDetalhamento(const std::string& AChave) {
    FTituloDetalhamento = Zuv::Nfse::TCalculoImpostosNota::TituloDetalhamento(AChave);
    FTextoDetalhamento = AChave.empty() ? std::string() : FCalculo->MontarDetalhamento(AChave);
}

void TCadNotaFiscalPresenter::ExibirImpostosNaoAdicionados() {
    FTituloDetalhamento = Zuv::Nfse::TCalculoImpostosNota::TituloDetalhamento("");
    FTextoDetalhamento.clear();
    for (const std::string& linha : FCalculo->ImpostosNaoAdicionados())
        FTextoDetalhamento += linha + "\r\n";
}

void TCadNotaFiscalPresenter::LimparDetalhamento() {
    FTituloDetalhamento = Zuv::Nfse::TCalculoImpostosNota::TituloDetalhamento("");
    FTextoDetalhamento.clear();
}

// ---- lookups ----

template <class T>
bool TCadNotaFiscalPresenter::InformarCadastro(const std::string& ACodigo,
                                               void (TCadNotaFiscalPresenter::*AAlterado)(std::shared_ptr<T>),
                                               const char* ANaoEncontrado, bool AAvisar) {
    // An empty code is a valid way to clear the field: the handler gets null and the result is
    // true, with no message.
    if (ApararCadastro(ACodigo).empty()) {
        (this->*AAlterado)(nullptr);
        return true;
    }
    // Text that is not a valid code is treated as not found without querying the database. The
    // handler runs in either case, so a failed search also clears the previous record from the
    // invoice; the message comes after that, when the fields already show the new state.
    const auto codigo = CodigoLookup(ACodigo);
    auto achado = codigo ? FServico->Find(typeid(T), TValue(*codigo)).template As<T>() : nullptr;
    (this->*AAlterado)(achado);
    if (!achado && AAvisar)
        TDialogUtils::ShowMessage(ANaoEncontrado, TMsgDlgType::mtInformation);
    return achado != nullptr;
}

bool TCadNotaFiscalPresenter::InformarPrestador(const std::string& ACodigo, bool AAvisar) {
    return InformarCadastro<TContribuinte>(ACodigo, &TCadNotaFiscalPresenter::PrestadorAlterado,
                                           "Prestador não encontrado!", AAvisar);
}

bool TCadNotaFiscalPresenter::InformarServico(const std::string& ACodigo, bool AAvisar) {
    return InformarCadastro<TServico>(ACodigo, &TCadNotaFiscalPresenter::ServicoAlterado,
                                      "Serviço não encontrado!", AAvisar);
}

// Differs from the other lookups: an empty code is refused like an unknown one, and a failure
// clears just the label, leaving the item held by the service row as it was. The casts to unsigned
// char are needed because std::isdigit is undefined for negative values, which the bytes of
// accented letters can be.
bool TCadNotaFiscalPresenter::InformarLcp116(const std::string& ACodigo, bool AAvisar) {
    const std::string codigo = ApararCadastro(ACodigo);
    std::shared_ptr<TLcp116> item;
    // "99.99": two digits, a dot, two digits.
    if (codigo.size() == 5 && codigo[2] == '.' && std::isdigit(static_cast<unsigned char>(codigo[0])) &&
        std::isdigit(static_cast<unsigned char>(codigo[1])) &&
        std::isdigit(static_cast<unsigned char>(codigo[3])) &&
        std::isdigit(static_cast<unsigned char>(codigo[4])))
        item = FServico->Find(typeid(TLcp116), TValue(codigo)).As<TLcp116>();
    if (!item) {
        lb_lcp116.clear();
        if (AAvisar)
            TDialogUtils::ShowMessage("Serviço da Lei Complementar 116/2003 não encontrado!",
                                      TMsgDlgType::mtInformation);
        return false;
    }
    Lcp116Alterado(item);
    return true;
}

bool TCadNotaFiscalPresenter::InformarTomador(const std::string& ACodigo, bool AAvisar) {
    return InformarCadastro<TTomador>(ACodigo, &TCadNotaFiscalPresenter::TomadorAlterado,
                                      "Tomador não encontrado!", AAvisar);
}

// Changing the provider can change the service too: when the provider has a default service, it
// replaces the current one. The old taxes are cleared first, so a null provider leaves none
// behind; otherwise the final computation sees both the new provider and the new service.
void TCadNotaFiscalPresenter::PrestadorAlterado(std::shared_ptr<TContribuinte> APrestador) {
    FEdicao.Prestador = APrestador;
    LimparImpostos();
    MostrarPrestador();
    if (!APrestador)
        return;
    if (const auto padrao = APrestador->Servico())
        ServicoAlterado(padrao);
    CalcularImpostos();
}

// Only fills the display fields from the edit record and computes nothing, so MostrarNota can call
// it without touching the charges. The note depends on the person type: "F" is checked for the
// TLL, the rest for the Simples Nacional.
void TCadNotaFiscalPresenter::MostrarPrestador() {
    const auto& p = FEdicao.Prestador;
    CodigoPrestador = p ? std::to_string(p->IdContribuinte()) : std::string();
    lb_prestador = p ? p->Nome() : std::string();
    lb_cpf_cnpj_prestador = p ? DocumentoPessoa(p->Tipo(), p->CpfCnpj()) : std::string();
    if (!p)
        lb_prestador_obs.clear();
    else if (p->Tipo() == "F")
        lb_prestador_obs = p->AutonomoComTll().ValueOrDefault() == "S" ? "PRESTADOR AUTÔNOMO COM TLL" : "";
    else
        lb_prestador_obs = p->SimplesNacional().ValueOrDefault() == "S" ? "OPTANTE DO SIMPLES NACIONAL"
                                                                        : "NÃO OPTANTE DO SIMPLES NACIONAL";
}

// Sets the service, then everything that follows from it: taxes, labels, the field for the LCP 116
// item and the work tab. The taxes are recomputed only when there are items to tax.
// AtualizarAbaObra comes last and must follow the assignment, since it reads the item from
// FEdicao.Servico.
void TCadNotaFiscalPresenter::ServicoAlterado(std::shared_ptr<TServico> AServico) {
    FEdicao.Servico = AServico;
    LimparImpostos();
    CodigoServico = AServico ? std::to_string(AServico->IdServico()) : std::string();
    lb_servico = AServico ? AServico->Descricao() : std::string();
    if (AServico) {
        if (!FEdicao.Itens.empty())
            CalcularImpostos();
        const auto item = AServico->Lcp116();
        // The item's field is shown only when the service has no item yet, so that the user can
        // supply it. Being visible also makes it required in Salvar.
        ExibirLcp116(!item);
        lb_lcp116 = item ? item->Codigo() + " - " + item->Descricao() : std::string();
        CodigoLcp116 = item ? item->Codigo() : std::string();
    } else {
        ExibirLcp116(true);
        lb_lcp116.clear();
        CodigoLcp116.clear();
    }
    AtualizarAbaObra();
}

// Without a service there is no row to hold the item, so nothing but the tab is updated. Once the
// item is set on the service, the required check in Salvar finds it there, even though the field
// stays visible.
void TCadNotaFiscalPresenter::Lcp116Alterado(std::shared_ptr<TLcp116> AItem) {
    if (AItem && FEdicao.Servico) {
        // Stored on the service row with the invoice's save, which writes every changed record it holds.
        FEdicao.Servico->SetLcp116(AItem);
        CodigoLcp116 = AItem->Codigo();
        lb_lcp116 = AItem->Codigo() + " - " + AItem->Descricao();
    }
    AtualizarAbaObra();
}

// Starts by returning everything that depends on the customer to the state for no customer: no
// labels, receipt type "B", not editable, not required. A null customer stops there, so nothing of
// the previous one remains.
void TCadNotaFiscalPresenter::TomadorAlterado(std::shared_ptr<TTomador> ATomador) {
    FEdicao.Tomador = ATomador;
    LimparImpostos();
    lb_cpf_cnpj_tomador.clear();
    lb_orgao_publico.clear();
    FEdicao.TipoRecibo = "B";
    TipoReciboHabilitado = false;
    TipoReciboObrigatorio = false;
    CodigoTomador = ATomador ? std::to_string(ATomador->IdTomador()) : std::string();
    lb_tomador = ATomador ? ATomador->Nome() : std::string();
    if (!ATomador)
        return;
    lb_cpf_cnpj_tomador = DocumentoPessoa(ATomador->Tipo(), ATomador->CpfCnpj());
    const bool publico = ATomador->OrgaoPublico() == "S";
    lb_orgao_publico = publico ? "SIM" : "NÃO";
    // For a public body the default receipt type is removed and made required, which forces an
    // explicit choice before saving. In viewing mode the field stays disabled.
    if (publico) {
        FEdicao.TipoRecibo.clear();
        TipoReciboHabilitado = !Visualizando();
        TipoReciboObrigatorio = true;
    }
    CalcularImpostos();
}

void TCadNotaFiscalPresenter::ExibirLcp116(bool AExibir) {
    Lcp116Visivel = AExibir;
}

void TCadNotaFiscalPresenter::AtualizarAbaObra() {
    bool visivel;
    // A viewed invoice shows the tab for the work data it holds; otherwise the service's item decides.
    if (Visualizando() && FNota &&
        (FNota->ObraInscricaoImobiliaria().HasValue() || FNota->ObraCnoCei().HasValue() ||
         FNota->ObraCib().HasValue() || FNota->ObraCep().HasValue())) {
        visivel = true;
    } else if (!FEdicao.Servico) {
        visivel = false;
    } else {
        const auto item = FEdicao.Servico->Lcp116();
        visivel = item && ItemDeObra(item->Codigo());
    }
    FEdicao.AbaObraVisivel = visivel;
    // Hiding the tab resets the kind of work to 0, so that a kind chosen for an earlier service
    // does not come back when the tab reappears. The other work fields keep their text. The
    // history tab is brought forward because the work tab is no longer there to show.
    if (!visivel) {
        FEdicao.ObraTipo = 0;
        HistoricoAFrente = true;
    }
}

// Says which work fields are required for the chosen kind: 1 needs the CNO/CEI, 2 the CIB, 3 the
// full address. With no kind chosen, just the kind itself is required. Salvar states the same
// conditions in its own table, so a change here has to be made there as well.
std::vector<TCampoCadastroNota> TCadNotaFiscalPresenter::ObraObrigatorios() const {
    if (!FEdicao.AbaObraVisivel)
        return {};
    switch (FEdicao.ObraTipo) {
    case 1:
        return {TCampoCadastroNota::ObraTipo, TCampoCadastroNota::ObraCnoCei};
    case 2:
        return {TCampoCadastroNota::ObraTipo, TCampoCadastroNota::ObraCib};
    case 3:
        return {TCampoCadastroNota::ObraTipo, TCampoCadastroNota::ObraCep, TCampoCadastroNota::ObraLogradouro,
                TCampoCadastroNota::ObraNumero, TCampoCadastroNota::ObraBairro};
    default:
        return {TCampoCadastroNota::ObraTipo};
    }
}

void TCadNotaFiscalPresenter::SetObraTipo(const std::string& ATexto) {
    const std::string letra = LetraPermitida(ATexto, "123");
    // The digit character becomes its number: '3' - '0' is 3. No accepted digit means 0, the "not
    // chosen" value that Salvar refuses while the tab is visible.
    FEdicao.ObraTipo = letra.empty() ? 0 : letra[0] - '0';
    if (FEdicao.ObraTipo == 0)
        HistoricoAFrente = true;
}

void TCadNotaFiscalPresenter::SetObraCampo(TCampoCadastroNota ACampo, const std::string& ATexto) {
    // Trimmed as the items are, so that a field of blanks counts as empty for the required check.
    const std::string t = Platform::Rtl::UpperCase(ApararCadastro(ATexto));
    switch (ACampo) {
    case TCampoCadastroNota::ObraCnoCei:
        FEdicao.ObraCnoCei = CortarTexto(t, 30);
        break;
    case TCampoCadastroNota::ObraCib:
        FEdicao.ObraCib = CortarTexto(t, 8);
        break;
    case TCampoCadastroNota::ObraCep:
        // Kept as typed, mask characters included; Salvar extracts the digits and requires eight
        // of them, so "12345-678" passes.
        FEdicao.ObraCep = ATexto;
        break;
    case TCampoCadastroNota::ObraLogradouro:
        FEdicao.ObraLogradouro = t;
        break;
    case TCampoCadastroNota::ObraNumero:
        FEdicao.ObraNumero = t;
        break;
    case TCampoCadastroNota::ObraBairro:
        FEdicao.ObraBairro = t;
        break;
    default:
        break;
    }
}

// Ignored while the field is disabled, so the "B" set by TomadorAlterado for customers that are
// not public bodies cannot be replaced.
void TCadNotaFiscalPresenter::SetTipoRecibo(const std::string& ATexto) {
    if (TipoReciboHabilitado)
        FEdicao.TipoRecibo = LetraPermitida(ATexto, "BLS");
}

// ---- code and dates ----

void TCadNotaFiscalPresenter::SairPrestador(const std::string& ACodigo) {
    if (const auto codigo = CodigoLookup(ACodigo))
        ConsultarDebito(*codigo);
}

// Asks about debts and, on a yes, opens the debts window through the AbrirDebitos callback, if one
// was set. It returns nothing: neither the debts nor the answer block the invoice.
void TCadNotaFiscalPresenter::ConsultarDebito(int AIdContribuinte) {
    if (!Zuv::App::TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(AIdContribuinte,
                                                                       FServico->Connection()))
        return;
    if (!TDialogUtils::Confirmation("Atenção!",
                                    "Este Contribuinte possui débitos!\r\nDeseja visualizar débitos?",
                                    Vantrel::Core::TDialogButton::bNo))
        return;
    if (AbrirDebitos)
        AbrirDebitos(AIdContribuinte,
                     Platform::Rtl::FormatDateTime(
                         "dd/mm/yyyy", Zuv::App::TFuncoes::getDataCliente(FServico->Connection())));
}

bool TCadNotaFiscalPresenter::SairCodigo(const std::string& ATexto) {
    if (!CodigoHabilitado())
        return true;
    const std::string t = ApararCadastro(ATexto);
    // The order of these tests matters. Length and digits are checked before std::stoll, so at
    // most 9999999999 reaches it, which fits a long long; the comparison with the int maximum then
    // protects the std::stoi below. 2147483647 is accepted and 2147483648 refused. An empty text
    // clears the code.
    if (t.empty())
        FEdicao.Codigo.reset();
    else if (t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos ||
             std::stoll(t) > 2147483647LL)
        return RecusarCadastro("O código da nota deve ser preenchido!", TCampoCadastroNota::Codigo, nullptr);
    else
        FEdicao.Codigo = std::stoi(t);
    // Only an invoice still being inserted has its code checked by the save helper at this point.
    return !FEdicao.Inserindo || FGravacao->ValidarCodigo(FEdicao);
}

// Text without any digit, such as an untouched "  /  /    " mask, counts as empty and clears the
// date. An invalid date shows a warning and leaves AData with its previous value.
static bool DataDigitadaValida(const std::string& ATexto, std::optional<TDateTime>& AData) {
    std::string digitos;
    for (char c : ATexto)
        if (c >= '0' && c <= '9')
            digitos += c;
    if (digitos.empty()) {
        AData.reset();
        return true;
    }
    const auto d = LerDataNota(ATexto);
    if (!d) {
        TDialogUtils::ShowMessage("Data Inválida!", TMsgDlgType::mtWarning);
        return false;
    }
    AData = *d;
    return true;
}

bool TCadNotaFiscalPresenter::SairDataEmissao(const std::string& ATexto) {
    if (!DataDigitadaValida(ATexto, FEdicao.DataEmissao))
        return false;
    // The charges of the old date are dropped before anything else. They are computed again only
    // for a date after the numbering base date; an empty date, or one on or before the base,
    // leaves them cleared.
    LimparImpostos();
    if (FEdicao.DataEmissao && *FEdicao.DataEmissao > Zuv::Nfse::DataBaseNumeracao())
        CalcularImpostos();
    // A new issue date also brings a new proposed code, which replaces one typed earlier. This
    // happens only while the code can be edited.
    if (CodigoHabilitado() && FEdicao.DataEmissao)
        FEdicao.Codigo = FGravacao->CodigoProposto(*FEdicao.DataEmissao);
    return true;
}

bool TCadNotaFiscalPresenter::SairDataVencimento(const std::string& ATexto) {
    return DataDigitadaValida(ATexto, FEdicao.DataVencimento);
}

// On entering the due date, an empty one or one before the issue date is replaced by the issue
// date. A later due date is left alone.
void TCadNotaFiscalPresenter::EntrarDataVencimento() {
    if (FEdicao.DataEmissao && (!FEdicao.DataVencimento || *FEdicao.DataEmissao > *FEdicao.DataVencimento))
        FEdicao.DataVencimento = FEdicao.DataEmissao;
}

// ---- items ----

bool TCadNotaFiscalPresenter::AdicionarServico(TCampoCadastroNota* AFoco) {
    const std::string descricao = Platform::Rtl::UpperCase(ApararCadastro(ItemDescricao));
    const std::string unidade = Platform::Rtl::UpperCase(ApararCadastro(ItemUnidade));
    const auto quantidade = LerValorNota(ItemQuantidade);
    const auto valor = LerValorNota(ItemValor);
    if (descricao.empty())
        return RecusarCadastro("Informe a descrição do serviço!", TCampoCadastroNota::ItemDescricao, AFoco);
    if (unidade.empty())
        return RecusarCadastro("Informe a unidade do serviço!", TCampoCadastroNota::ItemUnidade, AFoco);
    if (!quantidade)
        return RecusarCadastro("Informe a quantidade do serviço!", TCampoCadastroNota::ItemQuantidade, AFoco);
    if (!valor)
        return RecusarCadastro("Informe o valor do serviço!", TCampoCadastroNota::ItemValor, AFoco);
    if (!FEdicao.Tomador)
        return RecusarCadastro("Informe o tomador do serviço!", TCampoCadastroNota::Tomador, AFoco);
    RItemNota item;
    item.Descricao = CortarTexto(descricao, 100);
    item.Unidade = CortarTexto(unidade, 5);
    item.Quantidade = *quantidade;
    item.ValorUnitario = *valor;
    // In cents as the item's two-decimal column stores them (half away from zero): the invoice's total, its
    // taxes and its slip start from this value.
    item.ValorTotal = (*quantidade * *valor).Round(2, Platform::Rtl::TRoundingMode::HalfAwayFromZero);
    // An edited row takes the next order number, so it moves to the end of the order.
    item.Ordem = static_cast<int>(FEdicao.Itens.size()) + 1;
    // The edited row is removed here and not in EditarServico, so abandoning an edit loses
    // nothing.
    if (FItemEmEdicao >= 0 && FItemEmEdicao < static_cast<int>(FEdicao.Itens.size()))
        FEdicao.Itens.erase(FEdicao.Itens.begin() + FItemEmEdicao);
    FEdicao.Itens.push_back(item);
    FItemEmEdicao = -1;
    CalcularImpostos();
    LimparCamposServico();
    if (AFoco)
        *AFoco = TCampoCadastroNota::ItemDescricao;
    return true;
}

void TCadNotaFiscalPresenter::LimparCamposServico() {
    ItemDescricao.clear(), ItemUnidade.clear(), ItemQuantidade.clear(), ItemValor.clear();
}

void TCadNotaFiscalPresenter::RecalcularTotalServicos() {
    // The total is the sum of the items' totals, which every computation takes afresh.
    CalcularImpostos();
}

// Copies the row into the item fields and remembers its index; the row stays in the list, and in
// the totals, until AdicionarServico replaces it.
void TCadNotaFiscalPresenter::EditarServico(int ALinha) {
    if (Visualizando() || ALinha < 0 || ALinha >= static_cast<int>(FEdicao.Itens.size()))
        return;
    FItemEmEdicao = ALinha;
    const RItemNota& item = FEdicao.Itens[static_cast<std::size_t>(ALinha)];
    ItemDescricao = item.Descricao;
    ItemUnidade = item.Unidade;
    ItemQuantidade = Platform::Rtl::FormatFloat(",0.00", item.Quantidade);
    ItemValor = TextoValor(item.ValorUnitario);
    CalcularImpostos();
}

void TCadNotaFiscalPresenter::ExcluirServico(int ALinha) {
    if (Visualizando())
        return;
    // While a row is being edited, that row is the one deleted, whatever line was passed. The edit
    // ends first, so FItemEmEdicao cannot go on pointing at a position that now holds another
    // item.
    if (FItemEmEdicao >= 0) {
        ALinha = FItemEmEdicao;
        FItemEmEdicao = -1;
        LimparCamposServico();
    }
    if (ALinha < 0 || ALinha >= static_cast<int>(FEdicao.Itens.size()))
        return;
    FEdicao.Itens.erase(FEdicao.Itens.begin() + ALinha);
    CalcularImpostos();
}

// ---- save ----

namespace {

// Translates the field named by the save helper's validation into the window's own field. A
// problem with the items as a whole goes to the description, the first field of a new item; an
// unmapped field moves no focus.
TCampoCadastroNota CampoDaNota(TCampoNota ACampo) {
    switch (ACampo) {
    case TCampoNota::DataEmissao:
        return TCampoCadastroNota::DataEmissao;
    case TCampoNota::DataVencimento:
        return TCampoCadastroNota::DataVencimento;
    case TCampoNota::Codigo:
        return TCampoCadastroNota::Codigo;
    case TCampoNota::Itens:
        return TCampoCadastroNota::ItemDescricao;
    default:
        return TCampoCadastroNota::Nenhum;
    }
}

} // namespace

// Runs the invoice's checks through the save helper and converts the field at fault for the
// window. Salvar calls it before asking for confirmation.
bool TCadNotaFiscalPresenter::ValidarNota(TCampoCadastroNota* AFoco) {
    TCampoNota foco = TCampoNota::Nenhum;
    if (!FGravacao->ValidarNota(FEdicao, &foco)) {
        if (AFoco)
            *AFoco = CampoDaNota(foco);
        return false;
    }
    // A duplicate asks about the provider's debts before its save; the answer does not stop it.
    if (FIdParaDuplicar > 0 && FEdicao.Prestador)
        ConsultarDebito(FEdicao.Prestador->IdContribuinte());
    return true;
}

// Returns true only after the invoice was written. A false result with AFoco still at Nenhum means
// there is no field to go to, for instance when viewing or when the user declined the
// confirmation.
bool TCadNotaFiscalPresenter::Salvar(TCampoCadastroNota* AFoco) {
    if (AFoco)
        *AFoco = TCampoCadastroNota::Nenhum;
    if (Visualizando())
        return false;
    // The invoice's own checks come first; then the question and the required fields, as every register
    // window asks them; then the save, which runs none of the checks again.
    if (!ValidarNota(AFoco))
        return false;
    if (!TDialogUtils::Confirmation("Confirmação", "Salvar os Dados?", Vantrel::Core::TDialogButton::bYes))
        return false;
    // The required fields, in the window's order.
    const std::vector<std::pair<TCampoCadastroNota, bool>> obrigatorios = {
        {TCampoCadastroNota::Codigo, CodigoHabilitado() && !FEdicao.Codigo},
        {TCampoCadastroNota::DataEmissao, !FEdicao.DataEmissao},
        {TCampoCadastroNota::DataVencimento, !FEdicao.DataVencimento},
        {TCampoCadastroNota::Prestador, !FEdicao.Prestador},
        {TCampoCadastroNota::Servico, !FEdicao.Servico},
        {TCampoCadastroNota::Lcp116, Lcp116Visivel && !(FEdicao.Servico && FEdicao.Servico->Lcp116())},
        {TCampoCadastroNota::Tomador, !FEdicao.Tomador},
        {TCampoCadastroNota::TipoRecibo, TipoReciboObrigatorio && FEdicao.TipoRecibo.empty()},
        {TCampoCadastroNota::ObraTipo, FEdicao.AbaObraVisivel && FEdicao.ObraTipo == 0},
        {TCampoCadastroNota::ObraCnoCei,
         FEdicao.AbaObraVisivel && FEdicao.ObraTipo == 1 && FEdicao.ObraCnoCei.empty()},
        {TCampoCadastroNota::ObraCib,
         FEdicao.AbaObraVisivel && FEdicao.ObraTipo == 2 && FEdicao.ObraCib.empty()},
        {TCampoCadastroNota::ObraCep,
         FEdicao.AbaObraVisivel && FEdicao.ObraTipo == 3 &&
             Vantrel::Core::TStringUtils::getOnlyNumbers(FEdicao.ObraCep).size() != 8},
        {TCampoCadastroNota::ObraLogradouro,
         FEdicao.AbaObraVisivel && FEdicao.ObraTipo == 3 && FEdicao.ObraLogradouro.empty()},
        {TCampoCadastroNota::ObraNumero,
         FEdicao.AbaObraVisivel && FEdicao.ObraTipo == 3 && FEdicao.ObraNumero.empty()},
        {TCampoCadastroNota::ObraBairro,
         FEdicao.AbaObraVisivel && FEdicao.ObraTipo == 3 && FEdicao.ObraBairro.empty()},
    };
    // The table was filled from the state at this moment, and the first missing entry stops the
    // save, so its order decides which field gets the focus. With both the due date and the
    // customer missing, the focus goes to the due date.
    for (const auto& [campo, falta] : obrigatorios)
        if (falta)
            return RecusarCadastro("Preencha todos os campos obrigatórios!", campo, AFoco);
    // FNota is null on a first insertion and the loaded or last saved invoice afterwards. Keeping
    // the returned record is what makes the next save update this invoice.
    auto salva = FGravacao->Gravar(FEdicao, *FCalculo, FNota);
    FNota = salva;
    if (FEdicao.Inserindo) {
        // Saved once: later saves of this window change this invoice.
        FEdicao.Inserindo = false;
        // The code is read back from the saved record, so the window shows the number that was
        // stored. Clearing FIdParaDuplicar below stops ValidarNota from asking about debts again
        // on later saves.
        FEdicao.Codigo = FNota->CodigoAutomatico();
        FModo = TModoCadastroNota::Edicao;
        FIdParaDuplicar = 0;
    }
    return true;
}

} // namespace Zuv::Ui::Nfse
