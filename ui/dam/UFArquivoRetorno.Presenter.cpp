#include "UFArquivoRetorno.Presenter.h"
#include "Platform.Rtl.Format.h"
#include "UFCadDAM.Presenter.h"

namespace Zuv::Ui::Dam {

using E = Zuv::Ui::TStateOfVisualComponents;

std::atomic<bool>& RetornoOcupado() {
    static std::atomic<bool> ocupado{false};
    return ocupado;
}

std::vector<std::string> TArquivoRetornoPresenter::Leiautes() {
    std::vector<std::string> nomes;
    for (auto tipo : Zuv::Dam::TArquivoRetornoFactory::getRegisteredLayouts())
        if (auto layout = Zuv::Dam::TArquivoRetornoFactory::getLayout(tipo))
            nomes.push_back(layout->getName());
    return nomes;
}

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
    cabecalho.ArquivoDataGeracao = Platform::Rtl::FormatDateTime("yyyymmdd", ADataHora);
    if (auto layout = Zuv::Dam::TArquivoRetornoFactory::getLayout(ALeiaute)) {
        layout->setConteudo(AConteudo);
        const Zuv::Dam::RInfoHeader lido = layout->getInfoHeader();
        cabecalho.BancoNome = lido.BancoNome;
        cabecalho.EmpresaNome = lido.EmpresaNome;
        cabecalho.ArquivoVersaoLeiaute = lido.ArquivoVersaoLeiaute;
    }
    return cabecalho;
}

std::string TArquivoRetornoPresenter::SqlRegistros(int AIdRetorno) {
    // The detail line holds the payment date at 22..29, the slip's value at 42..52 (in its barcode, 38..81)
    // and the value received at 82..93; a date that does not read is stored as the zero date.
    return "select g.id, g.id_retorno, g.sequencial_registro, g.tipo_registro, g.id_dam, g.tipo_dam,\n"
           "  nullif(g.data_vencimento, timestamp '1899-12-30 00:00:00') as data_vencimento,\n"
           "  nullif(g.data_pagamento, timestamp '1899-12-30 00:00:00') as data_pagamento,\n"
           "  case when char_length(coalesce(g.conteudo, '')) < 52 then null else g.valor_dam end as "
           "valor_dam,\n"
           "  case when char_length(coalesce(g.conteudo, '')) < 93 then null else g.valor_recebido end "
           "as valor_recebido,\n"
           "  g.status, g.erro, g.data_hora, g.usuario, g.conteudo\n"
           "from tb_retorno_bancario_registros g\n"
           "where g.id_retorno = " +
           std::to_string(AIdRetorno);
}

TArquivoRetornoPresenter::RBotoes TArquivoRetornoPresenter::Carregados(bool ATemLinhas,
                                                                       const std::string& AStatusLinha) {
    RBotoes botoes;
    botoes.Localizar = botoes.Baixar = ATemLinhas;
    botoes.VisualizarDam = ATemLinhas && (AStatusLinha == "L" || AStatusLinha == "B");
    return botoes;
}

TArquivoRetornoPresenter::RBotoes TArquivoRetornoPresenter::Executando() {
    RBotoes botoes;
    botoes.Demais = false;
    return botoes;
}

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
    const std::string titulo = TCadDAMPresenter::TituloVisualizacao(AStatus);
    if (titulo.empty())
        return std::nullopt;
    return RAbertura{titulo, {E::modoVisualizacao, E::pnlCadastro}};
}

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

std::string TRetornosBancarioPresenter::ValidarExclusao(int AQtdBaixados,
                                                        const std::string& AStatusDescricao) {
    if (AQtdBaixados > 0 || AStatusDescricao == "PROCESSADO")
        return "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.";
    return {};
}

} // namespace Zuv::Ui::Dam
