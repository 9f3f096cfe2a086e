// The register form of one ITBI declaration ("Cadastro de ITBI") over TCadItbiModelo.
#include "UFCadITBI.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Widgets.Controls.h"
#include "UFCadITBIContribuintes.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Campos.h"
#include "UFBuscaImovel.h"
#include "UFCadContribuintes.h"
#include "UFCadRegistro.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Ui.Documents.Buscas.h"
#include "Zuv.Ui.Documents.Impostos.h"
#include "Zuv.Ui.Documents.Rotulo.h"

namespace Zuv::Ui::Documents {

using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Documents::RRevenuePolicy;
using Zuv::Documents::TCadItbiModelo;
using Zuv::Model::TItbi;
using EItbi = Zuv::Ui::TStateOfVisualComponents;

namespace {

// Fills ed_cartorio_notas_uf in this order. The declaration stores the two letters and not the
// position: PreencherObjeto saves currentText and loading goes through findText, so the order here
// can change without touching stored records.
const char* const UfsItbi[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                               "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                               "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// The item's index as the declaration stores it (the list's first character is its number).
int IndiceEscolhido(const QComboBox* ACombo) {
    // currentIndex is -1 while nothing is chosen, and that reads as 0, the first item. For the
    // instrument, 0 means "1 - PARTICULAR" and 1 means "2 - PÚBLICO", one less than the number
    // shown. For the financing, "<Nenhum>" takes index 0, so there the index equals the number
    // shown.
    return std::max(0, ACombo->currentIndex());
}

// Trims before converting, so a field holding only blanks gives an empty string, which
// NaturezaAlterada takes as no code typed.
std::string TextoDe(const QLineEdit* AEdit) {
    return AEdit->text().trimmed().toStdString();
}

} // namespace

// Builds the page in a fixed order: the model, the controls, the group boxes that take them over,
// the tax panel, then the signals and lookups. FModelo holds dates, transaction value, nature,
// parties and tax lines, while most other fields live only in their controls until
// PreencherObjeto. Each lookup field has an "Alterado" method that turns its code into labels, and
// those labels later serve as proof that the code was found.
TFCadITBI::TFCadITBI(QWidget* AParent, TConexaoDocumento AConexao)
    : TFCadDocumento(
          QStringLiteral("FCadITBI"),
          "SELECT ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, VALOR_TOTAL_RECEITAS, STATUS FROM TB_ITBI",
          AParent, AConexao) {
    Presenter().SetDesignCaption("Cadastro de ITBI");
    // The record type of this form; the methods below fetch the current record with
    // ObjetoAs<TItbi>.
    SetClazz(typeid(TItbi));
    using K = Zuv::Ui::TGridFieldKind;
    // The field names must match columns of the SELECT given to the base constructor above; a new
    // grid column needs its field in both places.
    Grid()->DefineColumns(
        {{"ID_ITBI", "CÓDIGO", K::Numero},
         {"DATA_TRANSACAO", "TRANSAÇÃO", K::Data},
         {"DATA_VENCIMENTO", "VENCIMENTO", K::Data},
         {"VALOR_TOTAL_RECEITAS", "VALOR TOTAL", K::Numero, Platform::Widgets::TGridDisplayMask::Moeda},
         {"STATUS", "SITUAÇÃO", K::Texto}});
    // Must exist before the tax panel is made further down, because the panel is constructed on
    // FModelo->Impostos(). The signal handlers also use it without a null check.
    FModelo = std::make_unique<TCadItbiModelo>(Zuv::Documents::PoliticaItbi(*ParametrosDocumento(FConexao)),
                                               FontesDocumento(FConexao));

    // The controls get the page as Qt parent, which owns and deletes them, so the members are
    // plain pointers that are not deleted here.
    QWidget* pagina = TabSheet1();
    // The tag is a state that the form changes later. Controls created with 0 are the conditional
    // ones, which marcar in AtualizarDependentes switches between 0 and 1; those created with 1
    // keep it. A new conditional field should start at 0 and be added to that method.
    auto edit = [pagina](const char* nome, int tag, int tamanho) {
        auto* e = new Platform::Widgets::TEdit(pagina);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(tamanho);
        Platform::Widgets::SetTag(e, tag);
        return e;
    };
    // A code field with a search button. The length limits the code, so natures have at most 2
    // digits and the other registers 7; RegistrarBuscas later ties each field to its register.
    auto busca = [pagina](const char* nome, int tag, int tamanho, bool digitos) {
        auto* e = new Platform::Widgets::TButtonEdit(pagina);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(tamanho);
        if (digitos)
            SomenteDigitos(*e, tamanho);
        Platform::Widgets::SetTag(e, tag);
        return e;
    };
    auto data = [pagina](const char* nome) {
        auto* e = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, pagina);
        e->setObjectName(QString::fromLatin1(nome));
        Platform::Widgets::SetTag(e, 1);
        return e;
    };
    auto rotulo = [pagina](const char* nome, const char* texto) {
        auto* l = new QLabel(QString::fromUtf8(texto), pagina);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    // What a lookup found: a long text takes more lines.
    auto dado = [pagina](const char* nome) -> QLabel* {
        auto* l = new TRotuloLongo(pagina);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    // A fixed list with tag 1. The S/N lists are read and set by their code through
    // CodigoEscolhido and EscolherCodigo, but the instrument list is read by index, so reordering
    // its items would change the meaning of stored declarations.
    auto escolha = [pagina](const char* nome, std::initializer_list<const char*> itens) {
        auto* c = Zuv::Ui::NovaEscolha(pagina, QString::fromLatin1(nome), itens);
        Platform::Widgets::SetTag(c, 1);
        return c;
    };
    auto moeda = [pagina](const char* nome, int tag) {
        auto* e = new Platform::Widgets::TCurrencyEdit(pagina);
        e->setObjectName(QString::fromLatin1(nome));
        Platform::Widgets::SetTag(e, tag);
        return e;
    };
    ed_codigo = edit("ed_codigo", -1, 10);
    ed_data_transacao = data("ed_data_transacao");
    ed_data_vencimento = data("ed_data_vencimento");
    ed_natureza_transacao = busca("ed_natureza_transacao", 1, 2, true);
    lb_natureza_transacao = dado("lb_natureza_transacao");
    ed_adquirente = busca("ed_adquirente", 1, 7, true);
    lb_adquirente = dado("lb_adquirente");
    lb_cpf_cnpj_adquirente = dado("lb_cpf_cnpj_adquirente");
    lb_endereco_adquirente = dado("lb_endereco_adquirente");
    ed_transmitente = busca("ed_transmitente", 0, 7, true);
    lb_transmitente = dado("lb_transmitente");
    lb_cpf_cnpj_transmitente = dado("lb_cpf_cnpj_transmitente");
    ed_inscricao = busca("ed_inscricao", 1, 7, true);
    lb_localizacao_cartografica = dado("lb_localizacao_cartografica");
    lb_proprietario = dado("lb_proprietario");
    lb_endereco = dado("lb_endereco");
    lb_utilizacao = dado("lb_utilizacao");
    lb_ocupacao = dado("lb_ocupacao");
    lb_caracterizacao = dado("lb_caracterizacao");
    ed_tipo_instrumento = escolha("ed_tipo_instrumento", {"1 - PARTICULAR", "2 - PÚBLICO"});
    ed_cartorio_notas = edit("ed_cartorio_notas", 0, 20);
    // Made by hand and not with escolha, because its tag is not fixed at 1: the notary's state
    // counts only when AtualizarDependentes finds that the notary fields apply.
    ed_cartorio_notas_uf = new QComboBox(pagina);
    ed_cartorio_notas_uf->setObjectName(QStringLiteral("ed_cartorio_notas_uf"));
    for (const char* uf : UfsItbi)
        ed_cartorio_notas_uf->addItem(QString::fromLatin1(uf));
    // QComboBox selects the first item added to an empty list. Without this reset a new form would
    // show AC as if the user had chosen it.
    ed_cartorio_notas_uf->setCurrentIndex(-1);
    ed_cartorio_notas_municipio = edit("ed_cartorio_notas_municipio", 0, 20);
    ed_transmitindo_totalidade_imovel = escolha("ed_transmitindo_totalidade_imovel", {"S - Sim", "N - Não"});
    lb_proporcao = rotulo("lb_proporcao", "Proporção Transmitida");
    ed_proporcao_transmitida = moeda("ed_proporcao_transmitida", 0);
    // The proportion is kept in percentage points, so half of the property is 50 and not 0.5.
    ed_proporcao_transmitida->SetLimits(TDecimal(0), TDecimal(100));
    ed_proporcao_transmitida->SetDisplayFormat(",0.00 %");
    ed_cartorio = busca("ed_cartorio", 1, 7, true);
    lb_cartorio = dado("lb_cartorio");
    ed_cartorio_matricula = edit("ed_cartorio_matricula", 1, 20);
    ed_houve_corretagem = escolha("ed_houve_corretagem", {"S - Sim", "N - Não"});
    // "<Nenhum>" must stay first. It makes index 0 mean no financing and keeps the other indexes
    // equal to the numbers in their texts, which is what PreencherObjeto stores: "2 - Minha Casa
    // Minha Vida" is saved as 2.
    ed_financiamento = new QComboBox(pagina);
    ed_financiamento->setObjectName(QStringLiteral("ed_financiamento"));
    for (const char* item :
         {"<Nenhum>", "1 - SFH", "2 - Minha Casa Minha Vida", "3 - SFI, Carteira Hipotecária, Consórcio"})
        ed_financiamento->addItem(QString::fromUtf8(item));
    Platform::Widgets::SetTag(ed_financiamento, 1);
    ed_valor_transacao = moeda("ed_valor_transacao", 1);
    ed_valor_transacao->SetDisplayFormat("R$ ,0.00");
    lb_valor_financiado = rotulo("lb_valor_financiado", "Valor Financiado");
    ed_valor_financiado = moeda("ed_valor_financiado", 0);
    ed_valor_financiado->SetDisplayFormat("R$ ,0.00");
    bt_outros_adquirentes = new QPushButton(QStringLiteral("Outros adquirentes"), pagina);
    bt_outros_transmitentes = new QPushButton(QStringLiteral("Outros transmitentes"), pagina);
    bt_corretores = new QPushButton(QStringLiteral("Corretores / Corretoras"), pagina);
    ed_observacao = new Platform::Widgets::TMemo(pagina);
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));
    ed_observacao->setMaximumHeight(60);

