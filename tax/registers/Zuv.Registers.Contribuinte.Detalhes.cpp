// The taxpayer's three detail pages as list models: situation history, CNAE activities, representatives.
#include "Zuv.Registers.Contribuinte.Detalhes.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Text.h"
#include "Zuv.Registers.Tributarios.h"

namespace Zuv::Registers {

using namespace Zuv::Model;

// Keeps the taxpayer and starts with no rows; the list stays empty until Carregar is called.
TSituacoesCadastrais::TSituacoesCadastrais(std::shared_ptr<TContribuinte> AContribuinte)
    : FContribuinte(std::move(AContribuinte)) {}

// Rebuilds the rows from the taxpayer's own list, so entries put there by Adicionar are still
// found by a second call.
void TSituacoesCadastrais::Carregar() {
    FLinhas.clear();
    for (const auto& e : FContribuinte->HistoricoSituacaoCadastral().Items()) {
        RLinhaSituacao l;
        l.Data = e->Data();
        // Situation and reason may each be null in an entry; their code and description then stay
        // blank in the row.
        if (const auto s = e->Situacao()) {
            l.Codigo = s->Codigo();
            l.Descricao = s->Descricao();
        }
        if (const auto m = e->MotivoSituacao()) {
            l.MotivoCodigo = m->Codigo();
            l.MotivoDescricao = m->Descricao();
        }
        l.Observacao = e->Observacao();
        l.Id = e->Id();
        FLinhas.push_back(std::move(l));
    }
}

std::optional<RRecusa> TSituacoesCadastrais::Recusa(const std::string& ASituacao, const std::string& AMotivo,
                                                    const std::string& AObservacao) {
    // Text made of spaces counts as empty. The second value of a refusal names the box it is
    // about.
    if (Platform::Rtl::Trim(ASituacao).empty())
        return RRecusa{MensagemSituacao, "ed_situacao_cadastral"};
    if (Platform::Rtl::Trim(AMotivo).empty())
        return RRecusa{MensagemMotivo, "ed_motivo_situacao_cadastral"};
    if (Platform::Rtl::Trim(AObservacao).empty())
        return RRecusa{MensagemObservacao, "ed_situacao_cadastral_observacao"};
    return std::nullopt;
}

// Updates the shown row, the taxpayer's history and its status together. ASituacao and AMotivo
// must not be null: they are read at once, and Recusa checks just the texts.
void TSituacoesCadastrais::Adicionar(const std::shared_ptr<TSituacaoCadastral>& ASituacao,
                                     const std::shared_ptr<TMotivoSituacaoCadastral>& AMotivo,
                                     const std::string& AObservacao, Platform::Rtl::TDateTime AHoje) {
    RLinhaSituacao l;
    l.Data = AHoje.DatePart();
    l.Codigo = ASituacao->Codigo();
    l.Descricao = ASituacao->Descricao();
    l.MotivoCodigo = AMotivo->Codigo();
    l.MotivoDescricao = AMotivo->Descricao();
    l.Observacao = AObservacao;
    // The shown row goes in front to keep the newest on top, while the entry is simply added to
    // the taxpayer's list. The row keeps Id 0.
    FLinhas.insert(FLinhas.begin(), std::move(l));
    auto entrada = std::make_shared<TContribuinteSituacaoCadastral>();
    entrada->SetData(AHoje.DatePart());
    entrada->SetSituacao(ASituacao);
    entrada->SetMotivoSituacao(AMotivo);
    entrada->SetObservacao(AObservacao);
    FContribuinte->SetStatus(ASituacao);
    FContribuinte->HistoricoSituacaoCadastral().Add(entrada);
}

// FLinhas and FEntradas run in parallel: the row at an index stands for the entry at the same
// index, so whatever adds to or erases from one must do the same to the other.
TCnaesContribuinte::TCnaesContribuinte(std::shared_ptr<TContribuinte> AContribuinte)
    : FContribuinte(std::move(AContribuinte)) {}

void TCnaesContribuinte::Carregar() {
    FLinhas.clear();
    FEntradas.clear();
    for (const auto& e : FContribuinte->Cnaes().Items()) {
        // A null Principal becomes the default empty text, which is not "S", so the row is not the
        // main activity.
        FLinhas.push_back({e->Id(), e->Cnae(), e->Denominacao(), e->Principal().ValueOrDefault() == "S"});
        FEntradas.push_back(e);
    }
}

bool TCnaesContribuinte::ExistePrincipal() const {
    for (const auto& l : FLinhas)
        if (l.Principal)
            return true;
    return false;
}

int TCnaesContribuinte::ProximoIdTemporario() const {
    // Minus one minus the rows held, or below every id held when a deleted row left that one in use: two rows
    // never share an id.
    int id = -1 - static_cast<int>(FLinhas.size());
    // With ids 5, -2 and -3 held and -2 deleted, two rows remain and the first guess is -3, which
    // is taken; the loop moves it to -4.
    for (const auto& l : FLinhas)
        if (l.Id <= id)
            id = l.Id - 1;
    return id;
}

// Both refusals come before the first change, so a refused call leaves rows and entries as they
// were.
std::optional<RRecusa> TCnaesContribuinte::Salvar(int AId, const std::string& ACnae, bool APrincipal,
                                                  const std::string& ADenominacao) {
    if (Platform::Rtl::Trim(ADenominacao).empty())
        return RRecusa{MensagemCnae, "ed_cnae"};
    // Starts at the index a new row will get, and moves to the matching row when an existing id is
    // edited.
    std::size_t linha = FLinhas.size();
    for (std::size_t i = 0; i < FLinhas.size(); ++i)
        if (AId != 0 && FLinhas[i].Id == AId)
            linha = i;
    if (AId != 0 && linha == FLinhas.size())
        return RRecusa{MensagemCnae, "ed_cnae"};
    // The row being saved is skipped, since its own flag is set further down. The others are
    // demoted in the row and in the entry, so screen and saved data agree.
    if (APrincipal)
        for (std::size_t i = 0; i < FLinhas.size(); ++i)
            if (FLinhas[i].Principal && i != linha) {
                FLinhas[i].Principal = false;
                FEntradas[i]->SetPrincipal(std::string("N"));
            }
    if (AId == 0) {
        auto entrada = std::make_shared<TContribuinteCnae>();
        entrada->SetContribuinte(FContribuinte);
        FContribuinte->Cnaes().Add(entrada);
        // The id is worked out before the row is inserted: the first row added to an empty list
        // gets -1.
        FLinhas.push_back({ProximoIdTemporario(), {}, {}, false});
        FEntradas.push_back(entrada);
    }
    // Taken after the push_back above, which may move the vector's rows and would leave an earlier
    // reference dangling.
    auto& l = FLinhas[linha];
    l.Cnae = ACnae;
    l.Denominacao = ADenominacao;
    l.Principal = APrincipal;
    FEntradas[linha]->SetCnae(l.Cnae);
    FEntradas[linha]->SetDenominacao(l.Denominacao);
    FEntradas[linha]->SetPrincipal(std::string(APrincipal ? "S" : "N"));
    return std::nullopt;
}

// Works for temporary negative ids as well, so a row added in the current editing can be removed
// before it is saved.
bool TCnaesContribuinte::Excluir(int AId) {
    for (std::size_t i = 0; i < FLinhas.size(); ++i)
        if (FLinhas[i].Id == AId) {
            // The entry is taken out of the taxpayer's list while FEntradas still holds it at this
            // index; then both vectors lose the same position.
            FContribuinte->Cnaes().Remove(FEntradas[i]);
            FLinhas.erase(FLinhas.begin() + static_cast<std::ptrdiff_t>(i));
            FEntradas.erase(FEntradas.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

// Rows and entries are parallel here too, matched by index.
TRepresentantesContribuinte::TRepresentantesContribuinte(std::shared_ptr<TContribuinte> AContribuinte)
    : FContribuinte(std::move(AContribuinte)) {}

// Punctuation already in the text is dropped before counting: "12345678901" is shown as
// "123.456.789-01" and "12345678000195" as "12.345.678/0001-95".
std::string TRepresentantesContribuinte::Formatado(const std::string& ADigitos) {
    const std::string d = DigitosDoTexto(ADigitos);
    return d.size() == 11 ? NoMolde(d, "999.999.999-99") : NoMolde(d, "99.999.999/9999-99");
}

void TRepresentantesContribuinte::Carregar() {
    FLinhas.clear();
    FEntradas.clear();
    for (const auto& e : FContribuinte->Representantes().Items()) {
        FLinhas.push_back({e->Id(), e->Tipo(), Formatado(e->CpfCnpj()), e->NomeRazaoSocial()});
        FEntradas.push_back(e);
    }
}

// The person kind is required here but not passed on to Adicionar; the mask of the shown number
// follows from its digit count.
std::optional<RRecusa> TRepresentantesContribuinte::Recusa(const std::string& ATipo,
                                                           const std::string& ATipoPessoa,
                                                           const std::string& ANumero,
                                                           const std::string& ANome) {
    if (ATipo.empty())
        return RRecusa{MensagemRepresentante, "ed_representante_tipo"};
    if (ATipoPessoa.empty())
        return RRecusa{MensagemRepresentante, "ed_representante_tipo_pessoa"};
    if (DigitosDoTexto(ANumero).empty())
        return RRecusa{MensagemRepresentante, "ed_representante_cpf_cnpj"};
    if (Platform::Rtl::Trim(ANome).empty())
        return RRecusa{MensagemRepresentante, "ed_representante_nome_razao_social"};
    return std::nullopt;
}

// The entry stores the bare digits, while the row shows them masked. Added rows have Id 0, so
// several can share it, which is why Excluir goes by position.
void TRepresentantesContribuinte::Adicionar(const std::string& ATipo, const std::string& ANomeRazaoSocial,
                                            const std::string& ANumero) {
    const std::string digitos = DigitosDoTexto(ANumero);
    FLinhas.push_back({0, ATipo, Formatado(digitos), ANomeRazaoSocial});
    auto entrada = std::make_shared<TContribuinteRepresentante>();
    entrada->SetContribuinte(FContribuinte);
    entrada->SetCpfCnpj(digitos);
    entrada->SetNomeRazaoSocial(ANomeRazaoSocial);
    entrada->SetTipo(ATipo);
    FContribuinte->Representantes().Add(entrada);
    FEntradas.push_back(entrada);
}

bool TRepresentantesContribuinte::Excluir(std::size_t ALinha) {
    // An index past the end changes nothing, which also covers an empty list.
    if (ALinha >= FLinhas.size())
        return false;
    FContribuinte->Representantes().Remove(FEntradas[ALinha]);
    FLinhas.erase(FLinhas.begin() + static_cast<std::ptrdiff_t>(ALinha));
    FEntradas.erase(FEntradas.begin() + static_cast<std::ptrdiff_t>(ALinha));
    return true;
}

} // namespace Zuv::Registers
