// A clerk's first day, walked through the built program's own windows by a Qt generic plugin loaded into it
// (QT_QPA_GENERIC_PLUGINS=zuvfirstday): the first access as an administrator, the company's parameters, the
// registers a first slip needs, and on from there. Each step leaves a screenshot in ZUV_SCREENSHOT_DIR and
// prints a line "DRIVER: ..." on the standard output; a message box the step does not expect ends the walk
// with its text. ZUV_FIRST_DAY_STEPS bounds how many steps are walked (all of them when unset). The helpers
// every step uses are in FirstDayWalk.h.
#include "FirstDayWalk.h"

#include <QGenericPlugin>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>

namespace zuv_first_day {

namespace {

// A list's grid as the clerk reads it: a column by its caption (the first of that caption; the sort's marks
// left out), the cell of a row, the row holding a value.
QTableView* Grid(QWidget* AList) {
    QTableView* grid = nullptr;
    for (auto* table : AList->findChildren<QTableView*>())
        if (table->isVisible() && (!grid || table->width() > grid->width()))
            grid = table;
    if (!grid)
        Fail("no grid in " + AList->objectName());
    return grid;
}
int Column(QTableView* AGrid, const QString& ACaption) {
    auto* model = AGrid->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal)
                .toString()
                .remove(QRegularExpression("^\\d+ : | [\u25B2\u25BC]$")) == ACaption)
            return c;
    Fail("no column " + ACaption);
}
QString Cell(QTableView* AGrid, int ARow, const QString& ACaption) {
    return AGrid->model()->index(ARow, Column(AGrid, ACaption)).data().toString();
}
int Row(QTableView* AGrid, const QString& ACaption, const QString& AValue) {
    for (int r = 0; r < AGrid->model()->rowCount(); ++r)
        if (Cell(AGrid, r, ACaption) == AValue)
            return r;
    return -1;
}
// The row chosen as a click on it does.
void Choose(QTableView* AGrid, int ARow) {
    for (int c = 0; c < AGrid->model()->columnCount(); ++c)
        if (!AGrid->isColumnHidden(c)) {
            AGrid->setCurrentIndex(AGrid->model()->index(ARow, c));
            return;
        }
}

// A due date some days from today, moved on to a weekday (the program refuses a Saturday or a Sunday).
QDate Weekday(const QDate& AToday, int ADays) {
    QDate d = AToday.addDays(ADays);
    while (d.dayOfWeek() > 5)
        d = d.addDays(1);
    return d;
}

// The check digit of a block of a collection slip's typed line: modulo 10 for the value kinds 6 and 7,
// modulo 11 for 8 and 9.
int BlockDigit(const QString& ABlock, QChar AKind) {
    if (AKind == '6' || AKind == '7') {
        int sum = 0, weight = 2;
        for (int i = ABlock.size() - 1; i >= 0; --i, weight = weight == 2 ? 1 : 2) {
            const int p = ABlock[i].digitValue() * weight;
            sum += p / 10 + p % 10;
        }
        return (10 - sum % 10) % 10;
    }
    int sum = 0, weight = 2;
    for (int i = ABlock.size() - 1; i >= 0; --i, weight = weight == 9 ? 2 : weight + 1)
        sum += ABlock[i].digitValue() * weight;
    const int rest = sum % 11;
    return rest == 0 || rest == 1 ? 0 : rest == 10 ? 1 : 11 - rest;
}

} // namespace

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
    if (!FreeDam())
        return;
    if (!Iptu())
        return;
    if (!Documents())
        return;
    Say("walk ended after " + QString::number(FShot) + " steps");
    QApplication::exit(0);
}

