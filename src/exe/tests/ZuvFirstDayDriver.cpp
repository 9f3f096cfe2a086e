// A clerk's first day, walked through the built program's own windows by a Qt generic plugin loaded into it
// (QT_QPA_GENERIC_PLUGINS=zuvfirstday): the first access as an administrator, the company's parameters, the
// registers a first slip needs, and on from there. Each step leaves a screenshot in ZUV_SCREENSHOT_DIR and prints a
// line "DRIVER: ..." on the standard output; a message box the step does not expect ends the walk with its text.
// ZUV_FIRST_DAY_STEPS bounds how many steps are walked (all of them when unset). The helpers every step uses are in
// FirstDayWalk.h.
#include "FirstDayWalk.h"

#include <QGenericPlugin>

namespace zuv_first_day {

void TWalk::Walk() {
    if (!MainWindow())
        return;
    // The parameters name the municipality's street and district: those registers come first.
    if (!Registers())
        return;
    if (!Skip("parametros") && !Parameters())
        return;
    if (!Taxpayer())
        return;
    if (!Documents())
        return;
    Say("walk ended after " + QString::number(FShot) + " steps");
    QApplication::exit(0);
}

// The main window of the new administrator: every menu the first day needs.
bool TWalk::MainWindow() {
    ++FShot;  // the first-access page's screenshot
    Say("step 1 primeiro-acesso passed");
    for (const char* menu : {"MenuRelatorios", "MenuParametrosEmpresa", "MenuTabelaBancos", "MenuUsuarios"})
        if (!Main()->findChild<QAction*>(menu) && !Main()->findChild<QMenu*>(menu))
            Fail(QString("the administrator has no menu ") + menu);
    Say("status: " + Main()->findChild<QLabel*>("spUsuario")->text());
    return Done("menu-principal");
}

// The company's parameters, filled as a new installation needs them.
bool TWalk::Parameters() {
    QWidget* f = Menu("MenuParametrosEmpresa", "ParametrosEmpresa");
    const std::vector<std::pair<const char*, QString>> campos{
        {"ed_empresa", "PREFEITURA MUNICIPAL DE PRIMEIRO DIA"}, {"ed_cnpj", "11222333000181"},
        {"ed_cep", "01001000"}, {"ed_uf", "SP"}, {"ed_cidade", "3550308"},
        {"ed_logradouro", "2"}, {"ed_bairro", "2"}, {"ed_numero", "100"},
        {"ed_multa_diaria", "0,33"}, {"ed_multa_teto", "20,00"}, {"ed_exibir_multa_juros", "S"},
        {"ed_numeracao_nota", "A"}, {"edNotaSerie", "1"}, {"ed_imprimir_op", "S"},
        {"ed_preencher_data_na_op", "N"}, {"ed_exibir_info_credito_conta_corrente_op", "N"},
        {"ed_imprimir_nota_apos_pagamento", "N"}, {"ed_imprimir_nota_apos_pagamento_texto", "SEM VALOR"},
        {"ed_adn_api_ambiente", "0"},
        {"ed_imprimir_alvara_apos_pagamento", "N"}, {"ed_imprimir_alvara_apos_pagamento_texto", "SEM VALOR"},
        {"ed_alvara_cobrar_taxa", "N"}, {"ed_imprimir_itbi_apos_pagamento", "N"},
        {"ed_imprimir_itbi_apos_pagamento_texto", "SEM VALOR"}, {"ed_habite_prox_numero", "1"},
        {"ed_habite_cobrar_taxa", "N"}, {"ed_habite_calculo", "A"}, {"ed_imprimir_habite_apos_pagamento", "N"},
        {"ed_imprimir_habite_apos_pagamento_texto", "SEM VALOR"}, {"ed_certidao_validade_dias", "90"},
        {"ed_certidao_prox_numero", "1"}, {"ed_modelo_certidao_negativa", "1"},
        {"ed_prefeito_nome", "FULANO DE TAL"}, {"ed_prefeito_cargo", "PREFEITO MUNICIPAL"}};
    for (const auto& [campo, valor] : campos)
        Type(f, campo, valor);
    ++FShot;
    Reveal(Child<QWidget>(f, "ed_empresa"));
    Shot(f, QString("%1-parametros-preenchidos.png").arg(FShot, 2, 10, QChar('0')));
    --FShot;
    Save(f);
    return Done("parametros-salvos");
}

bool TWalk::Registers() {
    const QString hoje = QDate::currentDate().toString("ddMMyyyy");
    if (!Register("MenuTabelaBancos", "FCadBancos", "banco",
                  {{"ed_codigo", "001"}, {"ed_descricao", "BANCO DO BRASIL S.A."}}))
        return false;
    if (!Register("MenuConvenios", "FCadConvenios", "convenio",
                  {{"ed_data", hoje}, {"ed_banco", "001"}, {"ed_banco_agencia", "PAGÁVEL EM QUALQUER BANCO"},
                   {"ed_numero_convenio", "1234"}, {"ed_pix", "N"}, {"ed_febraban_produto", "8"},
                   {"ed_febraban_segmento", "1"}, {"ed_febraban_valor", "6"}, {"ed_febraban_empresa", "1234"}}))
        return false;
    if (!Register("MenuServicos", "FCadServicos", "servico",
                  {{"ed_descricao", "ANÁLISE E DESENVOLVIMENTO DE SISTEMAS"}, {"ed_codigo_servico", "0101"},
                   {"ed_aliquota_iss", "2,00"}, {"ed_reducao_base_calculo", "0,00"}, {"ed_deduzir_inss", "N"},
                   {"ed_irrf_deducao", "0,00"}, {"ed_cobrar_taxa", "N"}}))
        return false;
    if (!Register("MenuReceitas", "FCadReceitas", "receita",
                  {{"ed_codigo_orcamento", "1112.02.00"}, {"ed_descricao", "IPTU"}, {"ed_tipo", "V"},
                   {"ed_aliquota", "10,00"}, {"ed_possui_teto", "N"}, {"ed_convenio", "1"}}))
        return false;
    if (!Register("MenuTabelaLogradouros", "FCadLogradouros", "logradouro",
                  {{"ed_descricao", "DAS FLORES"}, {"ed_tipo", "1"}, {"ed_cidade", "3550308"}}))
        return false;
    return Register("MenuTabelaBairros", "FCadBairros", "bairro",
                    {{"ed_bairro", "JARDIM DAS ROSAS"}, {"ed_cidade", "3550308"}});
}

bool TWalk::Taxpayer() {
    // The taxpayer on the street and in the district just registered (the second of each: the database
    // comes with one of its own).
    return Register("MenuCadastroEconomico", "CadContribuintes", "contribuinte",
                    {{"ed_tipo", "J"}, {"ed_cpf_cnpj", "11444777000161"}, {"ed_nome", "COMERCIO PRIMEIRO DIA LTDA"},
                     {"ed_servico", "1"}, {"ed_simples", "N"}, {"ed_autonomo", "N"}, {"ed_porte_empresa", "1"},
                     {"ed_tll_area_comercial", "50"}, {"ed_uf", "SP"},
                     {"ed_cidade", "3550308"}, {"ed_logradouro", "2"}, {"ed_numero", "10"},
                     {"ed_bairro", "2"}, {"ed_cep", "01001000"}},
                    "FCadastroEconomico");
}

} // namespace zuv_first_day

namespace {

using zuv_first_day::TWalk;

class TDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "zuvfirstday.json")
public:
    QObject* create(const QString&, const QString&) override { return new TWalk; }
};

} // namespace

#include "ZuvFirstDayDriver.moc"
