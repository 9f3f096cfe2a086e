// "Cadastro de Nota Fiscal Avulsa".
#include "UFCadNotaFiscal.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.ColumnWidths.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.DataGrid.h"
#include "Platform.Widgets.GridSource.h"
#include "UFCadContribuintes.h"
#include "UFCadNotaFiscal.Presenter.h"
#include "UFCadRegistro.h"
#include "UFCadTomadores.h"
#include "Vantrel.UI.Base.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Janelas.h"
#include "Vantrel.Utils.Dialog.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Nfse {

namespace {

// A line edit or lookup editor of the window, named, with its validator and length.
template <class E = QLineEdit>
E* EditCadastro(QWidget* APai, const char* ANome, const char* AValidador, int AMax) {
    // E is QLineEdit unless the caller names another class; the lookups pass TButtonEdit. Latin-1
    // is enough for the names and patterns because they are plain ASCII, while visible texts with
    // accents go through fromUtf8 or QStringLiteral elsewhere.
    auto* e = new E(APai);
    e->setObjectName(QString::fromLatin1(ANome));
    // A null pattern leaves the text free. The validator is a child of the edit and is deleted
    // with it. The patterns passed here accept an empty text too ("{0,7}" starts at zero), so Qt
    // still emits editingFinished when such a field is left blank.
    if (AValidador)
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(AValidador)), e));
    e->setMaxLength(AMax);
    return e;
}

// Labels created without a text stay blank until Mostrar fills them from the presenter's strings.
QLabel* Rotulo(QWidget* APai, const char* ANome, const QString& ATexto = {}) {
    auto* l = new QLabel(ATexto, APai);
    l->setObjectName(QString::fromLatin1(ANome));
    return l;
}

// Marks a control as required: tag 1 with red on pale yellow, or tag 0 with default-constructed
// colours. Mostrar calls it again on each refresh, so a field can turn required and back as the
// rules change.
void Obrigatorio(QWidget* AControle, bool AObrigatorio) {
    Platform::Widgets::SetTag(AControle, AObrigatorio ? 1 : 0);
    Platform::Widgets::SetColors(AControle, AObrigatorio ? QColor(255, 0, 0) : QColor(),
                                 AObrigatorio ? QColor(255, 255, 225) : QColor());
}

// The colours of "Visualizar Impostos não adicionados": red and plain, blue and underlined under the mouse.
void RealcarLink(QLabel* ALabel, bool ASobre) {
    // The whole style sheet is replaced on each call, so both states must name colour and
    // decoration; a state that left one out would lose it.
    ALabel->setStyleSheet(ASobre ? QStringLiteral("color: rgb(0, 0, 255); text-decoration: underline;")
                                 : QStringLiteral("color: rgb(255, 0, 0); text-decoration: none;"));
    if (ASobre)
        ALabel->setCursor(Qt::PointingHandCursor);
    else
        ALabel->unsetCursor();
}

// The payment-slip list of a provider with debts, opened by its class name with the provider, the server's
// date as due date and the debt query set before it shows.
void AbrirDebitosPrestador(int AIdContribuinte, const std::string& AData) {
    // The id and the date are captured by value, because the request may call the procedure after
    // this function's arguments are gone.
    Zuv::Ui::TFormCadastroEntry pedido;
    pedido.BeforeShowProc = [AIdContribuinte, AData](const Zuv::Ui::TBeforeShowArgs& AArgs) {
        QWidget* tela = AArgs.Form();
        tela->setProperty("id_contribuinte", AIdContribuinte);
        tela->setProperty("data_vencimento", QString::fromStdString(AData));
        tela->setProperty("consulta_debito", true);
    };
    Zuv::Ui::FormManager().AbrirTela("TFDAMs", pedido);
}

// Every open register window has a name of its own, so the lookups of two windows never share a binding.
QString NomeJanelaNota() {
    // The counter only grows: the first window keeps the plain name, the second becomes
    // FCadNotaFiscal_2, and the number of a closed window is not used again in the same run. The
    // grids' view keys are built from this name as well.
    static int janelas = 0;
    return ++janelas == 1 ? QStringLiteral("FCadNotaFiscal")
                          : QStringLiteral("FCadNotaFiscal_%1").arg(janelas);
}

// Writes presenter state into a field without disturbing the user. A focused field is left alone,
// since setText would move the cursor and replace what is being typed; its new value shows at the
// next refresh after the focus has moved. Signals are blocked so that the write is not taken for a
// change by the user.
void Definir(QLineEdit* AEdit, const std::string& ATexto) {
    if (AEdit->hasFocus())
        return;
    QSignalBlocker bloqueio(AEdit);
    AEdit->setText(QString::fromStdString(ATexto));
}

} // namespace

