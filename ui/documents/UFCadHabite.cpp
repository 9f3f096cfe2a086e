// The register form of one occupancy certificate ("Cadastro de Habite-se") over TCadHabiteModelo.
#include "UFCadHabite.h"
#include <typeindex>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Widgets.Controls.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Campos.h"
#include "UFCadContribuintes.h"
#include "UFCadRegistro.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Ui.Documents.Buscas.h"
#include "Zuv.Ui.Documents.Impostos.h"
#include "Zuv.Ui.Documents.Rotulo.h"

namespace Zuv::Ui::Documents {

using Platform::Rtl::TValue;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Model::THabite;
using EHabite = Zuv::Ui::TStateOfVisualComponents;

namespace {

// The order here is the order of the choices in ed_crea_uf. A stored code is put back with
// findText, which gives -1 for a text that is not in this list, and the box then shows no choice.
const char* const UfsHabite[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                 "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                 "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// The city of the municipality's own street, which the street and district lookups keep to.
std::optional<int> CidadeDoMunicipio(Platform::Db::IDBConnection& AConexao) {
    // The inner join gives no row when there is no parameter row, or when its ID_LOGRADOURO is
    // null or matches no street. If there are several rows, the first is the one used.
    auto query = AConexao.CreateQuery();
    query->SetSQL({"SELECT L.ID_CIDADE FROM TB_PARAMETROS P JOIN TB_LOGRADOURO L ON L.ID_LOGRADOURO = "
                   "P.ID_LOGRADOURO"});
    query->Open();
    // No city is not an error: FCidade then stays empty, the search filter has no condition, and
    // LogradouroAlterado and BairroAlterado accept a record of any city.
    if (query->IsEmpty())
        return std::nullopt;
    return query->FieldByName("ID_CIDADE").AsInteger();
}

} // namespace

// The order of the steps matters. FModelo must exist before the revenue panel, which is built on
// its Impostos(). FCidade must be read before RegistrarBuscas, which writes it into the filter
// text, and the edits and the panel must exist before RegistrarBuscas binds them. FormCreate comes
// last, when the controls, layouts and connections are in place.
TFCadHabite::TFCadHabite(QWidget* AParent, TConexaoDocumento AConexao)
    : TFCadDocumento(QStringLiteral("FCadHabite"), "select * from tb_habite", AParent, AConexao) {
    Presenter().SetDesignCaption("Cadastro de Habite-se");
    SetClazz(typeid(THabite));
    using K = Zuv::Ui::TGridFieldKind;
    Grid()->DefineColumns(
        {{"ID_HABITE", "CÓDIGO", K::Numero},
         {"DATA_EMISSAO", "EMISSÃO", K::Data},
         {"DATA_VENCIMENTO", "VENCIMENTO", K::Data},
         {"VALOR_TOTAL_RECEITAS", "VALOR TOTAL", K::Numero, Platform::Widgets::TGridDisplayMask::Moeda},
         {"STATUS", "SITUAÇÃO", K::Texto}});
    const auto parametros = ParametrosDocumento(FConexao);
    // The parameter may be unset, so the ORM's nullable becomes an empty optional for the model
    // instead of a made-up id such as 0.
    const auto idHabite = parametros->IdReceitaHabite().HasValue()
                              ? std::optional<int>(parametros->IdReceitaHabite().Value())
                              : std::nullopt;
    FModelo = std::make_unique<Zuv::Documents::TCadHabiteModelo>(Zuv::Documents::PoliticaHabite(*parametros),
                                                                 FontesDocumento(FConexao), idHabite);
    FCidade = CidadeDoMunicipio(*FConexao());

    QWidget* pagina = TabSheet1();
    // Builds one lookup edit for a record's code. The field takes up to seven digits, so the
    // largest code, 9999999, fits an int. The object name matters beyond styling:
    // ValidarAntesDeSalvar finds the field to focus by it.
    auto codigo = [pagina](const char* nome, int tag) {
        auto* e = new Platform::Widgets::TButtonEdit(pagina);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(7);
        SomenteDigitos(*e, 7);
        Platform::Widgets::SetTag(e, tag);
        return e;
    };
    auto data = [pagina](const char* nome, int tag) {
        auto* e = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, pagina);
        e->setObjectName(QString::fromLatin1(nome));
        Platform::Widgets::SetTag(e, tag);
        return e;
    };
    auto texto = [pagina](const char* nome, int tamanho, int tag) {
        auto* e = Zuv::Ui::NovoCampoMaiusculo(pagina, QString::fromLatin1(nome), tamanho);
        Platform::Widgets::SetTag(e, tag);
        return e;
    };
    // What a lookup found: a long text takes more lines.
    auto rotulo = [pagina](const char* nome) -> QLabel* {
        auto* l = new TRotuloLongo(pagina);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    ed_codigo = new Platform::Widgets::TEdit(pagina);
    ed_codigo->setObjectName(QStringLiteral("ed_codigo"));
    // Seven digits and their thousands' points.
    ed_codigo->setMaxLength(9);
    Platform::Widgets::SetTag(ed_codigo, -1);
    ed_data_emissao = data("ed_data_emissao", 1);
    ed_data_vencimento = data("ed_data_vencimento", 1);
    ed_tipo_habite =
        Zuv::Ui::NovaEscolha(pagina, QStringLiteral("ed_tipo_habite"), {"T - Total", "P - Parcial"});
    Platform::Widgets::SetTag(ed_tipo_habite, 1);
    ed_contribuinte = codigo("ed_contribuinte", 1);
    lb_contribuinte = rotulo("lb_contribuinte");
    lb_cpf_cnpj_contribuinte = rotulo("lb_cpf_cnpj_contribuinte");
    lb_endereco_contribuinte = rotulo("lb_endereco_contribuinte");
    ed_responsavel_tecnico = texto("ed_responsavel_tecnico", 200, 1);
    ed_crea_numero = texto("ed_crea_numero", 50, 1);
    ed_crea_uf = new QComboBox(pagina);
    ed_crea_uf->setObjectName(QStringLiteral("ed_crea_uf"));
    for (const char* uf : UfsHabite)
        ed_crea_uf->addItem(QString::fromLatin1(uf));
    // Qt selects the first item when an empty combo box is filled. Without this line a new form
    // would open with "AC" chosen, and that state would be saved if nobody touched the box.
    ed_crea_uf->setCurrentIndex(-1);
    Platform::Widgets::SetTag(ed_crea_uf, 1);
    ed_nome_obra = texto("ed_nome_obra", 200, 1);
    ed_area_total = new Platform::Widgets::TCurrencyEdit(pagina);
    ed_area_total->setObjectName(QStringLiteral("ed_area_total"));
    Platform::Widgets::SetTag(ed_area_total, 1);
    ed_alvara = texto("ed_alvara", 40, 1);
    ed_numero = texto("ed_numero", 15, 1);
    ed_logradouro = codigo("ed_logradouro", 1);
    lb_logradouro = rotulo("lb_logradouro");
    ed_complemento = texto("ed_complemento", 100, 0);
    ed_bairro = codigo("ed_bairro", 1);
    lb_bairro = rotulo("lb_bairro");
    ed_cep = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkCEP, pagina);
    ed_cep->setObjectName(QStringLiteral("ed_cep"));
    Platform::Widgets::SetTag(ed_cep, 1);
    ed_data_inicial = data("ed_data_inicial", 1);
    ed_data_final = data("ed_data_final", 0);
    ed_art = texto("ed_art", 30, 1);
    ed_qtd_unidades = texto("ed_qtd_unidades", 9, 1);
    // Units are typed as a Brazilian number, with points and perhaps a comma, so no validator or
    // input mask may stand on the field. Unidades judges the text instead.
    ed_qtd_unidades->setValidator(nullptr);
    ed_qtd_unidades->setInputMask(QString());
    ed_especificacao = new Platform::Widgets::TMemo(pagina);
    ed_especificacao->setObjectName(QStringLiteral("ed_especificacao"));
    ed_observacao = new Platform::Widgets::TMemo(pagina);
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));

    auto* topo = new QGridLayout;
    topo->addWidget(new QLabel(QStringLiteral("Código:"), pagina), 0, 0);
    topo->addWidget(ed_codigo, 0, 1);
    topo->addWidget(new QLabel(QStringLiteral("Data Emissão:"), pagina), 0, 2);
    topo->addWidget(ed_data_emissao, 0, 3);
    topo->addWidget(new QLabel(QStringLiteral("Data Vencimento:"), pagina), 0, 4);
    topo->addWidget(ed_data_vencimento, 0, 5);
    topo->addWidget(new QLabel(QStringLiteral("Tipo do Habite-se:"), pagina), 0, 6);
    topo->addWidget(ed_tipo_habite, 0, 7);

    gbContribuinte = new QGroupBox(QStringLiteral("Contribuinte"), pagina);
    auto* contribuinte = new QGridLayout(gbContribuinte);
    contribuinte->addWidget(new QLabel(QStringLiteral("Código...:"), gbContribuinte), 0, 0);
    contribuinte->addWidget(ed_contribuinte, 0, 1);
    contribuinte->addWidget(lb_contribuinte, 0, 2);
    contribuinte->addWidget(new QLabel(QStringLiteral("CPF/CNPJ.:"), gbContribuinte), 1, 0);
    contribuinte->addWidget(lb_cpf_cnpj_contribuinte, 1, 1);
    contribuinte->addWidget(new QLabel(QStringLiteral("Endereço.:"), gbContribuinte), 1, 2);
    contribuinte->addWidget(lb_endereco_contribuinte, 1, 3);

    gbResponsavel = new QGroupBox(QStringLiteral("Responsável Técnico"), pagina);
    auto* responsavel = new QGridLayout(gbResponsavel);
    responsavel->addWidget(new QLabel(QStringLiteral("Nome:"), gbResponsavel), 0, 0);
    responsavel->addWidget(ed_responsavel_tecnico, 0, 1);
    responsavel->addWidget(new QLabel(QStringLiteral("CREA:"), gbResponsavel), 0, 2);
    responsavel->addWidget(ed_crea_numero, 0, 3);
    responsavel->addWidget(new QLabel(QStringLiteral("UF:"), gbResponsavel), 0, 4);
    responsavel->addWidget(ed_crea_uf, 0, 5);

    gbObra = new QGroupBox(QStringLiteral("Dados da Obra"), pagina);
    auto* obra = new QGridLayout(gbObra);
    // The order of this table is the order on the screen, filled from left to right in two halves.
    // ed_logradouro and ed_bairro hold even positions (4 and 6), which puts them in the left half.
    // Adding or moving an entry shifts the ones after it.
    const std::pair<const char*, QWidget*> campos[] = {{"Nome da Obra:", ed_nome_obra},
                                                       {"Área Total..:", ed_area_total},
                                                       {"Alvará......:", ed_alvara},
                                                       {"Número......:", ed_numero},
                                                       {"Logradouro..:", ed_logradouro},
                                                       {"Complem.:", ed_complemento},
                                                       {"Bairro......:", ed_bairro},
                                                       {"CEP.........:", ed_cep},
                                                       {"Data Início da Obra:", ed_data_inicial},
                                                       {"Data Final da Obra.:", ed_data_final},
                                                       {"ART da Obra:", ed_art},
                                                       {"Qtd. Unidades:", ed_qtd_unidades}};
    int linha = 0;
    // Two fields go on a grid row, each with three columns: legend, field and found name. Position
    // 4, the street, gives row 2 with columns 0, 1 and 2; position 5, the complement, gives row 2
    // with its legend in column 3 and its field in column 4.
    for (const auto& [legenda, campo] : campos) {
        obra->addWidget(new QLabel(QString::fromUtf8(legenda), gbObra), linha / 2, (linha % 2) * 3);
        obra->addWidget(campo, linha / 2, (linha % 2) * 3 + 1);
        if (campo == ed_logradouro)
            obra->addWidget(lb_logradouro, linha / 2, (linha % 2) * 3 + 2);
        if (campo == ed_bairro)
            obra->addWidget(lb_bairro, linha / 2, (linha % 2) * 3 + 2);
        ++linha;
    }

    gbEspecificacao = new QGroupBox(QStringLiteral("Especificação"), pagina);
    (new QVBoxLayout(gbEspecificacao))->addWidget(ed_especificacao);
    gbObservacao = new QGroupBox(QStringLiteral("Observação"), pagina);
    (new QVBoxLayout(gbObservacao))->addWidget(ed_observacao);
    ed_especificacao->setMaximumHeight(50);
    ed_observacao->setMaximumHeight(50);

    // The panel works on the revenue lines held by FModelo, the same ones that Recalcular updates
    // and PreencherObjeto writes to the certificate.
    Impostos = new TPainelImpostos(FModelo->Impostos(), pagina);
    // Lets the panel bring FModelo up to date with the fields before it uses them. It reads
    // without messages, since the user may still be halfway through the form.
    Impostos->LerDocumento = [this] { LerCampos(false); };
    Impostos->Focar = [this](const std::string& ANome) { FocarControle(ANome); };

    auto* layout = new QVBoxLayout(pagina);
    layout->addLayout(topo);
    layout->addWidget(gbContribuinte);
    layout->addWidget(gbResponsavel);
    layout->addWidget(gbObra);
    auto* textos = new QHBoxLayout;
    textos->addWidget(gbEspecificacao);
    textos->addWidget(gbObservacao);
    layout->addLayout(textos);
    layout->addWidget(Impostos, 1);

    // editingFinished comes from the user leaving the field or pressing Enter, not from setText.
    // Code that fills a lookup edit must therefore call its handler itself, as Novo and
    // PreencherCampos do.
    connect(ed_contribuinte, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { ContribuinteAlterado(); }); });
    connect(ed_logradouro, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { LogradouroAlterado(); }); });
    // A whole number of units, shown with its thousands.
    connect(ed_qtd_unidades, &QLineEdit::editingFinished, this, [this] {
        // Typing "1234" leaves "1.234" in the field, and "12,7" leaves "12". An empty field stays
        // empty. Text that is no number of units also stays as typed, so that the message on
        // saving refers to what the user sees.
        bool valida = true;
        if (const auto unidades = Unidades(&valida); unidades && valida)
            MostrarUnidades(*unidades);
    });
    connect(ed_bairro, &QLineEdit::editingFinished, this, [this] { Guarded([this] { BairroAlterado(); }); });
    connect(ed_area_total, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { AreaAlterada(); }); });
    // Comes after the panel is created, because it ends by calling Impostos->RegistrarBusca.
    RegistrarBuscas();
    ItensInteiros(*TabSheet1());
    FormCreate();
}