    auto* topo = new QGridLayout;
    topo->addWidget(new QLabel(QStringLiteral("Código:"), pagina), 0, 0);
    topo->addWidget(ed_codigo, 0, 1);
    topo->addWidget(new QLabel(QStringLiteral("Data Transação:"), pagina), 0, 2);
    topo->addWidget(ed_data_transacao, 0, 3);
    topo->addWidget(new QLabel(QStringLiteral("Data Vencimento:"), pagina), 0, 4);
    topo->addWidget(ed_data_vencimento, 0, 5);
    topo->addWidget(new QLabel(QStringLiteral("Natureza da Transação:"), pagina), 1, 0);
    topo->addWidget(ed_natureza_transacao, 1, 1);
    topo->addWidget(lb_natureza_transacao, 1, 2, 1, 4);

    // Adding a control to a group's layout makes the group its new Qt parent. MostrarModo relies
    // on this: it enables or disables the groups and their contents follow.
    gbImovel = new QGroupBox(QStringLiteral("Dados do Imóvel Objeto da Transação"), pagina);
    auto* imovel = new QGridLayout(gbImovel);
    imovel->addWidget(new QLabel(QStringLiteral("Inscrição:"), gbImovel), 0, 0);
    imovel->addWidget(ed_inscricao, 0, 1);
    imovel->addWidget(lb_localizacao_cartografica, 0, 2);
    imovel->addWidget(new QLabel(QStringLiteral("Proprietário:"), gbImovel), 0, 3);
    imovel->addWidget(lb_proprietario, 0, 4, 1, 3);
    imovel->addWidget(new QLabel(QStringLiteral("Endereço:"), gbImovel), 1, 0);
    imovel->addWidget(lb_endereco, 1, 1, 1, 6);
    imovel->addWidget(new QLabel(QStringLiteral("Utilização:"), gbImovel), 2, 0);
    imovel->addWidget(lb_utilizacao, 2, 1, 1, 2);
    imovel->addWidget(new QLabel(QStringLiteral("Ocupação:"), gbImovel), 2, 3);
    imovel->addWidget(lb_ocupacao, 2, 4);
    imovel->addWidget(new QLabel(QStringLiteral("Caracterização:"), gbImovel), 2, 5);
    imovel->addWidget(lb_caracterizacao, 2, 6);
    // These columns hold the looked-up texts, so they share the spare width while captions and the
    // code field keep their natural size.
    for (int coluna : {2, 4, 6})
        imovel->setColumnStretch(coluna, 1);

    gbAdquirente = new QGroupBox(QStringLiteral("Adquirente (Comprador ou Cessionário)"), pagina);
    auto* adquirente = new QGridLayout(gbAdquirente);
    adquirente->addWidget(
        new QLabel(QStringLiteral("(Contribuinte do imposto e responsável pela declaração)"), gbAdquirente),
        0, 0, 1, 3);
    adquirente->addWidget(ed_adquirente, 1, 0);
    adquirente->addWidget(lb_adquirente, 1, 1);
    adquirente->addWidget(bt_outros_adquirentes, 1, 2);
    adquirente->addWidget(lb_cpf_cnpj_adquirente, 2, 0);
    adquirente->addWidget(lb_endereco_adquirente, 2, 1, 1, 2);

    gbTransmitente = new QGroupBox(QStringLiteral("Transmitente (Vendedor ou Cedente)"), pagina);
    auto* transmitente = new QGridLayout(gbTransmitente);
    transmitente->addWidget(ed_transmitente, 0, 0);
    transmitente->addWidget(lb_transmitente, 0, 1);
    transmitente->addWidget(bt_outros_transmitentes, 0, 2);
    transmitente->addWidget(lb_cpf_cnpj_transmitente, 1, 0, 1, 2);

