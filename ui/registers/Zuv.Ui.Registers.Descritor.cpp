// What one small register screen is, as data: caption, entity, fields, columns, order, rights and rules.
#include "Zuv.Ui.Registers.Descritor.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Exceptions.h"
#include "Zuv.Ui.Registers.Tributarios.h"

namespace Zuv::Ui::Registers {

// Linear search by exact, case-sensitive control name; the first match wins, so a control name
// should appear once per descriptor. The pointer goes into Campos itself: it stays good while the
// descriptor lives and its field list is not changed. A name of no field gives null, which the
// caller has to test.
const RCampoDescritor* RDescritorCadastro::Campo(const std::string& ANome) const {
    for (const auto& c : Campos)
        if (c.Nome == ANome)
            return &c;
    return nullptr;
}

// The same search by the entity member a field is bound to, as "IdCidade", not by the control or
// the SQL column. Reference lists bind their fields to no member, so asking for an empty name
// there returns their first field instead of null.
const RCampoDescritor* RDescritorCadastro::CampoDoMembro(const std::string& AMembro) const {
    for (const auto& c : Campos)
        if (c.Membro == AMembro)
            return &c;
    return nullptr;
}

// Copies the names in screen-list order from the descriptor's own flags. A flag a builder sets and
// a later step overwrites counts with its last value: in the agreements the BACEN fields are built
// as required and then made optional, so they are not returned.
std::vector<std::string> RDescritorCadastro::Obrigatorios() const {
    std::vector<std::string> nomes;
    for (const auto& c : Campos)
        if (c.Obrigatorio)
            nomes.push_back(c.Nome);
    return nomes;
}

namespace {

using E = TStateOfVisualComponents;
using namespace Zuv::Model;

// Search-only mode, given to the lookups that may pick a row but not open the target register for
// more: the city of a street and the service list item of a service. The city of a district passes
// an empty mode instead.
const TModo SomenteBusca{E::modoSomenteBusca, E::pnlGrid};
// Shared by several list fields. Lista takes its items by value, so passing this constant copies
// it and the move inside the builder never empties it. It is built at program start, so the
// descriptors must not be asked for from another source file's static initialiser, which may run
// earlier.
const std::vector<std::string> SimNao{"S - Sim", "N - Não"};
// The two decimals here agree with the default ADecimais of Numero. Format and decimals are
// separate arguments, so a field with another precision has to change both, as the UFM value does
// with "R$ ,0.0000" and 4.
constexpr const char* Dinheiro = "R$ ,0.00";
// The fields that use it are limited to 0 to 100, or 0 to 5 for the ISS rate, so the number held
// is the percentage itself: 5 means 5%, not 0.05.
constexpr const char* Percentual = ",0.00 %";
// The item of the service list, as "99.99".
constexpr const char* MascaraLcp116 = "99\\.99;1;_";

// Builders of the common fields.
RCampoDescritor CodigoGerado(std::string ANome, std::string ARotulo, std::string AMembro) {
    // The key is given by the system and not by the user, so the field is never editable and takes
    // neither a size nor a required flag. Registers whose code is typed must build it with Texto
    // or Digitos instead.
    RCampoDescritor c;
    c.Nome = std::move(ANome);
    c.Rotulo = std::move(ARotulo);
    c.Membro = std::move(AMembro);
    c.Tipo = TTipoCampo::Inteiro;
    c.NuncaEditavel = true;
    return c;
}

RCampoDescritor Texto(std::string ANome, std::string ARotulo, std::string AMembro, int ATamanho,
                      bool AObrigatorio = true, bool AMaiusculas = true) {
    // Tipo is not set here, so the field keeps the descriptor's default kind. The last two
    // arguments are both booleans, required first and upper case second; to turn off upper case
    // alone, the first must be written out too.
    RCampoDescritor c;
    c.Nome = std::move(ANome);
    c.Rotulo = std::move(ARotulo);
    c.Membro = std::move(AMembro);
    c.Tamanho = ATamanho;
    c.Obrigatorio = AObrigatorio;
    c.Maiusculas = AMaiusculas;
    return c;
}

RCampoDescritor Digitos(std::string ANome, std::string ARotulo, std::string AMembro, int ATamanho,
                        bool AObrigatorio = true) {
    // Built on Texto with upper case off, so it remains a text field restricted to digits and not
    // a TTipoCampo::Inteiro. A caller wanting a whole number changes Tipo afterwards, as the DAM
    // types do.
    RCampoDescritor c =
        Texto(std::move(ANome), std::move(ARotulo), std::move(AMembro), ATamanho, AObrigatorio, false);
    c.SomenteDigitos = true;
    return c;
}

RCampoDescritor Numero(std::string ANome, std::string ARotulo, std::string AMembro, std::string AFormato,
                       std::string AMinimo, std::string AMaximo, int ADecimais = 2,
                       bool AObrigatorio = true) {
    // The limits travel as text and belong to the value, not to the formatted display: "0" and
    // "100", with no sign or separator. AObrigatorio comes after ADecimais, so an optional number
    // has to spell out its decimals as well.
    RCampoDescritor c;
    c.Nome = std::move(ANome);
    c.Rotulo = std::move(ARotulo);
    c.Membro = std::move(AMembro);
    c.Tipo = TTipoCampo::Decimal;
    c.Formato = std::move(AFormato);
    c.Minimo = std::move(AMinimo);
    c.Maximo = std::move(AMaximo);
    c.Decimais = ADecimais;
    c.Obrigatorio = AObrigatorio;
    return c;
}

// Unlike in the other builders, AObrigatorio has no default, so each caller decides: the IR table
// and the agreements require their date, the UFM and INSS tables do not.
RCampoDescritor Data(std::string ANome, std::string ARotulo, std::string AMembro, bool AObrigatorio) {
    RCampoDescritor c;
    c.Nome = std::move(ANome);
    c.Rotulo = std::move(ARotulo);
    c.Membro = std::move(AMembro);
    c.Tipo = TTipoCampo::Data;
    c.Obrigatorio = AObrigatorio;
    return c;
}

RCampoDescritor Lista(std::string ANome, std::string ARotulo, std::string AMembro,
                      std::vector<std::string> AItens, bool AObrigatorio = true) {
    RCampoDescritor c;
    c.Nome = std::move(ANome);
    c.Rotulo = std::move(ARotulo);
    c.Membro = std::move(AMembro);
    c.Tipo = TTipoCampo::Lista;
    c.Itens = std::move(AItens);
    c.Obrigatorio = AObrigatorio;
    return c;
}

RCampoDescritor Lookup(std::string ANome, std::string ARotulo, std::string AMembro, RLookupDescritor ALookup,
                       int ATamanho = 7) {
    // A lookup starts as a required, digits-only edit of seven characters. Callers adjust the
    // result when the code differs: the service list item allows its dot, and the agreement pages
    // set the required flag again.
    RCampoDescritor c;
    c.Nome = std::move(ANome);
    c.Rotulo = std::move(ARotulo);
    c.Membro = std::move(AMembro);
    c.Tipo = TTipoCampo::Lookup;
    c.Tamanho = ATamanho;
    c.SomenteDigitos = true;
    c.Obrigatorio = true;
    c.Lookup = std::move(ALookup);
    return c;
}

RColunaDescritor Coluna(std::string ACampo, std::string ATitulo, TCorColuna ACor = TCorColuna::Padrao) {
    // ACampo is a column of the query's result, as "ID_CIDADE", while a field's Membro is a
    // property of the entity, as "IdCidade". A column that comes from a joined table therefore
    // needs its alias in the descriptor's Sql.
    RColunaDescritor c;
    c.Campo = std::move(ACampo);
    c.Titulo = std::move(ATitulo);
    c.Cor = ACor;
    return c;
}

RColunaDescritor Oculta(std::string ACampo, std::string ATitulo) {
    // The column stays in the list with its title and is only hidden, so it can still be offered
    // in the column chooser unless ForaDaEscolha is set as well.
    RColunaDescritor c = Coluna(std::move(ACampo), std::move(ATitulo));
    c.Oculta = true;
    return c;
}

ROrderInfo Asc(std::string AColuna) {
    return {std::move(AColuna), TOrderDirection::odAscending};
}
ROrderInfo Desc(std::string AColuna) {
    return {std::move(AColuna), TOrderDirection::odDescending};
}

// A generated key and one upper-case description: the simple family.
RDescritorCadastro
Simples(std::string AClasse, std::string ATitulo, std::type_index AEntidade, std::string ATabela,
        std::string AChave, std::string AColunaChave, int ATamanho, std::string APrefixo, std::string AOrdem,
        std::string ARotuloCodigo = "Código......:", std::string ARotuloDescricao = "Descrição...:") {
    // Family, key type and opening keep the descriptor's defaults. AChave is the entity member and
    // AColunaChave the table column of the same key, so both have to be given.
    RDescritorCadastro d;
    d.Classe = std::move(AClasse);
    d.Titulo = std::move(ATitulo);
    d.Entidade = AEntidade;
    d.Sql = "select * from " + ATabela;
    // Copied and not moved, because the key field built next needs the same name.
    d.Chave = AChave;
    // The order is relied on outside: callers that rename a control or member patch Campos[0] for
    // the key and Campos[1] for the description.
    d.Campos = {CodigoGerado("ed_codigo", std::move(ARotuloCodigo), AChave),
                Texto("ed_descricao", std::move(ARotuloDescricao), "Descricao", ATamanho)};
    d.Colunas = {Coluna(AColunaChave, "CÓDIGO", TCorColuna::Marrom),
                 Coluna("DESCRICAO", "DESCRIÇÃO", TCorColuna::Azul)};
    d.Ordem = {Asc(std::move(AOrdem))};
    d.PermissaoRadical = std::move(APrefixo);
    return d;
}

// The read-only reference lists: a code and a description, never filled or saved.
RDescritorCadastro Referencia(std::string AClasse, std::string ATitulo, std::type_index AEntidade,
                              std::string ASql, int ATamanhoCodigo, int ATamanhoDescricao) {
    // Takes a whole query instead of a table name, so a list can filter its rows, as the CNAE
    // does. No order or permission prefix is set; a caller that needs an order adds it.
    RDescritorCadastro d;
    d.Classe = std::move(AClasse);
    d.Titulo = std::move(ATitulo);
    d.Entidade = AEntidade;
    d.Sql = std::move(ASql);
    d.Familia = TFamilia::Referencia;
    d.Chave = "Codigo";
    d.TipoChave = TTipoChave::Digitada;
    // The empty member leaves both fields bound to nothing in the entity, and they are neither
    // required nor forced to upper case.
    d.Campos = {Texto("ed_codigo", "Código...:", "", ATamanhoCodigo, false, false),
                Texto("ed_descricao", "Descrição:", "", ATamanhoDescricao, false, false)};
    d.Colunas = {Coluna("CODIGO", "CÓDIGO"), Coluna("DESCRICAO", "DESCRIÇÃO")};
    return d;
}

// A code typed by the user and a description: segments, value identifiers.
RDescritorCadastro CodigoDigitado(std::string AClasse, std::string ATitulo, std::type_index AEntidade,
                                  std::string ATabela, std::string AOrdem) {
    // The key is an ordinary required field bound to "Codigo", because the user types it;
    // CodigoGerado would make it impossible to enter. Its size of 1 matches the one-character code
    // the agreements keep from these tables.
    RDescritorCadastro d;
    d.Classe = std::move(AClasse);
    d.Titulo = std::move(ATitulo);
    d.Entidade = AEntidade;
    d.Sql = "select * from " + ATabela;
    d.Familia = TFamilia::ChaveDigitada;
    d.Chave = "Codigo";
    d.TipoChave = TTipoChave::Digitada;
    d.Campos = {Texto("ed_codigo", "Código...:", "Codigo", 1),
                Texto("ed_descricao", "Descrição:", "Descricao", 50)};
    RColunaDescritor codigo = Coluna("CODIGO", "CÓDIGO");
    codigo.Alinhamento = TAlinhamento::Direita;
    d.Colunas = {codigo, Coluna("DESCRICAO", "DESCRIÇÃO")};
    d.Ordem = {Asc(std::move(AOrdem))};
    d.Abertura = TAbertura::SistemaOuBusca;
    return d;
}

// A dated tax table: one row per date, its key from the generator, asked about by its table name.
RDescritorCadastro Datada(std::string AClasse, std::string ATitulo, std::type_index AEntidade,
                          std::string ATabela, std::string AChave, std::string ATabelaDatada,
                          std::string APrefixo) {
    // Two table names come in: ATabela goes into the query, as "tb_ir", and ATabelaDatada is the
    // name the table is asked about by, as "IR". Fields, columns and order are left empty for the
    // caller to fill.
    RDescritorCadastro d;
    d.Classe = std::move(AClasse);
    d.Titulo = std::move(ATitulo);
    d.Entidade = AEntidade;
    d.Sql = "select * from " + ATabela;
    d.Familia = TFamilia::TabelaDatada;
    d.Chave = std::move(AChave);
    // Has to be the Membro of the date field the caller adds; the IR, UFM and INSS tables each
    // bind their "ed_data" to it.
    d.MembroData = "Data";
    d.TabelaDatada = std::move(ATabelaDatada);
    d.PermissaoRadical = std::move(APrefixo);
    return d;
}

// Retorno is "Codigo", the member the city register shows as the IBGE code, and not its key
// "IdCidade". The seven digits that code takes there equal the default size of Lookup, so a full
// code fits the edit.
RLookupDescritor LookupCidade(TModo AModo) {
    RLookupDescritor l;
    l.Tela = "TFCadTICidade";
    l.Retorno = "Codigo";
    l.Titulo = "Escolha a Cidade";
    l.Mensagem = "Cidade não encontrado!";
    l.Modo = AModo;
    return l;
}

// Builds the whole list once, each descriptor in its own block and moved in when finished. Two
// rules hold across the list: Classe must be unique, since the search by class stops at the first
// match, and the Tela of a lookup must be the Classe of a register in the list, so renaming a
// class means changing its lookups too.
std::vector<RDescritorCadastro> Montar() {
    std::vector<RDescritorCadastro> todos;

    // Permits and ITBI.
    {
        auto d = Simples("TFCadTipoAlvara", "Cadastro de Tipo de Alvará", typeid(TAlvaraTipo),
                         "tb_alvara_tipo", "IdTipoAlvara", "ID_TIPO_ALVARA", 50, "TAB_TP_ALV", "DESCRICAO");
        // Only the control's name changes; the field remains bound to "IdTipoAlvara". Searches by
        // name must use the new one.
        d.Campos[0].Nome = "ed_id_tipo_alvara";
        todos.push_back(std::move(d));
    }
    {
        auto d =
            Simples("TFCadCartorios", "Tabela de Cartórios", typeid(TCartorio), "tb_cartorio", "IdCartorio",
                    "ID_CARTORIO", 100, "TAB_CART", "ID_CARTORIO", "Código...:", "Nome.....:");
        // Simples assumes a description, but this table has a name. Control, member and grid
        // columns change together, since the columns it supplied would read DESCRICAO.
        d.Campos[1].Nome = "ed_nome";
        d.Campos[1].Membro = "Nome";
        d.Colunas = {Coluna("ID_CARTORIO", "CÓDIGO"), Coluna("NOME", "NOME")};
        todos.push_back(std::move(d));
    }
    {
        RDescritorCadastro d;
        d.Classe = "TFCadNaturezaITBI";
        d.Titulo = "Tabela de Natureza de Transações Imobiliárias - ITBI";
        d.Entidade = typeid(TNaturezaItbi);
        d.Sql = "select * from tb_natureza_itbi";
        d.Familia = TFamilia::ChaveDigitada;
        d.Chave = "Codigo";
        d.TipoChave = TTipoChave::Proposta;
        // The key type is Proposta and not Digitada, yet the code is built as an ordinary
        // two-digit field and not with CodigoGerado, so it is not marked as never editable.
        d.Campos = {
            Digitos("ed_codigo", "Código...:", "Codigo", 2),
            Texto("ed_descricao", "Descrição:", "Descricao", 100),
            Lista("ed_permitir_transmitente", "Permitir Transmitente...:", "PermitirTransmitente", SimNao),
            Numero("ed_fracao_valor_venal", "Fração Sobre Valor Venal:", "FracaoSobreValorVenal", Percentual,
                   "0", "100")};
        // The grid and the edit format separately: this format serves the column alone, and the
        // field above has its own in Percentual.
        RColunaDescritor fracao = Coluna("FRACAO_SOBRE_VALOR_VENAL", "FRAÇÃO");
        fracao.Formato = "#,0.00 %";
        d.Colunas = {Coluna("CODIGO", "CÓDIGO"), Coluna("DESCRICAO", "DESCRIÇÃO"), fracao,
                     Oculta("PERMITIR_TRANSMITENTE", "PERMITIR TRANSMITENTE")};
        d.Ordem = {Asc("DESCRICAO")};
        d.PermissaoRadical = "TAB_NAT_ITBI";
        // Regras holds names and not code, so the text must be exactly the one the rule is known
        // by; a change of spelling here has to be made there too.
        d.Regras = {"natureza_itbi"};
        todos.push_back(std::move(d));
    }

    // Geography and property reference tables.
    {
        RDescritorCadastro d;
        d.Classe = "TFCadTICidade";
        d.Titulo = "Cadastro de Cidades";
        d.Entidade = typeid(TCidade);
        d.Sql = "select * from tc_cidade";
        d.Chave = "IdCidade";
        // The register has two codes: "ed_codigo" is the generated key IdCidade, while the
        // entity's member Codigo is the IBGE code in "ed_codigo_ibge". Lookups that return
        // "Codigo" mean the second. The state list holds the 26 states and the Federal District.
        d.Campos = {CodigoGerado("ed_codigo", "Código.....:", "IdCidade"),
                    Digitos("ed_codigo_ibge", "Código IBGE:", "Codigo", 7),
                    Texto("ed_cidade", "Cidade.....:", "Descricao", 100),
                    Lista("ed_uf", "UF.........:", "Uf",
                          {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                           "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"}),
                    Digitos("ed_cep", "CEP........:", "Cep", 5)};
        d.Colunas = {Coluna("ID_CIDADE", "CÓDIGO", TCorColuna::Marrom), Coluna("CODIGO", "IBGE"),
                     Coluna("DESCRICAO", "CIDADE", TCorColuna::Azul), Coluna("UF", "UF"),
                     Coluna("CEP", "CEP")};
        // State first, then name, so that the cities of one state stay together and equal names in
        // different states are told apart by their group.
        d.Ordem = {Asc("UF"), Asc("DESCRICAO")};
        d.Abertura = TAbertura::SistemaOuBusca;
        d.Regras = {"cidade_unica"};
        todos.push_back(std::move(d));
    }
    todos.push_back(Simples("TFCadTipoLogradouros", "Cadastro de Tipo de Logradouros",
                            typeid(TLogradouroTipo), "tb_logradouro_tipo", "IdTipoLogradouro",
                            "ID_TIPO_LOGRADOURO", 20, "TAB_TP_LOGR", "DESCRICAO",
                            "Código...:", "Descrição:"));
    {
        RDescritorCadastro d;
        d.Classe = "TFCadLogradouros";
        d.Titulo = "Cadastro de Logradouros";
        d.Entidade = typeid(TLogradouro);
        // The aliases feed the grid columns CIDADE, UF and LOGRADOURO_TIPO, and keep the joined
        // descriptions from clashing with DESCRICAO, which stays the street's own name. Both joins
        // are inner: a street without a matching city or type does not appear.
        d.Sql = "select\n  l.*,\n  c.descricao as cidade,\n  c.uf,\n  t.descricao logradouro_tipo\nfrom\n"
                "  tb_logradouro l\n  inner join tc_cidade c on (c.id_cidade = l.id_cidade)\n"
                "  inner join tb_logradouro_tipo t on (t.id_tipo_logradouro = l.id_logradouro_tipo)";
        d.Familia = TFamilia::ComCidade;
        d.Chave = "IdLogradouro";
        // Retorno and Modo keep their defaults here, in contrast to the city lookup below, which
        // returns the IBGE code and opens for search only.
        RLookupDescritor tipo;
        tipo.Tela = "TFCadTipoLogradouros";
        tipo.Titulo = "Escolha o Tipo de Logradouro";
        tipo.Mensagem = "Tipo de Logradouro não encontrado!";
        d.Campos = {CodigoGerado("ed_codigo", "Código...:", "IdLogradouro"),
                    Texto("ed_descricao", "Descrição:", "Descricao", 100),
                    Lookup("ed_tipo", "Tipo.....:", "LogradouroTipo", tipo),
                    Lookup("ed_cidade", "Cidade...:", "Cidade", LookupCidade(SomenteBusca))};
        d.Colunas = {Coluna("ID_LOGRADOURO", "CÓDIGO", TCorColuna::Marrom), Coluna("LOGRADOURO_TIPO", "TIPO"),
                     Coluna("DESCRICAO", "DESCRIÇÃO", TCorColuna::Azul), Coluna("CIDADE", "CIDADE"),
                     Coluna("UF", "UF")};
        d.Ordem = {Asc("DESCRICAO")};
        d.PermissaoRadical = "TAB_LOGR";
        todos.push_back(std::move(d));
    }
    {
        RDescritorCadastro d;
        d.Classe = "TFCadBairros";
        d.Titulo = "Tabela de Bairros";
        d.Entidade = typeid(TBairro);
        // As with the streets, the district's description comes from b.* and the city's is
        // renamed, so BAIRRO and CIDADE read different columns. The inner join drops a district
        // whose city is not found.
        d.Sql = "select b.*, c.descricao as cidade, c.uf from tb_bairro b\n"
                "inner join tc_cidade c on (c.id_cidade = b.id_cidade)";
        d.Familia = TFamilia::ComCidade;
        d.Chave = "IdBairro";
        d.Campos = {CodigoGerado("ed_codigo", "Código........:", "IdBairro"),
                    Texto("ed_bairro", "Nome do Bairro:", "Descricao", 100),
                    Lookup("ed_cidade", "Cód. Cidade...:", "Cidade", LookupCidade(TModo{}))};
        d.Colunas = {Coluna("ID_BAIRRO", "CÓDIGO", TCorColuna::Marrom),
                     Coluna("DESCRICAO", "BAIRRO", TCorColuna::Azul),
                     Coluna("CIDADE", "CIDADE", TCorColuna::Preto), Coluna("UF", "UF")};
        d.Ordem = {Asc("DESCRICAO")};
        d.PermissaoRadical = "TAB_BAI";
        todos.push_back(std::move(d));
    }
    // This register and the two after it are ordered by their key column and not by description,
    // so a new text does not move a row.
    todos.push_back(Simples("TFCadFatorLocalizacao", "Cadastro de Fator de Localização",
                            typeid(TFatorLocalizacao), "tb_fator_localizacao", "IdFatorLocalizacao",
                            "ID_FATOR_LOCALIZACAO", 100, "TAB_LOC", "ID_FATOR_LOCALIZACAO"));
    todos.push_back(Simples("TFCadIsencao", "Cadastro de Isenções", typeid(TIsencao), "tb_isencao",
                            "IdIsencao", "ID_ISENCAO", 100, "TAB_ISENCAO", "ID_ISENCAO"));
    todos.push_back(Simples("TFCadMotivoCancelamento", "Cadastro de Motivos de Cancelamento",
                            typeid(TMotivoCancelamento), "tb_motivo_cancelamento", "IdMotivoCancelamento",
                            "ID_MOTIVO_CANCELAMENTO", 100, "TAB_CAN", "ID_MOTIVO_CANCELAMENTO"));

    // Services.
    {
        RDescritorCadastro d;
        d.Classe = "TFCadServicos";
        d.Titulo = "Cadastro de Serviços";
        d.Entidade = typeid(TServico);
        // A left join, so a service whose code is not in the list still appears, with an empty
        // LCP_DESCRICAO. The join is by code: codigo_servico keeps the list's own code, which is
        // why the lookup below returns "Codigo".
        d.Sql = "select s.*, l.codigo || ' - ' || l.descricao as lcp_descricao from tb_servico s\n"
                "left join ti_lcp116 l on (s.codigo_servico = l.codigo)";
        d.Chave = "IdServico";
        RLookupDescritor lcp;
        lcp.Tela = "TFCadTILCP116";
        lcp.Retorno = "Codigo";
        lcp.Titulo = "Escolha o Serviço associado à lista anexa da LCP 116/2003";
        lcp.Mensagem = "Serviço não encontrado!";
        lcp.Modo = SomenteBusca;
        auto lcpCampo = Lookup("ed_codigo_servico", "LC 116/2003.:", "Lcp116", lcp, 5);
        // A code such as 14.01 has five characters with its dot, hence the size of 5. The
        // digits-only rule that Lookup sets has to go, because the dot is part of the text.
        lcpCampo.SomenteDigitos = false;
        lcpCampo.Mascara = MascaraLcp116;
        // The upper limit is the legal one, so a rate of 5 is accepted and 5.01 is refused.
        // MensagemFaixa gives this field its own text, which explains the law; limit and message
        // must change together.
        auto iss = Numero("ed_aliquota_iss", "Alíquota ISS:", "IssAliquota", Percentual, "0", "5");
        iss.MensagemFaixa =
            "A Lei Complementar Nº 116/2003, em seu artigo 8º, regulamenta que a alíquota do ISSQN "
            "não pode ser maior que 5% (cinco porcento).";
        // Filled by hand, since no builder makes a memo. Pagina puts it on a page of its own, away
        // from the other fields.
        RCampoDescritor obs;
        obs.Nome = "ed_observacao";
        obs.Rotulo = "Observação";
        obs.Membro = "Observacao";
        obs.Tipo = TTipoCampo::Memo;
        obs.Pagina = "Observação";
        // The INSS reduction is the one optional number here; its 2 repeats the default decimals
        // just to reach the last argument.
        d.Campos = {CodigoGerado("ed_codigo", "Código......:", "IdServico"),
                    Texto("ed_descricao", "Descrição...:", "Descricao", 150),
                    lcpCampo,
                    iss,
                    Numero("ed_reducao_base_calculo", "Redução Base de Cálculo.....:", "ReducaoBaseCalculo",
                           Percentual, "0", "100"),
                    Lista("ed_deduzir_inss", "Cobrar INSS.:", "InssCobranca", SimNao),
                    Numero("ed_inss_deducao", "Redução Base de Cálculo INSS:", "InssDeducao", Percentual, "0",
                           "100", 2, false),
                    Numero("ed_irrf_deducao", "Redução IRRF:", "IrDeducao", Percentual, "0", "100"),
                    Lista("ed_cobrar_taxa", "Cobrar Taxa.:", "TaxaCobranca", SimNao),
                    obs};
        // The column shows the rate without the percent sign the edit has, as its title already
        // names it a rate.
        RColunaDescritor aliquota = Coluna("ISS_ALIQUOTA", "ALÍQUOTA ISS");
        aliquota.Formato = "#,0.00";
        d.Colunas = {Coluna("ID_SERVICO", "CÓDIGO"),
                     Coluna("DESCRICAO", "SERVIÇO"),
                     aliquota,
                     Coluna("INSS_COBRANCA", "COBRAR INSS"),
                     Coluna("TAXA_COBRANCA", "COBRAR TAXA"),
                     Coluna("LCP_DESCRICAO", "LCP 116/2003"),
                     Oculta("INSS_DEDUCAO", "DEDUÇÃO INSS"),
                     Oculta("IR_DEDUCAO", "DEDUÇÃO IR"),
                     Oculta("REDUCAO_BASE_CALCULO", "REDUÇÃO BASE DE CÁLCULO")};
        d.Ordem = {Asc("DESCRICAO")};
        d.PermissaoRadical = "TAB_SERV";
        d.Regras = {"servico"};
        todos.push_back(std::move(d));
    }

    // Banks, FEBRABAN segments and value identifiers, collection agreements.
    {
        RDescritorCadastro d;
        d.Classe = "TFCadBancos";
        d.Titulo = "Tabela de Bancos";
        d.Entidade = typeid(TBanco);
        d.Sql = "select * from tc_banco";
        d.Chave = "IdBanco";
        // Here "ed_codigo" is the bank's FEBRABAN code and the generated key is in "ed_id", the
        // reverse of the naming in most registers. The agreements' lookup returns this code and
        // not the key.
        auto codigo = Digitos("ed_codigo", "Código...:", "Codigo", 4);
        codigo.Dica = "Código do banco na FEBRABAN";
        auto nome = Texto("ed_descricao", "Descrição:", "Descricao", 100);
        nome.Dica = "Nome do Banco";
        d.Campos = {CodigoGerado("ed_id", "Id.......:", "IdBanco"), codigo, nome};
        d.Colunas = {Coluna("ID_BANCO", "ID"), Coluna("CODIGO", "CÓDIGO"), Coluna("DESCRICAO", "DESCRIÇÃO")};
        d.Ordem = {Asc("DESCRICAO")};
        d.PermissaoRadical = "TAB_BANC";
        d.Regras = {"banco_codigo"};
        todos.push_back(std::move(d));
    }
    todos.push_back(CodigoDigitado("TFCadTISegmentos", "Tabela de Segmentos", typeid(TSegmento),
                                   "ti_segmentos", "DESCRICAO"));
    todos.push_back(
        CodigoDigitado("TFCadTIValores", "Tabela de Valores", typeid(TValor), "ti_valor", "CODIGO"));
    {
        RDescritorCadastro d;
        d.Classe = "TFCadConvenios";
        d.Titulo = "Tabela de Convênios";
        d.Entidade = typeid(TConvenio);
        // BANCO_CODIGO_NOME joins code and name into one grid column. The bank's columns are
        // aliased because the agreement's own come in whole through c.*. The join is inner, so an
        // agreement needs an existing bank to be listed.
        d.Sql =
            "select c.*, b.codigo || ' - ' || b.descricao as banco_codigo_nome, b.codigo as banco_codigo,\n"
            "b.descricao as banco_descricao from tb_convenio c\n"
            "inner join tc_banco b on (b.id_banco = c.id_banco)";
        d.Chave = "IdConvenio";
        RLookupDescritor banco;
        banco.Tela = "TFCadBancos";
        banco.Retorno = "Codigo";
        banco.Mensagem = "Banco não encontrado!";
        RLookupDescritor segmento;
        segmento.Tela = "TFCadTISegmentos";
        segmento.Mensagem = "Segmento não encontrado!";
        // The agreement keeps the one-character code itself, so choosing a segment sets no
        // reference to a segment object.
        segmento.DefineReferencia = false;
        // Copied after DefineReferencia is set, so the value lookup inherits it; only screen and
        // message differ. Moving the copy up would lose that setting.
        RLookupDescritor valor = segmento;
        valor.Tela = "TFCadTIValores";
        valor.Mensagem = "Valor não encontrado!";
        // The field exists but is neither visible nor required. Its two items are the same words
        // that follow "tipo/" in the page names below, so the texts have to be kept in step.
        auto tipo = Lista("ed_tipo", "Tipo do Convênio:", "Tipo", {"FEBRABAN", "BACEN"}, false);
        tipo.Visivel = false;
        // Always overwrites the required flag, false unless asked otherwise. The builders inside
        // return required fields, so the FEBRABAN fields pass true to stay required, while the
        // BACEN ones become optional. Field and result are passed by value, which lets the calls
        // nest.
        auto pagina = [](RCampoDescritor c, const char* p, bool obrigatorio = false) {
            c.Pagina = p;
            c.Obrigatorio = obrigatorio;
            return c;
        };
        // A check digit stands beside its number.
        auto aoLado = [](RCampoDescritor c) {
            c.AoLado = true;
            return c;
        };
        // The segment and value identifier columns hold one character: the edits take no more.
        d.Campos = {CodigoGerado("ed_codigo", "Código.......:", "IdConvenio"),
                    Data("ed_data", "Data:", "Data", true),
                    tipo,
                    Lookup("ed_banco", "Banco........:", "Banco", banco),
                    Texto("ed_banco_agencia", "Local de Pagamento...:", "BancoAgencia", 100),
                    Digitos("ed_numero_convenio", "Núm. Convênio:", "NumeroConvenio", 8),
                    Lista("ed_pix", "Pix..........:", "Pix", SimNao),
                    pagina(Lista("ed_febraban_produto", "Produto......:", "FebrabanProduto",
                                 {"8 - Identificação do Produto"}),
                           "tipo/FEBRABAN", true),
                    pagina(Lookup("ed_febraban_segmento", "Segmento.....:", "FebrabanSegmento", segmento, 1),
                           "tipo/FEBRABAN", true),
                    pagina(Lookup("ed_febraban_valor", "Valor........:", "FebrabanValor", valor, 1),
                           "tipo/FEBRABAN", true),
                    pagina(Digitos("ed_febraban_empresa", "Empresa......:", "FebrabanEmpresa", 4),
                           "tipo/FEBRABAN", true),
                    pagina(Digitos("ed_bacen_agencia", "Agência......:", "BacenAgencia", 5), "tipo/BACEN"),
                    aoLado(pagina(Digitos("ed_bacen_agencia_dv", "", "BacenAgenciaDv", 1), "tipo/BACEN")),
                    pagina(Digitos("ed_bacen_conta", "Conta........:", "BacenConta", 8), "tipo/BACEN"),
                    aoLado(pagina(Digitos("ed_bacen_conta_dv", "", "BacenContaDv", 1), "tipo/BACEN")),
                    pagina(Digitos("ed_bacen_cedente", "Cedente......:", "BacenCedente", 8), "tipo/BACEN"),
                    aoLado(pagina(Digitos("ed_bacen_cedente_dv", "", "BacenCedenteDv", 1), "tipo/BACEN")),
                    pagina(Digitos("ed_bacen_carteira", "Carteira.....:", "BacenCarteira", 2), "tipo/BACEN")};
        // Keyed by the page name, which must be spelled exactly as in the fields of that page.
        d.Legendas = {{"tipo/BACEN", "Informar Número do Convênio:"}};
        d.Colunas = {Coluna("ID_CONVENIO", "CÓDIGO"), Coluna("DATA", "DATA"), Coluna("TIPO", "TIPO"),
                     Coluna("NUMERO_CONVENIO", "NÚMERO DO CONVÊNIO"), Coluna("BANCO_CODIGO_NOME", "BANCO")};
        d.Ordem = {Asc("ID_CONVENIO")};
        d.PermissaoRadical = "TAB_CONV";
        d.Regras = {"convenio"};
        todos.push_back(std::move(d));
    }

    // Dated tax tables and payment-slip types.
    {
        auto d = Datada("TFCadIR", "Tabela de IR", typeid(TIr), "tb_ir", "IdIr", "IR", "TAB_IR");
        // Fields and columns are assigned before the loop, since an assignment after it would
        // replace the bands it appends.
        d.Campos = {Data("ed_data", "Início da Vigência:", "Data", true),
                    Numero("ed_deducao_simplificada", "Dedução Simplificada:", "DeducaoSimplificada",
                           Dinheiro, "0", "9999999")};
        RColunaDescritor data = Coluna("DATA", "DATA");
        data.Formato = "dd/mm/yyyy";
        d.Colunas = {Coluna("ID_IR", "CÓDIGO"), data, Coluna("DEDUCAO_SIMPLIFICADA", "DEDUÇÃO SIMPLIFICADA")};
        // Each turn adds three fields and three columns that share a number. With n = 2 they are
        // "ed_faixa2", "ed_aliquota2" and "ed_deducao2", bound to Faixa2, Aliquota2 and Deducao2,
        // and shown from FAIXA2, ALIQUOTA2 and DEDUCAO2. Four turns give twelve of each; another
        // band also needs its entity members and table columns.
        for (int n = 1; n <= 4; ++n) {
            const std::string i = std::to_string(n);
            d.Campos.push_back(
                Numero("ed_faixa" + i, i + "ª Faixa - Acima de:", "Faixa" + i, Dinheiro, "0", "9999999"));
            d.Campos.push_back(
                Numero("ed_aliquota" + i, "Alíquota:", "Aliquota" + i, Percentual, "0", "100"));
            d.Campos.push_back(
                Numero("ed_deducao" + i, "Valor a deduzir:", "Deducao" + i, Dinheiro, "0", "9999999"));
            d.Colunas.push_back(Coluna("FAIXA" + i, "FAIXA " + i));
            d.Colunas.push_back(Coluna("ALIQUOTA" + i, "ALÍQUOTA " + i));
            d.Colunas.push_back(Coluna("DEDUCAO" + i, "DEDUÇÃO " + i));
        }
        // Added after the loop so that the company rate comes last, below the four bands.
        d.Campos.push_back(Numero("ed_aliquota_irpj", "Alíquota de IR para Pessoa Jurídica............:",
                                  "AliquotaIrpj", Percentual, "0", "100"));
        d.Colunas.push_back(Coluna("ALIQUOTA_IRPJ", "ALÍQUOTA IRPJ"));
        // Newest table first, as in the INSS register; the UFM register runs from the oldest date.
        d.Ordem = {Desc("DATA")};
        d.Regras = {"data_do_servidor"};
        todos.push_back(std::move(d));
    }
    {
        auto d = Datada("TFCadUFIR", "Tabela de UFM", typeid(TUfir), "tb_ufir", "IdUfir", "UFIR", "TAB_UFIR");
        // The value has four decimals in both the format and the last argument, so 3.4567 keeps
        // its digits; with the default of 2 the two would disagree.
        d.Campos = {Data("ed_data", "Data.........:", "Data", false),
                    Numero("ed_valor", "Valor da UFM.:", "Valor", "R$ ,0.0000", "0", "9999999", 4)};
        d.Colunas = {Coluna("ID_UFIR", "CÓDIGO"), Coluna("DATA", "DATA"), Coluna("VALOR", "VALOR")};
        d.Ordem = {Asc("DATA")};
        todos.push_back(std::move(d));
    }
    {
        auto d =
            Datada("TFCadINSS", "Tabela de INSS", typeid(TInss), "tb_inss", "IdInss", "INSS", "TAB_INSS");
        // The rate needs its own format because Percentual has two decimals and this field four.
        d.Campos = {Data("ed_data", "Data.........:", "Data", false),
                    Numero("ed_aliquota", "Alíquota.....:", "Aliquota", ",0.0000 %", "0", "100", 4),
                    Numero("ed_valor_teto", "Valor do Teto:", "ValorTeto", Dinheiro, "0", "99999999")};
        d.Colunas = {Coluna("ID_INSS", "CÓDIGO"), Coluna("DATA", "DATA"), Coluna("ALIQUOTA", "ALÍQUOTA"),
                     Coluna("VALOR_TETO", "VALOR DO TETO")};
        d.Ordem = {Desc("DATA")};
        todos.push_back(std::move(d));
    }
    {
        RDescritorCadastro d;
        d.Classe = "TFCadTIDAMTipo";
        d.Titulo = "Tipos de DAM";
        d.Entidade = typeid(TDamTipo);
        d.Sql = "select * from ti_dam_tipo";
        d.Familia = TFamilia::ChaveDigitada;
        d.Chave = "CodDamTipo";
        d.TipoChave = TTipoChave::Digitada;
        auto codigo = Digitos("ed_codigo", "Código...:", "CodDamTipo", 1);
        // Changing the kind after Digitos keeps its other settings: digits only, required, and one
        // character, so a code runs from 0 to 9.
        codigo.Tipo = TTipoCampo::Inteiro;
        d.Campos = {codigo, Texto("ed_descricao", "Descrição:", "Descricao", 20)};
        d.Colunas = {Coluna("COD_DAM_TIPO", "CÓDIGO"), Coluna("DESCRICAO", "DESCRIÇÃO")};
        d.Ordem = {Asc("COD_DAM_TIPO")};
        d.Abertura = TAbertura::SistemaOuBusca;
        todos.push_back(std::move(d));
    }

    // The reference lists the system reads and the user only consults.
    {
        auto d = Referencia("TFCadTIGenerica", "Tabela Interna Genérica", typeid(TGenerica),
                            "select * from ti_generica", 1, 20);
        // The rows of several tables live together here, told apart by TABELA, so the key is the
        // row's own Id and not the "Codigo" that Referencia sets.
        d.Chave = "Id";
        RColunaDescritor id = Coluna("ID", "ID"), tabela = Coluna("TABELA", "TABELA");
        id.SomenteSistema = tabela.SomenteSistema = true;
        // Inserted at the front, so the grid order is ID, TABELA, CODIGO, DESCRICAO. The flags
        // must be set before, because the insertion copies both columns.
        d.Colunas.insert(d.Colunas.begin(), {id, tabela});
        todos.push_back(std::move(d));
    }
    todos.push_back(Referencia("TFCadTISituacaoCadastral", "Escolha a Situação Cadastral",
                               typeid(TSituacaoCadastral), "select * from ti_situacao_cadastral", 1, 20));
    todos.push_back(Referencia("TFCadTIMotivoSituacaoCadastral", "Escolha o motivo da situação cadastral",
                               typeid(TMotivoSituacaoCadastral), "select * from ti_motivo_situacao_cadastral",
                               1, 20));
    {
        auto d = Referencia("TFCadTILCP116", "Lista de Serviços - Lei Complementar 116/2003", typeid(TLcp116),
                            "select * from ti_lcp116", 5, 100);
        // The same mask as the item field of the services, so a code is written alike in the list
        // and in the register that looks it up.
        d.Campos[0].Mascara = MascaraLcp116;
        d.Ordem = {Asc("CODIGO")};
        todos.push_back(std::move(d));
    }
    {
        // Rows without a subclass are the higher levels of the classification and are left out,
        // since an activity is identified by its subclass. The size of 9 counts the separators the
        // mask adds: 6201-5/01 has seven digits, a hyphen and a slash.
        auto d = Referencia("TFCadTICNAE", "Tabela do CNAE", typeid(TCnae),
                            "select * from ti_cnae where subclasse is not null", 9, 100);
        d.Campos[0].Mascara = "9999\\-9\\/99;1;_";
        // The one-letter columns read whole in the column chooser; the flag of an active code is not offered.
        const auto longa = [](RColunaDescritor AColuna, std::string ALonga) {
            AColuna.TituloLongo = std::move(ALonga);
            return AColuna;
        };
        RColunaDescritor ativo = Oculta("ATIVO", "ATIVO");
        ativo.ForaDaEscolha = true;
        // Replaces the two columns from Referencia: the table has no plain description, and the
        // code shown to the user is SUBCLASSE. CODIGO, still the key, stays hidden as the internal
        // code.
        d.Colunas = {Coluna("SUBCLASSE", "CÓDIGO"),
                     Coluna("DENOMINACAO", "DENOMINAÇÃO"),
                     longa(Coluna("SESSAO", "S"), "SESSÃO"),
                     longa(Coluna("DIVISAO", "D"), "DIVISÃO"),
                     longa(Coluna("GRUPO", "G"), "GRUPO"),
                     Coluna("CLASSE", "CLASSE"),
                     longa(Coluna("VERSAO", "VERSAO"), "VERSÃO"),
                     longa(Oculta("CODIGO", "CODIGO"), "CÓDIGO INTERNO"),
                     longa(Oculta("NOTA_EXPLICATIVA", "NOTA_EXPLICATIVA"), "NOTA EXPLICATIVA"),
                     ativo};
        d.Ordem = {Asc("SUBCLASSE")};
        todos.push_back(std::move(d));
    }

    // Revenue codes and service takers.
    todos.push_back(DescritorReceitas());
    // Like the one before, this descriptor is made by its own function and not by the builders
    // here; it joins the same list and is found by class like the rest.
    todos.push_back(DescritorTomadores());
    return todos;
}

} // namespace

// Built at the first call and kept until the program ends, so references and field pointers taken
// from it stay valid. The language makes that first build thread-safe, but nothing Montar calls
// may ask for Descritores or Descritor, since re-entering the initialisation of a static local is
// undefined behaviour.
const std::vector<RDescritorCadastro>& Descritores() {
    static const std::vector<RDescritorCadastro> todos = Montar();
    return todos;
}

// Finds the register by its exact class name and returns a reference into the shared list, not a
// copy. An unknown name throws instead of returning an empty descriptor, so a mistyped class shows
// at once with its name in the message.
const RDescritorCadastro& Descritor(const std::string& AClasse) {
    for (const auto& d : Descritores())
        if (d.Classe == AClasse)
            return d;
    throw Platform::Rtl::Exception("Cadastro " + AClasse + " não registrado.");
}

} // namespace Zuv::Ui::Registers
