// The revenue codes and service takers registers' descriptors and their named rules.
#include "Zuv.Ui.Registers.Tributarios.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "UFCadRegistro.Presenter.h"
#include "Zuv.Ui.Registers.Campos.h"
#include "app/UFuncoes.h"
#include "Zuv.Registers.Tributarios.h"
#include "uGlobalConfig.h"

namespace Zuv::Ui::Registers {

namespace {

using E = TStateOfVisualComponents;
using Zuv::Registers::TRegrasReceita;
using Zuv::Registers::TRegrasTomador;

using R = TCampoReceita;
using T = TCampoTomador;
using KT = TTipoCampo;

// Describes the revenue code and service taker registers as data for the generic form, and
// supplies the rules that bring them to life. Two tables tie each field id to a control name and a
// kind; the small builders start from them and add captions, members, sizes and lookups. The
// descriptors name their rule by text, and the hooks behind that name reach the controls through
// the same ids. The taker's document check also uses one shared set of service functions, which
// can be replaced.
constexpr std::array<RCampoReceitaTela, NumeroDeCamposReceita> TabelaReceita{{
    {R::Codigo, "ed_codigo", KT::Inteiro},
    {R::CodigoOrcamento, "ed_codigo_orcamento", KT::Texto},
    {R::Descricao, "ed_descricao", KT::Texto},
    {R::Tipo, "ed_tipo", KT::Lista},
    {R::Aliquota, "ed_aliquota", KT::Decimal},
    {R::PossuiTeto, "ed_possui_teto", KT::Lista},
    {R::Teto, "ed_teto", KT::Decimal},
    {R::Convenio, "ed_convenio", KT::Lookup},
}};
// Checked at compile time: a table out of the order of the ids does not build, so a new id needs
// its row at the matching place.
static_assert(TabelaNaOrdemDosCampos(TabelaReceita, NumeroDeCamposReceita));

constexpr std::array<RCampoTomadorTela, NumeroDeCamposTomador> TabelaTomador{{
    {T::Codigo, "ed_codigo", KT::Inteiro},
    {T::Tipo, "ed_tipo", KT::Lista},
    {T::Nome, "ed_nome", KT::Texto},
    {T::CpfCnpj, "ed_cpf_cnpj", KT::Texto},
    {T::Email, "ed_email", KT::Texto},
    {T::OrgaoPublico, "ed_orgao_publico", KT::Lista},
    {T::Gestor, "ed_gestor", KT::Texto},
    {T::Cargo, "ed_cargo", KT::Texto},
    {T::Uf, "ed_uf", KT::Lista},
    {T::Cidade, "ed_cidade", KT::Lookup},
    {T::Logradouro, "ed_logradouro", KT::Lookup},
    {T::Numero, "ed_numero", KT::Texto},
    {T::Complemento, "ed_complemento", KT::Texto},
    {T::Bairro, "ed_bairro", KT::Lookup},
    {T::Cep, "ed_cep", KT::Texto},
    {T::EnderecoEstrangeiro, "ed_endereco_estrangeiro", KT::Texto},
}};
static_assert(TabelaNaOrdemDosCampos(TabelaTomador, NumeroDeCamposTomador));

const TModo SomenteBuscaTributario{E::modoSomenteBusca, E::pnlGrid};
constexpr const char* MensagemCepTomador = "Informe um CEP válido!";

// A field of the id, its control's name and kind from the register's table.
template <class TCampo>
RCampoDescritor CampoTributario(TCampo ACampo, std::string ARotulo, std::string AMembro, int ATamanho,
                                bool AObrigatorio, bool AMaiusculas = false) {
    RCampoDescritor c = CampoDoCadastro(ACampo, std::move(ARotulo), std::move(AMembro));
    // The lists and values built below pass 0 here; text fields pass a number of characters, such
    // as 100 for a name.
    c.Tamanho = ATamanho;
    c.Obrigatorio = AObrigatorio;
    c.Maiusculas = AMaiusculas;
    return c;
}

template <class TCampo>
RCampoDescritor ListaTributaria(TCampo ACampo, std::string ARotulo, std::string AMembro,
                                std::vector<std::string> AItens, bool AObrigatorio = true) {
    auto c = CampoTributario(ACampo, std::move(ARotulo), std::move(AMembro), 0, AObrigatorio);
    // Most lists give items as a code, a dash and a text, while the rules compare the code alone,
    // such as "E" for a foreign taker. A changed code has to be changed in both places.
    c.Itens = std::move(AItens);
    return c;
}

template <class TCampo>
RCampoDescritor ValorTributario(TCampo ACampo, std::string ARotulo, std::string AMembro, std::string AFormato,
                                std::string AMaximo, bool AObrigatorio) {
    auto c = CampoTributario(ACampo, std::move(ARotulo), std::move(AMembro), 0, AObrigatorio);
    c.Formato = std::move(AFormato);
    // The lower bound is the same for both amounts; the upper one varies, 9999999 for the rate and
    // 99999999 for the ceiling.
    c.Minimo = "0";
    c.Maximo = std::move(AMaximo);
    return c;
}

template <class TCampo>
RCampoDescritor LookupTributario(TCampo ACampo, std::string ARotulo, std::string AMembro,
                                 RLookupDescritor ALookup, bool AObrigatorio) {
    auto c = CampoTributario(ACampo, std::move(ARotulo), std::move(AMembro), 7, AObrigatorio);
    // A lookup is typed as a numeric code, so letters are kept out and the size is the fixed 7
    // given above.
    c.SomenteDigitos = true;
    c.Lookup = std::move(ALookup);
    return c;
}

// The hidden flag stands before the long title, so a visible column with a long title has to spell
// out false.
RColunaDescritor ColunaTributaria(std::string ACampo, std::string ATitulo, bool AOculta = false,
                                  std::string ALongo = {}, std::string AFormato = {},
                                  TAlinhamento AAlinhamento = TAlinhamento::Padrao) {
    RColunaDescritor c;
    c.Campo = std::move(ACampo);
    c.Titulo = std::move(ATitulo);
    c.Oculta = AOculta;
    c.TituloLongo = std::move(ALongo);
    c.Formato = std::move(AFormato);
    c.Alinhamento = AAlinhamento;
    return c;
}

const std::vector<std::string>& SimNaoTributario() {
    // One list shared by the yes/no fields; ListaTributaria takes its items by value, so each
    // field gets a copy and this one stays unchanged.
    static const std::vector<std::string> itens{"S - Sim", "N - Não"};
    return itens;
}

using TCamposReceita = TCamposDoCadastro<TCampoReceita>;
using TCamposTomador = TCamposDoCadastro<TCampoTomador>;

// The value's display format follows its type; the ceiling is enabled and required exactly for "S", and
// cleared otherwise.
void AtualizarReceita(TCadRegistroPresenter& P) {
    TCamposReceita c(P);
    const std::string formato = TRegrasReceita::FormatoValor(c.Texto(R::Tipo));
    const std::string valor = Platform::Rtl::Trim(c.Texto(R::Aliquota));
    // An empty amount stays empty; it is not turned into a formatted zero.
    if (!valor.empty()) {
        try {
            // The text is read back as a number and written in the format of the present type, so
            // a change of type restyles the same value. LerDecimal throws on text that is no
            // number, which leaves the field untouched.
            c.DefinirTexto(R::Aliquota,
                           Platform::Rtl::FormatFloat(formato, TCadRegistroPresenter::LerDecimal(valor)));
        } catch (const std::exception&) {
            // Text that is no number stays for the save's check to refuse.
        }
    }
    const bool teto = TRegrasReceita::TetoHabilitado(c.Texto(R::PossuiTeto));
    // Enabling also depends on the state, the required mark does not: a row shown with "S" has a
    // required ceiling that cannot be typed in.
    c.Habilitar(R::Teto, teto && P.Estado() != TState::browse);
    c.DefinirObrigatorio(R::Teto, teto);
    // Without a ceiling, an amount left over from an earlier "S" would otherwise stay in the
    // disabled field.
    if (!teto)
        c.DefinirTexto(R::Teto, "");
}

// The kind's caption, document format, enabled document, address page and required fields. On a change
// the document is emptied when the kind asks it or the caption changed; a row being shown keeps its own.
void AtualizarTipoTomador(TCadRegistroPresenter& P, bool AMudou) {
    TCamposTomador c(P);
    const auto tipo = TRegrasTomador::Tipo(c.Texto(T::Tipo));
    // Read before the caption is replaced below; the comparison at the end needs the old one.
    const std::string antes = c.TextoDoRotulo(T::CpfCnpj);
    if (!tipo.Rotulo.empty())
        c.DefinirRotulo(T::CpfCnpj, tipo.Rotulo);
    // A kind without a mask of its own leaves the present mask in place.
    if (tipo.Mascara)
        c.DefinirMascara(T::CpfCnpj, *tipo.Mascara);
    c.Habilitar(T::CpfCnpj, tipo.DocumentoHabilitado && P.Estado() != TState::browse);
    P.View().MostrarPagina("endereco", tipo.PaginaEndereco);
    // The two lists are applied one after the other; a field in neither keeps the mark it had.
    for (const auto campo : tipo.Obrigatorios)
        c.DefinirObrigatorio(campo, true);
    for (const auto campo : tipo.Livres)
        c.DefinirObrigatorio(campo, false);
    // With the caption at "CNPJ..:", a change to a kind with another caption empties the document,
    // since the number belonged to the former kind. An empty old or new caption does not count as
    // a change, but LimparDocumento alone is enough.
    if (AMudou && (tipo.LimparDocumento || (!tipo.Rotulo.empty() && !antes.empty() && antes != tipo.Rotulo)))
        c.DefinirTexto(T::CpfCnpj, "");
}

void AtualizarGestor(TCadRegistroPresenter& P, bool ALimpar) {
    TCamposTomador c(P);
    // Manager and post follow the public body field: both are required while it allows them and
    // enabled only outside browse.
    const bool gestor = TRegrasTomador::GestorHabilitado(c.Texto(T::OrgaoPublico));
    for (const auto campo : {T::Gestor, T::Cargo}) {
        c.Habilitar(campo, gestor && P.Estado() != TState::browse);
        c.DefinirObrigatorio(campo, gestor);
        // Only a change made in the form asks for clearing; the hooks for a new, edited or shown
        // row pass false, so stored texts are not wiped by opening them.
        if (!gestor && ALimpar)
            c.DefinirTexto(campo, "");
    }
}

// City, street and district are enabled exactly while a state is chosen.
void HabilitarEnderecoTomador(TCadRegistroPresenter& P) {
    TCamposTomador c(P);
    // The state of the form is not looked at, so this belongs to the new and edit hooks; the show
    // hook leaves it out.
    const bool uf = !c.Texto(T::Uf).empty();
    for (const auto campo : {T::Cidade, T::Logradouro, T::Bairro})
        c.Habilitar(campo, uf);
}

} // namespace

std::span<const RCampoReceitaTela> CamposReceita() {
    return TabelaReceita;
}

std::span<const RCampoTomadorTela> CamposTomador() {
    return TabelaTomador;
}

RServicosTomador& ServicosTomador() {
    // Created on first use and returned by reference, so replacing a function here affects every
    // later document check.
    static RServicosTomador servicos{[](const std::string& ADigitos, int AId) {
                                         return Zuv::App::TFuncoesTomador::ExisteTomador(ADigitos, AId);
                                     },
                                     [] {
                                         // Read at each call, so a changed parameters row is
                                         // noticed; without a row the municipality's number is an
                                         // empty string.
                                         const auto parametros = Zuv::App::GlobalParametros();
                                         return parametros ? parametros->Cnpj() : std::string();
                                     }};
    return servicos;
}

RDescritorCadastro DescritorReceitas() {
    RDescritorCadastro d;
    d.Classe = "TFCadReceitas";
    d.Titulo = "Receitas Tributárias";
    d.Entidade = typeid(Zuv::Model::TReceita);
    d.Sql = "select * from tb_receita";
    d.Chave = "IdReceita";
    auto codigo = CampoTributario(R::Codigo, "Código...........:", "IdReceita", 0, false);
    // The code is the row's key, so it is shown but cannot be typed, not even on a new row.
    codigo.NuncaEditavel = true;
    // The budget code is typed with its dots and stored as its eight digits.
    auto orcamento = CampoTributario(R::CodigoOrcamento, "Código Orçamento.:", "Codigo", 10, false);
    RLookupDescritor convenio;
    convenio.Tela = "TFCadConvenios";
    convenio.Descricao = "";
    convenio.Titulo = "Escolha o Convênio";
    convenio.Mensagem = "Convênio não encontrado!";
    // The budget code's size of 10 is its eight digits plus the two dots of 9999.99.99.
    d.Campos = {codigo,
                orcamento,
                CampoTributario(R::Descricao, "Descrição........:", "Descricao", 100, true, true),
                ListaTributaria(R::Tipo, "Tipo.............:", "ValorTipo",
                                {"I - Índice", "V - Valor", "U - UFM/UFIR"}),
                ValorTributario(R::Aliquota, "Alíquota/Valor...:", "Valor", ",0.00", "9999999", true),
                ListaTributaria(R::PossuiTeto, "Possui Teto......:", "PossuiTeto", SimNaoTributario()),
                ValorTributario(R::Teto, "Valor do Teto Máximo:", "ValorTeto", "R$ ,0.00", "99999999", false),
                LookupTributario(R::Convenio, "Convênio Bancário:", "Convenio", convenio, false)};
    // The budget code through its mask, the type centred, rates and ceilings with two decimals.
    d.Colunas = {ColunaTributaria("ID_RECEITA", "CÓDIGO", false, "CÓDIGO DA RECEITA"),
                 ColunaTributaria("CODIGO", "COD. ORÇAMENTO", false, "CÓDIGO DO ORÇAMENTO", "9999.99.99"),
                 ColunaTributaria("DESCRICAO", "DESCRIÇÃO"),
                 ColunaTributaria("VALOR_TIPO", "TIPO", false, "TIPO DO VALOR", {}, TAlinhamento::Centro),
                 ColunaTributaria("VALOR", "ALÍQUOTA", false, "ALÍQUOTA/VALOR", "#,0.00"),
                 ColunaTributaria("POSSUI_TETO", "POSSUI TETO", true),
                 ColunaTributaria("VALOR_TETO", "VALOR TETO", false, "VALOR DO TETO", "#,0.00")};
    d.Ordem = {ROrderInfo{"ID_RECEITA", TOrderDirection::odAscending}};
    d.PermissaoRadical = "TAB_REC";
    // Must equal the Nome set in RegraReceita; RegraCadastro answers an unknown name with null.
    d.Regras = {"receita"};
    return d;
}

RDescritorCadastro DescritorTomadores() {
    RDescritorCadastro d;
    d.Classe = "TFCadTomadores";
    d.Titulo = "Tomadores de Serviços";
    d.Entidade = typeid(Zuv::Model::TTomador);
    // The document is selected twice: as stored, and formatted by the database function cpf_cnpj,
    // whose result feeds the grid's visible column.
    d.Sql =
        "select t.id_tomador, t.tipo, t.nome, t.id_logradouro, t.endereco_numero, t.endereco_complemento,\n"
        "t.id_bairro, t.cep, t.cpf_cnpj, t.email, t.orgao_publico, t.gestor_nome, t.gestor_cargo,\n"
        "(select f.retorno from cpf_cnpj(t.cpf_cnpj) f) as cpf_cnpj_formatado from tb_tomador t";
    d.Chave = "IdTomador";
    auto codigo = CampoTributario(T::Codigo, "Código:", "IdTomador", 0, false);
    codigo.NuncaEditavel = true;
    RLookupDescritor cidade;
    cidade.Tela = "TFCadTICidade";
    cidade.Retorno = "Codigo";
    cidade.Titulo = "Selecione a Cidade";
    cidade.Mensagem = "Cidade não encontrada!";
    cidade.Modo = SomenteBuscaTributario;
    // The taker holds no reference to a city: the query above reads the ids of street and
    // district, and no city id.
    cidade.DefineReferencia = false;
    RLookupDescritor logradouro;
    logradouro.Tela = "TFCadLogradouros";
    logradouro.Titulo = "Selecione o Logradouro";
    logradouro.Mensagem = "Logradouro não encontrado!";
    RLookupDescritor bairro;
    bairro.Tela = "TFCadBairros";
    bairro.Titulo = "Selecione o Bairro";
    bairro.Mensagem = "Bairro não encontrado!";
    // Takes the field by value, puts it on the national page and returns it, so the list below can
    // wrap each address field where it is built.
    auto nacional = [](RCampoDescritor c) {
        c.Pagina = "endereco/ENDERECO_NACIONAL";
        return c;
    };
    // The 26 states and the Federal District as bare two-letter codes, sorted by code.
    std::vector<std::string> estados{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                     "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                     "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    auto estrangeiro =
        CampoTributario(T::EnderecoEstrangeiro, "Endereço:", "EnderecoEstrangeiro", 250, false, true);
    // AtualizarTipoTomador shows the page of the "endereco" group that the kind names, so the part
    // after the slash must be a name the kind's rule can give.
    estrangeiro.Pagina = "endereco/ENDERECO_ESTRANGEIRO";
    // The size of 18 holds a full CNPJ: 14 digits and 4 separators.
    auto documento = CampoTributario(T::CpfCnpj, "CNPJ..:", "CpfCnpj", 18, true);
    documento.Mascara = TRegrasTomador::MascaraCnpj;
    // The size of 9 is the eight digits of the CEP and its hyphen.
    auto cep = CampoTributario(T::Cep, "CEP........:", "Cep", 9, true);
    cep.Mascara = TRegrasTomador::MascaraCep;
    d.Campos = {
        codigo,
        ListaTributaria(T::Tipo, "Tipo..:", "Tipo", {"F - Física", "J - Jurídica", "E - Estrangeiro"}),
        CampoTributario(T::Nome, "Nome..:", "Nome", 100, true, true),
        // Typed through the mask of the kind (the company's until a kind is chosen); stored as digits.
        documento, CampoTributario(T::Email, "Email.:", "Email", 100, false),
        ListaTributaria(T::OrgaoPublico, "Órgão Público:", "OrgaoPublico", SimNaoTributario()),
        CampoTributario(T::Gestor, "Gestor.......:", "GestorNome", 100, false, true),
        CampoTributario(T::Cargo, "Cargo........:", "GestorCargo", 100, false, true),
        nacional(ListaTributaria(T::Uf, "Estado.....:", "", estados)),
        nacional(LookupTributario(T::Cidade, "Cidade:", "", cidade, true)),
        nacional(LookupTributario(T::Logradouro, "Logradouro.:", "Logradouro", logradouro, true)),
        // The house number and the complement are stored as typed.
        nacional(CampoTributario(T::Numero, "Número:", "EnderecoNumero", 15, true)),
        nacional(CampoTributario(T::Complemento, "Complemento:", "EnderecoComplemento", 50, false)),
        nacional(LookupTributario(T::Bairro, "Bairro.....:", "Bairro", bairro, true)), nacional(cep),
        estrangeiro};
    // The raw CPF/CNPJ is no column: the grid keeps it, hidden and not offered in the column chooser.
    d.Colunas = {ColunaTributaria("ID_TOMADOR", "CÓDIGO", false, "CÓDIGO DO TOMADOR"),
                 ColunaTributaria("TIPO", "TIPO", false, "TIPO DO TOMADOR", {}, TAlinhamento::Centro),
                 ColunaTributaria("CPF_CNPJ_FORMATADO", "CPF / CNPJ", false, "CPF / CNPJ DO TOMADOR"),
                 ColunaTributaria("NOME", "NOME DO TOMADOR"),
                 ColunaTributaria("EMAIL", "EMAIL", true, "EMAIL DO TOMADOR"),
                 ColunaTributaria("ORGAO_PUBLICO", "ÓRGÃO PÚBLICO", true),
                 ColunaTributaria("GESTOR_NOME", "NOME DO GESTOR", true),
                 ColunaTributaria("GESTOR_CARGO", "CARGO DO GESTOR", true)};
    // The national and the foreign address on a page of their own.
    d.PaginaDoNotebook = {{"endereco", "Endereço"}};
    d.Ordem = {ROrderInfo{"NOME", TOrderDirection::odAscending}};
    d.PermissaoRadical = "TAB_TOMADOR";
    d.Regras = {"tomador"};
    return d;
}

RRegraCadastro RegraReceita() {
    RRegraCadastro r;
    r.Nome = "receita";
    r.AoNovo = AtualizarReceita;
    r.AoEditar = AtualizarReceita;
    r.AoExibir = AtualizarReceita;
    r.AoMudar = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        const auto campo = TCamposReceita::Campo(ACampo);
        // AtualizarReceita writes the amount and the ceiling itself; neither is tested here, so
        // those writes cannot start it again.
        if (campo == R::Tipo || campo == R::PossuiTeto)
            AtualizarReceita(P);
    };
    r.AntesDeSalvar = [](TCadRegistroPresenter& P) {
        TCamposReceita c(P);
        // The refusal carries both the message and the field to return to, so this hook only
        // passes them on.
        if (const auto recusa = TRegrasReceita::RecusaCodigoOrcamento(c.Texto(R::CodigoOrcamento))) {
            P.View().Informar(recusa->Mensagem);
            c.Focar(recusa->Campo);
            return false;
        }
        return true;
    };
    return r;
}

void TomadorCidadeEncontrada(TCadRegistroPresenter& P, bool AEncontrada) {
    TCamposTomador c(P);
    // Street and district belong to the city before, so both are emptied whether or not the new
    // one was found; the result decides only whether they can be typed in.
    for (const auto campo : {T::Logradouro, T::Bairro}) {
        c.Habilitar(campo, AEncontrada);
        c.DefinirTexto(campo, "");
    }
}

bool TomadorDocumentoAceito(TCadRegistroPresenter& P) {
    TCamposTomador c(P);
    const std::string tipo = c.Texto(T::Tipo);
    // A foreign taker's document follows no Brazilian format and is accepted as typed; while
    // browsing nothing is checked either.
    if (P.Estado() == TState::browse || tipo == "E")
        return true;
    const std::string texto = c.Texto(T::CpfCnpj);
    const std::string digitos = Zuv::App::TFuncoes::getSomenteNumeros(texto);
    // With no digits there is nothing to compare or validate; whether the field must be filled is
    // left to its required mark.
    if (digitos.empty())
        return true;
    auto& servicos = ServicosTomador();
    // The row's own key goes along, so that an edited taker is not reported as a duplicate of
    // itself. An unset function counts as nobody else having the number.
    const bool outro = servicos.ExisteTomador && servicos.ExisteTomador(digitos, P.ChaveAtual());
    // The municipality's own CNPJ is handed to the rule as well. This check comes before the one
    // for validity, so a number refused here gets the duplicate message.
    if (TRegrasTomador::Duplicado(outro, digitos, servicos.CnpjMunicipio ? servicos.CnpjMunicipio() : "")) {
        P.View().Informar(TRegrasTomador::MensagemDuplicado);
        c.Focar(T::CpfCnpj);
        return false;
    }
    // Letters and stray characters make the number invalid, whatever its digits.
    const bool limpo = texto.find_first_not_of("0123456789./- ") == std::string::npos;
    // With "F", "123.456.789-09" goes to the CPF check as 12345678909; any other kind that gets
    // this far goes to the CNPJ check. Once limpo is false, neither function is called.
    const bool valido = limpo && (tipo == "F" ? Zuv::App::TFuncoes::ValidaCPF(digitos)
                                              : Zuv::App::TValidacao::ValidaCNPJ(digitos));
    if (!valido) {
        P.View().Errar(tipo == "F" ? "CPF inválido!" : "CNPJ inválido!");
        c.Focar(T::CpfCnpj);
        return false;
    }
    // Reached only after both checks passed, so a refused number stays as the clerk typed it.
    c.DefinirTexto(T::CpfCnpj, TRegrasTomador::DocumentoFormatado(digitos));
    return true;
}

RRegraCadastro RegraTomador() {
    RRegraCadastro r;
    r.Nome = "tomador";
    r.AoNovo = [](TCadRegistroPresenter& P) {
        AtualizarTipoTomador(P, false);
        AtualizarGestor(P, false);
        TCamposTomador c(P);
        // Comes after AtualizarGestor to override it: on a new row both fields start disabled, and
        // a change of the public body field enables them.
        for (const auto campo : {T::Gestor, T::Cargo})
            c.Habilitar(campo, false);
        HabilitarEnderecoTomador(P);
    };
    r.AoEditar = [](TCadRegistroPresenter& P) {
        // False marks this as an opening, not a change of kind, so the stored document is kept.
        AtualizarTipoTomador(P, false);
        AtualizarGestor(P, false);
        HabilitarEnderecoTomador(P);
    };
    r.AoExibir = [](TCadRegistroPresenter& P) {
        AtualizarTipoTomador(P, false);
        AtualizarGestor(P, false);
    };
    r.AoMudar = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        TCamposTomador c(P);
        const auto campo = TCamposTomador::Campo(ACampo);
        if (campo == T::Tipo)
            AtualizarTipoTomador(P, true);
        else if (campo == T::OrgaoPublico)
            AtualizarGestor(P, true);
        else if (campo == T::Uf) {
            // The old city belongs to the former state, so it is emptied even when another state
            // is chosen; the field is enabled only if a state remains.
            c.DefinirTexto(T::Cidade, "");
            c.Habilitar(T::Cidade, !c.Texto(T::Uf).empty());
        }
    };
    // The document's mask comes from the kind: that is chosen first.
    r.AoEntrar = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        TCamposTomador c(P);
        // The focus is sent on only while the kind is empty; with a kind chosen the document can
        // be entered directly.
        if (TCamposTomador::Campo(ACampo) == T::CpfCnpj && c.Texto(T::Tipo).empty())
            c.Focar(T::Tipo);
    };
    // Cancelling needs no valid document: the clerk is asked whether to cancel.
    r.AoSair = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        // The result is not needed here, because the check has already shown its message and moved
        // the focus back.
        if (TCamposTomador::Campo(ACampo) == T::CpfCnpj && !P.View().FocoNoCancelar())
            TomadorDocumentoAceito(P);
    };
    r.AntesDeSalvar = [](TCadRegistroPresenter& P) {
        // Checked again at the save, since the document may have changed without its field being
        // left.
        if (!TomadorDocumentoAceito(P))
            return false;
        TCamposTomador c(P);
        const std::string cep = Zuv::App::TFuncoes::getSomenteNumeros(c.Texto(T::Cep));
        // "12345-678" leaves eight digits and passes, "12345-67" leaves seven and is refused. A
        // CEP without digits passes this test, and a foreign taker's is not looked at.
        if (c.Texto(T::Tipo) != "E" && !cep.empty() && cep.size() != 8) {
            P.View().Informar(MensagemCepTomador);
            c.Focar(T::Cep);
            return false;
        }
        return true;
    };
    return r;
}

} // namespace Zuv::Ui::Registers