    gbOutras = new QGroupBox(QStringLiteral("Outras Informações"), pagina);
    auto* outras = new QGridLayout(gbOutras);
    outras->addWidget(new QLabel(QStringLiteral("Tipo do Instrumento:"), gbOutras), 0, 0);
    outras->addWidget(ed_tipo_instrumento, 0, 1);
    outras->addWidget(new QLabel(QStringLiteral("Cartório de Notas:"), gbOutras), 0, 2);
    outras->addWidget(ed_cartorio_notas, 0, 3);
    outras->addWidget(ed_cartorio_notas_uf, 0, 4);
    outras->addWidget(new QLabel(QStringLiteral("Município do Cartório de Notas:"), gbOutras), 1, 2);
    outras->addWidget(ed_cartorio_notas_municipio, 1, 3, 1, 2);
    outras->addWidget(new QLabel(QStringLiteral("Transmitindo a totalidade do imóvel:"), gbOutras), 2, 0);
    outras->addWidget(ed_transmitindo_totalidade_imovel, 2, 1);
    outras->addWidget(lb_proporcao, 2, 2);
    outras->addWidget(ed_proporcao_transmitida, 2, 3);
    outras->addWidget(new QLabel(QStringLiteral("Cartório:"), gbOutras), 3, 0);
    outras->addWidget(ed_cartorio, 3, 1);
    outras->addWidget(lb_cartorio, 3, 2, 1, 3);
    outras->addWidget(new QLabel(QStringLiteral("Matrícula do Cartório de Registro"), gbOutras), 4, 0);
    outras->addWidget(ed_cartorio_matricula, 4, 1);
    outras->addWidget(new QLabel(QStringLiteral("Houve corretagem:"), gbOutras), 4, 2);
    outras->addWidget(ed_houve_corretagem, 4, 3);
    outras->addWidget(bt_corretores, 4, 4);

    gbValores = new QGroupBox(QStringLiteral("Valores"), pagina);
    auto* valores = new QGridLayout(gbValores);
    valores->addWidget(new QLabel(QStringLiteral("Financiamento:"), gbValores), 0, 0);
    valores->addWidget(ed_financiamento, 0, 1);
    valores->addWidget(new QLabel(QStringLiteral("Valor da Transação"), gbValores), 0, 2);
    valores->addWidget(ed_valor_transacao, 0, 3);
    valores->addWidget(lb_valor_financiado, 0, 4);
    valores->addWidget(ed_valor_financiado, 0, 5);

    // The panel works on the model's own tax lines, so AtualizarImpostos changes them through
    // FModelo and then only asks the panel to show them again.
    Impostos = new TPainelImpostos(FModelo->Impostos(), pagina);
    // Lets the panel bring the model up to date with the screen. It passes false so that a value
    // still being typed raises no message.
    Impostos->LerDocumento = [this] { LerCampos(false); };
    // Hands the decision about adding a tax of this type to the model, so the rule stays out of
    // the panel.
    Impostos->AntesDeAdicionar = [this](const std::string& ATipo) {
        return FModelo->AntesDeAdicionar(ATipo);
    };
    Impostos->Focar = [this](const std::string& ANome) { FocarControle(ANome); };

    auto* layout = new QVBoxLayout(pagina);
    layout->addLayout(topo);
    auto* partes = new QHBoxLayout;
    partes->addWidget(gbAdquirente);
    partes->addWidget(gbTransmitente);
    layout->addWidget(gbImovel);
    layout->addLayout(partes);
    layout->addWidget(gbOutras);
    layout->addWidget(gbValores);
    // Stretch 1 gives the tax panel the spare height of the page; the other parts have no stretch
    // of their own.
    layout->addWidget(Impostos, 1);
    layout->addWidget(new QLabel(QStringLiteral("Observação"), pagina));
    layout->addWidget(ed_observacao);

    // editingFinished comes from the user leaving the field or pressing Enter, not from setText.
    // That is why Novo and PreencherCampos call the matching "Alterado" method themselves after
    // writing a code.
    connect(ed_natureza_transacao, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { NaturezaAlterada(); }); });
    connect(ed_adquirente, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { AdquirenteAlterado(); }); });
    connect(ed_transmitente, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { TransmitenteAlterado(); }); });
    connect(ed_inscricao, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { ImovelAlterado(); }); });
    connect(ed_cartorio, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { CartorioAlterado(); }); });
    // The model must read the new value before the taxes are worked out from it. When a date
    // cannot be read, LerCampos returns false and the tax lines stay as they were.
    connect(ed_valor_transacao, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            if (LerCampos(false))
                AtualizarImpostos();
        });
    });
    // A new transaction date also renews the percentages. The order matters: read the date into
    // the model, recalculate the percentages, then refresh the taxes that use them.
    connect(ed_data_transacao, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            if (!LerCampos(false))
                return;
            FModelo->Impostos().RecalcularPercentuais();
            AtualizarImpostos();
        });
    });
    // Unlike editingFinished, currentIndexChanged also fires when code changes the index.
    // AtualizarDependentes therefore runs several times while a record is being loaded and must
    // cope with half-filled fields; the loading methods call it once more at the end.
    for (QComboBox* c :
         {ed_financiamento, ed_tipo_instrumento, ed_transmitindo_totalidade_imovel, ed_houve_corretagem})
        connect(c, &QComboBox::currentIndexChanged, this,
                [this] { Guarded([this] { AtualizarDependentes(); }); });
    // The letter is the party type used in the model and in the TIPO column: A for other buyers, T
    // for other sellers, C for brokers.
    connect(bt_outros_adquirentes, &QPushButton::clicked, this, [this] { Guarded([this] { Partes("A"); }); });
    connect(bt_outros_transmitentes, &QPushButton::clicked, this,
            [this] { Guarded([this] { Partes("T"); }); });
    connect(bt_corretores, &QPushButton::clicked, this, [this] { Guarded([this] { Partes("C"); }); });
    // The lookups need the fields and the tax panel, so they are registered once both exist;
    // FormCreate follows when the page is complete.
    RegistrarBuscas();
    ItensInteiros(*TabSheet1());
    FormCreate();
}

// Ties each code field to its record type, the register window where it is chosen and the method
// that reads it. A code picked in the window and a code typed by hand thus end in the same
// "Alterado" method and fill the same labels.
void TFCadITBI::RegistrarBuscas() {
    namespace M = Zuv::Model;
    namespace R = Zuv::Ui::Registers;
    // Turns a member function into a callback bound to this form, so each binding below only names
    // its method.
    const auto lido = [this](void (TFCadITBI::*ALeitura)()) {
        return [this, ALeitura] { (this->*ALeitura)(); };
    };
    VincularBusca<M::TNaturezaItbi, R::TFCadNaturezaITBI>(
        ed_natureza_transacao, {"Escolha a Natureza da Transação", "Natureza da transação não encontrada!"},
        lido(&TFCadITBI::NaturezaAlterada));
    // ed_inscricao holds the property's code and not its row id, since several rows of TB_IMOVEL
    // can share one code. That is why the field "Codigo" is named here and why ImovelAlterado has
    // its own query to pick the row.
    VincularBusca<M::TImovel, Zuv::Ui::Iptu::TFBuscaImovel>(ed_inscricao,
                                                            {"Escolha o Imóvel",
                                                             "Imóvel não encontrado!",
                                                             "Codigo",
                                                             {EItbi::modoSomenteBusca, EItbi::pnlGrid},
                                                             nullptr},
                                                            lido(&TFCadITBI::ImovelAlterado));
    VincularBusca<M::TContribuinte, R::TFCadContribuintes>(
        ed_adquirente, {"Escolha o Adquirente", "Adquirente não encontrado!"},
        lido(&TFCadITBI::AdquirenteAlterado));
    // Buyer and seller come from the same taxpayer register and differ only in their messages and
    // in the method that reads them.
    VincularBusca<M::TContribuinte, R::TFCadContribuintes>(
        ed_transmitente, {"Escolha o Transmitente", "Transmitente não encontrado!"},
        lido(&TFCadITBI::TransmitenteAlterado));
    VincularBusca<M::TCartorio, R::TFCadCartorios>(
        ed_cartorio, {"Escolha o Cartório de Registro de Imóvel", "Cartório não encontrado!"},
        lido(&TFCadITBI::CartorioAlterado));
    // The tax panel has a lookup of its own, registered together with those of the form.
    Impostos->RegistrarBusca();
}

