// The revenue codes and service takers registers' descriptors and their named rules.
#include "Zuv.Ui.Registers.Tributarios.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "UFCadRegistro.Presenter.h"
#include "app/UFuncoes.h"
#include "Zuv.Registers.Tributarios.h"
#include "uGlobalConfig.h"

namespace Zuv::Ui::Registers {

namespace {

using E = TStateOfVisualComponents;
using Zuv::Registers::TRegrasReceita;
using Zuv::Registers::TRegrasTomador;

const TModo SomenteBuscaTributario{E::modoSomenteBusca, E::pnlGrid};
constexpr const char* MensagemCepTomador = "Informe um CEP válido!";

RCampoDescritor CampoTributario(std::string ANome, std::string ARotulo, std::string AMembro, TTipoCampo ATipo,
                                int ATamanho, bool AObrigatorio, bool AMaiusculas = false) {
    RCampoDescritor c;
    c.Nome = std::move(ANome);
    c.Rotulo = std::move(ARotulo);
    c.Membro = std::move(AMembro);
    c.Tipo = ATipo;
    c.Tamanho = ATamanho;
    c.Obrigatorio = AObrigatorio;
    c.Maiusculas = AMaiusculas;
    return c;
}

RCampoDescritor ListaTributaria(std::string ANome, std::string ARotulo, std::string AMembro,
                                std::vector<std::string> AItens, bool AObrigatorio = true) {
    auto c = CampoTributario(std::move(ANome), std::move(ARotulo), std::move(AMembro), TTipoCampo::Lista, 0,
                             AObrigatorio);
    c.Itens = std::move(AItens);
    return c;
}

RCampoDescritor ValorTributario(std::string ANome, std::string ARotulo, std::string AMembro,
                                std::string AFormato, std::string AMaximo, bool AObrigatorio) {
    auto c = CampoTributario(std::move(ANome), std::move(ARotulo), std::move(AMembro), TTipoCampo::Decimal, 0,
                             AObrigatorio);
    c.Formato = std::move(AFormato);
    c.Minimo = "0";
    c.Maximo = std::move(AMaximo);
    return c;
}

RCampoDescritor LookupTributario(std::string ANome, std::string ARotulo, std::string AMembro,
                                 RLookupDescritor ALookup, bool AObrigatorio) {
    auto c = CampoTributario(std::move(ANome), std::move(ARotulo), std::move(AMembro), TTipoCampo::Lookup, 7,
                             AObrigatorio);
    c.SomenteDigitos = true;
    c.Lookup = std::move(ALookup);
    return c;
}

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
    static const std::vector<std::string> itens{"S - Sim", "N - Não"};
    return itens;
}

// The value's display format follows its type; the ceiling is enabled and required exactly for "S", and
// cleared otherwise.
void AtualizarReceita(TCadRegistroPresenter& P) {
    const std::string formato = TRegrasReceita::FormatoValor(P.Texto("ed_tipo"));
    const std::string valor = Platform::Rtl::Trim(P.Texto("ed_aliquota"));
    if (!valor.empty()) {
        try {
            P.View().DefinirTexto(
                "ed_aliquota", Platform::Rtl::FormatFloat(formato, TCadRegistroPresenter::LerDecimal(valor)));
        } catch (const std::exception&) {
            // Text that is no number stays for the save's check to refuse.
        }
    }
    const bool teto = TRegrasReceita::TetoHabilitado(P.Texto("ed_possui_teto"));
    P.View().Habilitar("ed_teto", teto && P.Estado() != TState::browse);
    P.View().DefinirObrigatorio("ed_teto", teto);
    if (!teto)
        P.View().DefinirTexto("ed_teto", "");
}

// The kind's caption, document format, enabled document, address page and required fields. On a change
// the document is emptied when the kind asks it or the caption changed; a row being shown keeps its own.
void AtualizarTipoTomador(TCadRegistroPresenter& P, bool AMudou) {
    const auto tipo = TRegrasTomador::Tipo(P.Texto("ed_tipo"));
    const std::string antes = P.Texto("lb_cpf_cnpj");
    if (!tipo.Rotulo.empty()) {
        P.View().DefinirTexto("lb_cpf_cnpj", tipo.Rotulo);
    }
    if (tipo.Mascara)
        P.View().DefinirMascara("ed_cpf_cnpj", *tipo.Mascara);
    P.View().Habilitar("ed_cpf_cnpj", tipo.DocumentoHabilitado && P.Estado() != TState::browse);
    P.View().MostrarPagina("endereco", tipo.PaginaEndereco);
    for (const auto& campo : tipo.Obrigatorios)
        P.View().DefinirObrigatorio(campo, true);
    for (const auto& campo : tipo.Livres)
        P.View().DefinirObrigatorio(campo, false);
    if (AMudou && (tipo.LimparDocumento || (!tipo.Rotulo.empty() && !antes.empty() && antes != tipo.Rotulo)))
        P.View().DefinirTexto("ed_cpf_cnpj", "");
}

void AtualizarGestor(TCadRegistroPresenter& P, bool ALimpar) {
    const bool gestor = TRegrasTomador::GestorHabilitado(P.Texto("ed_orgao_publico"));
    for (const char* campo : {"ed_gestor", "ed_cargo"}) {
        P.View().Habilitar(campo, gestor && P.Estado() != TState::browse);
        P.View().DefinirObrigatorio(campo, gestor);
        if (!gestor && ALimpar)
            P.View().DefinirTexto(campo, "");
    }
}

// City, street and district are enabled exactly while a state is chosen.
void HabilitarEnderecoTomador(TCadRegistroPresenter& P) {
    const bool uf = !P.Texto("ed_uf").empty();
    for (const char* campo : {"ed_cidade", "ed_logradouro", "ed_bairro"})
        P.View().Habilitar(campo, uf);
}

} // namespace

