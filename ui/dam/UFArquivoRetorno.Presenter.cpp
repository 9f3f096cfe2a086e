// The rules of the bank return windows, free of widgets: the busy flag, buttons, reopening and deletion.
#include "UFArquivoRetorno.Presenter.h"
#include "Platform.Rtl.Format.h"
#include "UFCadDAM.Presenter.h"
#include "UProcessamentoRetorno.h"

namespace Zuv::Ui::Dam {

using E = Zuv::Ui::TStateOfVisualComponents;

// The static inside the function gives every window the same flag, created at first use. It is
// atomic because the worker thread clears it while the window's thread reads it.
std::atomic<bool>& RetornoOcupado() {
    static std::atomic<bool> ocupado{false};
    return ocupado;
}

std::vector<std::string> TArquivoRetornoPresenter::Leiautes() {
    std::vector<std::string> nomes;
    // A registered type whose layout cannot be had is passed over, so the list may be shorter than
    // the registrations but keeps their order.
    for (auto tipo : Zuv::Dam::TArquivoRetornoFactory::getRegisteredLayouts())
        if (auto layout = Zuv::Dam::TArquivoRetornoFactory::getLayout(tipo))
            nomes.push_back(layout->getName());
    return nomes;
}

// Code, agreement, record count and sequence come from the arguments and are not replaced by what
// the content says; only the bank name, company, layout version and generation date are read from
// it.
Zuv::Dam::RInfoHeader
TArquivoRetornoPresenter::CabecalhoArmazenado(const std::string& ABanco, const std::string& AConvenio,
                                              int AQtdRegistros, const std::string& ASequencial,
                                              Platform::Rtl::TDateTime ADataHora, const std::string& ALeiaute,
                                              const std::string& AConteudo) {
    Zuv::Dam::RInfoHeader cabecalho;
    cabecalho.BancoCodigo = ABanco;
    cabecalho.ConvenioNumero = AConvenio;
    cabecalho.QtdRegistros = AQtdRegistros;
    cabecalho.ArquivoNumeroSequencial = ASequencial;
    // The date the file was made is the one its header holds; the import's date stands in only when no
    // layout reads the stored file.
    cabecalho.ArquivoDataGeracao = Platform::Rtl::FormatDateTime("dd.mm.yyyy", ADataHora);
    if (auto layout = Zuv::Dam::TArquivoRetornoFactory::getLayout(ALeiaute)) {
        // The content must be handed to the layout before the header is asked for, as the header
        // is read from it.
        layout->setConteudo(AConteudo);
        const Zuv::Dam::RInfoHeader lido = layout->getInfoHeader();
        cabecalho.BancoNome = lido.BancoNome;
        cabecalho.EmpresaNome = lido.EmpresaNome;
        cabecalho.ArquivoVersaoLeiaute = lido.ArquivoVersaoLeiaute;
        // Only the date has a fallback: an empty one in the file keeps the import's date set
        // above, while an empty bank name, company or version is taken as it is.
        if (!lido.ArquivoDataGeracao.empty())
            cabecalho.ArquivoDataGeracao = lido.ArquivoDataGeracao;
    }
    return cabecalho;
}

// Only dots are replaced, so an empty date stays empty and a text without dots comes back
// unchanged.
std::string TArquivoRetornoPresenter::DataGeracao(const Zuv::Dam::RInfoHeader& ACabecalho) {
    std::string data = ACabecalho.ArquivoDataGeracao;
    for (char& c : data)
        if (c == '.')
            c = '/';
    return data;
}

// The zero date becomes null in a row of any status, but a zero value only in a row with status
// 'E'; elsewhere 0 is shown as a real amount. The statement has no order of its own: the window
// adds it. The id is an integer, so joining it to the text needs no quoting.
std::string TArquivoRetornoPresenter::SqlRegistros(int AIdRetorno) {
    // The columns of a record take a value (Firebird's schema requires one): a date the line did not give is
    // stored as the zero date and a value as 0, which the grid shows empty and its sums leave out.
    return "select g.id, g.id_retorno, g.sequencial_registro, g.tipo_registro, g.id_dam, g.tipo_dam,\n"
           "  nullif(g.data_vencimento, timestamp '1899-12-30 00:00:00') as data_vencimento,\n"
           "  nullif(g.data_pagamento, timestamp '1899-12-30 00:00:00') as data_pagamento,\n"
           "  case when g.status = 'E' and g.valor_dam = 0 then null else g.valor_dam end as valor_dam,\n"
           "  case when g.status = 'E' and g.valor_recebido = 0 then null else g.valor_recebido end as "
           "valor_recebido,\n"
           "  g.status, g.erro, g.data_hora, g.usuario, g.conteudo\n"
           "from tb_retorno_bancario_registros g\n"
           "where g.id_retorno = " +
           std::to_string(AIdRetorno);
}

// One fitting row is enough for each of the two steps, while the slip button looks at the current
// row alone. With rows "I" and "L" and the first one current, Baixar is true because of the second
// and VisualizarDam is false.
TArquivoRetornoPresenter::RBotoes TArquivoRetornoPresenter::Carregados(const std::vector<RLinha>& ALinhas,
                                                                       const std::string& AStatusLinha) {
    RBotoes botoes;
    for (const RLinha& l : ALinhas) {
        botoes.Localizar =
            botoes.Localizar || Zuv::Dam::TProcessamentoRetorno::Localizavel(l.Status, l.TemDam, l.Conteudo);
        botoes.Baixar = botoes.Baixar || l.Status == "L";
    }
    // An empty grid has no current row, so the status passed with it is not considered.
    botoes.VisualizarDam = !ALinhas.empty() && PodeVisualizarDam(AStatusLinha);
    return botoes;
}

// The same function colours the grid's cells and the legend, so the two agree. With an empty
// result the grid leaves the cell's style alone.
std::string TArquivoRetornoPresenter::EstiloRegistro(const std::string& AStatus) {
    if (AStatus == "I")
        return "stRetornoBancarioImportado";
    if (AStatus == "L")
        return "stRetornoBancarioLocalizado";
    if (AStatus == "B")
        return "stRetornoBancarioBaixado";
    if (AStatus == "E")
        return "stRetornoBancarioErro";
    return {};
}

std::string TArquivoRetornoPresenter::AvisoLinhasIgnoradas(const std::vector<std::string>& ALinhas) {
    if (ALinhas.empty())
        return {};
    // The first lines by number; a file of many such lines gives their count.
    constexpr std::size_t Mostradas = 10;
    std::string lista;
    // The last line gets " e " only when it is among those shown: 4, 7 and 9 give "4, 7 e 9". With
    // 12 lines, ten are joined by commas and the text below adds " e mais 2".
    for (std::size_t i = 0; i < ALinhas.size() && i < Mostradas; ++i)
        lista += (i == 0 ? "" : (i + 1 == ALinhas.size() ? " e " : ", ")) + ALinhas[i];
    if (ALinhas.size() > Mostradas)
        lista += " e mais " + std::to_string(ALinhas.size() - Mostradas);
    // The whole sentence changes between singular and plural, so both forms are written out
    // instead of only switching the noun.
    const bool uma = ALinhas.size() == 1;
    return std::string("O arquivo foi importado, mas ") +
           (uma ? "1 linha não é registro de pagamento (código \"G\") e foi ignorada: "
                : std::to_string(ALinhas.size()) +
                      " linhas não são registros de pagamento (código \"G\") e foram ignoradas: ") +
           lista + ".";
}

// The settled count is always told, the refused one only when above zero. With 0 and 2 the text is
// "Baixa automática concluída: nenhum DAM baixado; 2 registros não puderam ser baixados (veja a
// coluna ERRO)."
std::string TArquivoRetornoPresenter::MensagemBaixa(int ABaixados, int ARecusados) {
    std::string texto =
        "Baixa automática concluída: " + (ABaixados == 0   ? std::string("nenhum DAM baixado")
                                          : ABaixados == 1 ? std::string("1 DAM baixado")
                                                           : std::to_string(ABaixados) + " DAMs baixados");
    if (ARecusados > 0)
        texto += ARecusados == 1 ? "; 1 registro não pôde ser baixado (veja a coluna ERRO)"
                                 : "; " + std::to_string(ARecusados) +
                                       " registros não puderam ser baixados (veja a coluna ERRO)";
    return texto + ".";
}

TArquivoRetornoPresenter::RBotoes TArquivoRetornoPresenter::Executando() {
    RBotoes botoes;
    // This field starts as true, unlike the others, so it has to be turned off explicitly to lock
    // the rest of the window.
    botoes.Demais = false;
    return botoes;
}

// AStatus is the slip's own status, not the row's: "L" here is an issued slip, while in the
// records grid it marks a located row.
std::optional<TArquivoRetornoPresenter::RAbertura>
TArquivoRetornoPresenter::AberturaDoDam(const std::string& AStatus, std::optional<int> AQtdImpressao,
                                        bool ATemImovel) {
    // Only an issued slip opens for editing: a paid one keeps the values it was paid by.
    if (AStatus == "L" && AQtdImpressao && *AQtdImpressao == 0 && !ATemImovel)
        return RAbertura{"Edição de DAM",
                         {E::modoEdicao, E::pnlBotoes, E::pnlCadastro, E::btnNovoVisible, E::btnNovoEnabled,
                          E::btnEditarVisible, E::btnEditarEnabled, E::btnCancelarVisible,
                          E::btnCancelarEnabled, E::btnDeletarVisible, E::btnDeletarEnabled,
                          E::btnSalvarVisible, E::btnSalvarEnabled, E::btnImprimirVisible,
                          E::btnImprimirEnabled}};
    // The viewing title decides whether the slip opens at all: a status without one gives no
    // opening.
    const std::string titulo = TCadDAMPresenter::TituloVisualizacao(AStatus);
    if (titulo.empty())
        return std::nullopt;
    return RAbertura{titulo, {E::modoVisualizacao, E::pnlCadastro}};
}

// The settled rows are counted by a subquery and not a join, so a return without rows is still
// listed, with 0. The words made from the status letter are compared literally by EstiloSituacao,
// ItensFiltro and ValidarExclusao; changing them here means changing them there.
std::vector<std::string> TRetornosBancarioPresenter::Sql() {
    return {"select",
            "  case r.status when 'I' then 'IMPORTADO' when 'P' then 'PROCESSADO' else '' end as "
            "status_descricao,",
            "  r.id, r.banco, r.numero_convenio, r.sequencial_arquivo, r.qtd_registros, r.nome_arquivo,",
            "  r.leiaute_arquivo, r.usuario, r.data_hora, r.conteudo, r.status,",
            "  (select count(*) from tb_retorno_bancario_registros g where g.id_retorno = r.id and g.status "
            "= 'B') "
            "as qtd_baixados",
            "from tb_retorno_bancario r",
            "order by r.id desc"};
}

std::string TRetornosBancarioPresenter::EstiloSituacao(const std::string& AStatusDescricao) {
    if (AStatusDescricao == "PROCESSADO")
        return "stRetornoBancarioProcessado";
    if (AStatusDescricao == "IMPORTADO")
        return "stRetornoBancarioImportado";
    return {};
}

// The values of the "lista" item must equal the words the statement writes in STATUS_DESCRICAO, or
// the filter would find nothing.
std::vector<Zuv::Ui::RItemFiltroLista> TRetornosBancarioPresenter::ItensFiltro() {
    return {{"Situação", "STATUS_DESCRICAO", "lista", {"PROCESSADO", "IMPORTADO"}},
            {"Código", "ID", "inteiro"},
            {"Convênio", "NUMERO_CONVENIO", "inteiro"},
            {"Data", "DATA_HORA", "data"}};
}

std::string TRetornosBancarioPresenter::ValidarExclusao(int AQtdBaixados,
                                                        const std::string& AStatusDescricao) {
    // Either sign is enough: a return still described as IMPORTADO with 1 settled row is refused
    // too, since deleting it would lose the record of that settlement.
    if (AQtdBaixados > 0 || AStatusDescricao == "PROCESSADO")
        return "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.";
    return {};
}

} // namespace Zuv::Ui::Dam