// The main window of the new administrator: every menu the first day needs.
bool TWalk::MainWindow() {
    Activate(Main());
    ++FShot; // the first-access page's screenshot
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
        {"ed_empresa", "PREFEITURA MUNICIPAL DE PRIMEIRO DIA"},
        {"ed_cnpj", "11222333000181"},
        {"ed_cep", "01001000"},
        {"ed_uf", "SP"},
        {"ed_cidade", "3550308"},
        {"ed_logradouro", "2"},
        {"ed_bairro", "2"},
        {"ed_numero", "100"},
        {"ed_iptu", FReceitaIptu},
        {"ed_multa_diaria", "0,33"},
        {"ed_multa_teto", "20,00"},
        {"ed_exibir_multa_juros", "S"},
        {"ed_numeracao_nota", "A"},
        {"edNotaSerie", "1"},
        {"ed_imprimir_op", "S"},
        {"ed_preencher_data_na_op", "N"},
        {"ed_exibir_info_credito_conta_corrente_op", "N"},
        {"ed_imprimir_nota_apos_pagamento", "N"},
        {"ed_imprimir_nota_apos_pagamento_texto", "SEM VALOR"},
        {"ed_adn_api_ambiente", "0"},
        {"ed_imprimir_alvara_apos_pagamento", "N"},
        {"ed_imprimir_alvara_apos_pagamento_texto", "SEM VALOR"},
        {"ed_alvara_cobrar_taxa", "N"},
        {"ed_imprimir_itbi_apos_pagamento", "N"},
        {"ed_imprimir_itbi_apos_pagamento_texto", "SEM VALOR"},
        {"ed_habite_prox_numero", "1"},
        {"ed_habite_cobrar_taxa", "N"},
        {"ed_habite_calculo", "A"},
        {"ed_imprimir_habite_apos_pagamento", "N"},
        {"ed_imprimir_habite_apos_pagamento_texto", "SEM VALOR"},
        {"ed_certidao_validade_dias", "90"},
        {"ed_certidao_prox_numero", "1"},
        {"ed_modelo_certidao_negativa", "1"},
        {"ed_prefeito_nome", "FULANO DE TAL"},
        {"ed_prefeito_cargo", "PREFEITO MUNICIPAL"}};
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
                  {{"ed_data", hoje},
                   {"ed_banco", "001"},
                   {"ed_banco_agencia", "PAGÁVEL EM QUALQUER BANCO"},
                   {"ed_numero_convenio", "1234"},
                   {"ed_pix", "N"},
                   {"ed_febraban_produto", "8"},
                   {"ed_febraban_segmento", "1"},
                   {"ed_febraban_valor", "6"},
                   {"ed_febraban_empresa", "1234"}}))
        return false;
    if (!Register("MenuServicos", "FCadServicos", "servico",
                  {{"ed_descricao", "ANÁLISE E DESENVOLVIMENTO DE SISTEMAS"},
                   {"ed_codigo_servico", "0101"},
                   {"ed_aliquota_iss", "2,00"},
                   {"ed_reducao_base_calculo", "0,00"},
                   {"ed_deduzir_inss", "N"},
                   {"ed_irrf_deducao", "0,00"},
                   {"ed_cobrar_taxa", "N"}}))
        return false;
    if (!Register("MenuReceitas", "FCadReceitas", "receita",
                  {{"ed_codigo_orcamento", "1112.02.00"},
                   {"ed_descricao", "IPTU"},
                   {"ed_tipo", "V"},
                   {"ed_aliquota", "10,00"},
                   {"ed_possui_teto", "N"},
                   {"ed_convenio", "1"}}))
        return false;
    // The revenue of the agreement just made: the IPTU's in the parameters (the one the database comes with
    // has no agreement, and its slips no bar code), and the free DAM's.
    FReceitaIptu = SavedCode("FCadReceitas");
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
                    {{"ed_tipo", "J"},
                     {"ed_cpf_cnpj", "11444777000161"},
                     {"ed_nome", "COMERCIO PRIMEIRO DIA LTDA"},
                     {"ed_servico", "1"},
                     {"ed_simples", "N"},
                     {"ed_autonomo", "N"},
                     {"ed_porte_empresa", "1"},
                     {"ed_tll_area_comercial", "50"},
                     {"ed_uf", "SP"},
                     {"ed_cidade", "3550308"},
                     {"ed_logradouro", "2"},
                     {"ed_numero", "10"},
                     {"ed_bairro", "2"},
                     {"ed_cep", "01001000"}},
                    "FCadastroEconomico");
}