// Binds the three lookup edits to their registers. The change callback of each binding is the same
// handler that editingFinished calls, so a record picked in the window and a typed code end in the
// same state. The city name read here serves the window titles; the restriction itself goes by the
// city's id.
void TFCadHabite::RegistrarBuscas() {
    namespace M = Zuv::Model;
    namespace R = Zuv::Ui::Registers;
    // Streets and districts are searched in the municipality's city only.
    std::string cidade;
    if (FCidade) {
        auto query = FConexao()->CreateQuery();
        query->SetSQL({"SELECT DESCRICAO FROM TC_CIDADE WHERE ID_CIDADE = :id"});
        query->ParamByName("id").SetValue(TValue(*FCidade));
        query->Open();
        if (!query->IsEmpty())
            cidade = query->FieldByName("DESCRICAO").AsString();
    }
    // For a city with id 12 this gives "(id_cidade = 12)"; with no city the text is empty. It is
    // built once, so a later change of FCidade would not reach the searches.
    const std::string filtro = FCidade ? "(id_cidade = " + std::to_string(*FCidade) + ")" : std::string();
    // A street or district added from the search window takes the city of the one already chosen.
    const auto busca = [&](const char* ATitulo, const char* AMensagem, QLineEdit* AEdit,
                           std::type_index AClasse) {
        // This lambda captures by reference because it is called only inside RegistrarBuscas. The
        // two callbacks stored in the result run later, when the locals are gone, so they copy
        // filtro, AEdit and AClasse. Capturing those by reference would leave them dangling.
        RBuscaDocumento b{std::string(ATitulo) + "   [Filtro: Cidade = " + cidade + "]", AMensagem};
        b.Filtro = [filtro] { return filtro; };
        b.AntesDeAbrir = [this, AEdit, AClasse](Zuv::Ui::TFVantrelUIBaseCadastro& AJanela) {
            auto* registro = dynamic_cast<R::TFCadRegistro*>(&AJanela);
            if (!registro)
                return;
            // AClasse tells which kind of record the edit's code stands for, since a street and a
            // district are read as different classes. If the edit has no record, or the record has
            // no city, the register window keeps the city it already has.
            std::shared_ptr<Zuv::Model::TCidade> cidadeEscolhida;
            if (AClasse == typeid(M::TLogradouro)) {
                if (auto rua = RegistroDoCampo<M::TLogradouro>(AEdit))
                    cidadeEscolhida = rua->Cidade();
            } else if (auto bairro = RegistroDoCampo<M::TBairro>(AEdit)) {
                cidadeEscolhida = bairro->Cidade();
            }
            if (cidadeEscolhida)
                registro->ibge_cidade() = cidadeEscolhida->Codigo();
        };
        return b;
    };
    // Taxpayers get no city filter, as they may live outside the municipality.
    VincularBusca<M::TContribuinte, R::TFCadContribuintes>(
        ed_contribuinte, {"Selecione o Contribuinte", "Contribuinte não encontrado!"},
        [this] { ContribuinteAlterado(); });
    VincularBusca<M::TLogradouro, R::TFCadLogradouros>(
        ed_logradouro,
        busca("Selecione o Logradouro", "Logradouro não encontrado!", ed_logradouro, typeid(M::TLogradouro)),
        [this] { LogradouroAlterado(); });
    VincularBusca<M::TBairro, R::TFCadBairros>(
        ed_bairro, busca("Selecione o Bairro", "Bairro não encontrado!", ed_bairro, typeid(M::TBairro)),
        [this] { BairroAlterado(); });
    Impostos->RegistrarBusca();
}

