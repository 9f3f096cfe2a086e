// The rules of the business permit's register form, free of widgets: dates, activities, hours, lines, checks.
#include "Zuv.Documents.Alvara.Modelo.h"
#include "Entidades.Zuv.h"
#include "Vantrel.Exceptions.h"

namespace Zuv::Documents {

using Platform::Orm::Nullable;
using Platform::Rtl::EncodeDate;
using Zuv::Model::TAlvara;
using Zuv::Model::TAlvaraCnae;

namespace {

// Exclusive bound: both uses compare with ">", so 01/01/2008 at midnight is still refused and
// 02/01/2008 passes.
const TDateTime LimiteEmissaoAlvara = EncodeDate(2008, 1, 1);

// A field of the stored text is either exactly four blanks, meaning no time, or exactly four
// digits.
bool HorarioValido(const std::string& ACampo) {
    if (ACampo == "    ")
        return true;
    if (ACampo.size() != 4)
        return false;
    for (char c : ACampo)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

TCnaesAlvara::TCnaesAlvara(std::shared_ptr<TAlvara> AAlvara) : FAlvara(std::move(AAlvara)) {}

// Rebuilds the rows from the permit's own list, which stays untouched; rows held before are
// discarded. A principal mark other than "S" loads as not principal.
void TCnaesAlvara::Carregar() {
    FLinhas.clear();
    for (const auto& c : FAlvara->Cnaes().Items())
        FLinhas.push_back({c->Id(), c->Cnae(), c->Descricao(), c->Principal() == "S"});
}

// Replaces both lists. One pass fills the rows and the permit's entries together, so they start
// with the same codes in the same order; the rows carry id 0 because nothing is stored yet.
void TCnaesAlvara::CopiarDoContribuinte(const Zuv::Model::TContribuinte& AContribuinte) {
    FAlvara->Cnaes().Clear();
    FLinhas.clear();
    for (const auto& c : AContribuinte.Cnaes().Items()) {
        // A null mark becomes an empty string here, so the row is not principal.
        const std::string principal = c->Principal().ValueOrDefault();
        FLinhas.push_back({0, c->Cnae(), c->Denominacao(), principal == "S"});
        auto entrada = std::make_shared<TAlvaraCnae>();
        entrada->SetCnae(c->Cnae());
        entrada->SetDescricao(c->Denominacao());
        entrada->SetPrincipal(principal);
        entrada->SetAlvara(FAlvara);
        FAlvara->Cnaes().Add(entrada);
    }
}

bool TCnaesAlvara::ExistePrincipal() const {
    for (const auto& l : FLinhas)
        if (l.principal)
            return true;
    return false;
}

// The code is the only link between a row and its entry, and the first match wins. A code must
// therefore appear just once in the permit's list.
std::shared_ptr<TAlvaraCnae> TCnaesAlvara::Entrada(const std::string& ACnae) const {
    for (const auto& c : FAlvara->Cnaes().Items())
        if (c->Cnae() == ACnae)
            return c;
    return nullptr;
}

// Row and entry are searched separately, and whichever is missing is created, so the two lists
// agree on this code afterwards even if only one of them knew it. Passing false for the current
// principal leaves the permit without one.
void TCnaesAlvara::Adicionar(const std::string& ACnae, const std::string& ADenominacao, bool APrincipal) {
    auto linha = std::find_if(FLinhas.begin(), FLinhas.end(),
                              [&](const RLinhaCnaeAlvara& l) { return l.cnae == ACnae; });
    auto entrada = Entrada(ACnae);
    if (linha == FLinhas.end()) {
        FLinhas.push_back({0, ACnae, ADenominacao, APrincipal});
        // push_back may reallocate the vector and invalidates the end iterator, so the iterator
        // has to be taken again before the writes below.
        linha = FLinhas.end() - 1;
    }
    if (!entrada) {
        entrada = std::make_shared<TAlvaraCnae>();
        entrada->SetAlvara(FAlvara);
        FAlvara->Cnaes().Add(entrada);
    }
    linha->cnae = ACnae;
    linha->denominacao = ADenominacao;
    linha->principal = APrincipal;
    entrada->SetCnae(ACnae);
    entrada->SetDescricao(ADenominacao);
    entrada->SetPrincipal(APrincipal ? "S" : "N");
    if (APrincipal)
        DefinirPrincipal(ACnae);
}

// Rows are all rewritten, but among the entries only another "S" is turned into "N"; other marks
// keep their value. A code found in neither list leaves no principal.
void TCnaesAlvara::DefinirPrincipal(const std::string& ACnae) {
    for (auto& l : FLinhas)
        l.principal = l.cnae == ACnae;
    for (const auto& c : FAlvara->Cnaes().Items())
        if (c->Principal() == "S" && c->Cnae() != ACnae)
            c->SetPrincipal("N");
    if (auto entrada = Entrada(ACnae))
        entrada->SetPrincipal("S");
}

// An index outside the rows gives an empty question; Remover refuses the same indexes with its
// message.
std::string TCnaesAlvara::PerguntaRemover(int AIndice) const {
    if (AIndice < 0 || static_cast<std::size_t>(AIndice) >= FLinhas.size())
        return {};
    return "Deseja remover o seguinte CNAE: " + FLinhas[static_cast<std::size_t>(AIndice)].cnae + "?";
}

std::optional<std::string> TCnaesAlvara::Remover(int AIndice) {
    if (AIndice < 0 || static_cast<std::size_t>(AIndice) >= FLinhas.size())
        return std::string("Nenhum CNAE selecionado!");
    // The entry goes first because its code is read from the row, which the erase below destroys.
    if (auto entrada = Entrada(FLinhas[static_cast<std::size_t>(AIndice)].cnae))
        FAlvara->Cnaes().Remove(entrada);
    FLinhas.erase(FLinhas.begin() + AIndice);
    return std::nullopt;
}

// With each field empty or four characters long, the length is 1 + 6 * 5 = 31, the size
// HorarioDeTexto demands. The field length is not checked here, so the caller must keep to it.
std::string HorarioParaTexto(const THorarioDia& AHorario) {
    std::string texto = "|";
    for (const auto& campo : AHorario)
        texto += (campo.empty() ? std::string("    ") : campo) + "|";
    return texto;
}

std::optional<THorarioDia> HorarioDeTexto(const std::string& ATexto) {
    if (ATexto.size() != 31)
        return std::nullopt;
    THorarioDia horario;
    // Field k has its bar at 5k and its text at 5k + 1 to 5k + 4: for k = 1 the bar is at 5 and
    // the text at 6 to 9. The closing bar at 30 belongs to no field and is checked after the loop.
    for (std::size_t k = 0; k < 6; ++k) {
        if (ATexto[k * 5] != '|')
            return std::nullopt;
        const std::string campo = ATexto.substr(k * 5 + 1, 4);
        if (!HorarioValido(campo))
            return std::nullopt;
        horario[k] = campo == "    " ? std::string() : campo;
    }
    if (ATexto[30] != '|')
        return std::nullopt;
    return horario;
}

TCadAlvaraModelo::TCadAlvaraModelo(RRevenuePolicy APolitica, TRevenueLines::RFontes AFontes)
    : FImpostos(std::move(APolitica), std::move(AFontes)) {}

// The revenue lines work on their own copy of these values, so this has to run before each
// calculation. Recalculation is open for a new permit or one in status "L".
void TCadAlvaraModelo::Sincronizar() {
    FImpostos.Base = BaseCalculo;
    FImpostos.Data = DataEmissao;
    FImpostos.PodeRecalcular = Inserindo || Status == "L";
}

void TCadAlvaraModelo::Novo(TDateTime AHoje) {
    // Dropping the time of day lets the later date comparisons work on whole days.
    const TDateTime hoje = AHoje.DatePart();
    const int ano = Platform::Rtl::YearOf(hoje);
    DataEmissao = DataVencimento = hoje;
    DataInicio = EncodeDate(ano, 1, 1);
    DataFim = EncodeDate(ano, 12, 31);
    FImpostos.Limpar();
}

void TCadAlvaraModelo::EntrarVencimento() {
    if (DataEmissao && DataVencimento && *DataVencimento < *DataEmissao)
        DataVencimento = DataEmissao;
}

std::optional<RRevenueRefusal> TCadAlvaraModelo::AtualizarImpostos() {
    Sincronizar();
    return Recusa(
        FImpostos.AtualizarImpostos(TipoEscolhido && ContribuinteEscolhido && BaseCalculo > TDecimal(0)));
}

void TCadAlvaraModelo::RecalcularPercentuais() {
    Sincronizar();
    FImpostos.RecalcularPercentuais();
}

std::optional<RRevenueRefusal> TCadAlvaraModelo::SairEmissao() {
    RecalcularPercentuais();
    if (DataEmissao && *DataEmissao > LimiteEmissaoAlvara)
        return AtualizarImpostos();
    return std::nullopt;
}

// The first refusal wins, dates before open editors. Equal dates pass, and a comparison with an
// unset date is skipped.
std::optional<RRecusaCampo> TCadAlvaraModelo::ValidarAntesDeSalvar() const {
    if (DataEmissao && DataVencimento && *DataVencimento < *DataEmissao)
        return RRecusaCampo{"A data de vencimento de ser maior ou igual a data de emissão do alvará!",
                            "ed_data_vencimento"};
    if (DataInicio && DataFim && *DataFim < *DataInicio)
        return RRecusaCampo{"A data de início da validade não pode ser maior que a data de fim da validade!",
                            "ed_data_inicio"};
    if (DataEmissao && !(*DataEmissao > LimiteEmissaoAlvara))
        return RRecusaCampo{"A data de emissão tem que ser maior que 01/01/2008!", "ed_data_emissao"};
    if (EditorImpostoAberto)
        return RRecusaCampo{"Imposto/Taxa ainda não salvo!", "ed_aliquota"};
    if (EditorCnaeAberto)
        return RRecusaCampo{"CNAE ainda não salvo!", "ed_cnae"};
    return std::nullopt;
}

// Statuses other than "E" and "C" pass, "L" among them.
void VerificarStatusDocumento(const std::string& AStatus, const std::string& ADocumento) {
    if (AStatus == "E")
        throw Vantrel::Core::EBusinessException(ADocumento + " já foi emitido por outro usuário!");
    if (AStatus == "C")
        throw Vantrel::Core::EBusinessException(ADocumento + " já foi cancelado por outro usuário!");
}

// An unset date leaves the permit's present value as it is instead of clearing it. The hours must
// arrive in the order of the three setters below: Sem, Sab, Dom.
void TCadAlvaraModelo::PreencherObjeto(TAlvara& AAlvara, const std::string& AObservacao,
                                       const std::array<THorarioDia, 3>& AHorarios) const {
    if (DataEmissao)
        AAlvara.SetDataLancamento(*DataEmissao);
    if (DataVencimento)
        AAlvara.SetDataVencimento(*DataVencimento);
    if (DataInicio)
        AAlvara.SetDataInicio(*DataInicio);
    if (DataFim)
        AAlvara.SetDataFim(*DataFim);
    AAlvara.SetObservacao(AObservacao);
    AAlvara.SetBaseCalculo(BaseCalculo);
    GravarLinhas(FImpostos, AAlvara);
    AAlvara.SetHorarioFuncionamentoSem(HorarioParaTexto(AHorarios[0]));
    AAlvara.SetHorarioFuncionamentoSab(HorarioParaTexto(AHorarios[1]));
    AAlvara.SetHorarioFuncionamentoDom(HorarioParaTexto(AHorarios[2]));
    // Only a new permit gets these starting values; an edit keeps the print count, status and
    // cancellation data already on the object.
    if (Inserindo) {
        AAlvara.SetQtdImpressao(0);
        AAlvara.SetStatus(std::string("L"));
        AAlvara.SetCancelamentoData(Nullable<TDateTime>());
        AAlvara.SetCancelamentoMotivo(Nullable<std::string>());
    }
}

// A null base loads as 0 and a null status as empty text. The status matters beyond display:
// Sincronizar derives from it whether the lines may be recalculated. Inserindo is not set here.
void TCadAlvaraModelo::PreencherCampos(const TAlvara& AAlvara) {
    DataEmissao = AAlvara.DataLancamento();
    DataVencimento = AAlvara.DataVencimento();
    DataInicio = AAlvara.DataInicio();
    DataFim = AAlvara.DataFim();
    BaseCalculo = AAlvara.BaseCalculo().ValueOrDefault();
    Status = AAlvara.Status().ValueOrDefault();
    CarregarLinhas(FImpostos, AAlvara);
}

} // namespace Zuv::Documents