// The property of the taxpayer: its location factor first (a register of its own), then the property's form
// from the list of properties, its lists of factors chosen as the clerk picks the first item of each.
bool TWalk::Property() {
    if (!Register("MenuTabelaLocalizacao", "FCadFatorLocalizacao", "fator-localizacao",
                  {{"ed_descricao", "ZONA CENTRAL"}}))
        return false;
    QWidget* lista = Menu("MenuImoveis", "FImoveis");
    Click(lista, "bt_Novo");
    Await("the window FCadImovel", [&] { return Find("FCadImovel") != nullptr; });
    Pause(300);
    QWidget* f = Find("FCadImovel");
    for (const auto& [campo, valor] : TCampos{{"ed_distrito", "1"},
                                              {"ed_setor", "1"},
                                              {"ed_quadra", "1"},
                                              {"ed_lote", "1"},
                                              {"ed_unidade", "1"},
                                              {"ed_fator_localizacao", "1"},
                                              {"ed_logradouro", "2"},
                                              {"ed_numero", "10"},
                                              {"ed_bairro", "2"},
                                              {"ed_cep", "01001000"},
                                              {"ed_proprietario_tipo", "J"},
                                              {"ed_proprietario_cpf_cnpj", "11444777000161"}})
        Type(f, campo, valor);
    // Entering the owner's name brings the taxpayer's, found by the document.
    auto* nome = Child<QLineEdit>(f, "ed_proprietario_nome");
    Activate(nome);
    nome->setFocus();
    Await(
        "the owner's name", [&] { return nome->text() == "COMERCIO PRIMEIRO DIA LTDA"; }, 5000);
    Click(f, "SpeedButton1");
    Await("the correspondence address",
          [&] { return Child<QLineEdit>(f, "ed_corresp_logradouro")->text() == "2"; });
    Shot(f, QString("%1-imovel-localizacao.png").arg(FShot + 1, 2, 10, QChar('0')));
    // The land's factors, then the building's (enabled once the land is built on): the second item of each
    // where there is one (the first of some lists makes a property exempt: public land, no building).
    for (int volta = 0; volta < 2; ++volta)
        for (auto* combo : f->findChildren<QComboBox*>())
            if ((combo->objectName().startsWith("cb_") || combo->objectName() == "ed_gleba") &&
                combo->isEnabled() && combo->currentIndex() < 0 && combo->count() > 0)
                Type(f, combo->objectName().toUtf8().constData(),
                     combo->itemText(combo->count() > 1 ? 1 : 0).section(" - ", 0, 0));
    for (const auto& [campo, valor] : TCampos{{"ed_area_terreno", "360,00"},
                                              {"ed_area_unidade", "120,00"},
                                              {"ed_area_total_edificacao", "120,00"},
                                              {"ed_qtd_pavimentos", "1"},
                                              {"ed_testada_imovel", "12,00"},
                                              {"ed_calcamento_tipo", "3"},
                                              {"ed_calcamento_testada", "12,00"},
                                              {"ed_iluminacao", "S"},
                                              {"ed_iluminacao_testada", "12,00"},
                                              {"ed_limpeza", "S"},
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

// A free DAM of the taxpayer: its form from the DAMs' list, one revenue line, the save; the slip it issues is
// printed to PDF from its preview and read back (the bar code from the page's image, the typed line from its
// text) against what the list holds; then its due date is moved on and the slip settled by hand.
bool TWalk::FreeDam() {
    const QDate hoje = QDate::currentDate();
    QWidget* lista = Menu("menuDAM", "FDAMs");
    Click(lista, "bt_Novo");
    Await("the window FCadDAM", [&] { return Find("FCadDAM") != nullptr; });
    Pause(300);
    QWidget* f = Find("FCadDAM");
    Type(f, "ed_data_vencimento", Weekday(hoje, 5).toString("ddMMyyyy"));
    Type(f, "ed_contribuinte", "1");
    Await(
        "the taxpayer's name",
        [&] { return Child<QLabel>(f, "lb_contribuinte")->text() == "COMERCIO PRIMEIRO DIA LTDA"; }, 5000);
    Type(f, "ed_valor_base_calculo", "1500,00");
    ClickCaption(f, "Adicionar Imposto/Taxa");
    Type(f, "ed_imposto", FReceitaIptu);
    Await(
        "the revenue's name", [&] { return !Child<QLabel>(f, "lb_imposto")->text().isEmpty(); }, 5000);
    Type(f, "ed_tipo", "V");
    Type(f, "ed_aliquota", "150,00");
    ClickCaption(f, "OK");
    Pause(200);
    Shot(f, QString("%1-dam-preenchido.png").arg(FShot + 1, 2, 10, QChar('0')));
    Save(f);
    // Saved, the form closes and the list offers to issue the slip: its preview.
    Await("the DAM's preview", [&] { return Find("ReportPreview") != nullptr; });
    Pause(500);
    QWidget* preview = Find("ReportPreview");
    Say("preview: " + preview->windowTitle());
    if (!preview->windowTitle().contains("DAM"))
        Fail("the DAM's preview is titled " + preview->windowTitle());
    if (!Done("dam-visualizacao", preview))
        return false;
    const QString pdf = PrintPdf(preview, "dam.pdf");

    // The slip read back.
    const QString text = PdfText(pdf);
    QStringList bars;
    for (const QString& code : PdfCodes(pdf))
        if (code.startsWith("I2/5:"))
            bars << code.mid(5);
    bars.removeDuplicates();
    if (bars.size() != 1)
        Fail("the DAM's PDF holds the bar codes [" + bars.join(", ") + "]");
    const QString bar = bars.front();
    static const QRegularExpression typed(R"((\d{11})-(\d)\s+(\d{11})-(\d)\s+(\d{11})-(\d)\s+(\d{11})-(\d))");
    const auto line = typed.match(text);
    if (!line.hasMatch())
        Fail("no typed line in the DAM's PDF: " + text.simplified().left(400));
    QString digits;
    for (int b = 0; b < 4; ++b) {
        const QString block = line.captured(1 + 2 * b);
        digits += block;
        if (BlockDigit(block, bar.size() > 2 ? bar[2] : QChar('0')) != line.captured(2 + 2 * b).toInt())
            Fail("the typed line " + line.captured(0) + ": block " + QString::number(b + 1) +
                 "'s check digit");
    }
    if (bar.size() != 44 || digits != bar)
        Fail("the bar code " + bar + " is not the typed line " + line.captured(0));
    Say("slip: bar code " + bar + ", typed line " + line.captured(0).simplified());
    Activate(lista);
    QMdiArea* host = Host();
    for (QMdiSubWindow* sub : host->subWindowList())
        if (sub->widget() == lista)
            host->setActiveSubWindow(sub);
    Pause(300);
    QTableView* grid = Grid(lista);
    const int row = Row(grid, "SITUAÇÃO", "LANÇADO");
    if (row < 0)
        Fail("the DAMs' list shows no issued slip");
    if (Cell(grid, row, "CÓDIGO DE BARRA") != bar)
        Fail("the list's bar code " + Cell(grid, row, "CÓDIGO DE BARRA") + " is not the slip's " + bar);
    if (bar.mid(4, 11).toLongLong() != 15000 || Cell(grid, row, "VALOR TOTAL") != "150,00")
        Fail("the slip's value: bar code " + bar.mid(4, 11) + ", list " + Cell(grid, row, "VALOR TOTAL"));
    const QString id = Cell(grid, row, "CÓDIGO");
    if (!Done("dam-pdf-conferido", lista))
        return false;

    // The due date moved on: the list's action, the dialog filled, the change confirmed.
    Choose(grid, row);
    FExpected = "Data de vencimento alterada com sucesso!";
    Answer("FAlterarVencimentoDAM", [this, hoje](QWidget* AWindow) {
        Type(AWindow, "ed_novo_vencimento", Weekday(hoje, 20).toString("ddMMyyyy"));
        Pause(200);
        Shot(AWindow, QString("%1-dam-vencimento.png").arg(FShot + 1, 2, 10, QChar('0')));
        Click(AWindow, "btAlterar", false);
        return true;
    });
    Click(lista, "bt_Vencimento");
    Await("the due date's change", [&] { return Answered(); });
    Pause(500);
    if (!FSeen.contains(FExpected))
        Fail("the change of the due date did not say \"" + FExpected + "\"");
    grid = Grid(lista);
    const int novo = Row(grid, "VENCIMENTO", Weekday(hoje, 20).toString("dd/MM/yyyy"));
    if (novo < 0)
        Fail("the DAMs' list shows no slip due on " + Weekday(hoje, 20).toString("dd/MM/yyyy"));
    Say("due date: slip " + Cell(grid, novo, "CÓDIGO") + " " + Cell(grid, novo, "SITUAÇÃO") + " due " +
        Cell(grid, novo, "VENCIMENTO") + "; slip " + id + " " +
        Cell(grid, Row(grid, "CÓDIGO", id), "SITUAÇÃO"));
    if (!Done("dam-vencimento-alterado", lista))
        return false;

    // Settled by hand: the list's action on the slip now due, paid today.
    Choose(grid, novo);
    FExpected = "Baixa realizada!";
    Answer("FBaixarDAM", [this, hoje](QWidget* AWindow) {
        Type(AWindow, "ed_data_pagamento", hoje.toString("ddMMyyyy"));
        Pause(200);
        Shot(AWindow, QString("%1-dam-baixa.png").arg(FShot + 1, 2, 10, QChar('0')));
        Click(AWindow, "btDarBaixa", false);
        return true;
    });
    Click(lista, "bt_Baixar");
    Await("the settlement", [&] { return Answered(); });
    Pause(500);
    if (!FSeen.contains(FExpected))
        Fail("the settlement did not say \"Baixa realizada!\"");
    FExpected.clear();
    grid = Grid(lista);
    const int pago = Row(grid, "SITUAÇÃO", "PAGO");
    if (pago < 0)
        Fail("the DAMs' list shows no paid slip");
    Say("settled: slip " + Cell(grid, pago, "CÓDIGO") + " paid " + Cell(grid, pago, "VALOR PAGO") + " on " +
        Cell(grid, pago, "DATA DE PAGAMENTO") + " (" + Cell(grid, pago, "BAIXA") + ")");
    return Done("dam-baixado", lista);
}

// The property's IPTU: the exercise opened from the IPTU parameters, then a batch of the properties' range in
// the IPTU window, processed and issued (their progress windows close by themselves once done), its slips
// printed to PDF from their preview.
bool TWalk::Iptu() {
    const int ano = QDate::currentDate().year();
    QWidget* parametros = Menu("MenuParametrosIPTU", "FParametrosImovelIPTU");
    Answer("FAbrirNovoExercicio", [this](QWidget* AWindow) {
        Say("new exercise: " + Child<QLineEdit>(AWindow, "ed_exercicio")->text() + ", reference " +
            Child<QLineEdit>(AWindow, "ed_data_referencia")->text());
        Shot(AWindow, QString("%1-iptu-novo-exercicio.png").arg(FShot + 1, 2, 10, QChar('0')));
        Click(AWindow, "btOk", false);
        return true;
    });
    Click(parametros, "btNovoExercicio");
    Await("the new exercise", [&] { return Answered(); });
    Pause(500);
    auto* exercicios = Child<QComboBox>(parametros, "cb_data_exercicio");
    Say("exercises: " + exercicios->currentText());
    if (!exercicios->currentText().contains(QString::number(ano)))
        Fail("the new exercise shows as " + exercicios->currentText());
    if (!Done("iptu-exercicio", parametros))
        return false;
    // The exercise's general values and due dates, saved.
    const QDate hoje = QDate::currentDate();
    for (const auto& [campo, valor] :
         TCampos{{"ed_exercicio_encerrado", "N"},
                 {"ed_valor_m2_terreno", "50,00"},
                 {"ed_valor_minimo_iptu", "10,00"},
                 {"ed_vencimento_cota_unica", Weekday(hoje, 30).toString("ddMMyyyy")},
                 {"ed_vencimento_1a_parcela", Weekday(hoje, 30).toString("ddMMyyyy")},
                 {"ed_vencimento_2a_parcela", Weekday(hoje, 60).toString("ddMMyyyy")},
                 {"ed_vencimento_3a_parcela", Weekday(hoje, 90).toString("ddMMyyyy")}})
        if (Child<QWidget>(parametros, campo)->isEnabled())
            Type(parametros, campo, valor);
    // The factors' item values, the location factor's and the subtypes' values of the exercise (1: the plain
    // value of a property), a single rate.
    static const QRegularExpression item("^ed_f[a-z]_[a-z_]+_\\d+$");
    for (auto* edit : parametros->findChildren<QLineEdit*>())
        if (item.match(edit->objectName()).hasMatch() && edit->isEnabled())
            Type(parametros, edit->objectName().toUtf8().constData(), "1,00");
    for (const auto& [grade, editor] : {std::pair{"gridFatorLocalizacao", "ed_valor_fator_localizacao"},
                                        std::pair{"gridSubtipos", "ed_valor_subtipo"}}) {
        // The list is a grid of the grid manager: its rows in its table view.
        auto* lista = Child<QWidget>(parametros, grade);
        Reveal(lista);
        auto* tabela = lista->findChild<QTableView*>(QString(), Qt::FindDirectChildrenOnly);
        if (!tabela || !tabela->model())
            Fail(QString("no rows' table in ") + grade);
        QAbstractItemModel* modelo = tabela->model();
        int valor = -1;
        for (int c = 0; c < modelo->columnCount(); ++c)
            if (modelo->headerData(c, Qt::Horizontal).toString() == "VALOR")
                valor = c;
        if (valor < 0)
            Fail(QString("no column VALOR in ") + grade);
        // Each value stored with Enter, as its button "Salvar [ENTER]" says: the list read again shows it.
        for (int r = 0; r < modelo->rowCount(); ++r) {
            tabela->setCurrentIndex(modelo->index(r, 0));
            Type(parametros, editor, "1,0000");
            QTest::keyClick(Child<QLineEdit>(parametros, editor), Qt::Key_Return);
            Pause(100);
            if (modelo->index(r, valor).data().toString().isEmpty())
                Fail(QString("Enter in ") + editor + " stored nothing for row " + QString::number(r + 1));
        }
        Say(QString("values stored with Enter in ") + grade + ": " + QString::number(modelo->rowCount()));
    }
    for (auto* radio : parametros->findChildren<QAbstractButton*>())
        if (radio->text() == "Alíquota única") {
            Reveal(radio);
            QMetaObject::invokeMethod(radio, "click", Qt::QueuedConnection);
            Pause(200);
        }
    Type(parametros, "ed_aliquota_unica", "1,00");
    Reveal(Child<QWidget>(parametros, "ed_valor_minimo_iptu"));
    Pause(200);
    Shot(parametros, QString("%1-iptu-parametros.png").arg(FShot + 1, 2, 10, QChar('0')));
    FExpected = "Configurações salvas!";
    QPointer<QWidget> janela(parametros); // the window closes once saved
    Click(parametros, "btSalvar");
    Await("the exercise's save", [&] { return FSeen.contains(FExpected); });
    FExpected.clear();
    Pause(300);
    if (!Done("iptu-parametros-salvos", janela && janela->isVisible() ? janela.data() : nullptr))
        return false;

    QWidget* iptu = Menu("MenuIPTU", "FIPTUs");
    Answer("FIPTUNovoLote", [this](QWidget* AWindow) {
        Type(AWindow, "ed_descricao", "LOTE DO PRIMEIRO DIA");
        Pause(200);
        Say("batch: " + Texts(AWindow));
        Shot(AWindow, QString("%1-iptu-novo-lote.png").arg(FShot + 1, 2, 10, QChar('0')));
        Click(AWindow, "btCriarLote", false);
        return true;
    });
    FExpected = "Lote criado com sucesso!";
    Click(iptu, "btNovoLote");
    Await("the new batch", [&] { return Answered(); });
    Pause(500);
    if (!FSeen.contains(FExpected))
        Fail("the new batch did not say \"" + FExpected + "\"");
    FExpected.clear();
    if (!Done("iptu-lote", iptu))
        return false;

    FWindows << "FIPTUProcessarLancamento"
             << "FIPTUEmitirLancamentos";
    for (const auto& [botao, passo] :
         {std::pair{"btProcessar", "iptu-processado"}, std::pair{"btEmitir", "iptu-emitido"}}) {
        // The run's window closes by itself after a run without errors; one that stops on errors waits for
        // its "OK" and fails the walk with what it logged.
        const int vigia = Answer(
            QString(botao) == "btProcessar" ? "FIPTUProcessarLancamento" : "FIPTUEmitirLancamentos",
            [this, passo = QString(passo)](QWidget* AWindow) {
                auto* botao = Child<QPushButton>(AWindow, "bt_ok_cancelar");
                if (botao->text() != "OK" || !botao->isEnabled())
                    return false;
                Shot(AWindow, QString("%1-%2-janela.png").arg(FShot + 1, 2, 10, QChar('0')).arg(passo));
                Fail("the run " + AWindow->windowTitle() + " ended with errors: " + Texts(AWindow));
            });
        Click(iptu, botao);
        // The click returns once the run's window has closed (by itself, after a run without errors).
        Await(
            QString("the run of ") + botao, [&] { return QApplication::activeModalWidget() == nullptr; },
            120000);
        Forget(vigia);
        Pause(500);
        Say("counters: " + Child<QLabel>(iptu, "lb_processado")->text() + ", " +
            Child<QLabel>(iptu, "lb_emitido")->text() + ", " +
            Child<QLabel>(iptu, "lb_inconsistente")->text());
        if (!Done(passo, iptu))
            return false;
    }
    if (!Child<QLabel>(iptu, "lb_emitido")->text().endsWith("= 1"))
        Fail("the batch's property was not issued: " + Child<QLabel>(iptu, "lb_emitido")->text());

    if (Skip("iptu-carnes"))
        return true;
    // The slips: "Imprimir IPTU", "Carnês de IPTU".
    auto* imprimir = Child<QPushButton>(iptu, "btImprimir");
    QAction* carnes = nullptr;
    for (QAction* a : imprimir->menu()->actions())
        if (a->text() == "Carnês de IPTU")
            carnes = a;
    if (!carnes)
        Fail("no \"Carnês de IPTU\" under \"Imprimir IPTU\"");
    QPointer<QWidget> anterior = Find("ReportPreview");
    if (anterior)
        anterior->setObjectName("ReportPreviewDAM");
    // The slips' header and note, as the batch keeps them, confirmed.
    Answer("FLinhasCarneIPTU", [this](QWidget* AWindow) {
        Say("slips' lines: " + Child<QLineEdit>(AWindow, "ed_dam_linha1")->text() + " | " +
            Child<QLineEdit>(AWindow, "ed_dam_linha2")->text());
        Shot(AWindow, QString("%1-iptu-carne-linhas.png").arg(FShot + 1, 2, 10, QChar('0')));
        Click(AWindow, "btImprimir", false);
        return true;
    });
    Say("menu Imprimir IPTU > Carnês de IPTU");
    QMetaObject::invokeMethod(carnes, "trigger", Qt::QueuedConnection);
    Await("the slips' preview", [&] { return Find("ReportPreview") != nullptr; });
    Pause(500);
    QWidget* preview = Find("ReportPreview");
    Say("preview: " + preview->windowTitle());
    if (preview->windowTitle().startsWith("frx"))
        Fail("the slips' preview is titled " + preview->windowTitle());
    if (!Done("iptu-carne-visualizacao", preview))
        return false;
    const QString pdf = PrintPdf(preview, "iptu-carne.pdf");
    QStringList bars;
    for (const QString& code : PdfCodes(pdf))
        if (code.startsWith("I2/5:"))
            bars << code.mid(5);
    if (bars.isEmpty())
        Fail("the IPTU slips' PDF holds no bar code");
    Say("slips: " + QString::number(bars.size()) + " bar codes, the first " + bars.front());
    return Done("iptu-carne-pdf", preview);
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