// Copies dates, area and state from the screen to FModelo. AAvisar decides what bad input does:
// with true, an invalid area or number of units shows a message, takes the focus and returns
// false; with false, neither stops the reading. An unreadable date returns false in both cases,
// before the area and the two state flags are copied. The dates are read in turn, so those before
// the bad one may already be in FModelo.
bool TFCadHabite::LerCampos(bool AAvisar) {
    // The works' dates are only checked here; the object reads them when it is filled.
    std::optional<Platform::Rtl::TDateTime> obra;
    if (!LerData(ed_data_emissao, AAvisar, FModelo->DataEmissao) ||
        !LerData(ed_data_vencimento, AAvisar, FModelo->DataVencimento) ||
        !LerData(ed_data_inicial, AAvisar, obra) || !LerData(ed_data_final, AAvisar, obra))
        return false;
    bool valida = true;
    FModelo->Area = ValorDoCampo(*ed_area_total, &valida).value_or(Platform::Rtl::TDecimal(0));
    if (!valida && AAvisar) {
        TDialogUtils::ShowMessage("Informe uma área válida!", TMsgDlgType::mtInformation);
        setarFoco(ed_area_total);
        return false;
    }
    bool unidadesValidas = true;
    // Only the validity is of interest here. The number itself is not kept in the model;
    // PreencherObjeto parses the field again.
    Unidades(&unidadesValidas);
    if (AAvisar && !unidadesValidas) {
        TDialogUtils::ShowMessage("Informe uma quantidade de unidades válida!", TMsgDlgType::mtInformation);
        setarFoco(ed_qtd_unidades);
        return false;
    }
    // The model cannot see the form, so its rules depend on these two flags being refreshed here
    // before it is asked to validate or recalculate.
    FModelo->Inserindo = Inserindo();
    FModelo->EditorImpostoAberto = Impostos->EditorAberto();
    return true;
}