// Copies the screen into the model. With AAvisar true it is the check before saving and stops at a
// bad amount with a message; with false it is a quiet refresh in which only the dates can make it
// fail. Callers use the result to skip the tax calculation.
bool TFCadITBI::LerCampos(bool AAvisar) {
    // The dates come first, and a failure here leaves the rest of the model, such as the
    // transaction value and the flags, as it was after the previous reading.
    if (!LerData(ed_data_transacao, AAvisar, FModelo->DataTransacao) ||
        !LerData(ed_data_vencimento, AAvisar, FModelo->DataVencimento))
        return false;
    for (auto* edit : {ed_valor_transacao, ed_valor_financiado, ed_proporcao_transmitida}) {
        bool valido = true;
        const auto valor = ValorDoCampo(*edit, &valido);
        // A disabled amount does not count for this declaration, so its content must not block
        // saving. The financed value without financing is such a case.
        if (!valido && AAvisar && edit->isEnabled()) {
            TDialogUtils::ShowMessage("Informe um valor válido!", TMsgDlgType::mtInformation);
            setarFoco(edit);
            return false;
        }
        // Only the transaction value is kept in the model. The other two amounts are just checked
        // here and PreencherObjeto reads them from their controls.
        if (edit == ed_valor_transacao)
            FModelo->ValorTransacao = valor;
    }
    // State of the form that the model cannot see by itself; it is renewed on each successful
    // reading so that the model's rules do not work with old flags.
    FModelo->NaturezaPreenchida = !ed_natureza_transacao->text().trimmed().isEmpty();
    FModelo->Inserindo = Inserindo();
    FModelo->EditorImpostoAberto = Impostos->EditorAberto();
    return true;
}

// Lets the model recalculate its tax lines and passes a refusal, if there is one, to the panel.
// Mostrar runs in both cases, so the panel shows what the model now holds.
void TFCadITBI::AtualizarImpostos() {
    if (auto recusa = FModelo->AtualizarImpostos())
        Impostos->Recusar(*recusa);
    Impostos->Mostrar();
}

// The one place that decides which controls apply. It gathers the current choices, lets
// DependentesItbi judge them and applies the answer. It changes no combo index, so it does not
// trigger itself through currentIndexChanged.
void TFCadITBI::AtualizarDependentes() {
    Zuv::Documents::RItbiEscolhas e;
    e.PermiteTransmitente = FModelo->PermiteTransmitente;
    e.Financiamento = IndiceEscolhido(ed_financiamento);
    e.Instrumento = IndiceEscolhido(ed_tipo_instrumento);
    e.Totalidade = Zuv::Ui::CodigoEscolhido(ed_transmitindo_totalidade_imovel);
    e.Corretagem = Zuv::Ui::CodigoEscolhido(ed_houve_corretagem);
    // A party counts as chosen only when a code is typed and its lookup filled the name. A code
    // such as 123 with an empty name label is still not chosen.
    e.AdquirenteEscolhido = !ed_adquirente->text().trimmed().isEmpty() && !lb_adquirente->text().isEmpty();
    e.TransmitenteEscolhido =
        !ed_transmitente->text().trimmed().isEmpty() && !lb_transmitente->text().isEmpty();
    const auto d = Zuv::Documents::DependentesItbi(e);
    // A nature without a seller also removes one already typed, so it cannot be saved from a
    // disabled field. The labels are cleared by hand because clear() does not run
    // TransmitenteAlterado.
    if (!d.Transmitente) {
        ed_transmitente->clear();
        lb_transmitente->clear();
        lb_cpf_cnpj_transmitente->clear();
    }
    const bool visualizacao = Presenter().Modo().Contains(EItbi::modoVisualizacao);
    // The two settings differ in view mode: a control that applies is disabled there but still
    // gets tag 1. The tag follows the rule, and only the enabled state follows the mode.
    const auto marcar = [visualizacao](QWidget* AControle, bool ALigado) {
        AControle->setEnabled(ALigado && !visualizacao);
        Platform::Widgets::SetTag(AControle, ALigado ? 1 : 0);
    };
    marcar(ed_transmitente, d.Transmitente);
    marcar(ed_valor_financiado, d.ValorFinanciado);
    lb_valor_financiado->setEnabled(d.ValorFinanciado);
    for (QWidget* w : std::initializer_list<QWidget*>{ed_cartorio_notas, ed_cartorio_notas_uf,
                                                      ed_cartorio_notas_municipio})
        marcar(w, d.CartorioNotas);
    marcar(ed_proporcao_transmitida, d.Proporcao);
    lb_proporcao->setEnabled(d.Proporcao);
    bt_outros_adquirentes->setEnabled(d.OutrosAdquirentes && !visualizacao);
    bt_outros_transmitentes->setEnabled(d.OutrosTransmitentes && !visualizacao);
    bt_corretores->setEnabled(d.Corretores && !visualizacao);
    // Comes after the tags are set, so that it works with the new ones.
    MudarCorCamposObrigatorios(0);
}

// Reads the nature of the transaction, which drives two things: the fraction of the assessed value
// used by the model and whether a seller is allowed. Both must reach the model before the taxes
// and the dependent controls are refreshed below.
void TFCadITBI::NaturezaAlterada() {
    lb_natureza_transacao->clear();
    const std::string codigo = TextoDe(ed_natureza_transacao);
    // An empty code or a presenter without a DAO gives no record and takes the same path as a code
    // that was not found.
    auto natureza = !codigo.empty() && Presenter().DAO()
                        ? Presenter()
                              .DAO()
                              ->Find(typeid(Zuv::Model::TNaturezaItbi), TValue(codigo))
                              .As<Zuv::Model::TNaturezaItbi>()
                        : nullptr;
    if (natureza) {
        lb_natureza_transacao->setText(Q(natureza->Descricao()));
        FModelo->Natureza(natureza->FracaoSobreValorVenal(), natureza->PermitirTransmitente() == "S");
    } else {
        // Empty values, and not zero or false, so the model can tell an unknown nature from one
        // that forbids a seller.
        FModelo->Natureza(std::nullopt, std::nullopt);
        AvisarNaoEncontrado(ed_natureza_transacao);
    }
    if (LerCampos(false))
        AtualizarImpostos();
    // Runs even when the dates could not be read, since the seller's controls depend on the nature
    // and not on the taxes.
    AtualizarDependentes();
}