// Builds the widgets first and wires their handlers after them. The presenter does not exist yet:
// Iniciar creates it, so the handlers test FPresenter before using it, or sit behind a menu entry
// that is enabled only when there is one.
TFCadNotaFiscal::TFCadNotaFiscal(QWidget* AParent) : QWidget(AParent) {
    // The name must be set before the grids are built, because their view keys start with
    // objectName().
    setObjectName(NomeJanelaNota());
    setWindowTitle(QStringLiteral("Cadastro de Nota Fiscal Avulsa"));
    using Platform::Widgets::TMaskEdit;
    using Platform::Widgets::TMaskKind;

    gbDatas = new QGroupBox(this);
    ed_codigo = EditCadastro(gbDatas, "ed_codigo", "[0-9]{0,10}", 10);
    lbNotaSerie = Rotulo(gbDatas, "lbNotaSerie", QStringLiteral("001"));
    ed_data_emissao = new TMaskEdit(TMaskKind::mkData, gbDatas);
    ed_data_emissao->setObjectName(QStringLiteral("ed_data_emissao"));
    ed_data_vencimento = new TMaskEdit(TMaskKind::mkData, gbDatas);
    ed_data_vencimento->setObjectName(QStringLiteral("ed_data_vencimento"));
    auto* datas = new QHBoxLayout(gbDatas);
    // The order of this list is the order on screen, left to right. The captions are narrow UTF-8
    // literals, so they need fromUtf8 for the accents.
    for (auto [texto, w] :
         std::initializer_list<std::pair<const char*, QWidget*>>{{"Código:", ed_codigo},
                                                                 {"Série:", lbNotaSerie},
                                                                 {"Data Emissão:", ed_data_emissao},
                                                                 {"Data Vencimento:", ed_data_vencimento}}) {
        datas->addWidget(new QLabel(QString::fromUtf8(texto), gbDatas));
        datas->addWidget(w);
    }
    datas->addStretch();

    gbPrestador = new QGroupBox(QStringLiteral("Prestador do Serviço"), this);
    // Seven digits at most, the same limit as for the service and taker codes, and digits only, so
    // no sign or separator reaches the presenter from typing.
    ed_prestador = EditCadastro<Platform::Widgets::TButtonEdit>(gbPrestador, "ed_prestador", "[0-9]{0,7}", 7);
    lb_prestador = Rotulo(gbPrestador, "lb_prestador");
    lb_cpf_cnpj_prestador = Rotulo(gbPrestador, "lb_cpf_cnpj_prestador");
    ed_servico = EditCadastro<Platform::Widgets::TButtonEdit>(gbPrestador, "ed_servico", "[0-9]{0,7}", 7);
    lb_servico = Rotulo(gbPrestador, "lb_servico");
    lb_prestador_obs = Rotulo(gbPrestador, "lb_prestador_obs");
    ed_lcp116 = EditCadastro<Platform::Widgets::TButtonEdit>(gbPrestador, "ed_lcp116", nullptr, 5);
    // The mask asks for two digits, a dot and two digits, as in "07.02", and takes the place of a
    // validator. QLineEdit::text() drops the blanks but keeps the dot: an untouched field reads
    // "." and a half-typed one "07.", so this text is not empty even when nothing was typed.
    ed_lcp116->setInputMask(QStringLiteral("99.99;_"));
    lb_lcp116 = Rotulo(gbPrestador, "lb_lcp116");
    lbLcp116 = Rotulo(gbPrestador, "lbLcp116", QStringLiteral("LC 116/03:"));
    auto* gp = new QGridLayout(gbPrestador);
    gp->addWidget(new QLabel(QStringLiteral("Código...:"), gbPrestador), 0, 0);
    gp->addWidget(ed_prestador, 0, 1);
    gp->addWidget(lb_prestador, 0, 2);
    gp->addWidget(new QLabel(QStringLiteral("CPF/CNPJ.:"), gbPrestador), 1, 0);
    gp->addWidget(lb_cpf_cnpj_prestador, 1, 1, 1, 2);
    gp->addWidget(new QLabel(QStringLiteral("Serviço..:"), gbPrestador), 2, 0);
    gp->addWidget(ed_servico, 2, 1);
    gp->addWidget(lb_servico, 2, 2);
    gp->addWidget(lbLcp116, 3, 0);
    gp->addWidget(ed_lcp116, 3, 1);
    gp->addWidget(lb_lcp116, 3, 2);
    gp->addWidget(new QLabel(QStringLiteral("OBS......:"), gbPrestador), 4, 0);
    gp->addWidget(lb_prestador_obs, 4, 1, 1, 2);
    // The spare width goes to the column of the names, so the code edits keep their size when the
    // window grows.
    gp->setColumnStretch(2, 1);

    gbTomador = new QGroupBox(QStringLiteral("Tomador do Serviço"), this);
    ed_tomador = EditCadastro<Platform::Widgets::TButtonEdit>(gbTomador, "ed_tomador", "[0-9]{0,7}", 7);
    lb_tomador = Rotulo(gbTomador, "lb_tomador");
    lb_cpf_cnpj_tomador = Rotulo(gbTomador, "lb_cpf_cnpj_tomador");
    lb_orgao_publico = Rotulo(gbTomador, "lb_orgao_publico");
    ed_tipo_recibo = new QComboBox(gbTomador);
    ed_tipo_recibo->setObjectName(QStringLiteral("ed_tipo_recibo"));
    // The first letter of each text is stored as the item's data: "B", "L" or "S". Mostrar finds
    // the entry by that letter and the activated handler passes it on, so a reworded entry must
    // still begin with its letter.
    for (const char* t : {"B - Recibo no bruto", "L - Recibo no líquido",
                          "S - Recibo no líquido com ISS e IR em DAMs separados"})
        ed_tipo_recibo->addItem(QString::fromUtf8(t), QString::fromUtf8(t).left(1));
    auto* gt = new QGridLayout(gbTomador);
    gt->addWidget(new QLabel(QStringLiteral("Código...:"), gbTomador), 0, 0);
    gt->addWidget(ed_tomador, 0, 1);
    gt->addWidget(lb_tomador, 0, 2);
    gt->addWidget(new QLabel(QStringLiteral("CPF/CNPJ.:"), gbTomador), 1, 0);
    gt->addWidget(lb_cpf_cnpj_tomador, 1, 1);
    gt->addWidget(new QLabel(QStringLiteral("Órgão Público:"), gbTomador), 1, 2);
    gt->addWidget(lb_orgao_publico, 1, 3);
    gt->addWidget(new QLabel(QStringLiteral("Tipo de Recibo:"), gbTomador), 2, 0);
    gt->addWidget(ed_tipo_recibo, 2, 1, 1, 3);
    gt->setColumnStretch(2, 1);

    gbServicos = new QGroupBox(QStringLiteral("Serviços"), this);
    ed_servico_descricao = EditCadastro(gbServicos, "ed_servico_descricao", nullptr, 100);
    ed_servico_unidade = EditCadastro(gbServicos, "ed_servico_unidade", nullptr, 5);
    // Dots may stand anywhere before the comma, so the pattern filters characters and does not
    // check the grouping: "1.234,50" passes, and so does "12.34,5". At most 12 characters, a comma
    // and 2 decimals fit, 15 in all, which is under the length limit of 16. The text goes to the
    // presenter as typed.
    ed_servico_quantidade =
        EditCadastro(gbServicos, "ed_servico_quantidade", "[0-9.]{0,12}(,[0-9]{0,2})?", 16);
    // The same form as the quantity with a longer whole part: 15 characters, a comma and 2
    // decimals make 18.
    ed_servico_valor = EditCadastro(gbServicos, "ed_servico_valor", "[0-9.]{0,15}(,[0-9]{0,2})?", 19);
    bt_adicionar_servico = new QPushButton(QStringLiteral("+"), gbServicos);
    bt_adicionar_servico->setObjectName(QStringLiteral("bt_adicionar_servico"));
    gridServicos = new Zuv::Ui::TServerGridView(QStringLiteral("gridServicos"), {}, nullptr,
                                                &Zuv::Ui::cxGridManager(), gbServicos);
    // The key carries the window's own name, so the first window uses
    // "FCadNotaFiscal.viewServicos" and the second "FCadNotaFiscal_2.viewServicos".
    gridServicos->SetViewKey(objectName().toStdString() + ".viewServicos");
    {
        using Zuv::Ui::ColunaGrade;
        using K = Zuv::Ui::TGridFieldKind;
        // Mostrar pushes six values a row in exactly this order, the hidden "ordem" first. A
        // column added, removed or moved here needs the same change there, or the values land
        // under the wrong titles.
        gridServicos->DefineColumns(
            {ColunaGrade("ordem", "ORDEM", K::Numero).Oculta(),
             ColunaGrade("descricao", "DESCRIÇÃO").Longa("DESCRIÇÃO DO SERVIÇO"),
             ColunaGrade("unidade", "UND").Longa("UNIDADE").Centrada(),
             ColunaGrade("quantidade", "QTDE", K::Numero).Formato("#,0.00").Longa("QUANTIDADE").Centrada(),
             ColunaGrade("valor_unitario", "VALOR UN", K::Numero).Formato("#,0.00").Longa("VALOR UNITÁRIO"),
             ColunaGrade("valor_total", "VALOR TOTAL", K::Numero).Formato("#,0.00")});
    }
    // Without this policy Qt does not emit customContextMenuRequested, and the edit and delete
    // menu would not open.
    gridServicos->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* gs = new QGridLayout(gbServicos);
    gs->addWidget(new QLabel(QStringLiteral("Descrição do Serviço"), gbServicos), 0, 0);
    gs->addWidget(new QLabel(QStringLiteral("Und."), gbServicos), 0, 1);
    gs->addWidget(new QLabel(QStringLiteral("Qtde."), gbServicos), 0, 2);
    gs->addWidget(new QLabel(QStringLiteral("Valor Unitário"), gbServicos), 0, 3);
    gs->addWidget(ed_servico_descricao, 1, 0);
    gs->addWidget(ed_servico_unidade, 1, 1);
    gs->addWidget(ed_servico_quantidade, 1, 2);
    gs->addWidget(ed_servico_valor, 1, 3);
    gs->addWidget(bt_adicionar_servico, 1, 4);
    gs->addWidget(gridServicos, 2, 0, 1, 5);
    gs->setColumnStretch(0, 1);

    gbImpostos = new QGroupBox(QStringLiteral("Impostos"), this);
    gridImpostos = new Zuv::Ui::TServerGridView(QStringLiteral("gridImpostos"), {}, nullptr,
                                                &Zuv::Ui::cxGridManager(), gbImpostos);
    gridImpostos->SetViewKey(objectName().toStdString() + ".viewImpostos");
    {
        // The five columns the clerk reads; the engine's other fields travel hidden and are not offered.
        using K = Zuv::Ui::TGridFieldKind;
        // Keyed by field name, so the titles do not depend on the order in which the engine lists
        // its fields.
        const std::map<std::string, Zuv::Ui::RGridColumnInfo> titulos = {
            {"codigo_receita", Zuv::Ui::ColunaGrade("codigo_receita", "CÓDIGO").Longa("CÓDIGO DA RECEITA")},
            {"descricao", Zuv::Ui::ColunaGrade("descricao", "DESCRIÇÃO")},
            {"base_calculo_descricao", Zuv::Ui::ColunaGrade("base_calculo_descricao", "BASE CÁLCULO")},
            {"referencia_descricao", Zuv::Ui::ColunaGrade("referencia_descricao", "REFERÊNCIA")},
            {"valor", Zuv::Ui::ColunaGrade("valor", "VALOR", K::Numero)
                          .Mascara(Platform::Widgets::TGridDisplayMask::Moeda)}};
        std::vector<Zuv::Ui::RGridColumnInfo> colunas;
        // The columns are created in the engine's order, one for each field. A field missing from
        // the map still gets its column, with the field name as title, instead of being skipped.
        for (const auto& campo : Zuv::Nfse::TCalculoImpostosNota::CamposGrade()) {
            const auto it = titulos.find(campo);
            colunas.push_back(it != titulos.end() ? it->second
                                                  : Zuv::Ui::ColunaGrade(campo, campo).NaoPersonalizavel());
        }
        gridImpostos->DefineColumns(std::move(colunas));
        // The engine's rows keep its own order of fields; the clerk reads them in the grid's order.
        std::vector<int> ordem;
        for (const char* campo :
             {"codigo_receita", "descricao", "base_calculo_descricao", "referencia_descricao", "valor"})
            ordem.push_back(gridImpostos->ColumnIndex(campo));
        // This has to follow DefineColumns, because ColumnIndex can look up the fields only once
        // the columns exist.
        gridImpostos->MoveChooserColumns(ordem);
    }
    lbImpostosNaoAdicionados =
        Rotulo(gbImpostos, "lbImpostosNaoAdicionados", QStringLiteral("Visualizar Impostos não adicionados"));
    lbImpostosNaoAdicionados->setTextFormat(Qt::PlainText);
    RealcarLink(lbImpostosNaoAdicionados, false);
    // A QLabel has no clicked signal and no hover signal, so eventFilter watches the mouse
    // entering, leaving and being released on it.
    lbImpostosNaoAdicionados->installEventFilter(this);
    auto* gi = new QVBoxLayout(gbImpostos);
    gi->addWidget(gridImpostos);
    gi->addWidget(lbImpostosNaoAdicionados);

    gbDetalhamento = new QGroupBox(QStringLiteral("Detalhamento do Cálculo do Imposto"), this);
    ed_detalhamento_calculo_imposto = new QPlainTextEdit(gbDetalhamento);
    ed_detalhamento_calculo_imposto->setObjectName(QStringLiteral("ed_detalhamento_calculo_imposto"));
    ed_detalhamento_calculo_imposto->setReadOnly(true);
    // Without wrapping, and in a fixed-width font, the lines of a computation keep their columns
    // under one another; long lines scroll sideways.
    ed_detalhamento_calculo_imposto->setLineWrapMode(QPlainTextEdit::NoWrap);
    ed_detalhamento_calculo_imposto->setFont(QFont(QStringLiteral("Monospace")));
    (new QVBoxLayout(gbDetalhamento))->addWidget(ed_detalhamento_calculo_imposto);

    // The zero amounts stand until the first Mostrar; from then on the presenter supplies the
    // formatted totals.
    lbTotalServicos = Rotulo(this, "lbTotalServicos", QStringLiteral("R$ 0,00"));
    lbTotalImpostos = Rotulo(this, "lbTotalImpostos", QStringLiteral("R$ 0,00"));
    lbTotalNota = Rotulo(this, "lbTotalNota", QStringLiteral("R$ 0,00"));
    auto* totais = new QFormLayout;
    totais->addRow(QStringLiteral("Total em Serviços:"), lbTotalServicos);
    totais->addRow(QStringLiteral("Total em Impostos/Taxas:"), lbTotalImpostos);
    totais->addRow(QStringLiteral("TOTAL DA NOTA:"), lbTotalNota);

    pcPaginas = new QTabWidget(this);
    FPaginaHistorico = new QWidget(pcPaginas);
    ed_historico = new QPlainTextEdit(FPaginaHistorico);
    ed_historico->setObjectName(QStringLiteral("ed_historico"));
    (new QVBoxLayout(FPaginaHistorico))->addWidget(ed_historico);
    FPaginaObra = new QWidget(pcPaginas);
    ed_obra_tipo_identificacao = new QComboBox(FPaginaObra);
    ed_obra_tipo_identificacao->setObjectName(QStringLiteral("ed_obra_tipo_identificacao"));
    // The blank first entry makes the combo's index equal to the identification type: 0 for none,
    // then 1, 2 and 3. Mostrar sets the index straight from ObraPagina, so the entries must keep
    // these positions.
    ed_obra_tipo_identificacao->addItem(QString());
    for (const char* t : {"1 - Código Nacional de Obra (CNO) ou Cadastro Específico do INSS (CEI)",
                          "2 - Cadastro Imobiliário Brasileiro (CIB)", "3 - Endereço da Obra"})
        ed_obra_tipo_identificacao->addItem(QString::fromUtf8(t));
    pcObra = new QStackedWidget(FPaginaObra);
    // An empty page for type 0, so that the stack shows no field until a type of identification is
    // chosen.
    auto* semObra = new QWidget(pcObra);
    auto* pCno = new QWidget(pcObra);
    pCno->setObjectName(QStringLiteral("page_cno_cei"));
    ed_obra_cno_cei = EditCadastro(pCno, "ed_obra_cno_cei", nullptr, 30);
    (new QFormLayout(pCno))->addRow(QStringLiteral("CNO/CEI:"), ed_obra_cno_cei);
    auto* pCib = new QWidget(pcObra);
    pCib->setObjectName(QStringLiteral("page_cib"));
    ed_obra_cib = EditCadastro(pCib, "ed_obra_cib", nullptr, 8);
    (new QFormLayout(pCib))->addRow(QStringLiteral("CIB:"), ed_obra_cib);
    auto* pEnd = new QWidget(pcObra);
    pEnd->setObjectName(QStringLiteral("page_endereco"));
    ed_obra_cep = new TMaskEdit(TMaskKind::mkCEP, pEnd);
    ed_obra_cep->setObjectName(QStringLiteral("ed_obra_cep"));
    ed_obra_logradouro = EditCadastro(pEnd, "ed_obra_logradouro", nullptr, 255);
    ed_obra_numero = EditCadastro(pEnd, "ed_obra_numero", nullptr, 60);
    ed_obra_bairro = EditCadastro(pEnd, "ed_obra_bairro", nullptr, 60);
    auto* fe = new QFormLayout(pEnd);
    fe->addRow(QStringLiteral("CEP.......:"), ed_obra_cep);
    fe->addRow(QStringLiteral("Logradouro:"), ed_obra_logradouro);
    fe->addRow(QStringLiteral("Número....:"), ed_obra_numero);
    fe->addRow(QStringLiteral("Bairro:"), ed_obra_bairro);
    // The order of adding gives the page numbers 0 to 3, which must match the combo's entries:
    // type 2 selects the CIB entry and the CIB page with the same number.
    for (QWidget* p : {semObra, pCno, pCib, pEnd})
        pcObra->addWidget(p);
    auto* fo = new QFormLayout(FPaginaObra);
    fo->addRow(QStringLiteral("Tipo de Identificação:"), ed_obra_tipo_identificacao);
    fo->addRow(pcObra);
    // "Histórico" is tab 0 and "Dados da Obra" is tab 1. Iniciar disables the tabs and Mostrar
    // hides the second one by these numbers, so a tab inserted before them would shift both.
    pcPaginas->addTab(FPaginaHistorico, QStringLiteral("Histórico"));
    pcPaginas->addTab(FPaginaObra, QStringLiteral("Dados da Obra"));

    // The item's and the work's texts are typed in capitals, as they are stored.
    for (QLineEdit* e : {ed_servico_descricao, ed_servico_unidade, ed_obra_cno_cei, ed_obra_cib,
                         ed_obra_logradouro, ed_obra_numero, ed_obra_bairro})
        ForcarMaiusculas(e);

    btSalvar = new QPushButton(QStringLiteral("Salvar"), this);
    btSalvar->setObjectName(QStringLiteral("btSalvar"));
    btFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btSalvar);
    botoes->addWidget(btFechar);

    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(gbPrestador);
    esquerda->addWidget(gbTomador);
    esquerda->addWidget(gbServicos, 1);
    auto* direita = new QVBoxLayout;
    direita->addWidget(gbImpostos, 1);
    direita->addWidget(gbDetalhamento, 1);
    direita->addLayout(totais);
    // The left column gets three parts of the width and the right one two.
    auto* meio = new QHBoxLayout;
    meio->addLayout(esquerda, 3);
    meio->addLayout(direita, 2);
    // The invoice's fields scroll on a screen lower than they need; "Salvar" and "Fechar" stay in sight below
    // them.
    auto* campos = new QWidget(this);
    campos->setObjectName(QStringLiteral("pnCampos"));
    auto* conteudo = new QVBoxLayout(campos);
    conteudo->setContentsMargins(0, 0, 0, 0);
    conteudo->addWidget(gbDatas);
    conteudo->addLayout(meio, 1);
    conteudo->addWidget(pcPaginas);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Zuv::Ui::AreaRolavel(campos, this), 1);
    layout->addLayout(botoes);

    // What the user does goes to the presenter; the window then shows its state again. The lookups' codes
    // come through the lookup binder (RegistrarButtonEdits); the provider's debts are asked about for the
    // code typed when the field is left, before the binder's own check.
    ed_prestador->OnExit = [this] {
        if (FPresenter)
            Acao([this] { FPresenter->SairPrestador(ed_prestador->text().toStdString()); });
    };
    connect(ed_codigo, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the focus goes to "Fechar". Checking the code then would
        // pull the focus back and keep the user from closing the window with a mouse click.
        if (!FPresenter || btFechar->hasFocus())
            return;
        // It starts as true, so the focus goes back only when SairCodigo itself answers false.
        bool ok = true;
        // Acao refreshes the window before the focus returns. While the field is unfocused,
        // Definir can still write the presenter's code into it; once it has the focus again it is
        // left alone.
        Acao([&] { ok = FPresenter->SairCodigo(ed_codigo->text().toStdString()); });
        if (!ok)
            ed_codigo->setFocus();
    });
    // The same pattern as for the code, but with no exception for "Fechar": an impossible date
    // brings the focus back wherever it was going.
    connect(ed_data_emissao, &QLineEdit::editingFinished, this, [this] {
        bool ok = true;
        if (FPresenter)
            Acao([&] { ok = FPresenter->SairDataEmissao(ed_data_emissao->text().toStdString()); });
        if (!ok)
            ed_data_emissao->setFocus();
    });
    // The result is not used here, so leaving the due date does not hold the focus as the emission
    // date does.
    connect(ed_data_vencimento, &QLineEdit::editingFinished, this, [this] {
        if (FPresenter)
            Acao([this] { FPresenter->SairDataVencimento(ed_data_vencimento->text().toStdString()); });
    });
    // activated fires for a choice by the user and not for setCurrentIndex, so the refresh in
    // Mostrar does not come back as a new choice.
    connect(ed_tipo_recibo, qOverload<int>(&QComboBox::activated), this, [this] {
        if (FPresenter)
            Acao([this] {
                // The item's data is the single letter, not the text on screen.
                FPresenter->SetTipoRecibo(ed_tipo_recibo->currentData().toString().toStdString());
            });
    });
    // Here the presenter gets the entry's whole text, such as "3 - Endereço da Obra", or an empty
    // text for the blank entry, unlike the receipt type with its letter.
    connect(ed_obra_tipo_identificacao, qOverload<int>(&QComboBox::activated), this, [this] {
        if (FPresenter)
            Acao(
                [this] { FPresenter->SetObraTipo(ed_obra_tipo_identificacao->currentText().toStdString()); });
    });
    // Stored at each keystroke without Acao, so a long text does not refresh the whole window for
    // every letter. setPlainText in Iniciar also passes through here and stores the same text
    // again.
    connect(ed_historico, &QPlainTextEdit::textChanged, this, [this] {
        if (FPresenter)
            FPresenter->SetHistorico(ed_historico->toPlainText().toStdString());
    });
    for (auto [edit, campo] : std::initializer_list<std::pair<QLineEdit*, TCampoCadastroNota>>{
             {ed_obra_cno_cei, TCampoCadastroNota::ObraCnoCei},
             {ed_obra_cib, TCampoCadastroNota::ObraCib},
             {ed_obra_cep, TCampoCadastroNota::ObraCep},
             {ed_obra_logradouro, TCampoCadastroNota::ObraLogradouro},
             {ed_obra_numero, TCampoCadastroNota::ObraNumero},
             {ed_obra_bairro, TCampoCadastroNota::ObraBairro}}) {
        // Named copies, because a C++17 lambda cannot capture structured bindings; they also
        // outlive the temporary list that the loop runs over.
        QLineEdit* e = edit;
        const TCampoCadastroNota c = campo;
        // textEdited reports typing only, not setText, so the values Mostrar writes do not return
        // as edits. As with the history text, the value is stored without a refresh.
        connect(e, &QLineEdit::textEdited, this, [this, e, c] {
            if (FPresenter)
                FPresenter->SetObraCampo(c, e->text().toStdString());
        });
    }
    connect(bt_adicionar_servico, &QPushButton::clicked, this, [this] {
        if (!FPresenter)
            return;
        // The presenter reads the item from its own four strings, so the inputs must be copied
        // before AdicionarServico runs. These inputs have no handler of their own that would have
        // done it earlier.
        FPresenter->ItemDescricao = ed_servico_descricao->text().toStdString();
        FPresenter->ItemUnidade = ed_servico_unidade->text().toStdString();
        FPresenter->ItemQuantidade = ed_servico_quantidade->text().toStdString();
        FPresenter->ItemValor = ed_servico_valor->text().toStdString();
        TCampoCadastroNota foco = TCampoCadastroNota::Nenhum;
        Acao([&] { FPresenter->AdicionarServico(&foco); });
        // The focus moves after the refresh. When nothing is missing the field stays at Nenhum,
        // and Focar then does nothing.
        Focar(static_cast<int>(foco));
    });
    // Shared by the double click and the menu entry. The row test covers a double click or a menu
    // opened with no current row.
    const auto editar = [this] {
        if (FPresenter && gridServicos->CurrentRow() >= 0)
            Acao([this] { FPresenter->EditarServico(gridServicos->CurrentRow()); });
    };
    gridServicos->OnDblClick = editar;
    connect(gridServicos, &QWidget::customContextMenuRequested, this, [this, editar](const QPoint& APos) {
        // The menu is built anew at each request and lives on the stack: exec blocks until it
        // closes, so its actions exist as long as they are needed and go away with it.
        QMenu menu(this);
        auto* e = menu.addAction(QStringLiteral("Editar Serviço"), this, editar);
        auto* x = menu.addAction(QStringLiteral("Excluir Serviço"), this, [this] {
            Acao([this] { FPresenter->ExcluirServico(gridServicos->CurrentRow()); });
        });
        // Both entries depend on the presenter being there and holding items. The delete action
        // relies on this, since it uses FPresenter with no test of its own.
        const bool linhas = FPresenter && FPresenter->ItensMenuHabilitados();
        e->setEnabled(linhas);
        x->setEnabled(linhas);
        menu.exec(gridServicos->mapToGlobal(APos));
    });
    // The taxes grid entered, a row clicked or the current row moved: that charge's computation in the memo.
    // A double click edits the current item, as on the items grid.
    const auto imposto = [this] {
        // FMostrando is true while Mostrar refills this grid. The current row also moves then, and
        // without this test that would count as a selection by the user and replace the memo.
        if (!FPresenter || FMostrando)
            return;
        // RunGuarded with a refresh of the memo alone, not Acao: a full Mostrar would refill the
        // very grid whose row is changing.
        RunGuarded([this] { FPresenter->SelecionarImposto(gridImpostos->CurrentRow()); });
        MostrarDetalhamento();
    };
    // Needed beside the row change below: a click on the row that is already current changes no
    // row, yet must bring its computation back after the memo has shown something else.
    connect(&gridImpostos->Table(), &QAbstractItemView::clicked, this, imposto);
    // The connection belongs to the selection model the table has at this moment. Calling setModel
    // on the table later would give it a new one without this connection.
    connect(gridImpostos->Table().selectionModel(), &QItemSelectionModel::currentRowChanged, this, imposto);
    gridImpostos->Table().installEventFilter(this);
    connect(&gridImpostos->Table(), &QAbstractItemView::doubleClicked, this, [this] {
        if (!FPresenter)
            return;
        // With no current item the last one is edited: three items give row 2, and an empty list
        // gives -1, which the test below turns away.
        const int linha =
            gridServicos->CurrentRow() >= 0 ? gridServicos->CurrentRow() : gridServicos->RecordCount() - 1;
        if (linha >= 0)
            Acao([this, linha] { FPresenter->EditarServico(linha); });
    });
    // For the FocusIn event, on which eventFilter corrects the due date.
    ed_data_vencimento->installEventFilter(this);
    connect(btSalvar, &QPushButton::clicked, this, [this] {
        if (!FPresenter)
            return;
        TCampoCadastroNota foco = TCampoCadastroNota::Nenhum;
        // It starts as false, so the window closes only after Salvar has returned true. In any
        // other case it stays open with the data as entered.
        bool salvo = false;
        Acao([&] { salvo = FPresenter->Salvar(&foco); });
        if (salvo)
            close();
        else
            Focar(static_cast<int>(foco));
    });
    connect(btFechar, &QPushButton::clicked, this, &QWidget::close);
    btSalvar->setToolTip(QStringLiteral("[F4] Salvar"));
    // F4 saves as on the other register windows, whichever field has the focus (a drop-down's own F4
    // included).
    new Zuv::Ui::TKeyPreview(this, [this](QKeyEvent* AEvento) {
        // Returning false hands the key on as usual. A disabled button, as in view mode, therefore
        // switches off the shortcut too.
        if (AEvento->key() != Qt::Key_F4 || AEvento->modifiers() != Qt::NoModifier ||
            !btSalvar->isEnabled() || !btSalvar->isVisible())
            return false;
        // Moving the focus first makes the field being edited lose it, so its editingFinished
        // handler passes the last value to the presenter before the save reads it. A click alone
        // would save without that value.
        btSalvar->setFocus();
        btSalvar->click();
        return true;
    });
    resize(968, 702);
}

