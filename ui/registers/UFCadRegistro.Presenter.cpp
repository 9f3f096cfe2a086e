// The logic of the generic register form, free of Qt: the descriptor's fields, their copy and checks.
#include "UFCadRegistro.Presenter.h"
#include <algorithm>
#include <vector>
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Zuv.Ui.Registers.Regras.h"

namespace Zuv::Ui::Registers {

using Platform::Orm::TColumnType;
using Platform::Orm::TObjectRef;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using E = TStateOfVisualComponents;

namespace {

// The members of the edit buttons that a change of the table needs.
constexpr E BotoesDeAlteracao[] = {E::btnNovoEnabled, E::btnEditarEnabled, E::btnDeletarEnabled,
                                   E::btnSalvarEnabled};

// The mode for a user who may search but not maintain the register: the search and its grid, with
// no registration mode in it.
const TModo ModoSomenteBusca{E::modoSomenteBusca, E::pnlGrid};

} // namespace

TCadRegistroPresenter::TCadRegistroPresenter(const RDescritorCadastro& ADescritor, ICadRegistroView& AView,
                                             RServicosCadastro AServicos)
    : FDescritor(ADescritor), FView(AView), FServicos(std::move(AServicos)) {}

bool TCadRegistroPresenter::Tem(const std::string& ARegra) const {
    return std::find(FDescritor.Regras.begin(), FDescritor.Regras.end(), ARegra) != FDescritor.Regras.end();
}

// Narrows the requested mode to what the user may do. With no UsuarioSistema service the user
// counts as an ordinary one, so a missing service restricts and does not grant.
TModo TCadRegistroPresenter::ModoEfetivo(TModo AModo) const {
    const bool sistema = FServicos.UsuarioSistema && FServicos.UsuarioSistema();
    const bool somenteSistema = FDescritor.PermissaoRadical.empty();
    // An empty mode is treated like one that asks for registration, so opening the form without a
    // mode cannot get round the search-only limit. Another mode without modoCadastro goes on to
    // the button rule below.
    if (FDescritor.Abertura == TAbertura::SistemaOuBusca && !sistema &&
        (AModo.Empty() || AModo.Contains(E::modoCadastro)))
        return ModoSomenteBusca;
    // Reference tables lose the change buttons even for the system user; a register with no
    // permission radical loses them for everybody else.
    if (FDescritor.Familia == TFamilia::Referencia || (somenteSistema && !sistema))
        for (E b : BotoesDeAlteracao)
            AModo.Exclude(b);
    return AModo;
}

// Gives the city to filter by on opening, or nothing when the family has no city, the filter is
// turned off or no service tells the city.
std::optional<RCidadeMunicipio> TCadRegistroPresenter::FiltroInicial() const {
    if (FDescritor.Familia != TFamilia::ComCidade || !iniciar_com_filtro || !FServicos.CidadeMunicipio)
        return std::nullopt;
    return FServicos.CidadeMunicipio();
}

// The key handed to ExisteData with a date. During an insert it is 0, whatever record was shown
// before.
int TCadRegistroPresenter::ChaveAtual() const {
    return FEstado == TState::insert ? 0 : FChaveEditada;
}

void TCadRegistroPresenter::DepoisDeNovo() {
    FEstado = TState::insert;
    FChaveEditada = 0;
    // A generated key is not typed, so its edit is left alone; a key of another kind has to be
    // entered by the user, and only while the record is new.
    if (FDescritor.TipoChave != TTipoChave::Gerada)
        if (const auto* chave = FDescritor.CampoDoMembro(FDescritor.Chave))
            FView.Habilitar(chave->Nome, true);
    // The city set on the form wins over the service's own city. If both are blank the edit is not
    // touched.
    if (FDescritor.Familia == TFamilia::ComCidade) {
        std::string cidade = ibge_cidade;
        if (cidade.empty() && FServicos.CidadeMunicipio)
            if (const auto propria = FServicos.CidadeMunicipio())
                cidade = propria->Codigo;
        if (!cidade.empty())
            FView.DefinirTexto("ed_cidade", cidade);
    }
    // Rules run in the descriptor's order; a name with no registered rule, or a rule without this
    // hook, is passed over. The other hooks follow the same pattern.
    for (const auto& nome : FDescritor.Regras)
        if (const auto* r = RegraCadastro(nome); r && r->AoNovo)
            r->AoNovo(*this);
}

// Counterpart of DepoisDeNovo: the typed key that was open for a new record is locked again, since
// it identifies the record being changed.
void TCadRegistroPresenter::DepoisDeEditar() {
    FEstado = TState::edit;
    if (FDescritor.TipoChave != TTipoChave::Gerada)
        if (const auto* chave = FDescritor.CampoDoMembro(FDescritor.Chave)) {
            FView.Habilitar(chave->Nome, false);
            // The key can no longer take the focus, so it goes to the first visible field that can
            // be edited. The key's field is told apart by its address in the descriptor's list.
            for (const auto& c : FDescritor.Campos)
                if (&c != chave && !c.NuncaEditavel && c.Visivel) {
                    FView.Focar(c.Nome);
                    break;
                }
        }
    for (const auto& nome : FDescritor.Regras)
        if (const auto* r = RegraCadastro(nome); r && r->AoEditar)
            r->AoEditar(*this);
}

void TCadRegistroPresenter::AoEntrar(const std::string& ACampo) {
    if (FEstado == TState::browse)
        return;
    for (const auto& nome : FDescritor.Regras)
        if (const auto* r = RegraCadastro(nome); r && r->AoEntrar)
            r->AoEntrar(*this, ACampo);
}

// Runs the checks for a field being left in three steps: the decimal's own value, the rules'
// hooks, then the duplicate date. Other field types are checked only by ValidarAntesDeSalvar.
void TCadRegistroPresenter::AoSair(const std::string& ACampo) {
    if (FEstado == TState::browse)
        return;
    // A number outside its field's range, or text that is no number, is not taken: the field's own error, the
    // focus back on it (not on the way to the Cancel button).
    if (const auto* campo = FDescritor.Campo(ACampo);
        campo && campo->Tipo == TTipoCampo::Decimal && !FView.FocoNoCancelar())
        if (const auto recusa = RecusaCampo(*campo, Texto(ACampo))) {
            FView.Errar(recusa->Mensagem);
            FView.Focar(recusa->Campo);
            // Stops before the rules, so that none of them works with a refused number.
            return;
        }
    for (const auto& nome : FDescritor.Regras)
        if (const auto* r = RegraCadastro(nome); r && r->AoSair)
            r->AoSair(*this, ACampo);
    // The dated tables: one row per date, warned as soon as the date is left.
    if (FDescritor.Familia == TFamilia::TabelaDatada && FServicos.ExisteData)
        if (const auto* data = FDescritor.CampoDoMembro(FDescritor.MembroData);
            data && data->Nome == ACampo) {
            Platform::Rtl::TDateTime dia;
            // A blank or unfinished date does not parse and so causes no query. This is only an
            // early warning: ValidarAntesDeSalvar repeats the test and refuses the save.
            if (Platform::Rtl::TryStrToDate(Platform::Rtl::Trim(Texto(ACampo)), dia) &&
                FServicos.ExisteData(FDescritor.TabelaDatada, dia, ChaveAtual())) {
                FView.Avisar("Já existe um registro com a data informada");
                FView.Focar(ACampo);
            }
        }
}

// Unlike AoEntrar and AoSair, this does not look at the state, so rules with this hook also react
// while the form is browsing.
void TCadRegistroPresenter::AoMudar(const std::string& ACampo) {
    for (const auto& nome : FDescritor.Regras)
        if (const auto* r = RegraCadastro(nome); r && r->AoMudar)
            r->AoMudar(*this, ACampo);
}

// Drops currency and percent signs and blanks before reading a Brazilian number: "R$ 1.234,50" is
// parsed as "1.234,50" and "12,5 %" as "12,5". Other stray characters stay in the text and are
// left to ParseBR, whose exception RecusaCampo turns into a refusal.
TDecimal TCadRegistroPresenter::LerDecimal(const std::string& ATexto) {
    std::string texto;
    for (char c : ATexto)
        if (c != '%' && c != 'R' && c != '$' && c != ' ')
            texto += c;
    return TDecimal::ParseBR(texto);
}

std::string TCadRegistroPresenter::TextoDecimal(const RCampoDescritor& ACampo, const TDecimal& AValor) {
    if (!ACampo.Formato.empty())
        return Platform::Rtl::FormatFloat(ACampo.Formato, AValor);
    return AValor.ToStringBR();
}

// Translates a Delphi-style edit mask into a Qt input mask. The mask is cut into its sections at
// the semicolons, the first is translated character by character and the third gives the blank
// character. For example "99/99;1;_" becomes "00/00;_", and "LLL0000" becomes "AAA9999;_".
std::string TCadRegistroPresenter::MascaraEntrada(const std::string& AMascara) {
    if (AMascara.empty())
        return {};
    std::vector<std::string> secoes{""};
    for (std::size_t i = 0; i < AMascara.size(); ++i) {
        // An escaped character is copied with its backslash, so an escaped semicolon does not
        // start a section and the second loop still sees it as a literal.
        if (AMascara[i] == '\\' && i + 1 < AMascara.size()) {
            secoes.back() += AMascara.substr(i, 2);
            ++i;
        } else if (AMascara[i] == ';') {
            secoes.emplace_back();
        } else {
            secoes.back() += AMascara[i];
        }
    }
    // Characters that mean something in a Qt mask; as literals of the source mask they need a
    // backslash.
    static const std::string especiais = "AaNnXx90Dd#HhBb><![]{}\\;";
    std::string qt;
    const std::string& mascara = secoes[0];
    for (std::size_t i = 0; i < mascara.size(); ++i) {
        const char c = mascara[i];
        switch (c) {
        case '\\':
            if (i + 1 < mascara.size()) {
                qt += '\\';
                qt += mascara[++i];
            }
            break;
        // The two digit codes are swapped between the syntaxes: 9 is the optional digit in the
        // source and 0 in Qt, and the reverse for the required one.
        case '9':
            qt += '0';
            break;
        case '0':
            qt += '9';
            break;
        case '#':
            qt += '#';
            break;
        case 'L':
            qt += 'A';
            break;
        case 'l':
            qt += 'a';
            break;
        case 'A':
            qt += 'N';
            break;
        case 'a':
            qt += 'n';
            break;
        case 'C':
            qt += 'X';
            break;
        case 'c':
            qt += 'x';
            break;
        // Has no Qt counterpart here and is dropped; copied as it is, it would switch off case
        // conversion in Qt.
        case '!':
            break;
        case '<':
            // The pair "<>" ends case conversion, which Qt writes as "!". Both characters are
            // consumed, or the ">" would start upper case.
            if (i + 1 < mascara.size() && mascara[i + 1] == '>') {
                qt += '!';
                ++i;
            } else {
                qt += '<';
            }
            break;
        case '>':
            qt += '>';
            break;
        case '_':
            // Stands for a space in the source mask, so it becomes an escaped space.
            qt += "\\ ";
            break;
        default:
            // A literal N, for instance, becomes "\N", as Qt would otherwise take it for a
            // required letter or digit.
            if (especiais.find(c) != std::string::npos)
                qt += '\\';
            qt += c;
            break;
        }
    }
    // A missing or empty third section falls back to "_".
    const char branco = secoes.size() > 2 && !secoes[2].empty() ? secoes[2][0] : '_';
    return qt + ';' + branco;
}

// Checks one field's text by itself and returns the message with the field to focus, or nothing
// when it is accepted. The tests go from length to digits to date or number, and the first failure
// is the one told.
std::optional<RRecusa> TCadRegistroPresenter::RecusaCampo(const RCampoDescritor& ACampo,
                                                          const std::string& ATexto) {
    const std::string texto = Platform::Rtl::Trim(ATexto);
    // Blank text is accepted here; whether a field must be filled is not this method's concern.
    if (texto.empty())
        return std::nullopt;
    // The caption without its trailing punctuation names the field in messages: "Valor.:" gives
    // "Valor". A caption with neither sign is used whole.
    const std::string nome = Platform::Rtl::Trim(ACampo.Rotulo.substr(0, ACampo.Rotulo.find_first_of(".:")));
    // Length is counted in characters, not bytes: "ção" counts 3 though it takes 5 bytes in UTF-8.
    // A size of 0 means no limit.
    if (ACampo.Tamanho > 0 && static_cast<int>(Platform::Rtl::Utf8Length(texto)) > ACampo.Tamanho)
        return RRecusa{"O campo " + nome + " aceita no máximo " + std::to_string(ACampo.Tamanho) +
                           " caracteres.",
                       ACampo.Nome};
    const bool digitos = ACampo.SomenteDigitos || ACampo.Tipo == TTipoCampo::Inteiro;
    if (digitos && !Zuv::Registers::TRegrasCadastro::SomenteDigitos(texto))
        return RRecusa{"O campo " + nome + " aceita somente números.", ACampo.Nome};
    if (ACampo.Tipo == TTipoCampo::Data) {
        Platform::Rtl::TDateTime dia;
        if (!Platform::Rtl::TryStrToDate(texto, dia))
            return RRecusa{"'" + texto + "' não é uma data válida.", ACampo.Nome};
    }
    if (ACampo.Tipo == TTipoCampo::Decimal) {
        TDecimal valor;
        try {
            valor = LerDecimal(texto);
        } catch (const std::exception&) {
            return RRecusa{"'" + texto + "' não é um valor válido.", ACampo.Nome};
        }
        // The limits themselves are accepted, and an empty limit is not tested. With 0 and 100,
        // 100 passes and 100,01 is refused.
        const bool abaixo = !ACampo.Minimo.empty() && valor < TDecimal::Parse(ACampo.Minimo);
        const bool acima = !ACampo.Maximo.empty() && valor > TDecimal::Parse(ACampo.Maximo);
        // The field's own range message serves only values above the maximum; one below the
        // minimum gets the general sentence.
        if (acima && !ACampo.MensagemFaixa.empty())
            return RRecusa{ACampo.MensagemFaixa, ACampo.Nome};
        if (abaixo || acima)
            return RRecusa{"O valor de " + nome + " deve estar entre " +
                               TDecimal::Parse(ACampo.Minimo).ToStringBR() + " e " +
                               TDecimal::Parse(ACampo.Maximo).ToStringBR() + ".",
                           ACampo.Nome};
    }
    return std::nullopt;
}

// The last gate before saving: field checks first, then the rules, then the duplicate date. The
// rules can therefore count on texts that already parse. The first refusal ends it, so the user
// sees one message at a time.
bool TCadRegistroPresenter::ValidarAntesDeSalvar() {
    if (FDescritor.Familia == TFamilia::Referencia)
        return false;
    for (const auto& campo : FDescritor.Campos) {
        if (campo.NuncaEditavel)
            continue;
        if (const auto recusa = RecusaCampo(campo, Texto(campo.Nome))) {
            // A refused number is shown as an error, as AoSair does; other refusals are shown as
            // information.
            if (campo.Tipo == TTipoCampo::Decimal)
                FView.Errar(recusa->Mensagem);
            else
                FView.Informar(recusa->Mensagem);
            FView.Focar(recusa->Campo);
            return false;
        }
    }
    // The rule tells the user why it refused, since nothing is shown here.
    for (const auto& nome : FDescritor.Regras)
        if (const auto* r = RegraCadastro(nome); r && r->AntesDeSalvar && !r->AntesDeSalvar(*this))
            return false;
    if (FDescritor.Familia == TFamilia::TabelaDatada && FServicos.ExisteData)
        if (const auto* data = FDescritor.CampoDoMembro(FDescritor.MembroData)) {
            Platform::Rtl::TDateTime dia;
            if (Platform::Rtl::TryStrToDate(Platform::Rtl::Trim(Texto(data->Nome)), dia) &&
                FServicos.ExisteData(FDescritor.TabelaDatada, dia, ChaveAtual())) {
                FView.Avisar("Já existe um registro com a data informada");
                FView.Focar(data->Nome);
                return false;
            }
        }
    return true;
}

void TCadRegistroPresenter::MudarObrigatorio(const std::string& ACampo, bool AObrigatorio) {
    FView.DefinirObrigatorio(ACampo, AObrigatorio);
}

// Copies the edits into the entity, converting by the mapped column's type and not by the field's.
// It relies on ValidarAntesDeSalvar having run, because the conversions here do not catch a text
// that fails to parse.
void TCadRegistroPresenter::PreencherObjeto(const TObjectRef& AObjeto,
                                            const Platform::Orm::TMappingExplorer& AExplorer) {
    if (FDescritor.Familia == TFamilia::Referencia || !AObjeto.Assigned())
        return;
    const auto& map = AExplorer.GetClassMap(AObjeto.Class);
    for (const auto& campo : FDescritor.Campos) {
        // A field bound to no member has nowhere to be stored, and one that is never editable is
        // shown by PreencherCampos but not written back.
        if (campo.Membro.empty() || campo.NuncaEditavel)
            continue;
        // Such a lookup stands for an association, not a plain value, so its typed key is not
        // written to the member here.
        if (campo.Tipo == TTipoCampo::Lookup && campo.Lookup && campo.Lookup->DefineReferencia)
            continue;
        // The key of an existing record keeps its loaded value.
        if (campo.Membro == FDescritor.Chave && FEstado == TState::edit)
            continue;
        const auto& coluna = map.Member(campo.Membro);
        const std::string texto = Platform::Rtl::Trim(Texto(campo.Nome));
        TValue valor;
        switch (coluna.Type) {
        case TColumnType::Integer:
        case TColumnType::Int64:
            // With a blank edit the value stays null, and the null is still written below, so
            // clearing a number or date clears the member too.
            if (!texto.empty())
                valor = TValue(std::stoi(texto));
            break;
        case TColumnType::Decimal:
            if (!texto.empty())
                valor = TValue(LerDecimal(texto));
            break;
        case TColumnType::Date:
        case TColumnType::DateTime:
            if (!texto.empty())
                valor = TValue(Platform::Rtl::StrToDate(texto));
            break;
        default:
            // A blank edit gives an empty text, not null.
            valor = TValue(campo.Tipo == TTipoCampo::Memo ? Texto(campo.Nome) : texto);
            break;
        }
        map.SetMemberValue(AObjeto.Instance.get(), campo.Membro, valor);
    }
}

// The way back from PreencherObjeto: shows the entity's values in the edits and remembers its key
// for ChaveAtual.
void TCadRegistroPresenter::PreencherCampos(const TObjectRef& AObjeto,
                                            const Platform::Orm::TMappingExplorer& AExplorer) {
    if (FDescritor.Familia == TFamilia::Referencia || !AObjeto.Assigned())
        return;
    const auto& map = AExplorer.GetClassMap(AObjeto.Class);
    const TValue chave = map.GetMemberValue(AObjeto.Instance.get(), FDescritor.Chave);
    FChaveEditada = chave.IsNull() ? 0 : chave.AsInteger();
    // Only an Integer key is remembered; with another type ChaveAtual gives 0 in edit as well.
    if (map.Member(FDescritor.Chave).Type != TColumnType::Integer)
        FChaveEditada = 0;
    for (const auto& campo : FDescritor.Campos) {
        if (campo.Membro.empty())
            continue;
        std::string texto;
        // For a lookup that holds a reference, the edit shows a member of the associated entity:
        // the one named by the lookup, or the first id member when none is named. Without an
        // associated entity the text stays blank.
        if (campo.Tipo == TTipoCampo::Lookup && campo.Lookup && campo.Lookup->DefineReferencia) {
            const auto* associacao = map.FindAssociation(campo.Membro);
            if (associacao && associacao->State) {
                const TObjectRef alvo = associacao->State(AObjeto.Instance.get())->Get();
                if (alvo.Assigned()) {
                    const auto& alvoMap = AExplorer.GetClassMap(alvo.Class);
                    const std::string membro =
                        campo.Lookup->Retorno.empty() ? alvoMap.IdMembers.front() : campo.Lookup->Retorno;
                    const TValue v = alvoMap.GetMemberValue(alvo.Instance.get(), membro);
                    texto = v.IsNull() ? "" : v.AsString();
                }
            }
        } else {
            const TValue v = map.GetMemberValue(AObjeto.Instance.get(), campo.Membro);
            // A null decimal is shown as a formatted zero, other nulls as blank.
            if (v.IsNull())
                texto = campo.Tipo == TTipoCampo::Decimal ? TextoDecimal(campo, TDecimal::Parse("0")) : "";
            else if (campo.Tipo == TTipoCampo::Decimal)
                texto = TextoDecimal(campo, v.AsDecimal());
            else if (campo.Tipo == TTipoCampo::Data)
                texto = Platform::Rtl::DateToStr(v.AsDateTime());
            else
                texto = v.AsString();
        }
        // Blank texts are set as well, otherwise the edit would keep the value of the record shown
        // before.
        FView.DefinirTexto(campo.Nome, texto);
    }
    // Runs after the loop, so a rule that reads several fields finds them already showing this
    // record.
    for (const auto& nome : FDescritor.Regras)
        if (const auto* r = RegraCadastro(nome); r && r->AoExibir)
            r->AoExibir(*this);
}

} // namespace Zuv::Ui::Registers