// Clears the labels before the lookup, so a failed one cannot leave the previous buyer's name
// beside a new code. AtualizarDependentes and ValidarAntesDeSalvar both read lb_adquirente as the
// sign that the code was found.
void TFCadITBI::AdquirenteAlterado() {
    for (QLabel* l : {lb_adquirente, lb_cpf_cnpj_adquirente, lb_endereco_adquirente})
        l->clear();
    auto contribuinte = RegistroDoCampo<Zuv::Model::TContribuinte>(ed_adquirente);
    if (contribuinte) {
        lb_adquirente->setText(Q(contribuinte->Nome()));
        lb_cpf_cnpj_adquirente->setText(Q(DocumentoContribuinte(*contribuinte)));
        auto logradouro = contribuinte->Logradouro();
        // A taxpayer may have no street on record; the address then stays blank while the buyer
        // still counts as found.
        lb_endereco_adquirente->setText(logradouro ? Q(logradouro->Descricao()) : QString());
    } else {
        AvisarNaoEncontrado(ed_adquirente);
    }
    AtualizarDependentes();
}

void TFCadITBI::TransmitenteAlterado() {
    for (QLabel* l : {lb_transmitente, lb_cpf_cnpj_transmitente})
        l->clear();
    // Off until a seller is found, so other sellers cannot be added while the main one is unknown.
    bt_outros_transmitentes->setEnabled(false);
    auto contribuinte = RegistroDoCampo<Zuv::Model::TContribuinte>(ed_transmitente);
    if (contribuinte) {
        lb_transmitente->setText(Q(contribuinte->Nome()));
        lb_cpf_cnpj_transmitente->setText(Q(DocumentoContribuinte(*contribuinte)));
        // The seller's lookup enables its parties' button only: the dependent controls follow the nature, so
        // a stored seller shown before its nature is not cleared.
        bt_outros_transmitentes->setEnabled(!Presenter().Modo().Contains(EItbi::modoVisualizacao));
    } else {
        AvisarNaoEncontrado(ed_transmitente);
    }
}

// Resolves the property code to one row, puts that row on the declaration, shows its data and
// proposes its owner as the seller. It therefore overwrites the seller field; code that restores a
// stored seller must do so after calling this method.
void TFCadITBI::ImovelAlterado() {
    for (QLabel* l : {lb_localizacao_cartografica, lb_proprietario, lb_endereco, lb_utilizacao, lb_ocupacao,
                      lb_caracterizacao})
        l->clear();
    // Forget the former owner at once: the early return below would otherwise leave it for the
    // check in ValidarAntesDeSalvar.
    FProprietario.reset();
    const auto codigo = CodigoDoCampo(ed_inscricao->text());
    std::shared_ptr<Zuv::Model::TImovel> imovel;
    if (codigo && Presenter().DAO()) {
        // The property's current version: the highest sequential of its code.
        auto query = FConexao()->CreateQuery();
        // A code with sequentials 1, 2 and 3 gives the row of sequential 3. Only the ID is read
        // here, and the object itself comes from the DAO.
        query->SetSQL({"SELECT FIRST 1 ID FROM TB_IMOVEL WHERE CODIGO = :codigo ORDER BY SEQUENCIAL DESC"});
        query->ParamByName("codigo").SetValue(TValue(*codigo));
        query->Open();
        if (!query->IsEmpty())
            imovel = Presenter()
                         .DAO()
                         ->Find(typeid(Zuv::Model::TImovel), TValue(query->FieldByName("ID").AsInteger()))
                         .As<Zuv::Model::TImovel>();
    }
    // Also runs with a null property, so an unknown code does not leave the former property on the
    // declaration. PreencherCampos puts the stored one back afterwards.
    if (auto itbi = ObjetoAs<TItbi>())
        itbi->SetImovel(imovel);
    if (!imovel) {
        AvisarNaoEncontrado(ed_inscricao);
        return;
    }
    // District, sector, block, lot and unit joined by dots, for example 1.2.30.45.1. The label is
    // also the sign that the property was found, which ValidarAntesDeSalvar tests.
    lb_localizacao_cartografica->setText(QStringLiteral("%1.%2.%3.%4.%5")
                                             .arg(imovel->InscricaoDistrito())
                                             .arg(imovel->InscricaoSetor())
                                             .arg(imovel->InscricaoQuadra())
                                             .arg(imovel->InscricaoLote())
                                             .arg(imovel->InscricaoUnidade()));
    lb_proprietario->setText(Q(imovel->ProprietarioNome()));
    MostrarDadosDoImovel(imovel->Id());
    if (imovel->IdProprietario().HasValue())
        FProprietario = imovel->IdProprietario().Value();
    // The owner is the proposed seller. A property without an owner empties the field, and the
    // call below then clears the name and document too.
    ed_transmitente->setText(FProprietario ? QString::number(*FProprietario) : QString());
    TransmitenteAlterado();
}

// Fills the descriptive labels for one property row. It takes the row id and not the code, because
// the code can stand for several versions.
void TFCadITBI::MostrarDadosDoImovel(int AIdImovel) {
    // The address of the property and the descriptions of its utilisation, occupation and characterisation.
    auto query = FConexao()->CreateQuery();
    // The left joins keep the property's row when its street, district, city or a factor is
    // missing; an inner join would lose the whole result for one gap. TI_FATOR_ITENS is joined
    // three times, once for each factor.
    query->SetSQL({"SELECT LT.DESCRICAO AS TIPO_LOGRADOURO, L.DESCRICAO AS LOGRADOURO, I.LOGRADOURO_NUMERO, "
                   "B.DESCRICAO AS BAIRRO, CI.DESCRICAO AS CIDADE, CI.UF, FU.DESCRICAO AS UTILIZACAO, "
                   "FO.DESCRICAO AS OCUPACAO, FC.DESCRICAO AS CARACTERIZACAO FROM TB_IMOVEL I "
                   "LEFT JOIN TB_LOGRADOURO L ON L.ID_LOGRADOURO = I.LOGRADOURO_ID "
                   "LEFT JOIN TB_LOGRADOURO_TIPO LT ON LT.ID_TIPO_LOGRADOURO = L.ID_LOGRADOURO_TIPO "
                   "LEFT JOIN TB_BAIRRO B ON B.ID_BAIRRO = I.LOGRADOURO_ID_BAIRRO "
                   "LEFT JOIN TC_CIDADE CI ON CI.ID_CIDADE = L.ID_CIDADE "
                   "LEFT JOIN TI_FATOR_ITENS FU ON FU.ID_ITEM = I.FATOR_UTILIZACAO "
                   "LEFT JOIN TI_FATOR_ITENS FO ON FO.ID_ITEM = I.FATOR_OCUPACAO "
                   "LEFT JOIN TI_FATOR_ITENS FC ON FC.ID_ITEM = I.FATOR_CARACTERIZACAO WHERE I.ID = :id"});
    query->ParamByName("id").SetValue(TValue(AIdImovel));
    query->Open();
    // The labels were already cleared by ImovelAlterado, so leaving here shows blanks and not the
    // data of another property.
    if (query->IsEmpty())
        return;
    // Null and blank columns both become an empty string, so the tests below need to check for
    // only one case.
    const auto texto = [&query](const char* ACampo) {
        const auto& campo = query->FieldByName(ACampo);
        return campo.IsNull() ? std::string() : Platform::Rtl::Trim(campo.AsString());
    };
    // Each part brings its own separator, so a missing part leaves no stray mark. RUA, DAS FLORES,
    // 120, CENTRO, RECIFE and PE give "RUA DAS FLORES, 120 - CENTRO - RECIFE-PE"; without the
    // number the comma goes too.
    std::string endereco = texto("TIPO_LOGRADOURO");
    endereco += (endereco.empty() ? "" : " ") + texto("LOGRADOURO");
    if (!texto("LOGRADOURO_NUMERO").empty())
        endereco += ", " + texto("LOGRADOURO_NUMERO");
    if (!texto("BAIRRO").empty())
        endereco += " - " + texto("BAIRRO");
    // The state is written only together with the city.
    if (!texto("CIDADE").empty())
        endereco += " - " + texto("CIDADE") + "-" + texto("UF");
    lb_endereco->setText(Q(endereco));
    lb_utilizacao->setText(Q(texto("UTILIZACAO")));
    lb_ocupacao->setText(Q(texto("OCUPACAO")));
    lb_caracterizacao->setText(Q(texto("CARACTERIZACAO")));
}