TFCadNotaFiscal::~TFCadNotaFiscal() {
    // The widgets closing with the window (a field losing the focus) report nothing to it any more.
    for (QObject* filho : findChildren<QObject*>())
        filho->disconnect(this);
    // These callbacks are plain function members and not Qt connections, so disconnect does not
    // reach them and they have to be emptied one by one.
    for (auto* edit : {ed_prestador, ed_servico, ed_lcp116, ed_tomador}) {
        edit->OnButtonClick = nullptr;
        edit->OnChange = nullptr;
        edit->OnExit = nullptr;
    }
    lbImpostosNaoAdicionados->removeEventFilter(this);
}

void TFCadNotaFiscal::RegistrarButtonEdits() {
    using Zuv::Ui::ButtonEditManager;
    using Zuv::Ui::TObjectRef;
    namespace R = Zuv::Ui::Registers;
    namespace M = Zuv::Model;
    using E = Zuv::Ui::TStateOfVisualComponents;
    // The binder finds the record in the register's own list; the presenter then takes it by its code from
    // the invoice's data-access object, whose save writes it.
    const auto alterado = [this](Platform::Widgets::TButtonEdit* AEdit,
                                 bool (TCadNotaFiscalPresenter::*AInformar)(const std::string&, bool)) {
        // The inner lambda is kept by the binder after this function returns, so it captures the
        // edit and the method pointer by value. It passes false for AAvisar because the binder
        // shows the not-found message itself; otherwise the user would see it twice.
        return [this, AEdit, AInformar](const TObjectRef&, bool) {
            if (FPresenter)
                Acao([&] { ((*FPresenter).*AInformar)(AEdit->text().toStdString(), false); });
        };
    };
    auto& binder = ButtonEditManager();
    // The provider, service and taker share the handler made above and differ in the edit, the
    // label, the texts and the presenter method. An edit must be paired with its own method here,
    // since both take plain text and the compiler would accept a mix-up.
    binder.RegistrarButtonEdit<M::TContribuinte, R::TFCadContribuintes>(
        ed_prestador, lb_prestador, "", "Nome", "Escolha o Prestador do Serviço", "Prestador não encontrado!",
        Zuv::Ui::ModoPadraoLookup, true, "",
        alterado(ed_prestador, &TCadNotaFiscalPresenter::InformarPrestador));
    binder.RegistrarButtonEdit<M::TServico, R::TFCadServicos>(
        ed_servico, lb_servico, "", "Descricao", "Escolha o Serviço do Prestador do Serviço",
        "Serviço não encontrado!", Zuv::Ui::ModoPadraoLookup, true, "",
        alterado(ed_servico, &TCadNotaFiscalPresenter::InformarServico));
    // This lookup has its own handler because its text can be incomplete under the mask, and such
    // a text must not be looked up as a code.
    binder.RegistrarButtonEdit<M::TLcp116, R::TFCadTILCP116>(
        ed_lcp116, lb_lcp116, "", "Descricao", "Escolha o Serviço da Lei Complementar 116/2003",
        "Serviço da Lei Complementar 116/2003 não encontrado!",
        Zuv::Ui::TModo{E::modoSomenteBusca, E::pnlGrid}, true, "",
        [this](const TObjectRef&, bool AEncontrou) {
            // A partly typed code clears the item's label; a whole one found becomes the service's item.
            if (FPresenter)
                Acao([&] {
                    // In the second case only the label is emptied; CodigoLcp116 keeps its value,
                    // and the refresh at the end of Acao shows the blank label.
                    if (AEncontrou)
                        FPresenter->InformarLcp116(ed_lcp116->text().toStdString(), false);
                    else
                        FPresenter->lb_lcp116.clear();
                });
        });
    binder.RegistrarButtonEdit<M::TTomador, R::TFCadTomadores>(
        ed_tomador, lb_tomador, "", "Nome", "Escolha o Tomador do Serviço", "Tomador não encontrado!",
        Zuv::Ui::ModoPadraoLookup, true, "", alterado(ed_tomador, &TCadNotaFiscalPresenter::InformarTomador));
}