// A refusal from the model does not end the work: the panel reports it and is then redrawn all the
// same, so it shows the lines as the model now holds them. Callers run LerCampos first, as the
// calculation uses FModelo and not the fields.
void TFCadHabite::Recalcular() {
    if (auto recusa = FModelo->AtualizarImpostos())
        Impostos->Recusar(*recusa);
    Impostos->Mostrar();
}

void TFCadHabite::AreaAlterada() {
    if (LerCampos(false))
        Recalcular();
}

// Resolves the typed code, links the record to the certificate and fills the labels. The labels
// are cleared first, so that a code that is not found does not keep the name of the previous
// taxpayer.
void TFCadHabite::ContribuinteAlterado() {
    for (QLabel* l : {lb_contribuinte, lb_cpf_cnpj_contribuinte, lb_endereco_contribuinte})
        l->clear();
    auto contribuinte = RegistroDoCampo<Zuv::Model::TContribuinte>(ed_contribuinte);
    // The link is set even when nothing was found, which removes the earlier taxpayer from the
    // object. PreencherObjeto does not copy the taxpayer, street or district; it relies on these
    // handlers having done so.
    if (auto habite = ObjetoAs<THabite>())
        habite->SetContribuinte(contribuinte);
    if (!contribuinte) {
        AvisarNaoEncontrado(ed_contribuinte);
        return;
    }
    lb_contribuinte->setText(Q(contribuinte->Nome()));
    lb_cpf_cnpj_contribuinte->setText(Q(DocumentoContribuinte(*contribuinte)));
    auto logradouro = contribuinte->Logradouro();
    lb_endereco_contribuinte->setText(logradouro ? Q(logradouro->Descricao()) : QString());
    // The works' address starts from the taxpayer's while it is empty.
    if (ed_logradouro->text().trimmed().isEmpty() && logradouro) {
        // setText does not emit editingFinished, so the handler is called by hand to link the
        // street and show its name. The same goes for the district below.
        ed_logradouro->setText(QString::number(logradouro->IdLogradouro()));
        LogradouroAlterado();
        ed_numero->setText(Q(contribuinte->EnderecoNumero()));
        ed_complemento->setText(Q(contribuinte->EnderecoComplemento().ValueOrDefault()));
        if (auto bairro = contribuinte->Bairro()) {
            ed_bairro->setText(QString::number(bairro->IdBairro()));
            BairroAlterado();
        }
        ed_cep->SetDigits(Q(contribuinte->Cep()));
    }
}