// Shows the registry office's name. Neither taxes nor dependent controls hang on it, so nothing
// else is refreshed; the label is checked again before saving.
void TFCadITBI::CartorioAlterado() {
    lb_cartorio->clear();
    auto cartorio = RegistroDoCampo<Zuv::Model::TCartorio>(ed_cartorio);
    if (cartorio)
        lb_cartorio->setText(Q(cartorio->Nome()));
    else
        AvisarNaoEncontrado(ed_cartorio);
}

// Serves two uses. With AMostrar it opens the dialog for one party type and takes its rows back;
// without it, as CarregarPartes calls it, it only renews the button's caption and colour from the
// model.
void TFCadITBI::Partes(const std::string& ATipo, bool AMostrar) {
    // Additional buyers need a main buyer first, and the next check says the same for sellers.
    // Brokers have no main party, so type C goes straight to the dialog.
    if (AMostrar && ATipo == "A" && ed_adquirente->text().trimmed().isEmpty()) {
        TDialogUtils::ShowMessage("Escolha o Adquirente principal!", TMsgDlgType::mtInformation);
        ed_adquirente->setFocus();
        return;
    }
    if (AMostrar && ATipo == "T" && ed_transmitente->text().trimmed().isEmpty()) {
        TDialogUtils::ShowMessage("Escolha o Transmitente principal!", TMsgDlgType::mtInformation);
        ed_transmitente->setFocus();
        return;
    }
    if (AMostrar) {
        TFCadITBIContribuintes dialogo(ATipo, this);
        // The dialog gets only the rows of its own type and edits its own list; the model changes
        // when the rows are handed back below.
        dialogo.Modelo().Linhas = FModelo->PartesDoTipo(ATipo);
        dialogo.Mostrar();
        // When AoMostrarPartes is set, it receives the prepared dialog in place of the modal exec,
        // so the flow can run without waiting for a user.
        if (AoMostrarPartes)
            AoMostrarPartes(dialogo);
        else
            dialogo.exec();
        // Replaces the rows of this type and leaves the other two types alone. The result of exec
        // is not consulted, so the dialog's rows are taken however it was closed.
        FModelo->SubstituirPartes(ATipo, dialogo.Modelo().Linhas);
    }
    QPushButton* botao = ATipo == "A"   ? bt_outros_adquirentes
                         : ATipo == "T" ? bt_outros_transmitentes
                                        : bt_corretores;
    const char* propria = ATipo == "A"   ? "Outros adquirentes"
                          : ATipo == "T" ? "Outros transmitentes"
                                         : "Corretores / Corretoras";
    // Read after the rows were replaced, so that caption and colour match the new list: blue with
    // rows, black without.
    const bool temLinhas = !FModelo->PartesDoTipo(ATipo).empty();
    botao->setText(Q(FModelo->Legenda(ATipo, propria)));
    botao->setStyleSheet(temLinhas ? QStringLiteral("color: blue;") : QStringLiteral("color: black;"));
}

// Loads the parties of a stored declaration into the model. Novo also calls it with the id of the
// source when duplicating; the id is used only for reading, so the rows become those of whichever
// declaration is saved next.
void TFCadITBI::CarregarPartes(int AIdItbi) {
    std::vector<Zuv::Documents::RParteItbi> partes;
    auto query = FConexao()->CreateQuery();
    query->SetSQL(
        {"SELECT TIPO, CPF_CNPJ, NOME, VALOR_PAGO_CORRETAGEM FROM TB_ITBI_CONTRIBUINTES WHERE ID_ITBI = :id "
         "ORDER BY ID"});
    query->ParamByName("id").SetValue(TValue(AIdItbi));
    query->Open();
    while (!query->Eof()) {
        Zuv::Documents::RParteItbi p;
        p.Tipo = query->FieldByName("TIPO").AsString();
        p.CpfCnpj = query->FieldByName("CPF_CNPJ").AsString();
        p.Nome = query->FieldByName("NOME").AsString();
        // A null payment leaves ValorPago unset, which DepoisDeSalvar writes back as null. Zero
        // would be a different statement.
        if (!query->FieldByName("VALOR_PAGO_CORRETAGEM").IsNull())
            p.ValorPago = TDecimal::Parse(query->FieldByName("VALOR_PAGO_CORRETAGEM").AsString());
        partes.push_back(std::move(p));
        query->Next();
    }
    // Goes through the three types even when one has no rows. The empty list removes what the
    // previous record left in the model, and the call to Partes resets that button.
    for (const char* tipo : {"A", "T", "C"}) {
        std::vector<Zuv::Documents::RParteItbi> doTipo;
        for (const auto& p : partes)
            if (p.Tipo == tipo)
                doTipo.push_back(p);
        FModelo->SubstituirPartes(tipo, doTipo);
        Partes(tipo, false);
    }
}

// Starts a new declaration, blank or as a copy of id_itbi_para_duplicar. A copy takes over
// property, parties, financing and registry data but not the dates, which stay at today, nor the
// tax lines, which are worked out anew.
void TFCadITBI::Novo() {
    auto hoje = Zuv::App::TFuncoes::getDataCliente(FConexao()).DatePart();
    // The model lives as long as the form, so the lines of the declaration shown before must go
    // first.
    FModelo->Partes().clear();
    FModelo->Impostos().Limpar();
    FModelo->Inserindo = true;
    MostrarData(*ed_data_transacao, hoje);
    MostrarData(*ed_data_vencimento, hoje);
    // A new declaration starts without financing.
    ed_financiamento->setCurrentIndex(0);
    if (id_itbi_para_duplicar != 0) {
        Vantrel::Persistence::TGenericDAO<TItbi> dao(true, FConexao());
        // When the source no longer exists, the form simply stays a blank new declaration.
        if (auto origem = dao.Find(TValue(id_itbi_para_duplicar))) {
            // The order matters from here. The nature tells whether a seller is allowed, the
            // property then proposes its owner, and the source's own seller is written last so
            // that it wins over that proposal.
            ed_natureza_transacao->setText(Q(origem->NaturezaTransacao()));
            NaturezaAlterada();
            auto imovel = origem->Imovel();
            ed_inscricao->setText(imovel ? QString::number(imovel->Codigo()) : QString());
            ImovelAlterado();
            ed_adquirente->setText(QString::number(origem->IdAdquirente()));
            AdquirenteAlterado();
            // The seller when the source has one; else the property's owner stays.
            if (origem->IdTransmitente().HasValue()) {
                ed_transmitente->setText(QString::number(origem->IdTransmitente().Value()));
                TransmitenteAlterado();
            }
            ed_financiamento->setCurrentIndex(origem->TipoFinanciamento().ValueOrDefault(0));
            if (origem->ValorFinanciado().HasValue())
                ed_valor_financiado->SetValue(origem->ValorFinanciado().Value());
            if (origem->ValorTransacao().HasValue())
                ed_valor_transacao->SetValue(origem->ValorTransacao().Value());
            ed_tipo_instrumento->setCurrentIndex(origem->TipoInstrumento());
            ed_cartorio_notas->setText(Q(origem->CartorioNotas().ValueOrDefault()));
            ed_cartorio_notas_uf->setCurrentIndex(
                ed_cartorio_notas_uf->findText(Q(origem->CartorioNotasUf().ValueOrDefault())));
            ed_cartorio_notas_municipio->setText(Q(origem->CartorioNotasMunicipio().ValueOrDefault()));
            Zuv::Ui::EscolherCodigo(ed_transmitindo_totalidade_imovel, origem->TransmitidaTotalidade());
            if (origem->PorcaoTransmitida().HasValue())
                ed_proporcao_transmitida->SetValue(origem->PorcaoTransmitida().Value());
            ed_cartorio->setText(QString::number(origem->IdCartorio()));
            CartorioAlterado();
            ed_cartorio_matricula->setText(Q(origem->MatriculaCartorio().ValueOrDefault()));
            Zuv::Ui::EscolherCodigo(ed_houve_corretagem, origem->HouveCorretagem());
            // SetValue does not raise editingFinished, so the copied transaction value reaches the
            // model and the taxes only through this reading.
            if (LerCampos(false))
                AtualizarImpostos();
            CarregarPartes(id_itbi_para_duplicar);
        }
    }
    ed_data_transacao->setFocus();
    // Repeated at the end because a combo that kept its index raised no signal, and a blank
    // declaration has run none of the lookups.
    AtualizarDependentes();
    Impostos->Mostrar();
}

