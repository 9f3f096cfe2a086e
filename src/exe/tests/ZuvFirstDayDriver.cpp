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
    if (!Property())
        return;
    if (!Documents())
        return;
    Say("walk ended after " + QString::number(FShot) + " steps");
    QApplication::exit(0);
}

// The main window of the new administrator: every menu the first day needs.
bool TWalk::MainWindow() {
    Activate(Main());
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
    Pause(200);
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

// The property of the taxpayer: its location factor first (a register of its own), then the property's form from
// the list of properties, its lists of factors chosen as the clerk picks the first item of each.
bool TWalk::Property() {
    if (!Register("MenuTabelaLocalizacao", "FCadFatorLocalizacao", "fator-localizacao",
                  {{"ed_descricao", "ZONA CENTRAL"}}))
        return false;
    QWidget* lista = Menu("MenuImoveis", "FImoveis");
    Click(lista, "bt_Novo");
    Await("the window FCadImovel", [&] { return Find("FCadImovel") != nullptr; });
    Pause(300);
    QWidget* f = Find("FCadImovel");
    for (const auto& [campo, valor] : TCampos{{"ed_distrito", "1"}, {"ed_setor", "1"}, {"ed_quadra", "1"},
                                              {"ed_lote", "1"}, {"ed_unidade", "1"}, {"ed_fator_localizacao", "1"},
                                              {"ed_logradouro", "2"}, {"ed_numero", "10"}, {"ed_bairro", "2"},
                                              {"ed_cep", "01001000"}, {"ed_proprietario_tipo", "J"},
                                              {"ed_proprietario_cpf_cnpj", "11444777000161"}})
        Type(f, campo, valor);
    // Entering the owner's name brings the taxpayer's, found by the document.
    auto* nome = Child<QLineEdit>(f, "ed_proprietario_nome");
    Activate(nome);
    nome->setFocus();
    Await("the owner's name", [&] { return nome->text() == "COMERCIO PRIMEIRO DIA LTDA"; }, 5000);
    Click(f, "SpeedButton1");
    Await("the correspondence address", [&] { return Child<QLineEdit>(f, "ed_corresp_logradouro")->text() == "2"; });
    Shot(f, QString("%1-imovel-localizacao.png").arg(FShot + 1, 2, 10, QChar('0')));
    // The land's factors, then the building's (enabled once the land is built on): the second item of each where
    // there is one (the first of some lists makes a property exempt: public land, no building).
    for (int volta = 0; volta < 2; ++volta)
        for (auto* combo : f->findChildren<QComboBox*>())
            if ((combo->objectName().startsWith("cb_") || combo->objectName() == "ed_gleba") && combo->isEnabled() &&
                combo->currentIndex() < 0 && combo->count() > 0)
                Type(f, combo->objectName().toUtf8().constData(),
                     combo->itemText(combo->count() > 1 ? 1 : 0).section(" - ", 0, 0));
    for (const auto& [campo, valor] : TCampos{{"ed_area_terreno", "360,00"}, {"ed_area_unidade", "120,00"},
                                              {"ed_area_total_edificacao", "120,00"}, {"ed_qtd_pavimentos", "1"},
                                              {"ed_testada_imovel", "12,00"}, {"ed_calcamento_tipo", "3"},
                                              {"ed_calcamento_testada", "12,00"}, {"ed_iluminacao", "S"},
                                              {"ed_iluminacao_testada", "12,00"}, {"ed_limpeza", "S"},
                                              {"ed_limpeza_testada", "12,00"}})
        if (Child<QWidget>(f, campo)->isEnabled())
            Type(f, campo, valor);
    for (const char* servico : {"ed_agua", "ed_coleta_lixo", "ed_esgoto", "ed_sarjeta", "ed_galeria_pluvial",
                                "ed_telefone", "ed_fossa", "ed_poco"})
        Type(f, servico, "S");
    Pause(200);
    Shot(f, QString("%1-imovel-preenchido.png").arg(FShot + 1, 2, 10, QChar('0')));
    QPointer<QWidget> form(f);
    Save(f);
    return Done("imovel", form && form->isVisible() ? form.data() : nullptr);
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