// An empty field is valid and gives no number, while unreadable text gives no number and false in
// AValida, so a caller that must tell them apart has to pass the pointer. "1.234" gives 1234 and
// "12,7" gives 12.
std::optional<int> TFCadHabite::Unidades(bool* AValida) const {
    if (AValida)
        *AValida = true;
    const std::string texto = ed_qtd_unidades->text().trimmed().toStdString();
    if (texto.empty())
        return std::nullopt;
    try {
        // The Brazilian number, its thousands' points included, cut to a whole number of units.
        const long long inteiro = Platform::Rtl::TDecimal::ParseBR(texto).ToInt64();
        // The range is checked on the 64-bit value, before the cast: 2147483647 is accepted, while
        // 2147483648 or -1 goes on to the invalid result below. A parsing exception ends there
        // too.
        if (inteiro >= 0 && inteiro <= 0x7fffffff)
            return static_cast<int>(inteiro);
    } catch (const std::exception&) {
    }
    if (AValida)
        *AValida = false;
    return std::nullopt;
}

// Writes the form that Unidades can read back: 1234 becomes "1.234". Zero is shown as "0", not as
// an empty field.
void TFCadHabite::MostrarUnidades(int AUnidades) {
    ed_qtd_unidades->setText(Q(Platform::Rtl::FormatFloat("#,0", Platform::Rtl::TDecimal(AUnidades))));
}

