// The rules of the taxpayer and property lists.
#include "UFListasCadastros.Presenter.h"
#include "DataService.DocumentPrinter.h"
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Ui::Registers {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using K = Zuv::Ui::TGridFieldKind;

namespace {

// Builds the taxpayer and property lists: each presenter's constructor fills one descriptor with
// SQL, styles, columns, counters, actions and menu, then hands it to the list presenter it owns.
// An action later takes the focused row's id, tells the list which key to focus, and opens a form
// or calls a service. The list is reloaded once that work ends, so the focus key has to be set
// before the reload. Services come from the global container at each use, so they must be
// registered before an action or counter runs, not before the lists are built.
template <class I> std::shared_ptr<I> ServicoCadastro() {
    return Platform::Di::GlobalContainer().Resolve<I>();
}

} // namespace

// A row whose COMANDO is C is a cancelled property, closed to change and to a second cancellation.
// Without a focused row the first test fails and the field is not read.
bool ImovelPodeAlterar(const TLinhaLista& ALinha) {
    return ALinha.Existe() && ALinha.Texto("COMANDO") != "C";
}

// Builds on the test above, so a cancelled property is refused even when it has an exemption. An
// active one with a null ID_ISENCAO is refused too.
bool ImovelPodePedirIsencao(const TLinhaLista& ALinha) {
    return ImovelPodeAlterar(ALinha) && !ALinha.Nulo("ID_ISENCAO");
}

// The left joins keep a taxpayer who lacks a status, service, street or district; the city is
// reached through the district, so it is null without one. The permit procedure takes the
// taxpayer's id from the row and needs no real join condition, hence 1 = 1. In the street,
// coalesce stops a missing type from making the whole text null: RUA and DAS FLORES give "RUA DAS
// FLORES", no type gives "DAS FLORES". The aliases are the field names the columns and filters
// use, so rename both together.
std::string SqlListaContribuintes() {
    // The register form's grid query without its ordering: the last business permit is the one the
    // database's own procedure names, so the list and the form show the same.
    return "select c.*, sc.descricao as status_descricao, (select f.retorno from cpf_cnpj(c.cpf_cnpj) f) as "
           "cpf_cnpj_formatado,\n"
           "s.descricao as servico, trim(coalesce(trim(lt.descricao) || ' ', '') || l.descricao) as "
           "logradouro,\n"
           "b.descricao as bairro, cid.descricao as cidade, cid.uf,\n"
           "ua.data_lancamento as alv_data_lancamento, ua.tipo_alvara as alv_tipo_alvara\n"
           "from tb_contribuinte c\n"
           "left join ti_situacao_cadastral sc on (sc.codigo = c.status)\n"
           "left join tb_servico s on (s.id_servico = c.id_servico)\n"
           "left join tb_logradouro l on (l.id_logradouro = c.id_logradouro)\n"
           "left join tb_logradouro_tipo lt on (lt.id_tipo_logradouro = l.id_logradouro_tipo)\n"
           "left join tb_bairro b on (b.id_bairro = c.id_bairro)\n"
           "left join tc_cidade cid on (cid.id_cidade = b.id_cidade)\n"
           "left join contribuinte_ultimo_alvara(c.id_contribuinte) ua on (1 = 1)";
}

namespace {

// The factor items of the land (inner joins: a property lacking one is not listed) and of the building
// (left).
const std::vector<std::pair<const char*, const char*>>& FatoresTerreno() {
    // Each pair is a join alias, which is also the grid's field name, and the TB_IMOVEL column
    // holding the item's id. The property constructor matches its land captions to these ten
    // entries by position, so an entry added, removed or moved here needs the same change there.
    static const std::vector<std::pair<const char*, const char*>> f = {
        {"FT_OCU", "FATOR_OCUPACAO"},         {"FT_TOP", "FATOR_TOPOGRAFIA"},
        {"FT_SIT", "FATOR_SITUACAO_TERRENO"}, {"FT_PED", "FATOR_PEDOLOGIA"},
        {"FT_UTI", "FATOR_UTILIZACAO"},       {"FT_PAT", "FATOR_PATRIMONIO"},
        {"FT_ISE_IPTU", "FATOR_ISENTO_IPTU"}, {"FT_ISE_TSU", "FATOR_ISENTO_TSU"},
        {"FT_USO", "FATOR_USO_IMOVEL"},       {"FT_LIM", "FATOR_LIMITACAO"}};
    return f;
}

const std::vector<std::pair<const char*, const char*>>& FatoresEdificacao() {
    // Same layout as the land factors, with twelve entries matched by position to the building
    // captions in the property constructor.
    static const std::vector<std::pair<const char*, const char*>> f = {
        {"FE_CAR", "FATOR_CARACTERIZACAO"},
        {"FE_REV", "FATOR_REVESTIMENTO_EXTERNO"},
        {"FE_PIS", "FATOR_PISO"},
        {"FE_FOR", "FATOR_FORRO"},
        {"FE_COB", "FATOR_COBERTURA"},
        {"FE_SAN", "FATOR_INSTALACAO_SANITARIA"},
        {"FE_POS", "FATOR_POSICAO"},
        {"FE_TIP", "FATOR_TIPO_CONSTRUCAO"},
        {"FE_EST", "FATOR_ESTRUTURA"},
        {"FE_CON", "FATOR_ESTADO_CONSERVACAO"},
        {"FE_ELE", "FATOR_INSTALACAO_ELETRICA"},
        {"FE_FAC", "FATOR_FACHADA"}};
    return f;
}

} // namespace

// Selected fields and joins are gathered side by side from the same tables, so a factor cannot be
// selected without its join. Both strings are then spliced into the fixed statement.
std::string SqlListaImoveis() {
    std::string fatores, juncoes;
    // The pair FT_OCU, FATOR_OCUPACAO adds ", FT_OCU.DESCRICAO AS FT_OCU" to the fields and "
    // INNER JOIN TI_FATOR_ITENS FT_OCU ON FT_OCU.ID_ITEM = I.FATOR_OCUPACAO" to the joins. The
    // leading comma and blank are needed because each piece is appended straight after earlier
    // text. The same table is joined once per factor, so each alias must be unique.
    for (const auto& [alias, coluna] : FatoresTerreno()) {
        fatores += std::string(", ") + alias + ".DESCRICAO AS " + alias;
        juncoes +=
            std::string(" INNER JOIN TI_FATOR_ITENS ") + alias + " ON " + alias + ".ID_ITEM = I." + coluna;
    }
    // With a left join, a property without building data stays in the list and its building
    // factors come out null.
    for (const auto& [alias, coluna] : FatoresEdificacao()) {
        fatores += std::string(", ") + alias + ".DESCRICAO AS " + alias;
        juncoes +=
            std::string(" LEFT JOIN TI_FATOR_ITENS ") + alias + " ON " + alias + ".ID_ITEM = I." + coluna;
    }
    // The ULT subquery keeps the row with the highest SEQUENCIAL of each CODIGO: if code 10 has
    // rows 1, 2 and 3, only row 3 is listed. Cancelled properties are not filtered out, only
    // labelled. The inner joins on location factor, street, street type, district and city drop a
    // property lacking any of them, while the exemption is optional and joined left. The city
    // comes from the street here, not from the district as in the taxpayer query. CHAR(9) fits
    // CANCELADO exactly and pads ATIVO with blanks.
    return "SELECT CASE WHEN I.COMANDO = 'C' THEN CAST('CANCELADO' AS CHAR(9)) ELSE CAST('ATIVO' AS CHAR(9)) "
           "END "
           "AS STATUS_DESCRICAO, I.ID, I.CODIGO, I.SEQUENCIAL, (SELECT LC.LOCALIZACAO FROM "
           "LOCALIZACAO_CARTOGRAFICA(I.INSCRICAO_DISTRITO, I.INSCRICAO_SETOR, I.INSCRICAO_QUADRA, "
           "I.INSCRICAO_LOTE, "
           "I.INSCRICAO_UNIDADE) LC) AS LOCALIZACAO_CARTOGRAFICA, I.INSCRICAO_DISTRITO, I.INSCRICAO_SETOR, "
           "I.INSCRICAO_QUADRA, I.INSCRICAO_LOTE, I.INSCRICAO_UNIDADE, I.ID_FATOR_LOCALIZACAO, "
           "FL.DESCRICAO AS FATOR_LOCALIZACAO, I.COMANDO, I.ID_PROPRIETARIO, I.PROPRIETARIO_TIPO, "
           "I.PROPRIETARIO_NOME, " +
           SqlCpfCnpjFormatado("I.PROPRIETARIO_TIPO", "I.PROPRIETARIO_CPF_CNPJ") +
           " AS PROPRIETARIO_CPF_CNPJ, I.DATA, I.USUARIO, LT.DESCRICAO || ' ' || L.DESCRICAO AS LOGRADOURO, "
           "I.LOGRADOURO_NUMERO, B.DESCRICAO AS BAIRRO, CI.DESCRICAO AS CIDADE, CI.UF, I.ID_ISENCAO, "
           "IS_.DESCRICAO AS ISENCAO_DESCRICAO" +
           fatores +
           ", I.SU_CALCAMENTO, I.SU_CALCAMENTO_TIPO, I.SU_CALCAMENTO_TESTADA, I.SU_ILUMINACAO, "
           "I.SU_ILUMINACAO_TESTADA, I.SU_LIMPEZA, I.SU_LIMPEZA_TESTADA, I.SU_AGUA, I.SU_COLETA_LIXO, "
           "I.SU_ESGOTO, "
           "I.SU_SARJETA, I.SU_GALERIA_PLUVIAL, I.SU_TELEFONE, I.SU_FOSSA, I.SU_POCO, I.AREA_TERRENO, "
           "I.AREA_UNIDADE, I.AREA_TOTAL_EDIFICACAO, I.QTD_PAVIMENTOS_EDIFICACAO, I.TESTADA_IMOVEL "
           "FROM TB_IMOVEL I "
           "INNER JOIN (SELECT CODIGO, MAX(SEQUENCIAL) AS SEQUENCIAL FROM TB_IMOVEL GROUP BY CODIGO) ULT "
           "ON I.CODIGO = ULT.CODIGO AND I.SEQUENCIAL = ULT.SEQUENCIAL "
           "INNER JOIN TB_FATOR_LOCALIZACAO FL ON FL.ID_FATOR_LOCALIZACAO = I.ID_FATOR_LOCALIZACAO "
           "INNER JOIN TB_LOGRADOURO L ON L.ID_LOGRADOURO = I.LOGRADOURO_ID "
           "INNER JOIN TB_LOGRADOURO_TIPO LT ON LT.ID_TIPO_LOGRADOURO = L.ID_LOGRADOURO_TIPO "
           "INNER JOIN TB_BAIRRO B ON B.ID_BAIRRO = I.LOGRADOURO_ID_BAIRRO "
           "INNER JOIN TC_CIDADE CI ON CI.ID_CIDADE = L.ID_CIDADE "
           "LEFT JOIN TB_ISENCAO IS_ ON IS_.ID_ISENCAO = I.ID_ISENCAO" +
           juncoes;
}

// ---- the economic register ----

TCadastroEconomicoPresenter::TCadastroEconomicoPresenter(IGridView& AGrid, TcxGridManager& AManager) {
    // Everything is collected in this local descriptor first. The handlers capture this presenter
    // and read FLista only when they run, so they can be written before FLista exists. They also
    // tie the presenter to its address: it must not be moved once built.
    RDescritorLista d;
    d.Nome = "FCadastroEconomico";
    d.Titulo = "Cadastro Econômico";
    d.Sql = SqlListaContribuintes();
    d.CampoStatus = "STATUS_DESCRICAO";
    // The style is chosen by the description text, not the status code, so rewording ATIVA in the
    // status table would send active taxpayers to the style for the others.
    d.Estilos = {{"ATIVA", "ATIVA", "stContribuinteAtivo"}};
    d.EstiloOutros = "stDocumentoCancelado";
    d.Ordem = {{"NOME", TOrderDirection::odAscending}};
    // Focar is given values of this field, so the actions below pass the taxpayer's id.
    d.CampoFoco = "ID_CONTRIBUINTE";
    d.PalavraExportacao = "CONTRIBUINTES";
    // The function gets the SQL text to count over and returns the number shown in place of %s.
    d.Contadores = {
        {"lb_qtd_contribuintes_ativos", "Contribuintes Ativos = %s", "stContribuinteAtivo",
         [](const std::string& ASql) {
             return ServicoCadastro<Zuv::Model::IContribuinteService>()->GetQtdContribuintesAtivos(ASql);
         }}};
    // The first text is the action's name, by which the menu refers to it; the third is the access
    // key, empty where none is asked for here. ComLinha ties editing and deleting to a focused
    // row, while a new record and the filter need none.
    d.Acoes = {{"Novo", "&Novo", "TAB_CONTRIB_INS", [this] { Novo(); }},
               {"Editar", "&Editar", "TAB_CONTRIB_EDI", [this] { Editar(); }, ComLinha},
               {"Excluir", "E&xcluir", "TAB_CONTRIB_DEL", [this] { Excluir(); }, ComLinha},
               {"Filtrar", "&Filtrar", "", [this] {
                    // AbrirFiltro is a hook on the list and may be unset; the action then does
                    // nothing.
                    if (FLista->AbrirFiltro)
                        FLista->AbrirFiltro();
                }}};
    // The second text must equal an action's name above, so renaming an action means changing it
    // here too.
    d.Menu = {{"Incluir Contribuinte", "Novo"},
              {"Editar Contribuinte", "Editar"},
              {"Excluir Contribuinte", "Excluir"},
              {"Filtrar Contribuintes", "Filtrar"}};
    // The stored values F and J pair by position with the two texts the user sees. The document
    // filter works on the formatted number the query computes, not on the stored cpf_cnpj.
    d.ItensFiltro = {{"Código", "ID_CONTRIBUINTE", "inteiro"},
                     {"Tipo", "TIPO", "lista", {"F", "J"}, {"F - Pessoa Física", "J - Pessoa Jurídica"}},
                     {"CPF / CNPJ", "CPF_CNPJ_FORMATADO", "contem"},
                     {"Nome do Contribuinte", "NOME", "contem"}};
    const std::string c = "CONTRIBUINTE", end = "ENDEREÇO", tll = "OUTRAS INFORMAÇÕES";
    // Each field must be a name the query returns, either from c.* or from an alias. A true after
    // the kind starts the column hidden. The raw STATUS code is kept out of the user's
    // customization, since its description already has a column.
    d.Colunas = {
        ColunaLista(c, "STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO CONTRIBUINTE"),
        ColunaLista(c, "ID_CONTRIBUINTE", "CÓDIGO", K::Numero, false, "stTextColorMaroon")
            .Longa("CÓDIGO DO CONTRIBUINTE"),
        ColunaLista(c, "TIPO", "TIPO", K::Texto, false, "stTextColorFuchsia").Longa("TIPO DO CONTRIBUINTE"),
        ColunaLista(c, "CPF_CNPJ_FORMATADO", "CPF / CNPJ").Longa("CPF / CNPJ DO CONTRIBUINTE"),
        ColunaLista(c, "NOME", "NOME DO CONTRIBUINTE", K::Texto, false, "stTextColorBlue"),
        ColunaLista(c, "NOME_FANTASIA", "NOME FANTASIA", K::Texto, true),
        ColunaLista(c, "DATA_ABERTURA", "DATA DE ABERTURA", K::Data, true),
        ColunaLista(c, "PORTE_EMPRESA", "PORTE DA EMPRESA", K::Texto, true),
        ColunaLista(c, "REGIME_TRIBUTACAO", "REGIME DE TRIBUTACAO", K::Numero, true),
        ColunaLista(c, "INSCRICAO_MUNICIPAL", "INSCRIÇÃO MUNICIPAL", K::Texto, true),
        ColunaLista(c, "INSCRICAO_ESTADUAL", "INSCRIÇÃO ESTADUAL", K::Texto, true),
        ColunaLista(c, "INSCRICAO_CADASTRO_IMOB", "INSCRIÇÃO NO CADASTRO IMOBILIÁRIO", K::Texto, true),
        ColunaLista(c, "OUTRO_DOCUMENTO", "OUTRO DOCUMENTO", K::Texto, true),
        ColunaLista(c, "NIT_PIS", "NIT / PIS", K::Texto, true),
        ColunaLista(c, "SIMPLES_NACIONAL", "SIMPLES NACIONAL", K::Texto, true),
        ColunaLista(c, "AUTONOMO_COM_TLL", "AUTONOMO COM TLL", K::Texto, true),
        ColunaLista(c, "STATUS", "STATUS").NaoPersonalizavel(),
        ColunaLista("SERVIÇO CREDENCIADO", "ID_SERVICO", "CÓDIGO", K::Numero, false, "stTextColorMaroon")
            .Longa("CÓDIGO DO SERVIÇO CREDENCIADO"),
        ColunaLista("SERVIÇO CREDENCIADO", "SERVICO", "SERVIÇO", K::Texto, false, "stTextColorTeal")
            .Longa("SERVIÇO CREDENCIADO"),
        ColunaLista("ÚLTIMO ALVARÁ EMITIDO", "ALV_DATA_LANCAMENTO", "DATA", K::Data, false, "stTextColorRed",
                    "dd/mm/yyyy")
            .Longa("DATA DO ÚLTIMO ALVARÁ EMITIDO"),
        ColunaLista("ÚLTIMO ALVARÁ EMITIDO", "ALV_TIPO_ALVARA", "TIPO DE ALVARÁ", K::Texto, false,
                    "stTextColorGreen")
            .Longa("TIPO DO ÚLTIMO ALVARÁ EMITIDO"),
        ColunaLista(end, "ID_LOGRADOURO", "CÓD. LOGR.", K::Numero, false, "stTextColorMaroon")
            .Longa("CÓDIGO DO LOGRADOURO"),
        ColunaLista(end, "LOGRADOURO", "LOGRADOURO"),
        ColunaLista(end, "ID_BAIRRO", "COD. BAIRRO", K::Numero).Longa("CÓDIGO DO BAIRRO"),
        ColunaLista(end, "BAIRRO", "BAIRRO"),
        ColunaLista(end, "CIDADE", "CIDADE"),
        ColunaLista(end, "UF", "UF"),
        ColunaLista(end, "CEP", "CEP"),
        ColunaLista(end, "ENDERECO_NUMERO", "NÚMERO").Longa("NÚMERO DO ENDEREÇO"),
        ColunaLista(end, "ENDERECO_COMPLEMENTO", "COMPLEMENTO").Longa("COMPLEMENTO DO ENDEREÇO"),
        ColunaLista("DADOS DE PAGAMENTO", "PAGAMENTO_BANCO", "BANCO").Longa("BANCO DOS DADOS DE PAGAMENTO"),
        ColunaLista("DADOS DE PAGAMENTO", "PAGAMENTO_AGENCIA", "AGÊNCIA")
            .Longa("AGÊNCIA DOS DADOS DE PAGAMENTO"),
        ColunaLista("DADOS DE PAGAMENTO", "PAGAMENTO_CONTA", "CONTA").Longa("CONTA DOS DADOS DE PAGAMENTO"),
        ColunaLista(tll, "TLL_AREA_COMERCIAL", "ÁREA COMERCIAL", K::Numero, true, {}, ",0.00;-,0.00"),
        ColunaLista(tll, "TLL_NUMERO_EMPREGADOS", "NÚMERO DE EMPREGADOS", K::Numero, true),
        ColunaLista(tll, "TLL_HOTEIS_NUMERO_QUARTOS", "HOTÉIS NÚMERO DE QUARTOS", K::Numero, true),
        ColunaLista(tll, "TLL_HOSPITAIS_NUMERO_LEITOS", "HOSPITAIS NÚMERO DE LEITOS", K::Numero, true),
        ColunaLista(tll, "TLL_BARBEIRO_NUMERO_CADEIRAS", "BARBEIRO NÚMERO DE CADEIRAS", K::Numero, true),
        ColunaLista(tll, "TLL_CINEMA_TEATRO_NUM_LUGARES", "CINEMA/TEATRO NÚMERO DE LUGARES", K::Numero, true),
        ColunaLista(tll, "TLL_ENSINO_NUMERO_SALAS", "ENSINO NÚMERO DE SALAS", K::Numero, true),
        ColunaLista(tll, "TLL_JOGOS_NUMERO_MESAS", "JOGOS NÚMERO DE MESAS", K::Numero, true),
        ColunaLista(tll, "TLL_JOGOS_NUMERO_PISTAS", "JOGOS NÚMERO PISTAS", K::Numero, true),
        ColunaLista(tll, "TLL_JOGOS_NUMERO_APARELHOS", "JOGOS NÚMERO DE APARELHOS", K::Numero, true)};
    // The descriptor is moved away here, so anything added to it must come before this line.
    FLista = std::make_unique<TListaBasePresenter>(AGrid, AManager, std::move(d));
}

// The blank taxpayer is shared by the request and the closing callback. The callback therefore
// reads the id after the form has worked on that same object: if saving gave it id 57, the list
// focuses 57.
void TCadastroEconomicoPresenter::Novo() {
    RPedidoTela pedido;
    pedido.Classe = "TFCadContribuintes";
    auto contribuinte = std::make_shared<Zuv::Model::TContribuinte>();
    pedido.Entidade = Platform::Orm::TObjectRef::Of(contribuinte);
    pedido.Modo = ModoInsercaoLista();
    pedido.AoFechar = [this, contribuinte] {
        // Nothing saved: no id to find, so the list stands on its first row.
        FLista->Focar(contribuinte->IdContribuinte());
        FLista->Recarregar();
    };
    FLista->Abrir(pedido);
}

// Loads the taxpayer afresh by id instead of using the grid's values, and opens it in the same
// form class as a new record, in edit mode.
void TCadastroEconomicoPresenter::Editar() {
    const int id = FLista->IdExistente("TB_CONTRIBUINTE", "ID_CONTRIBUINTE");
    // Zero means there is no record to work on, so nothing opens and the list stays as it is.
    if (!id)
        return;
    RPedidoTela pedido;
    pedido.Classe = "TFCadContribuintes";
    // The form receives the very DAO that loaded the entity, together with that entity.
    pedido.DAO = std::make_shared<Vantrel::Persistence::TGenericDAO<>>();
    pedido.Entidade = pedido.DAO->Find(typeid(Zuv::Model::TContribuinte), TValue(id));
    pedido.Titulo = "Edição de Contribuinte";
    pedido.Modo = ModoEdicaoLista();
    pedido.AoFechar = [this] { FLista->Recarregar(); };
    // The key is set before opening because the closing callback only reloads; the id cannot
    // change during an edit, so it is already known here.
    FLista->Focar(id);
    FLista->Abrir(pedido);
}

// The user is asked first, and only then is the record looked up, so the check is made just before
// the deletion and not before a wait of unknown length.
void TCadastroEconomicoPresenter::Excluir() {
    if (!TDialogUtils::Confirmation("Confirmação", "Excluir o contribuinte selecionado?",
                                    Vantrel::Core::TDialogButton::bYes))
        return;
    const int id = FLista->IdExistente("TB_CONTRIBUINTE", "ID_CONTRIBUINTE");
    if (!id)
        return;
    FLista->Focar(id);
    // If the service throws, the reload and the success message below are skipped, so the message
    // appears only after a deletion that returned normally.
    ServicoCadastro<Zuv::Model::IContribuinteService>()->DeletarContribuinte(id);
    FLista->Recarregar();
    TDialogUtils::ShowMessage("Contribuinte excluído!", TMsgDlgType::mtInformation);
}

// ---- the properties ----

TImoveisPresenter::TImoveisPresenter(IGridView& AGrid, TcxGridManager& AManager) {
    // As with the taxpayers, the descriptor is filled first and moved into the list near the end;
    // the two print hooks are set after that.
    RDescritorLista d;
    d.Nome = "FImoveis";
    d.Titulo = "Imóveis";
    d.CabecalhoOperacoes = "Cadastro";
    d.Sql = SqlListaImoveis();
    // The style goes by the raw COMANDO, not by the description: C is shown as cancelled and every
    // other command takes the style for the others.
    d.CampoStatus = "COMANDO";
    d.Estilos = {{"C", "CANCELADO", "stDocumentoCancelado"}};
    d.EstiloOutros = "stDocumentoEmitido";
    // Sorts by the parts of the cartographic location from the widest to the narrowest, so the
    // units of one lot stand together.
    d.Ordem = {{"INSCRICAO_DISTRITO", TOrderDirection::odAscending},
               {"INSCRICAO_SETOR", TOrderDirection::odAscending},
               {"INSCRICAO_QUADRA", TOrderDirection::odAscending},
               {"INSCRICAO_LOTE", TOrderDirection::odAscending},
               {"INSCRICAO_UNIDADE", TOrderDirection::odAscending}};
    // A change or a cancellation gives the property a new row: the list refocuses it by its code.
    d.CampoFoco = "CODIGO";
    d.PalavraExportacao = "IMÓVEIS";
    // Enter runs Visualizar, which calls the same Editar method but asks only for a focused row. A
    // cancelled property can thus still be opened, though the Editar action is closed to it.
    d.AcaoEnter = "Visualizar";
    d.Contadores = {{"lb_qtd_imoveis_ativos", "Imóveis Ativos = %s", "stDocumentoEmitido",
                     [](const std::string& ASql) {
                         return ServicoCadastro<Zuv::Model::IImovelService>()->getQtdImoveisAtivos(ASql);
                     }},
                    {"lb_qtd_imoveis_cancelados", "Imóveis Cancelados = %s", "stDocumentoCancelado",
                     [](const std::string& ASql) {
                         return ServicoCadastro<Zuv::Model::IImovelService>()->getQtdImoveisCancelados(ASql);
                     }}};
    // Takes the address of a print hook, not its value, because both hooks are still empty here
    // and are assigned at the end of the constructor. A copy taken now would stay empty, and a
    // hook replaced later would be ignored. The returned action does nothing when there is no id
    // or the hook is empty.
    const auto porId = [this](std::function<void(int)>* AAcao) {
        return [this, AAcao] {
            if (const int id = FLista->IdExistente("TB_IMOVEL", "ID", "ID"); id && *AAcao)
                (*AAcao)(id);
        };
    };
    // The edit key is the property service's to check.
    d.Acoes = {{"Novo", "&Novo Imóvel", "LAN_IMO_INS", [this] { Novo(); }},
               {"Editar", "&Alterar Imóvel", "", [this] { Editar(); }, ImovelPodeAlterar},
               {"Visualizar", "", "", [this] { Editar(); }, ComLinha},
               {"Cancelar", "&Cancelar Imóvel", "LAN_IMO_CAN", [this] { Cancelar(); }, ImovelPodeAlterar},
               {"BCI", "Em&itir BCI", "LAN_IMO_BCI", porId(&ImprimirBCI), ComLinha, true},
               {"Isencao", "&Requisição de Isenção de IPTU/TSU", "LAN_IMO_ISE", porId(&ImprimirIsencao),
                ImovelPodePedirIsencao, true},
               {"Filtrar",
                "&Filtrar Imóveis",
                "",
                [this] {
                    if (FLista->AbrirFiltro)
                        FLista->AbrirFiltro();
                },
                {},
                true}};
    // The pop-up asks for no exemption before offering its request.
    d.Menu = {{"Incluir Imóvel", "Novo"},
              {"", ""},
              {"Alterar Imóvel", "Editar"},
              {"Cancelar Imóvel", "Cancelar"},
              {"", ""},
              {"Imprimir BCI", "BCI"},
              {"Imprimir Requisição de Isenção de IPTU/TSU", "Isencao", ImovelPodeAlterar},
              {"Filtrar Imóveis", "Filtrar"}};
    d.ItensFiltro = {{"Inscrição", "CODIGO", "inteiro"},
                     {"Nome do Proprietário", "PROPRIETARIO_NOME", "contem"}};
    const std::string im = "IMÓVEL", loc = "LOCALIZAÇÃO CARTOGRÁFICA", pr = "PROPRIETÁRIO", en = "ENDEREÇO",
                      dim = "DIMENSÕES", su = "SERVIÇOS URBANOS";
    // The situation's header is centred; the hidden columns and the band of the location factor, hidden as a
    // whole, stay in the column chooser.
    auto situacao = ColunaLista(im, "STATUS_DESCRICAO", "SITUAÇÃO").Longa("SITUAÇÃO DO IMÓVEL");
    // The alignment is set on a named column because it is a field of the inner Coluna, which must
    // be changed before the column is copied into the list.
    situacao.Coluna.HeaderAlignment = Platform::Widgets::TGridAlignment::Center;
    d.Colunas = {
        situacao,
        ColunaLista(im, "ID", "ID", K::Numero, true).Longa("ID DA VERSÃO DO IMÓVEL"),
        ColunaLista(im, "CODIGO", "INSCRIÇÃO", K::Numero).Longa("INSCRIÇÃO DO IMÓVEL"),
        ColunaLista(im, "SEQUENCIAL", "SEQUENCIAL", K::Numero, true).Longa("SEQUENCIAL DO IMÓVEL"),
        ColunaLista(im, "ID_ISENCAO", "CÓDIGO ISENÇÃO", K::Numero, true),
        ColunaLista(im, "ISENCAO_DESCRICAO", "DESCRIÇÃO ISENÇÃO", K::Texto, true),
        ColunaLista(loc, "LOCALIZACAO_CARTOGRAFICA", "LOCALIZAÇÃO CARTOGRÁFICA"),
        ColunaLista(loc, "INSCRICAO_DISTRITO", "DISTRITO", K::Numero, true),
        ColunaLista(loc, "INSCRICAO_SETOR", "SETOR", K::Numero, true),
        ColunaLista(loc, "INSCRICAO_QUADRA", "QUADRA", K::Numero, true),
        ColunaLista(loc, "INSCRICAO_LOTE", "LOTE", K::Numero, true),
        ColunaLista(loc, "INSCRICAO_UNIDADE", "UNIDADE", K::Numero, true),
        ColunaLista("FATOR LOCALIZAÇÃO", "ID_FATOR_LOCALIZACAO", "CÓDIGO", K::Numero, true)
            .Longa("CÓDIGO DO FATOR LOCALIZAÇÃO"),
        ColunaLista("FATOR LOCALIZAÇÃO", "FATOR_LOCALIZACAO", "FATOR LOCALIZAÇÃO", K::Texto, true),
        ColunaLista(pr, "ID_PROPRIETARIO", "CÓDIGO", K::Numero, true).Longa("CÓDIGO DO PROPRIETÁRIO"),
        ColunaLista(pr, "PROPRIETARIO_TIPO", "TIPO").Longa("TIPO DO PROPRIETÁRIO"),
        ColunaLista(pr, "PROPRIETARIO_NOME", "NOME DO PROPRIETÁRIO"),
        ColunaLista(pr, "PROPRIETARIO_CPF_CNPJ", "CPF/CNPJ", K::Texto, true)
            .Longa("CPF/CNPJ DO PROPRIETÁRIO"),
        ColunaLista(en, "LOGRADOURO", "LOGRADOURO").Longa("LOGRADOURO DO IMÓVEL"),
        ColunaLista(en, "LOGRADOURO_NUMERO", "NÚMERO").Longa("NÚMERO DO IMÓVEL"),
        ColunaLista(en, "BAIRRO", "BAIRRO").Longa("BAIRRO DO IMÓVEL"),
        ColunaLista(en, "CIDADE", "CIDADE").Longa("CIDADE DO IMÓVEL"),
        ColunaLista(en, "UF", "UF").Longa("UF DO IMÓVEL")};
    // Captions in the order of FatoresTerreno, one for each of its ten entries.
    const std::vector<const char*> terreno = {"OCUPAÇÃO",      "TOPOGRAFIA", "SITUAÇÃO",    "PEDOLOGIA",
                                              "UTILIZAÇÃO",    "PATRIMÔNIO", "ISENTO IPTU", "ISENTO TSU",
                                              "USO DO IMÓVEL", "LIMITAÇÃO"};
    // The loop runs over the factor table and indexes the captions without a bounds check, so a
    // missing caption would be read past the end. For i = 0 the field FT_OCU gets the caption
    // OCUPAÇÃO and the long caption "OCUPAÇÃO DO TERRENO".
    for (std::size_t i = 0; i < FatoresTerreno().size(); ++i)
        d.Colunas.push_back(ColunaLista("INFORMAÇÕES DO TERRENO", FatoresTerreno()[i].first, terreno[i])
                                .Longa(std::string(terreno[i]) + " DO TERRENO"));
    // Captions in the order of FatoresEdificacao, twelve on both sides; a swap would put a caption
    // over another factor's values without any error.
    const std::vector<const char*> edificacao = {"CARACTERIZAÇÃO",
                                                 "REVESTIMENTO EXTERNO",
                                                 "PISO",
                                                 "FORRO",
                                                 "COBERTURA",
                                                 "INSTALAÇÃO SANITÁRIA",
                                                 "POSIÇÃO",
                                                 "TIPO DE CONSTRUÇÃO",
                                                 "ESTRUTURA",
                                                 "ESTADO DE CONSERVAÇÃO",
                                                 "INSTALAÇÃO ELÉTRICA",
                                                 "FACHADA"};
    for (std::size_t i = 0; i < FatoresEdificacao().size(); ++i)
        d.Colunas.push_back(
            ColunaLista("INFORMAÇÕES DA EDIFICAÇÃO", FatoresEdificacao()[i].first, edificacao[i]));
    // Areas and frontage carry two decimals, while the number of floors has an empty format.
    for (const auto& [campo, caption, formato] :
         std::vector<std::tuple<const char*, const char*, const char*>>{
             {"AREA_TERRENO", "ÁREA DO TERRENO (m²)", " ,0.00"},
             {"AREA_UNIDADE", "ÁREA DA UNIDADE (m²)", ",0.00"},
             {"AREA_TOTAL_EDIFICACAO", "ÁREA TOTAL DA EDIFICAÇÃO (m²)", ",0.00"},
             {"QTD_PAVIMENTOS_EDIFICACAO", "QTD PAVIMENTOS", ""},
             {"TESTADA_IMOVEL", "TESTADA DO IMÓVEL (m)", ",0.00"}})
        d.Colunas.push_back(ColunaLista(dim, campo, caption, K::Numero, false, {}, formato));
    // The field's name decides the kind: SU_AGUA becomes a plain text column, SU_LIMPEZA_TESTADA a
    // number with two decimals. A new frontage field must end in _TESTADA to be formatted so.
    for (const auto& [campo, caption] :
         std::vector<std::pair<const char*, const char*>>{{"SU_CALCAMENTO", "CALÇAMENTO"},
                                                          {"SU_CALCAMENTO_TESTADA", "TESTADA CALÇAMENTO (m)"},
                                                          {"SU_ILUMINACAO", "ILUMINAÇÃO"},
                                                          {"SU_ILUMINACAO_TESTADA", "TESTADA ILUMINAÇÃO (m)"},
                                                          {"SU_LIMPEZA", "LIMPEZA"},
                                                          {"SU_LIMPEZA_TESTADA", "TESTADA LIMPEZA (m)"},
                                                          {"SU_AGUA", "ÁGUA"},
                                                          {"SU_COLETA_LIXO", "COLETA DE LIXO"},
                                                          {"SU_ESGOTO", "ESGOTO"},
                                                          {"SU_SARJETA", "SARJETA"},
                                                          {"SU_GALERIA_PLUVIAL", "GALERIA PLUVIAL"},
                                                          {"SU_TELEFONE", "TELEFONE"},
                                                          {"SU_FOSSA", "FOSSA"},
                                                          {"SU_POCO", "POÇO"}})
        // The frontages are lengths, written as the dimensions are.
        d.Colunas.push_back(std::string(campo).ends_with("_TESTADA")
                                ? ColunaLista(su, campo, caption, K::Numero, false, {}, ",0.00")
                                : ColunaLista(su, campo, caption));
    // COMANDO is shown here as it is stored; the same field drives the row style and the row
    // predicates.
    d.Colunas.push_back(
        ColunaLista("ÚLTIMA ALTERAÇÃO", "COMANDO", "COMANDO").Longa("COMANDO DA ÚLTIMA ALTERAÇÃO"));
    d.Colunas.push_back(
        ColunaLista("ÚLTIMA ALTERAÇÃO", "USUARIO", "USUÁRIO").Longa("USUÁRIO DA ÚLTIMA ALTERAÇÃO"));
    d.Colunas.push_back(ColunaLista("ÚLTIMA ALTERAÇÃO", "DATA", "DATA/HORA", K::DataHora)
                            .Longa("DATA/HORA DA ÚLTIMA ALTERAÇÃO"));
    FLista = std::make_unique<TListaBasePresenter>(AGrid, AManager, std::move(d));
    // Default print hooks, public so that the owner can replace them. The printer is resolved when
    // one is called, so building the list needs no printer. The id they receive is that of the
    // property's row, not its code.
    ImprimirBCI = [](int AId) {
        ServicoCadastro<Zuv::Model::IDocumentPrinter>()->ImprimirBCI(AId,
                                                                     Zuv::Model::TDocumentOutput::Preview());
    };
    ImprimirIsencao = [](int AId) {
        ServicoCadastro<Zuv::Model::IDocumentPrinter>()->ImprimirRequerimentoIsencao(
            AId, Zuv::Model::TDocumentOutput::Preview());
    };
}

// Works as the taxpayer's Novo does, except that the list is refocused by the property's code and
// not by its row id.
void TImoveisPresenter::Novo() {
    RPedidoTela pedido;
    pedido.Classe = "TFCadImovel";
    auto imovel = std::make_shared<Zuv::Model::TImovel>();
    pedido.Entidade = Platform::Orm::TObjectRef::Of(imovel);
    pedido.Titulo = "Cadastro de Imóvel";
    pedido.Modo = ModoInsercaoLista();
    // The form starts with Comando set to I. The text is wrapped in std::string so that the value
    // holds a string and not a character pointer.
    pedido.Propriedades.emplace_back("Comando", TValue(std::string("I")));
    pedido.AoFechar = [this, imovel] {
        // Nothing saved: code 0, which no row has, so the list stands on its first row.
        FLista->Focar(imovel->Codigo());
        FLista->Recarregar();
    };
    FLista->Abrir(pedido);
}

// Serves both Editar and Visualizar, so it can be reached with a cancelled row; the predicate on
// the Editar action is not repeated here.
void TImoveisPresenter::Editar() {
    const int id = FLista->IdExistente("TB_IMOVEL", "ID", "ID");
    if (!id)
        return;
    auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(false);
    auto imovel = dao->Find(typeid(Zuv::Model::TImovel), TValue(id)).As<Zuv::Model::TImovel>();
    // The row may have an id and still yield no entity; stopping here keeps the next line from
    // dereferencing null.
    if (!imovel)
        return;
    // The row's ID finds the version to load, but the code is what the list focuses, because it
    // stays the same when the edit writes a new row.
    FLista->Focar(imovel->Codigo());
    // The service opens the edit and receives the reload as a callback, to be run when it is done.
    // The callback holds this presenter, which must outlive the edit.
    ServicoCadastro<Zuv::Model::IImovelService>()->EditarImovel(imovel, [this] { FLista->Recarregar(); });
}

// The steps run from check to change: a record, no debts, a reason, then the cancellation. Each
// early return leaves the property untouched and the list without a reload.
void TImoveisPresenter::Cancelar() {
    const int id = FLista->IdExistente("TB_IMOVEL", "ID", "ID");
    if (!id)
        return;
    // The code is read from the focused row now, while that row is still the one the user chose;
    // the reload at the end uses it.
    FLista->Focar(FLista->Linha().Inteiro("CODIGO"));
    // Debts are checked before the dialog opens, so the user is not asked for a reason that could
    // not be used.
    if (!ServicoCadastro<Zuv::Model::IImovelService>()->podeCancelar(id)) {
        TDialogUtils::ShowMessage(
            "O registro de imóvel selecionado não pode ser cancelado, pois possui débitos!\n"
            "Regularize a situação do imóvel para poder cancelá-lo.",
            TMsgDlgType::mtInformation);
        return;
    }
    // The list form supplies this hook. When it is unset the result is empty, the same as a dialog
    // closed without OK, and nothing is cancelled.
    const auto motivo = PedirMotivoCancelamento ? PedirMotivoCancelamento() : std::nullopt;
    // Tests whether a reason was given, not its value, so a key of 0 would still go on to the
    // service.
    if (!motivo)
        return;
    // The reason's key goes to the service with the row's id. If the call throws, the list is not
    // reloaded.
    ServicoCadastro<Zuv::Model::IImovelService>()->CancelarImovel(id, *motivo);
    FLista->Recarregar();
}

} // namespace Zuv::Ui::Registers