RServicosTomador& ServicosTomador() {
    static RServicosTomador servicos{[](const std::string& ADigitos, int AId) {
                                         return Zuv::App::TFuncoesTomador::ExisteTomador(ADigitos, AId);
                                     },
                                     [] {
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
    auto codigo =
        CampoTributario("ed_codigo", "Código...........:", "IdReceita", TTipoCampo::Inteiro, 0, false);
    codigo.NuncaEditavel = true;
    // The budget code is typed with its dots and stored as its eight digits.
    auto orcamento =
        CampoTributario("ed_codigo_orcamento", "Código Orçamento.:", "Codigo", TTipoCampo::Texto, 10, false);
    RLookupDescritor convenio;
    convenio.Tela = "TFCadConvenios";
    convenio.Descricao = "";
    convenio.Titulo = "Escolha o Convênio";
    convenio.Mensagem = "Convênio não encontrado!";
    d.Campos = {
        codigo,
        orcamento,
        CampoTributario("ed_descricao", "Descrição........:", "Descricao", TTipoCampo::Texto, 100, true,
                        true),
        ListaTributaria("ed_tipo", "Tipo.............:", "ValorTipo",
                        {"I - Índice", "V - Valor", "U - UFM/UFIR"}),
        ValorTributario("ed_aliquota", "Alíquota/Valor...:", "Valor", ",0.00", "9999999", true),
        ListaTributaria("ed_possui_teto", "Possui Teto......:", "PossuiTeto", SimNaoTributario()),
        ValorTributario("ed_teto", "Valor do Teto Máximo:", "ValorTeto", "R$ ,0.00", "99999999", false),
        LookupTributario("ed_convenio", "Convênio Bancário:", "Convenio", convenio, false)};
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
    d.Regras = {"receita"};
    return d;
}

RDescritorCadastro DescritorTomadores() {
    RDescritorCadastro d;
    d.Classe = "TFCadTomadores";
    d.Titulo = "Tomadores de Serviços";
    d.Entidade = typeid(Zuv::Model::TTomador);
    d.Sql =
        "select t.id_tomador, t.tipo, t.nome, t.id_logradouro, t.endereco_numero, t.endereco_complemento,\n"
        "t.id_bairro, t.cep, t.cpf_cnpj, t.email, t.orgao_publico, t.gestor_nome, t.gestor_cargo,\n"
        "(select f.retorno from cpf_cnpj(t.cpf_cnpj) f) as cpf_cnpj_formatado from tb_tomador t";
    d.Chave = "IdTomador";
    auto codigo = CampoTributario("ed_codigo", "Código:", "IdTomador", TTipoCampo::Inteiro, 0, false);
    codigo.NuncaEditavel = true;
    RLookupDescritor cidade;
    cidade.Tela = "TFCadTICidade";
    cidade.Retorno = "Codigo";
    cidade.Titulo = "Selecione a Cidade";
    cidade.Mensagem = "Cidade não encontrada!";
    cidade.Modo = SomenteBuscaTributario;
    cidade.DefineReferencia = false;
    RLookupDescritor logradouro;
    logradouro.Tela = "TFCadLogradouros";
    logradouro.Titulo = "Selecione o Logradouro";
    logradouro.Mensagem = "Logradouro não encontrado!";
    RLookupDescritor bairro;
    bairro.Tela = "TFCadBairros";
    bairro.Titulo = "Selecione o Bairro";
    bairro.Mensagem = "Bairro não encontrado!";
    auto nacional = [](RCampoDescritor c) {
        c.Pagina = "endereco/ENDERECO_NACIONAL";
        return c;
    };
    std::vector<std::string> estados{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                     "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                     "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    auto estrangeiro = CampoTributario("ed_endereco_estrangeiro", "Endereço:", "EnderecoEstrangeiro",
                                       TTipoCampo::Texto, 250, false, true);
    estrangeiro.Pagina = "endereco/ENDERECO_ESTRANGEIRO";
    auto documento = CampoTributario("ed_cpf_cnpj", "CNPJ..:", "CpfCnpj", TTipoCampo::Texto, 18, true);
    documento.Mascara = TRegrasTomador::MascaraCnpj;
    auto cep = CampoTributario("ed_cep", "CEP........:", "Cep", TTipoCampo::Texto, 9, true);
    cep.Mascara = TRegrasTomador::MascaraCep;
    d.Campos = {
        codigo,
        ListaTributaria("ed_tipo", "Tipo..:", "Tipo", {"F - Física", "J - Jurídica", "E - Estrangeiro"}),
        CampoTributario("ed_nome", "Nome..:", "Nome", TTipoCampo::Texto, 100, true, true),
        // Typed through the mask of the kind (the company's until a kind is chosen); stored as digits.
        documento, CampoTributario("ed_email", "Email.:", "Email", TTipoCampo::Texto, 100, false),
        ListaTributaria("ed_orgao_publico", "Órgão Público:", "OrgaoPublico", SimNaoTributario()),
        CampoTributario("ed_gestor", "Gestor.......:", "GestorNome", TTipoCampo::Texto, 100, false, true),
        CampoTributario("ed_cargo", "Cargo........:", "GestorCargo", TTipoCampo::Texto, 100, false, true),
        nacional(ListaTributaria("ed_uf", "Estado.....:", "", estados)),
        nacional(LookupTributario("ed_cidade", "Cidade:", "", cidade, true)),
        nacional(LookupTributario("ed_logradouro", "Logradouro.:", "Logradouro", logradouro, true)),
        // The house number and the complement are stored as typed.
        nacional(CampoTributario("ed_numero", "Número:", "EnderecoNumero", TTipoCampo::Texto, 15, true)),
        nacional(CampoTributario("ed_complemento", "Complemento:", "EnderecoComplemento", TTipoCampo::Texto,
                                 50, false)),
        nacional(LookupTributario("ed_bairro", "Bairro.....:", "Bairro", bairro, true)), nacional(cep),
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
        if (ACampo == "ed_tipo" || ACampo == "ed_possui_teto")
            AtualizarReceita(P);
    };
    r.AntesDeSalvar = [](TCadRegistroPresenter& P) {
        if (const auto recusa = TRegrasReceita::RecusaCodigoOrcamento(P.Texto("ed_codigo_orcamento"))) {
            P.View().Informar(recusa->Mensagem);
            P.View().Focar(recusa->Campo);
            return false;
        }
        return true;
    };
    return r;
}

void TomadorCidadeEncontrada(TCadRegistroPresenter& P, bool AEncontrada) {
    for (const char* campo : {"ed_logradouro", "ed_bairro"}) {
        P.View().Habilitar(campo, AEncontrada);
        P.View().DefinirTexto(campo, "");
    }
}

bool TomadorDocumentoAceito(TCadRegistroPresenter& P) {
    const std::string tipo = P.Texto("ed_tipo");
    if (P.Estado() == TState::browse || tipo == "E")
        return true;
    const std::string texto = P.Texto("ed_cpf_cnpj");
    const std::string digitos = Zuv::App::TFuncoes::getSomenteNumeros(texto);
    if (digitos.empty())
        return true;
    auto& servicos = ServicosTomador();
    const bool outro = servicos.ExisteTomador && servicos.ExisteTomador(digitos, P.ChaveAtual());
    if (TRegrasTomador::Duplicado(outro, digitos, servicos.CnpjMunicipio ? servicos.CnpjMunicipio() : "")) {
        P.View().Informar(TRegrasTomador::MensagemDuplicado);
        P.View().Focar("ed_cpf_cnpj");
        return false;
    }
    // Letters and stray characters make the number invalid, whatever its digits.
    const bool limpo = texto.find_first_not_of("0123456789./- ") == std::string::npos;
    const bool valido = limpo && (tipo == "F" ? Zuv::App::TFuncoes::ValidaCPF(digitos)
                                              : Zuv::App::TValidacao::ValidaCNPJ(digitos));
    if (!valido) {
        P.View().Errar(tipo == "F" ? "CPF inválido!" : "CNPJ inválido!");
        P.View().Focar("ed_cpf_cnpj");
        return false;
    }
    P.View().DefinirTexto("ed_cpf_cnpj", TRegrasTomador::DocumentoFormatado(digitos));
    return true;
}

RRegraCadastro RegraTomador() {
    RRegraCadastro r;
    r.Nome = "tomador";
    r.AoNovo = [](TCadRegistroPresenter& P) {
        AtualizarTipoTomador(P, false);
        AtualizarGestor(P, false);
        for (const char* campo : {"ed_gestor", "ed_cargo"})
            P.View().Habilitar(campo, false);
        HabilitarEnderecoTomador(P);
    };
    r.AoEditar = [](TCadRegistroPresenter& P) {
        AtualizarTipoTomador(P, false);
        AtualizarGestor(P, false);
        HabilitarEnderecoTomador(P);
    };
    r.AoExibir = [](TCadRegistroPresenter& P) {
        AtualizarTipoTomador(P, false);
        AtualizarGestor(P, false);
    };
    r.AoMudar = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        if (ACampo == "ed_tipo")
            AtualizarTipoTomador(P, true);
        else if (ACampo == "ed_orgao_publico")
            AtualizarGestor(P, true);
        else if (ACampo == "ed_uf") {
            P.View().DefinirTexto("ed_cidade", "");
            P.View().Habilitar("ed_cidade", !P.Texto("ed_uf").empty());
        }
    };
    // The document's mask comes from the kind: that is chosen first.
    r.AoEntrar = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        if (ACampo == "ed_cpf_cnpj" && P.Texto("ed_tipo").empty())
            P.View().Focar("ed_tipo");
    };
    // Cancelling needs no valid document: the clerk is asked whether to cancel.
    r.AoSair = [](TCadRegistroPresenter& P, const std::string& ACampo) {
        if (ACampo == "ed_cpf_cnpj" && !P.View().FocoNoCancelar())
            TomadorDocumentoAceito(P);
    };
    r.AntesDeSalvar = [](TCadRegistroPresenter& P) {
        if (!TomadorDocumentoAceito(P))
            return false;
        const std::string cep = Zuv::App::TFuncoes::getSomenteNumeros(P.Texto("ed_cep"));
        if (P.Texto("ed_tipo") != "E" && !cep.empty() && cep.size() != 8) {
            P.View().Informar(MensagemCepTomador);
            P.View().Focar("ed_cep");
            return false;
        }
        return true;
    };
    return r;
}

} // namespace Zuv::Ui::Registers