// A street of another city counts as not found: the certificate loses its street and the label
// stays empty, though the code remains in the edit. Besides the user's own input, this runs
// whenever code fills ed_logradouro, so the object follows the field.
void TFCadHabite::LogradouroAlterado() {
    lb_logradouro->clear();
    auto logradouro = RegistroDoCampo<Zuv::Model::TLogradouro>(ed_logradouro);
    // Only the streets of the municipality's city are found.
    if (logradouro && FCidade && (!logradouro->Cidade() || logradouro->Cidade()->IdCidade() != *FCidade))
        logradouro = nullptr;
    if (auto habite = ObjetoAs<THabite>())
        habite->SetLogradouro(logradouro);
    if (logradouro)
        lb_logradouro->setText(Q(logradouro->Descricao()));
    else
        AvisarNaoEncontrado(ed_logradouro);
}

void TFCadHabite::BairroAlterado() {
    lb_bairro->clear();
    auto bairro = RegistroDoCampo<Zuv::Model::TBairro>(ed_bairro);
    // With FCidade at 12, a district of city 12 is kept, while one of city 15 or one with no city
    // is dropped. With no FCidade, whatever was found is kept.
    if (bairro && FCidade && (!bairro->Cidade() || bairro->Cidade()->IdCidade() != *FCidade))
        bairro = nullptr;
    // As with the street, a null district is stored too, so an old link does not outlive a code
    // that was changed or erased.
    if (auto habite = ObjetoAs<THabite>())
        habite->SetBairro(bairro);
    if (bairro)
        lb_bairro->setText(Q(bairro->Descricao()));
    else
        AvisarNaoEncontrado(ed_bairro);
}

// Prepares a new certificate, empty or copied from another one. Both dates start at today, also
// for a copy, and the revenue lines start empty, so a copy gets its lines from the recalculation
// and not from the source.
void TFCadHabite::Novo() {
    const auto hoje = Zuv::App::TFuncoes::getDataCliente(FConexao()).DatePart();
    FModelo->Impostos().Limpar();
    MostrarData(*ed_data_emissao, hoje);
    MostrarData(*ed_data_vencimento, hoje);
    if (id_habite_para_duplicar != 0) {
        Vantrel::Persistence::TGenericDAO<THabite> dao(true, FConexao());
        // If the source can no longer be found, the form simply opens as an ordinary new
        // certificate.
        if (auto origem = dao.Find(TValue(id_habite_para_duplicar))) {
            // The works' data, without the taxpayer and the lines typed by hand.
            Zuv::Ui::EscolherCodigo(ed_tipo_habite, origem->Tipo());
            ed_nome_obra->setText(Q(origem->ObraNome()));
            auto logradouro = origem->Logradouro();
            ed_logradouro->setText(logradouro ? QString::number(logradouro->IdLogradouro()) : QString());
            // Links the copied street to the new object, which setText alone would not do. With a
            // valid street code already in the field, choosing the taxpayer later does not replace
            // the copied address.
            LogradouroAlterado();
            ed_numero->setText(Q(origem->EnderecoNumero()));
            ed_complemento->setText(Q(origem->EnderecoComplemento().ValueOrDefault()));
            auto bairro = origem->Bairro();
            ed_bairro->setText(bairro ? QString::number(bairro->IdBairro()) : QString());
            BairroAlterado();
            ed_cep->SetDigits(Q(origem->Cep()));
            MostrarUnidades(origem->ObraQtdUnidades());
            ed_area_total->SetValue(origem->ObraAreaTotal());
            ed_art->setText(Q(origem->ObraArt().ValueOrDefault()));
            ed_alvara->setText(Q(origem->NumeroAlvara()));
            MostrarData(*ed_data_inicial, origem->ObraDataInicial());
            MostrarData(*ed_data_final,
                        origem->ObraDataFinal().HasValue()
                            ? std::optional<Platform::Rtl::TDateTime>(origem->ObraDataFinal().Value())
                            : std::nullopt);
            ed_responsavel_tecnico->setText(Q(origem->ResponsavelTecnico()));
            ed_crea_numero->setText(Q(origem->CreaNum()));
            ed_crea_uf->setCurrentIndex(ed_crea_uf->findText(Q(origem->CreaUf())));
            ed_especificacao->setPlainText(Q(origem->Especificacao()));
            ed_observacao->setPlainText(Q(origem->Observacao().ValueOrDefault()));
            // SetValue on the area does not run AreaAlterada, whose signal comes from the user's
            // editing. The recalculation is therefore started here, after the fields it reads have
            // been filled.
            if (LerCampos(false))
                Recalcular();
        }
    }
    Impostos->Mostrar();
    ed_data_emissao->setFocus();
}