// Applies view or edit mode. Groups are switched as a whole, which leaves the conditional controls
// inside them to AtualizarDependentes.
void TFCadITBI::MostrarModo() {
    const bool visualizacao = Presenter().Modo().Contains(EItbi::modoVisualizacao);
    for (QWidget* w : std::initializer_list<QWidget*>{ed_codigo, ed_data_transacao, ed_data_vencimento,
                                                      ed_natureza_transacao, gbImovel, gbAdquirente,
                                                      gbTransmitente, gbValores, gbOutras, ed_observacao})
        w->setEnabled(!visualizacao && w != ed_codigo);
    Impostos->SomenteLeitura(visualizacao);
    Impostos->Cancelar();
    // Must come last: enabling a group does not enable a child that was disabled on its own, and a
    // conditional control has to follow both the mode and the current choices.
    AtualizarDependentes();
}

// Checks from the simplest to the widest: readable dates and amounts, then codes that were found,
// then the model's rules. Each step ends at its first failure, so the user gets one message at a
// time.
bool TFCadITBI::ValidarAntesDeSalvar() {
    if (!LerCampos(true))
        return false;
    // Pairs each code with the label that only a successful lookup fills, so a code with an empty
    // label is one that was not found.
    if (!CodigosEncontrados({{ed_natureza_transacao, lb_natureza_transacao},
                             {ed_inscricao, lb_localizacao_cartografica},
                             {ed_adquirente, lb_adquirente},
                             {ed_transmitente, lb_transmitente},
                             {ed_cartorio, lb_cartorio}}))
        return false;
    // The enabled state tells the model whether a seller applies to this nature, and FProprietario
    // lets it take the owner of the property into account.
    if (auto recusa = FModelo->ValidarAntesDeSalvar(TextoDe(ed_adquirente), TextoDe(ed_transmitente),
                                                    ed_transmitente->isEnabled(), FProprietario)) {
        TDialogUtils::ShowMessage(recusa->Mensagem, TMsgDlgType::mtInformation);
        FocarControle(recusa->Foco);
        return false;
    }
    return true;
}

// Writes the screen into the record. Values that do not apply to the current choices are stored as
// null even if old text is still in a disabled control, so the record agrees with its own options.
void TFCadITBI::PreencherObjeto() {
    auto itbi = ObjetoAs<TItbi>();
    // Quiet, since ValidarAntesDeSalvar has already shown the messages. It is needed because
    // dates, transaction value and tax base below come from the model and not from the controls.
    LerCampos(false);
    if (!Inserindo() && itbi->IdItbi() != 0) {
        // As the permit does: a declaration issued or cancelled meanwhile by another station is not
        // overwritten.
        VerificarStatus("TB_ITBI", "ID_ITBI", itbi->IdItbi(), "Esse ITBI");
    }
    if (FModelo->DataTransacao)
        itbi->SetDataTransacao(*FModelo->DataTransacao);
    if (FModelo->DataVencimento)
        itbi->SetDataVencimento(*FModelo->DataVencimento);
    itbi->SetNaturezaTransacao(TextoDe(ed_natureza_transacao));
    // An empty buyer becomes 0, because this field takes a plain number. The seller below is
    // optional and becomes null.
    itbi->SetIdAdquirente(CodigoDoCampo(ed_adquirente->text()).value_or(0));
    const auto transmitente = CodigoDoCampo(ed_transmitente->text());
    itbi->SetIdTransmitente(transmitente ? Platform::Orm::Nullable<int>(*transmitente)
                                         : Platform::Orm::Nullable<int>());
    itbi->SetTipoInstrumento(IndiceEscolhido(ed_tipo_instrumento));
    // Index 1 is "2 - PÚBLICO". Only a public instrument has a notary, so for a private one the
    // three notary fields are stored as null whatever they show.
    const bool publico = IndiceEscolhido(ed_tipo_instrumento) == 1;
    const auto texto = [publico](const QString& AValor) {
        return publico ? Platform::Orm::Nullable<std::string>(AValor.trimmed().toStdString())
                       : Platform::Orm::Nullable<std::string>();
    };
    itbi->SetCartorioNotas(texto(ed_cartorio_notas->text()));
    itbi->SetCartorioNotasUf(texto(ed_cartorio_notas_uf->currentText()));
    itbi->SetCartorioNotasMunicipio(texto(ed_cartorio_notas_municipio->text()));
    const std::string totalidade = Zuv::Ui::CodigoEscolhido(ed_transmitindo_totalidade_imovel);
    itbi->SetTransmitidaTotalidade(totalidade);
    const auto porcao = ValorDoCampo(*ed_proporcao_transmitida);
    // The proportion has a meaning only when less than the whole is transferred. With "N" and 50
    // typed, 50 is stored; with "S" the field becomes null.
    itbi->SetPorcaoTransmitida(totalidade == "N" && porcao ? Platform::Orm::Nullable<TDecimal>(*porcao)
                                                           : Platform::Orm::Nullable<TDecimal>());
    itbi->SetIdCartorio(CodigoDoCampo(ed_cartorio->text()).value_or(0));
    itbi->SetMatriculaCartorio(TextoDe(ed_cartorio_matricula));
    itbi->SetHouveCorretagem(Zuv::Ui::CodigoEscolhido(ed_houve_corretagem));
    const int financiamento = IndiceEscolhido(ed_financiamento);
    // The flag and the type are both derived from one index so that they cannot disagree: index 0
    // gives "N" and null, index 3 gives "S" and 3.
    itbi->SetFinanciado(financiamento > 0 ? "S" : "N");
    itbi->SetTipoFinanciamento(financiamento > 0 ? Platform::Orm::Nullable<int>(financiamento)
                                                 : Platform::Orm::Nullable<int>());
    const auto financiado = ValorDoCampo(*ed_valor_financiado);
    itbi->SetValorFinanciado(financiamento > 0 && financiado ? Platform::Orm::Nullable<TDecimal>(*financiado)
                                                             : Platform::Orm::Nullable<TDecimal>());
    itbi->SetValorTransacao(FModelo->ValorTransacao
                                ? Platform::Orm::Nullable<TDecimal>(*FModelo->ValorTransacao)
                                : Platform::Orm::Nullable<TDecimal>());
    itbi->SetBaseCalculo(FModelo->BaseCalculo());
    itbi->SetObservacao(ed_observacao->toPlainText().toStdString());
    Zuv::Documents::GravarLinhas(FModelo->Impostos(), *itbi);
    // Only a new declaration starts an emission; saving an existing one again must not restart it.
    // It runs last, when the record is filled.
    if (Inserindo())
        IniciarEmissao(*itbi);
}