void TFCadNotaFiscal::showEvent(QShowEvent* AEvent) {
    // Qt sends this event each time the window is shown again, not just the first time, so both
    // steps below test whether they were done before.
    QWidget::showEvent(AEvent);
    // Both grids under the grid manager (the column menu, the chooser, the styles), the items with the sum of
    // their totals in the footer.
    auto& gerente = Zuv::Ui::cxGridManager();
    // The items grid stands for both: the two are registered together, so one test is enough.
    if (!gerente.IsRegistered(*gridServicos)) {
        RunGuarded([&] {
            gerente.RegisterView(*gridServicos);
            gerente.RegisterView(*gridImpostos);
            gerente.AddSummary(*gridServicos, {{"valor_total", Zuv::Ui::TSummaryKind::skSum}});
        });
    }
    // Bound once the window sits where it stays (an MDI child only once the host took it).
    if (!FButtonEditsRegistrados) {
        // The flag is set before the call, so a show event that comes during or after it does not
        // register the lookups a second time. F8 also waits for this flag.
        FButtonEditsRegistrados = true;
        RunGuarded([this] { RegistrarButtonEdits(); });
    }
}

void TFCadNotaFiscal::keyPressEvent(QKeyEvent* AEvento) {
    // F8 in a lookup opens its search window, as its button does.
    if (AEvento->key() == Qt::Key_F8) {
        // An edit that is disabled or hidden, such as the LC 116 code when the service needs none,
        // does not open its search. Without a match the key goes on to QWidget.
        for (auto* edit : {ed_prestador, ed_servico, ed_lcp116, ed_tomador})
            if (edit == focusWidget() && edit->isEnabled() && edit->isVisible() && FButtonEditsRegistrados) {
                edit->ClickButton();
                return;
            }
    }
    QWidget::keyPressEvent(AEvento);
}