// Disabling a group box disables the fields inside it, so the works, taxpayer and other groups
// need no list of their edits. The revenue panel is not disabled but told to be read-only.
// ed_codigo is left out because it does not depend on the mode.
void TFCadHabite::MostrarModo() {
    const bool visualizacao = Presenter().Modo().Contains(EHabite::modoVisualizacao);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ed_data_emissao, ed_data_vencimento, ed_tipo_habite, gbContribuinte,
                                         gbObra, gbResponsavel, gbEspecificacao, gbObservacao})
        w->setEnabled(!visualizacao);
    Impostos->SomenteLeitura(visualizacao);
    Impostos->Cancelar();
}

// The order is needed: LerCampos fills FModelo, on which ValidarHabite then works, and the codes
// are checked in between. Each step that refuses stops the save, so the user meets one problem at
// a time.
bool TFCadHabite::ValidarAntesDeSalvar() {
    if (!LerCampos(true))
        return false;
    if (!CodigosEncontrados(
            {{ed_contribuinte, lb_contribuinte}, {ed_logradouro, lb_logradouro}, {ed_bairro, lb_bairro}}))
        return false;
    if (auto recusa = FModelo->ValidarHabite()) {
        TDialogUtils::ShowMessage(recusa->Mensagem, TMsgDlgType::mtInformation);
        // Foco is the object name of a widget, so renaming a field in the constructor without
        // changing the model's rules would lose the focus. For "ed_imposto" the message is shown
        // but the focus is not moved from here.
        if (auto* w = findChild<QWidget*>(Q(recusa->Foco)); w && recusa->Foco != "ed_imposto")
            setarFoco(w);
        return false;
    }
    return true;
}

// Copies the fields to the certificate. Taxpayer, street and district are missing on purpose:
// their handlers set them when the codes change. The fields are read into FModelo again first, so
// the dates and area written below match the screen.
void TFCadHabite::PreencherObjeto() {
    auto habite = ObjetoAs<THabite>();
    LerCampos(false);
    // The check stands before the first setter and applies to a certificate that is already
    // stored; a new one has no row that another station could have changed.
    if (!Inserindo() && habite->IdHabite() != 0) {
        // As the permit does: a certificate issued or cancelled meanwhile by another station is not
        // overwritten.
        VerificarStatus("TB_HABITE", "ID_HABITE", habite->IdHabite(), "Esse habite-se");
    }
    // An empty issue or due date leaves the object's value as it was. The works' start date below
    // behaves the same way.
    if (FModelo->DataEmissao)
        habite->SetDataEmissao(*FModelo->DataEmissao);
    if (FModelo->DataVencimento)
        habite->SetDataVencimento(*FModelo->DataVencimento);
    habite->SetTipo(Zuv::Ui::CodigoEscolhido(ed_tipo_habite));
    habite->SetResponsavelTecnico(ed_responsavel_tecnico->text().toStdString());
    habite->SetCreaNum(ed_crea_numero->text().toStdString());
    habite->SetCreaUf(ed_crea_uf->currentText().toStdString());
    habite->SetObraNome(ed_nome_obra->text().toStdString());
    habite->SetObraAreaTotal(FModelo->Area);
    habite->SetNumeroAlvara(ed_alvara->text().toStdString());
    habite->SetEnderecoNumero(ed_numero->text().toStdString());
    habite->SetEnderecoComplemento(ed_complemento->text().toStdString());
    // ed_cep shows the postal code through a mask, so the text passes through CepDigitos before it
    // is stored. PreencherCampos puts the stored value back with SetDigits.
    habite->SetCep(Zuv::Documents::TCadHabiteModelo::CepDigitos(ed_cep->text().toStdString()));
    if (auto inicio = DataDoCampo(*ed_data_inicial))
        habite->SetObraDataInicial(*inicio);
    // Unlike the other dates, the end of the works may be erased: an empty field stores null and
    // so removes an earlier date.
    const auto fim = DataDoCampo(*ed_data_final);
    habite->SetObraDataFinal(fim ? Platform::Orm::Nullable<Platform::Rtl::TDateTime>(*fim)
                                 : Platform::Orm::Nullable<Platform::Rtl::TDateTime>());
    habite->SetObraArt(ed_art->text().toStdString());
    // An empty field is stored as 0, and PreencherCampos will then show it as "0".
    habite->SetObraQtdUnidades(Unidades().value_or(0));
    habite->SetEspecificacao(ed_especificacao->toPlainText().toStdString());
    habite->SetObservacao(ed_observacao->toPlainText().toStdString());
    habite->SetBaseCalculo(Platform::Rtl::TDecimal(0));
    // Goes after the certificate's own fields, from the panel's lines in FModelo. IniciarEmissao
    // follows for an insert only, so editing a stored certificate does not start its issue again.
    Zuv::Documents::GravarLinhas(FModelo->Impostos(), *habite);
    if (Inserindo())
        IniciarEmissao(*habite);
}