// Saves the parties once the declaration itself is stored, because a new declaration has no id to
// link them to before that.
void TFCadITBI::DepoisDeSalvar() {
    auto itbi = ObjetoAs<TItbi>();
    auto dao = Presenter().DAO();
    // Inside the save's transaction: the parties as new rows of this declaration.
    auto query = dao->Connection()->CreateQuery();
    // Replacing the rows as a whole saves comparing old and new ones. Party rows therefore get new
    // ids on each save, and nothing should refer to them by id.
    query->SetSQL({"DELETE FROM TB_ITBI_CONTRIBUINTES WHERE ID_ITBI = :id"});
    query->ParamByName("id").SetValue(TValue(itbi->IdItbi()));
    query->ExecSQL();
    // Comes after the DELETE on purpose: removing the last party must still delete its stored row.
    if (FModelo->Partes().empty())
        return;
    for (const auto& p : FModelo->Partes()) {
        auto parte = std::make_shared<Zuv::Model::TItbiContribuinte>();
        parte->SetIdItbi(itbi->IdItbi());
        parte->SetTipo(p.Tipo);
        parte->SetCpfCnpj(p.CpfCnpj);
        parte->SetNome(p.Nome);
        parte->SetValorPagoCorretagem(p.ValorPago ? Platform::Orm::Nullable<TDecimal>(*p.ValorPago)
                                                  : Platform::Orm::Nullable<TDecimal>());
        dao->Save(Platform::Orm::TObjectRef::Of(parte));
    }
    const std::string resumo = FModelo->Resumo();
    // The summary of the parties is combined with the observation already on the record, which
    // PreencherObjeto set from the screen.
    if (!resumo.empty())
        itbi->SetObservacao(TCadItbiModelo::ObservacaoComResumo(itbi->Observacao().ValueOrDefault(), resumo));
    // Comes after the observation was changed, so that the change is sent together with the party
    // rows.
    dao->Flush();
}

// Shows the current record. The order of the lookups is part of the logic, since each may
// overwrite or clear fields of another: property, buyer, seller, then nature.
void TFCadITBI::PreencherCampos() {
    auto itbi = ObjetoAs<TItbi>();
    if (!itbi)
        return;
    FModelo->Status = itbi->Status().ValueOrDefault();
    FModelo->Inserindo = Inserindo();
    // Id 0 means a record not saved yet, shown as an empty code.
    ed_codigo->setText(itbi->IdItbi() ? QString::number(itbi->IdItbi()) : QString());
    MostrarData(*ed_data_transacao, itbi->DataTransacao());
    MostrarData(*ed_data_vencimento, itbi->DataVencimento());
    // Kept aside because ImovelAlterado puts the newest version of the property on the record. If
    // the declaration was made on sequential 2 and 3 now exists, the screen shows the data of 3
    // but the record gets 2 back below, so merely opening it does not change its property.
    auto imovel = itbi->Imovel();
    ed_inscricao->setText(imovel ? QString::number(imovel->Codigo()) : QString());
    ImovelAlterado();
    if (imovel)
        itbi->SetImovel(imovel);
    ed_adquirente->setText(itbi->IdAdquirente() ? QString::number(itbi->IdAdquirente()) : QString());
    AdquirenteAlterado();
    // Written after the property, which proposed the owner here, and after the buyer, whose
    // refresh can clear the seller while the former nature is still in the model.
    ed_transmitente->setText(
        itbi->IdTransmitente().HasValue() ? QString::number(itbi->IdTransmitente().Value()) : QString());
    TransmitenteAlterado();
    ed_natureza_transacao->setText(Q(itbi->NaturezaTransacao()));
    // Now the seller is in place and the nature is known, so the refresh inside this call judges
    // the two together.
    NaturezaAlterada();
    // The flag decides: a record not marked "S" shows "<Nenhum>" even if a financing type is
    // stored.
    ed_financiamento->setCurrentIndex(itbi->Financiado() == "S" ? itbi->TipoFinanciamento().ValueOrDefault(0)
                                                                : 0);
    ed_tipo_instrumento->setCurrentIndex(itbi->TipoInstrumento());
    ed_cartorio_notas->setText(Q(itbi->CartorioNotas().ValueOrDefault()));
    ed_cartorio_notas_uf->setCurrentIndex(
        ed_cartorio_notas_uf->findText(Q(itbi->CartorioNotasUf().ValueOrDefault())));
    ed_cartorio_notas_municipio->setText(Q(itbi->CartorioNotasMunicipio().ValueOrDefault()));
    Zuv::Ui::EscolherCodigo(ed_transmitindo_totalidade_imovel, itbi->TransmitidaTotalidade());
    // Clears the field for a full transfer, so the proportion of the record shown before does not
    // remain.
    if (itbi->TransmitidaTotalidade() != "S" && itbi->PorcaoTransmitida().HasValue())
        ed_proporcao_transmitida->SetValue(itbi->PorcaoTransmitida().Value());
    else
        ed_proporcao_transmitida->clear();
    Zuv::Ui::EscolherCodigo(ed_houve_corretagem, itbi->HouveCorretagem());
    ed_cartorio->setText(QString::number(itbi->IdCartorio()));
    CartorioAlterado();
    ed_cartorio_matricula->setText(Q(itbi->MatriculaCartorio().ValueOrDefault()));
    if (itbi->ValorTransacao().HasValue())
        ed_valor_transacao->SetValue(itbi->ValorTransacao().Value());
    if (itbi->ValorFinanciado().HasValue())
        ed_valor_financiado->SetValue(itbi->ValorFinanciado().Value());
    else
        ed_valor_financiado->clear();
    ed_observacao->setPlainText(Q(itbi->Observacao().ValueOrDefault()));
    // Loaded after NaturezaAlterada, which recalculates the taxes, so the stored lines are the
    // ones that stay. A new record has no stored lines or parties to fetch.
    if (!Inserindo()) {
        Zuv::Documents::CarregarLinhas(FModelo->Impostos(), *itbi);
        CarregarPartes(itbi->IdItbi());
    }
    // Brings the model in line with the fields just written, but without AtualizarImpostos:
    // opening a declaration shows its taxes as they were saved.
    LerCampos(false);
    AtualizarDependentes();
    Impostos->Mostrar();
}

} // namespace Zuv::Ui::Documents

#include "moc_UFCadITBI.cpp"