bool TFCadNotaFiscal::eventFilter(QObject* AObjeto, QEvent* AEvento) {
    // The filter acts before the widget handles the event. The focus cases do not return true, so
    // the widget still receives its FocusIn and takes the focus normally.
    if (AEvento->type() == QEvent::FocusIn && FPresenter) {
        if (AObjeto == ed_data_vencimento) {
            // An emission date after the due date becomes the due date as the clerk enters it.
            RunGuarded([this] { FPresenter->EntrarDataVencimento(); });
            // The text is written directly because Definir would skip the field: it already has
            // the focus at this point. The blocker keeps the correction from looking like typing.
            QSignalBlocker bloqueio(ed_data_vencimento);
            ed_data_vencimento->setText(QString::fromStdString(FPresenter->TextoDataVencimento()));
        } else if (AObjeto == &gridImpostos->Table() && !FMostrando) {
            // Entering the grid with the keyboard need not change the current row, so neither
            // signal connected in the constructor would fire.
            RunGuarded([this] { FPresenter->SelecionarImposto(gridImpostos->CurrentRow()); });
            MostrarDetalhamento();
        }
    }
    if (AObjeto == lbImpostosNaoAdicionados) {
        switch (AEvento->type()) {
        case QEvent::Enter:
            RealcarLink(lbImpostosNaoAdicionados, true);
            break;
        case QEvent::Leave:
            RealcarLink(lbImpostosNaoAdicionados, false);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(AEvento)->button() == Qt::LeftButton && FPresenter) {
                RunGuarded([this] { FPresenter->ExibirImpostosNaoAdicionados(); });
                MostrarDetalhamento();
                // The click is used up here; the other events go on to the default handling, so
                // the label still reacts to them.
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(AObjeto, AEvento);
}

// To be called once after construction: it creates the presenter, locks the window for viewing,
// and shows the first state. Until then the window is an empty form whose handlers do nothing.
void TFCadNotaFiscal::Iniciar(const RPedidoCadastroNota& APedido) {
    if (!APedido.Titulo.empty())
        setWindowTitle(QString::fromStdString(APedido.Titulo));
    // If no presenter results, FPresenter stays null, and the tests that follow, like those in the
    // handlers, leave the window without function instead of failing on a null pointer.
    RunGuarded([&] {
        FPresenter = std::make_unique<TCadNotaFiscalPresenter>(APedido.Modo, APedido.IdNota,
                                                               APedido.IdNotaParaDuplicar);
    });
    if (FPresenter)
        FPresenter->AbrirDebitos = &AbrirDebitosPrestador;
    // Disabling the group boxes is enough for their contents: in Qt a child of a disabled parent
    // stays disabled even when setEnabled(true) is called on it, so the calls in Mostrar cannot
    // reopen a field here.
    if (FPresenter && FPresenter->Visualizando()) {
        // An issued or cancelled invoice is only looked at.
        for (QWidget* w : {static_cast<QWidget*>(gbDatas), static_cast<QWidget*>(gbPrestador),
                           static_cast<QWidget*>(gbTomador), static_cast<QWidget*>(gbServicos),
                           static_cast<QWidget*>(gbDetalhamento), static_cast<QWidget*>(gbImpostos)})
            w->setEnabled(false);
        pcPaginas->setTabEnabled(0, false);
        pcPaginas->setTabEnabled(1, false);
        // The F4 shortcut tests this same state, so it is switched off along with the button.
        btSalvar->setEnabled(false);
    }
    // The history text is set once here and not in Mostrar, since rewriting it at each refresh
    // would throw the cursor back to the start. From then on the text travels only from the editor
    // to the presenter.
    if (FPresenter)
        ed_historico->setPlainText(QString::fromStdString(FPresenter->Edicao().Historico));
    Mostrar();
}

// 0 stands both for a window without a presenter and for an invoice not saved yet.
int TFCadNotaFiscal::IdSalva() const {
    return FPresenter ? FPresenter->IdSalva() : 0;
}

// The path of the user's actions: run the rule, show the whole state again, then move the focus if
// the rule asked for it. The focus comes last because Mostrar may first have to enable or show the
// field it goes to.
void TFCadNotaFiscal::Acao(const std::function<void()>& AAcao) {
    RunGuarded(AAcao);
    Mostrar();
    if (FPresenter && FPresenter->FocoPendente != TCampoCadastroNota::Nenhum) {
        const auto campo = FPresenter->FocoPendente;
        // Cleared before the focus moves. Leaving the old field can fire its editingFinished,
        // whose handler calls Acao again; a value still set would start the same move once more.
        FPresenter->FocoPendente = TCampoCadastroNota::Nenhum;
        Focar(static_cast<int>(campo));
    }
}

// Takes the enumerator as a number. A new value in TCampoCadastroNota needs a case here, or the
// request falls to the default and moves nothing.
void TFCadNotaFiscal::Focar(int ACampo) {
    using C = TCampoCadastroNota;
    switch (static_cast<C>(ACampo)) {
    case C::Codigo:
        ed_codigo->setFocus();
        break;
    case C::DataEmissao:
        ed_data_emissao->setFocus();
        break;
    case C::DataVencimento:
        ed_data_vencimento->setFocus();
        break;
    case C::Prestador:
        ed_prestador->setFocus();
        break;
    case C::Servico:
        ed_servico->setFocus();
        break;
    case C::Lcp116:
        ed_lcp116->setFocus();
        break;
    case C::Tomador:
        ed_tomador->setFocus();
        break;
    case C::TipoRecibo:
        ed_tipo_recibo->setFocus();
        break;
    case C::ItemDescricao:
        ed_servico_descricao->setFocus();
        break;
    case C::ItemUnidade:
        ed_servico_unidade->setFocus();
        break;
    case C::ItemQuantidade:
        ed_servico_quantidade->setFocus();
        break;
    case C::ItemValor:
        ed_servico_valor->setFocus();
        break;
    case C::ObraTipo:
        // The page comes to front first, because a field on a hidden tab cannot visibly take the
        // focus. The inner page is already right, since Mostrar sets it before Focar is called.
        pcPaginas->setCurrentWidget(FPaginaObra), ed_obra_tipo_identificacao->setFocus();
        break;
    case C::ObraCnoCei:
        pcPaginas->setCurrentWidget(FPaginaObra), ed_obra_cno_cei->setFocus();
        break;
    case C::ObraCib:
        pcPaginas->setCurrentWidget(FPaginaObra), ed_obra_cib->setFocus();
        break;
    case C::ObraCep:
        pcPaginas->setCurrentWidget(FPaginaObra), ed_obra_cep->setFocus();
        break;
    case C::ObraLogradouro:
        pcPaginas->setCurrentWidget(FPaginaObra), ed_obra_logradouro->setFocus();
        break;
    case C::ObraNumero:
        pcPaginas->setCurrentWidget(FPaginaObra), ed_obra_numero->setFocus();
        break;
    case C::ObraBairro:
        pcPaginas->setCurrentWidget(FPaginaObra), ed_obra_bairro->setFocus();
        break;
    // Nenhum ends here, so callers can pass their result without testing it.
    default:
        break;
    }
}

// Refreshes the memo alone, for the events that must not refill the taxes grid; Mostrar ends its
// own work on that grid with this call.
void TFCadNotaFiscal::MostrarDetalhamento() {
    if (!FPresenter)
        return;
    gbDetalhamento->setTitle(QString::fromStdString(FPresenter->TituloDetalhamento()));
    const QString texto = QString::fromStdString(FPresenter->TextoDetalhamento());
    // An unchanged text is not written again, because setPlainText would reset the scroll position
    // and the selection at every refresh.
    if (ed_detalhamento_calculo_imposto->toPlainText() != texto)
        ed_detalhamento_calculo_imposto->setPlainText(texto);
}

void TFCadNotaFiscal::AtualizarTotais() {
    if (!FPresenter)
        return;
    lbTotalServicos->setText(QString::fromStdString(FPresenter->TotalServicos()));
    lbTotalImpostos->setText(QString::fromStdString(FPresenter->TotalImpostos()));
    lbTotalNota->setText(QString::fromStdString(FPresenter->TotalNota()));
}

// Writes the presenter's whole state to the widgets, after every Acao and at the start. It can run
// any number of times, so it must not set off the rules itself: hence the blocked signals, the
// skipped focused field and FMostrando.
void TFCadNotaFiscal::Mostrar() {
    if (!FPresenter)
        return;
    auto& p = *FPresenter;
    lbNotaSerie->setText(QString::fromStdString(p.Serie()));
    Definir(ed_codigo, p.TextoCodigo());
    ed_codigo->setEnabled(p.CodigoHabilitado());
    // The code is required exactly when it can be typed; otherwise it keeps the ordinary colours.
    Obrigatorio(ed_codigo, p.CodigoHabilitado());
    Definir(ed_data_emissao, p.TextoDataEmissao());
    Definir(ed_data_vencimento, p.TextoDataVencimento());
    // A lookup keeps a code that found nothing, so that the binder's message names it when the field is left.
    for (auto [edit, codigo] :
         std::initializer_list<std::pair<QLineEdit*, const std::string*>>{{ed_prestador, &p.CodigoPrestador},
                                                                          {ed_servico, &p.CodigoServico},
                                                                          {ed_tomador, &p.CodigoTomador}})
        if (!codigo->empty())
            Definir(edit, *codigo);
    // Labels are written even when empty, so the name and document of a record that was cleared do
    // not stay on screen.
    for (auto [l, t] : std::initializer_list<std::pair<QLabel*, const std::string*>>{
             {lb_prestador, &p.lb_prestador},
             {lb_cpf_cnpj_prestador, &p.lb_cpf_cnpj_prestador},
             {lb_servico, &p.lb_servico},
             {lb_prestador_obs, &p.lb_prestador_obs},
             {lb_lcp116, &p.lb_lcp116},
             {lb_tomador, &p.lb_tomador},
             {lb_cpf_cnpj_tomador, &p.lb_cpf_cnpj_tomador},
             {lb_orgao_publico, &p.lb_orgao_publico}})
        l->setText(QString::fromStdString(*t));
    // These five are required in every state, so the mark does not depend on the presenter.
    for (QWidget* w : {static_cast<QWidget*>(ed_prestador), static_cast<QWidget*>(ed_servico),
                       static_cast<QWidget*>(ed_tomador), static_cast<QWidget*>(ed_data_emissao),
                       static_cast<QWidget*>(ed_data_vencimento)})
        Obrigatorio(w, true);
    // The item's label takes the place of the hidden edit.
    if (auto* grade = qobject_cast<QGridLayout*>(gbPrestador->layout());
        grade && ed_lcp116->isVisibleTo(this) != p.Lcp116Visivel) {
        // Moved only when the visibility changes. The label must leave its old cell first;
        // removeWidget takes it out of the layout but does not delete it. With the edit hidden it
        // starts in column 1 and spans two, otherwise it sits in column 2.
        grade->removeWidget(lb_lcp116);
        if (p.Lcp116Visivel)
            grade->addWidget(lb_lcp116, 3, 2);
        else
            grade->addWidget(lb_lcp116, 3, 1, 1, 2);
    }
    // This has to come after the move above, which compares the edit's old visibility with the new
    // one.
    ed_lcp116->setVisible(p.Lcp116Visivel);
    ed_lcp116->setEnabled(p.Lcp116Visivel);
    Obrigatorio(ed_lcp116, p.Lcp116Visivel);
    {
        QSignalBlocker bloqueio(ed_tipo_recibo);
        // findData gives -1 for an empty or unknown letter, and the combo then shows no choice
        // instead of a wrong one.
        ed_tipo_recibo->setCurrentIndex(
            ed_tipo_recibo->findData(QString::fromStdString(p.Edicao().TipoRecibo)));
    }
    ed_tipo_recibo->setEnabled(p.TipoReciboHabilitado);
    Obrigatorio(ed_tipo_recibo, p.TipoReciboObrigatorio);

    Definir(ed_servico_descricao, p.ItemDescricao);
    Definir(ed_servico_unidade, p.ItemUnidade);
    Definir(ed_servico_quantidade, p.ItemQuantidade);
    Definir(ed_servico_valor, p.ItemValor);
    const auto& itens = p.Edicao().Itens;
    using Platform::Rtl::TValue;
    // The rows follow the order of Itens, because EditarServico and ExcluirServico receive the
    // grid's row number as the item's position.
    std::vector<std::vector<TValue>> linhas;
    for (const auto& item : itens)
        linhas.push_back({TValue(item.Ordem), TValue(item.Descricao), TValue(item.Unidade),
                          TValue(item.Quantidade), TValue(item.ValorUnitario), TValue(item.ValorTotal)});
    gridServicos->MostrarLinhas(std::move(linhas));
    {
        // Filling the grid and setting its row both move the current row, so the selection handler
        // is muted meanwhile. An early return added before the flag is cleared would leave it
        // muted for good.
        FMostrando = true;
        gridImpostos->MostrarFonte(p.Calculo().LinhasGrade());
        if (!p.Calculo().Impostos().empty())
            gridImpostos->SetCurrentRow(std::max(0, p.LinhaImposto()));
        FMostrando = false;
    }
    MostrarDetalhamento();
    // The link is hidden when there is no reason to list, so a click on it has something to show.
    lbImpostosNaoAdicionados->setVisible(p.Calculo().ExistemImpostosNaoAdicionados());
    AtualizarTotais();

    pcPaginas->setTabVisible(1, p.AbaObraVisivel());
    Obrigatorio(ed_obra_tipo_identificacao, p.AbaObraVisivel());
    {
        QSignalBlocker bloqueio(ed_obra_tipo_identificacao);
        // The blocker and the shared number keep the combo and the stack in step: type 1 selects
        // "1 - Código Nacional de Obra" here and the CNO/CEI page below.
        ed_obra_tipo_identificacao->setCurrentIndex(p.ObraPagina());
    }
    pcObra->setCurrentIndex(p.ObraPagina());
    // The work's identification as the presenter holds it: an edited or viewed invoice opens with its own.
    const auto& edicao = p.Edicao();
    for (auto [edit, texto] : std::initializer_list<std::pair<QLineEdit*, const std::string*>>{
             {ed_obra_cno_cei, &edicao.ObraCnoCei},
             {ed_obra_cib, &edicao.ObraCib},
             {ed_obra_cep, &edicao.ObraCep},
             {ed_obra_logradouro, &edicao.ObraLogradouro},
             {ed_obra_numero, &edicao.ObraNumero},
             {ed_obra_bairro, &edicao.ObraBairro}})
        Definir(edit, *texto);
    const auto obrigatorios = p.ObraObrigatorios();
    // The list is fetched once and the lambda refers to that local copy. A field not on it gets
    // its ordinary colours back, so changing the type from 1 to 2 clears the mark on CNO/CEI and
    // sets the one on CIB.
    const auto exige = [&obrigatorios](TCampoCadastroNota c) {
        return std::find(obrigatorios.begin(), obrigatorios.end(), c) != obrigatorios.end();
    };
    Obrigatorio(ed_obra_cno_cei, exige(TCampoCadastroNota::ObraCnoCei));
    Obrigatorio(ed_obra_cib, exige(TCampoCadastroNota::ObraCib));
    Obrigatorio(ed_obra_cep, exige(TCampoCadastroNota::ObraCep));
    Obrigatorio(ed_obra_logradouro, exige(TCampoCadastroNota::ObraLogradouro));
    Obrigatorio(ed_obra_numero, exige(TCampoCadastroNota::ObraNumero));
    Obrigatorio(ed_obra_bairro, exige(TCampoCadastroNota::ObraBairro));
    if (p.HistoricoAFrente) {
        pcPaginas->setCurrentWidget(FPaginaHistorico);
        // Cleared at once, or each later refresh would pull the user back to "Histórico" from the
        // other tab.
        p.HistoricoAFrente = false;
    }
}

} // namespace Zuv::Ui::Nfse

#include "moc_UFCadNotaFiscal.cpp"