// Shows the object in the fields. The lookup handlers called here also write to the object,
// linking again the record that its code finds, so each relation is read into a local before its
// handler runs.
void TFCadHabite::PreencherCampos() {
    auto habite = ObjetoAs<THabite>();
    if (!habite)
        return;
    FModelo->Status = habite->Status().ValueOrDefault();
    // The certificate's number with its thousands, as the lists show it.
    ed_codigo->setText(habite->IdHabite()
                           ? Q(Platform::Rtl::FormatFloat("#,0", Platform::Rtl::TDecimal(habite->IdHabite())))
                           : QString());
    MostrarData(*ed_data_emissao, habite->DataEmissao());
    MostrarData(*ed_data_vencimento, habite->DataVencimento());
    Zuv::Ui::EscolherCodigo(ed_tipo_habite, habite->Tipo());
    auto logradouro = habite->Logradouro();
    // The street goes in before the taxpayer. ContribuinteAlterado copies the taxpayer's address
    // when ed_logradouro is empty, and the code already in place prevents that for a certificate
    // that has its own street.
    ed_logradouro->setText(logradouro ? QString::number(logradouro->IdLogradouro()) : QString());
    LogradouroAlterado();
    auto contribuinte = habite->Contribuinte();
    ed_contribuinte->setText(contribuinte ? QString::number(contribuinte->IdContribuinte()) : QString());
    ContribuinteAlterado();
    // The address shown is the certificate's own.
    ed_nome_obra->setText(Q(habite->ObraNome()));
    // Number, complement, district and postal code are written after ContribuinteAlterado, so they
    // replace whatever it may have copied from the taxpayer.
    ed_numero->setText(Q(habite->EnderecoNumero()));
    ed_complemento->setText(Q(habite->EnderecoComplemento().ValueOrDefault()));
    auto bairro = habite->Bairro();
    ed_bairro->setText(bairro ? QString::number(bairro->IdBairro()) : QString());
    BairroAlterado();
    ed_cep->SetDigits(Q(habite->Cep()));
    MostrarUnidades(habite->ObraQtdUnidades());
    ed_area_total->SetValue(habite->ObraAreaTotal());
    ed_art->setText(Q(habite->ObraArt().ValueOrDefault()));
    ed_alvara->setText(Q(habite->NumeroAlvara()));
    MostrarData(*ed_data_inicial, habite->ObraDataInicial());
    MostrarData(*ed_data_final, habite->ObraDataFinal().HasValue()
                                    ? std::optional<Platform::Rtl::TDateTime>(habite->ObraDataFinal().Value())
                                    : std::nullopt);
    ed_responsavel_tecnico->setText(Q(habite->ResponsavelTecnico()));
    ed_crea_numero->setText(Q(habite->CreaNum()));
    // A stored state that is not among the choices, or an empty one, gives index -1 and leaves the
    // box without a choice.
    ed_crea_uf->setCurrentIndex(ed_crea_uf->findText(Q(habite->CreaUf())));
    ed_especificacao->setPlainText(Q(habite->Especificacao()));
    ed_observacao->setPlainText(Q(habite->Observacao().ValueOrDefault()));
    // A new certificate has no stored lines, so the ones in FModelo are left as they are. The
    // panel is redrawn in both cases.
    if (!Inserindo())
        Zuv::Documents::CarregarLinhas(FModelo->Impostos(), *habite);
    Impostos->Mostrar();
}

} // namespace Zuv::Ui::Documents

#include "moc_UFCadHabite.cpp"
