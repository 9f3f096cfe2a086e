// The taxpayer register form ("Cadastro Econômico (Contribuintes)") over TContribuinteModelo.
#include "UFCadContribuintes.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <tuple>
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Rtl.IniFiles.h"
#include "UFCadRegistro.h"
#include "UFListasCadastros.Presenter.h"
#include "app/UFuncoes.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.Situacao.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Registers.Contribuinte.Detalhes.h"
#include "uInstallationSettings.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui::Registers {

using Platform::Widgets::TButtonEdit;
using Platform::Widgets::TMaskEdit;
using Platform::Widgets::TMaskKind;

namespace {

// Builds the services a form uses when its creator passes none. The taxpayer service is resolved
// from the container inside the lambda, at the moment a number is checked, so building the form
// does not need it yet.
TContribuinteModelo::RServicos ServicosDoPrograma() {
    TContribuinteModelo::RServicos s;
    s.ExisteContribuinte = [](const std::string& ANumero, int AId) {
        return Platform::Di::GlobalContainer()
            .Resolve<Zuv::Model::IContribuinteService>()
            ->ExisteContribuinte(ANumero, AId);
    };
    s.AbrirURL = [](const std::string& AUrl) { return Zuv::App::TFuncoes::AbrirURL(AUrl); };
    // The address is read once, while the form is being built. An exception from the settings or
    // the ini file is swallowed and leaves the address empty, so a settings problem does not keep
    // the register from opening.
    try {
        const auto settings = Zuv::App::TInstallationSettings::Instance();
        Platform::Rtl::TMemIniFile ini(settings->FilePath());
        s.UrlConsultaSimples =
            ini.ReadString(Zuv::App::TInstallationSettings::Section, "ConsultaSimplesNacionalUrl", "");
    } catch (const std::exception&) {
        s.UrlConsultaSimples.clear();
    }
    s.CidadeMunicipio = CidadeDoMunicipio;
    return s;
}

} // namespace

// Builds the whole form in code: grid columns, pages with their fields, lookups, then the handlers
// between fields. The order matters in several places: the pages arise in the order they are first
// mentioned, and the lookups need the controls and description labels created before them.
// AConnection is moved into FConexao only after the base class, which is initialised first, has
// received it.
TFCadContribuintes::TFCadContribuintes(QWidget* AParent, TConexao AConnection,
                                       std::optional<TContribuinteModelo::RServicos> AServicos)
    : TFVantrelUIBaseCadastro(QStringLiteral("CadContribuintes"), SqlListaContribuintes(), AParent,
                              AConnection),
      FConexao(std::move(AConnection)) {
    // Services passed in replace the program's set as a whole; nothing is merged. A caller that
    // leaves one function empty gets it empty, which DepoisDeNovo allows for with CidadeMunicipio.
    FModelo = std::make_unique<TContribuinteModelo>(AServicos ? std::move(*AServicos) : ServicosDoPrograma());
    Presenter().SetDesignCaption("Cadastro Econômico (Contribuintes)");
    setWindowTitle(QStringLiteral("Cadastro Econômico (Contribuintes)"));
    SetClazz(typeid(Zuv::Model::TContribuinte));

    // The grid page: the columns in their order, some of them hidden; the situation cell green for an active
    // taxpayer, red otherwise.
    using K = TGridFieldKind;
    // Each entry is the query's column, its title, its kind and whether it starts hidden. A hidden
    // column is still defined in the grid. STATUS_DESCRICAO is named again in the PintarSituacao
    // call below, so the two must change together.
    const std::vector<std::tuple<const char*, const char*, K, bool>> colunas{
        {"STATUS_DESCRICAO", "SITUAÇÃO", K::Texto, false},
        {"ID_CONTRIBUINTE", "CÓDIGO", K::Numero, false},
        {"TIPO", "TIPO", K::Texto, false},
        {"CPF_CNPJ_FORMATADO", "CPF / CNPJ", K::Texto, false},
        {"NOME", "NOME DO CONTRIBUINTE", K::Texto, false},
        {"SERVICO", "SERVIÇO CREDENCIADO", K::Texto, false},
        {"ALV_DATA_LANCAMENTO", "ÚLTIMO ALVARÁ", K::Data, false},
        {"ALV_TIPO_ALVARA", "TIPO ALVARÁ", K::Texto, false},
        {"NOME_FANTASIA", "NOME FANTASIA", K::Texto, true},
        {"INSCRICAO_MUNICIPAL", "INSCRIÇÃO MUNICIPAL", K::Texto, true},
        {"INSCRICAO_ESTADUAL", "INSCRIÇÃO ESTADUAL", K::Texto, true},
        {"INSCRICAO_CADASTRO_IMOB", "INSCRIÇÃO CADASTRO IMOBILIÁRIO", K::Texto, true},
        {"OUTRO_DOCUMENTO", "OUTRO DOCUMENTO", K::Texto, true},
        {"NIT_PIS", "NIT / PIS", K::Texto, true},
        {"SIMPLES_NACIONAL", "SIMPLES NACIONAL", K::Texto, true},
        {"AUTONOMO_COM_TLL", "AUTÔNOMO", K::Texto, true},
        {"ID_LOGRADOURO", "CÓD. LOGRADOURO", K::Numero, true},
        {"LOGRADOURO", "LOGRADOURO", K::Texto, false},
        {"ID_BAIRRO", "CÓD. BAIRRO", K::Numero, true},
        {"BAIRRO", "BAIRRO", K::Texto, false},
        {"CIDADE", "CIDADE", K::Texto, false},
        {"UF", "UF", K::Texto, false},
        {"CEP", "CEP", K::Texto, false},
        {"ENDERECO_NUMERO", "ENDEREÇO NUMERO", K::Texto, true},
        {"ENDERECO_COMPLEMENTO", "ENDEREÇO COMPLEMENTO", K::Texto, true},
        {"PAGAMENTO_BANCO", "BANCO P/ PAGAMENTO", K::Texto, true},
        {"PAGAMENTO_AGENCIA", "AGÊNCIA P/ PAGAMENTO", K::Texto, true},
        {"PAGAMENTO_CONTA", "CONTA P/ PAGAMENTO", K::Texto, true},
        {"DATA_ABERTURA", "DATA ABERTURA", K::Data, false},
        {"PORTE_EMPRESA", "PORTE", K::Numero, false},
        {"REGIME_TRIBUTACAO", "REGIME TRIB.", K::Numero, false}};
    std::vector<RGridColumnInfo> grade;
    for (const auto& [campo, titulo, tipo, oculta] : colunas) {
        grade.push_back({campo, titulo, tipo});
        grade.back().Hidden = oculta;
    }
    Grid()->DefineColumns(std::move(grade));
    PintarSituacao(Grid(), "STATUS_DESCRICAO",
                   [](const std::string& ASituacao, Platform::Widgets::TGridCellStyle& AStyle) {
                       // The comparison is exact: "ATIVA" gets the active style, and every other
                       // text, an empty one included, gets the other style.
                       AplicarEstiloGrade(
                           ASituacao == "ATIVA" ? "stContribuinteAtivo" : "stDocumentoCancelado", AStyle);
                   });

    using C = TCampoContribuinte;
    std::map<std::string, QFormLayout*> paginas;
    // Returns the form layout of a page, creating the page at its first mention. The cache is
    // needed because a Qt widget holds one layout: a second QFormLayout on the same page would not
    // be installed. "Cadastro" is the base form's existing first sheet; other names get a page of
    // their own.
    auto pagina = [&](const std::string& ANome) -> QFormLayout* {
        if (auto it = paginas.find(ANome); it != paginas.end())
            return it->second;
        QWidget* w = ANome == "Cadastro" ? TabSheet1() : AddPage(Q(ANome));
        return paginas[ANome] = new QFormLayout(w);
    };
    // Puts a field on a page and registers it. Campos, Mostrar and Aplicar reach the controls
    // through FControles and FRotulos, so a control left out of these maps would be neither read
    // nor filled. When the control shares its line with something else, ALinha is what goes into
    // the layout, while AControle remains the registered one. The control comes back with its own
    // type, so callers need no cast.
    auto adicionar = [&](const std::string& APagina, TCampoContribuinte ACampo, const std::string& ARotulo,
                         auto* AControle, QWidget* ALinha = nullptr) {
        QFormLayout* f = pagina(APagina);
        AControle->setObjectName(QString::fromLatin1(NomeDoCampo(ACampo)));
        auto* rotulo = new QLabel(Q(ARotulo), f->parentWidget());
        f->addRow(rotulo, ALinha ? ALinha : AControle);
        FControles[ACampo] = AControle;
        FRotulos[ACampo] = rotulo;
        return AControle;
    };
    // Tag 1 marks a field as required, the same mark Aplicar sets and clears for the fields that
    // depend on the person kind. The length limit is set here for both variants, upper case or as
    // typed.
    auto texto = [&](const std::string& APagina, TCampoContribuinte ACampo, const std::string& ARotulo,
                     int ATamanho, bool AMaiusculas = true, bool AObrigatorio = false) {
        auto* e = AMaiusculas
                      ? NovoCampoMaiusculo(nullptr, QString::fromLatin1(NomeDoCampo(ACampo)), ATamanho)
                      : new Platform::Widgets::TEdit();
        e->setMaxLength(ATamanho);
        if (AObrigatorio)
            Platform::Widgets::SetTag(e, 1);
        return adicionar(APagina, ACampo, ARotulo, e);
    };
    auto lista = [&](const std::string& APagina, TCampoContribuinte ACampo, const std::string& ARotulo,
                     const std::vector<std::string>& AItens, bool AObrigatorio = false) {
        auto* combo = new QComboBox();
        for (const auto& i : AItens)
            combo->addItem(Q(i));
        // Qt selects the first item added to an empty combo box. Going back to -1 makes the field
        // start with nothing chosen, instead of silently proposing the first code.
        combo->setCurrentIndex(-1);
        if (AObrigatorio)
            Platform::Widgets::SetTag(combo, 1);
        return adicionar(APagina, ACampo, ARotulo, combo);
    };
    // Builds a code box with a description label beside it. The box takes up to seven digits and
    // may be empty. FRotulos keeps the caption and FDescricoes the description; the latter must be
    // filled before the lookups are registered further down, because they are handed the label
    // from that map.
    auto lookup = [&](const std::string& APagina, TCampoContribuinte ACampo, const std::string& ARotulo,
                      bool AObrigatorio) {
        auto* caixa = new QWidget();
        auto* h = new QHBoxLayout(caixa);
        h->setContentsMargins(0, 0, 0, 0);
        auto* edit = new TButtonEdit(caixa);
        edit->setMaxLength(7);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        auto* rotulo = new QLabel(caixa);
        // The first three characters of the control's name are swapped for "lb_": a control named
        // "ed_cidade" gets a description label "lb_cidade". Rotulo(const std::string&) relies on
        // this pairing to find the label again.
        rotulo->setObjectName(Q("lb_" + std::string(NomeDoCampo(ACampo)).substr(3)));
        h->addWidget(edit);
        h->addWidget(rotulo, 1);
        if (AObrigatorio)
            Platform::Widgets::SetTag(edit, 1);
        adicionar(APagina, ACampo, ARotulo, edit, caixa);
        FDescricoes[ACampo] = rotulo;
        return edit;
    };

    ed_codigo = texto("Cadastro", C::Codigo, "Código:", 10, false);
    Platform::Widgets::SetTag(ed_codigo, -1);
    ed_tipo = lista("Cadastro", C::Tipo, "Tipo:", {"F - Física", "J - Jurídica"}, true);
    // The box starts with the CNPJ mask and Aplicar swaps it when the kind is a natural person.
    // Its required mark is set once here, since Aplicar does not touch the tag of this field.
    ed_cpf_cnpj = new TMaskEdit(TMaskKind::mkCNPJ);
    Platform::Widgets::SetTag(ed_cpf_cnpj, 1);
    // Entering the number without a kind goes back to the kind; leaving it checks it (Cancel aside).
    ed_cpf_cnpj->installEventFilter(this);
    adicionar("Cadastro", C::CpfCnpj, "CNPJ:", ed_cpf_cnpj);
    texto("Cadastro", C::Nome, "Nome..:", 150, true, true);
    texto("Cadastro", C::Fantasia, "N.Fant.:", 100);
    ed_servico = lookup("Cadastro", C::Servico, "Serviço..........:", false);
    adicionar("Cadastro", C::DataAbertura, "Dt. de Abertura:", new TMaskEdit(TMaskKind::mkData));
    // The registrations are stored as typed.
    texto("Cadastro", C::InscricaoMunicipal, "Insc. Municipal:", 10, false);
    texto("Cadastro", C::InscricaoEstadual, "Insc. Estadual.:", 20, false);
    ed_simples = lista("Cadastro", C::Simples, "Simples Nacional.:", {"S - Sim", "N - Não"});
    ed_simples->installEventFilter(this);
    ed_autonomo = lista("Cadastro", C::Autonomo, "Autônomo com TLL.:", {"S - Sim", "N - Não"});
    auto* imobiliaria = new Platform::Widgets::TEdit();
    // With an input mask the text holds the separators even when nothing was typed, here "....".
    // Campos therefore looks for a digit before it accepts the text of such a box.
    imobiliaria->setInputMask(QStringLiteral("99.99.999.9999.99;_"));
    adicionar("Cadastro", C::InscricaoImobiliaria, "Insc. Imobiliário:", imobiliaria);
    texto("Cadastro", C::OutroDocumento, "Outro Documento..:", 30);
    ed_porte_empresa = lookup("Cadastro", C::PorteEmpresa, "Porte da Empresa.:", false);
    ed_reg_ap_trib_sn =
        lista("Cadastro", C::RegApTribSn, "Regime de Apuração do SN:",
              {"1 - Regime de apuração dos tributos federais e municipal pelo SN",
               "2 - Regime de apuração dos tributos federais pelo SN e ISSQN por fora do SN conforme "
               "respectiva legislação municipal do tributo",
               "3 - Regime de apuração dos tributos federais e municipal por fora do SN conforme "
               "respectivas legilações federal e municipal de cada tributo"});
    lista("Cadastro", C::RegEspTrib, "Regime Especial de Trib.:",
          {"0 - Nenhum", "1 - Ato Cooperado (Cooperativa)", "2 - Estimativa", "3 - Microempresa Municipal",
           "4 - Notário ou Registrador", "5 - Profissional Autônomo", "6 - Sociedade de Profissionais"});

    CriarPaginaSituacao();

    // Here the item's whole text is the code. The same codes come back from CodigoEscolhido for
    // the city lookup and are chosen by EscolherCodigo for a new taxpayer, so they must match the
    // state codes held by the cities.
    ed_uf = lista("Endereço", C::Uf, "Estado.....:", {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                                      "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                                      "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"},
                  true);
    ed_cidade = lookup("Endereço", C::Cidade, "Cidade:", true);
    ed_logradouro = lookup("Endereço", C::Logradouro, "Logradouro.:", true);
    texto("Endereço", C::Numero, "Número:", 15, true, true);
    texto("Endereço", C::Complemento, "Complemento:", 50);
    ed_bairro = lookup("Endereço", C::Bairro, "Bairro.....:", true);
    auto* cep = new TMaskEdit(TMaskKind::mkCEP);
    Platform::Widgets::SetTag(cep, 1);
    adicionar("Endereço", C::Cep, "CEP........:", cep);

    CriarPaginaCnaes();
    CriarPaginaRepresentantes();

    texto("Dados de Pagamento", C::PagamentoBanco, "Banco..:", 50);
    texto("Dados de Pagamento", C::PagamentoAgencia, "Agência:", 15);
    texto("Dados de Pagamento", C::PagamentoConta, "Conta..:", 15);
    QGroupBox* jogos = nullptr;
    QFormLayout* formJogos = nullptr;
    for (const auto& [campo, rotulo] : std::vector<std::pair<TCampoContribuinte, std::string>>{
             {C::TllAreaComercial, "Área Comercial do Estabelecimento....:"},
             {C::TllNumeroEmpregados, "Número de Empregados.................:"},
             {C::TllHoteisNumeroQuartos, "Hotéis - Número de Quartos...........:"},
             {C::TllHospitaisNumeroLeitos, "Hospitais - Nümero de Leitos.........:"},
             {C::TllBarbeiroNumeroCadeiras, "Barbeiro - Número de Cadeiras........:"},
             {C::TllCinemaTeatroNumeroLugares, "Cinemas e Teatros - Número de Lugares:"},
             {C::TllEnsinoNumeroSalas, "Ensino - Número de Salas.............:"},
             {C::TllJogosNumeroMesas, "Número de Mesas....:"},
             {C::TllJogosNumeroPistas, "Número de Pistas...:"},
             {C::TllJogosNumeroAparelhos, "Número de Aparelhos:"}}) {
        auto* e = new Platform::Widgets::TEdit();
        // No more whole digits than the column holds (the area has two decimals of its 15 digits, the counts
        // none): a longer number would be refused by the database only after the taxpayer took its code.
        const QString digitos = campo == C::TllAreaComercial ? QStringLiteral("13") : QStringLiteral("15");
        // Dots may stand anywhere among the whole digits and do not count towards the limit; a
        // comma may follow with up to two decimals. So the grouped text written back on leaving
        // the box is still accepted: "1.234,50" counts as four whole digits and two decimals. An
        // empty box passes as well.
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\.*(?:[0-9]\\.*){0,%1}(,[0-9]{0,2})?").arg(digitos)), e));
        // The three counts of the gaming halls stand together in their group.
        if (campo == C::TllJogosNumeroMesas || campo == C::TllJogosNumeroPistas ||
            campo == C::TllJogosNumeroAparelhos) {
            // The group is created at the first of the three counts, which places it after the
            // fields already on the page. Its rows belong to formJogos and not to the page's
            // layout, so adicionar cannot be used and the name, control and caption are registered
            // by hand.
            if (!jogos) {
                jogos = new QGroupBox(QStringLiteral("Jogos de Salão"));
                jogos->setObjectName(QStringLiteral("gb_jogos_salao"));
                formJogos = new QFormLayout(jogos);
                pagina("Outras Informações")->addRow(jogos);
            }
            e->setObjectName(QString::fromLatin1(NomeDoCampo(campo)));
            auto* legenda = new QLabel(Q(rotulo), jogos);
            formJogos->addRow(legenda, e);
            FControles[campo] = e;
            FRotulos[campo] = legenda;
        } else if (campo == C::TllAreaComercial) {
            // The area is read in square metres.
            auto* linha = new QWidget();
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(e);
            auto* unidade = new QLabel(QStringLiteral("m²"), linha);
            unidade->setObjectName(QStringLiteral("lb_tll_area_comercial_unidade"));
            h->addWidget(unidade, 1);
            // The row with the unit goes into the layout, but the edit box is what gets
            // registered, so reading and filling the area work as for a plain field.
            adicionar("Outras Informações", campo, rotulo, e, linha);
            ed_tll_area_comercial = e;
        } else {
            adicionar("Outras Informações", campo, rotulo, e);
        }
        // Shown with the thousands grouped once the clerk leaves it.
        connect(e, &QLineEdit::editingFinished, e, [e, qual = campo] {
            e->setText(Q(TContribuinteModelo::QuantidadeMostrada(qual, e->text().toStdString())));
        });
    }
    // The page already exists by now, so this only fetches it. Aplicar needs the page widget
    // itself to find its tab and to show or hide it.
    FPaginaOutras = pagina("Outras Informações")->parentWidget();
    adicionar("Observação", C::Observacao, "Observação:", new Platform::Widgets::TMemo());

    // Lookups: the service, the size (a code of the generic table), the city of the state, the street and
    // district of the city; each popup only searches its register.
    const TModo busca{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid};
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TServico, TFCadServicos>(
        ed_servico, FDescricoes[C::Servico], "", "Descricao", "Escolha o Serviço", "Serviço não encontrado!",
        busca, false);
    // The filter narrows the generic table to the company sizes. The size also decides whether the
    // Simples Nacional regime applies, so a change of it recalculates the form just as a change of
    // kind or of the Simples option does.
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TGenerica, TFCadTIGenerica>(
        ed_porte_empresa, FDescricoes[C::PorteEmpresa], "Codigo", "Descricao", "Escolha o Porte da Empresa",
        "Porte da Empresa não encontrado!", busca, false, "(TABELA = 'PORTE_EMPRESA')",
        [this](const TObjectRef&, bool) { Guarded([this] { AtualizarTipoPessoa(); }); });
    // The state is passed as a function, so the city lookup sees the one chosen at that moment.
    // When the city changes, street and district open only if it was found and the form is being
    // edited. They are emptied because they belong to the previous city, except while a stored
    // taxpayer is being shown, when that would wipe the values just loaded.
    REnderecoLookups endereco{ed_cidade,
                              ed_logradouro,
                              ed_bairro,
                              FDescricoes[C::Cidade],
                              FDescricoes[C::Logradouro],
                              FDescricoes[C::Bairro],
                              [this] { return CodigoEscolhido(ed_uf); },
                              [this](bool AEncontrada) {
                                  for (TButtonEdit* campo : {ed_logradouro, ed_bairro}) {
                                      campo->setEnabled(AEncontrada && Editando());
                                      if (!FCarregando)
                                          campo->clear();
                                  }
                              }};
    endereco.ModoLogradouroBairro = busca;
    VincularEndereco(endereco, FCidade);

    connect(ed_tipo, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { AtualizarTipoPessoa(); }); });
    connect(ed_simples, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { AtualizarTipoPessoa(); }); });
    // A city belongs to one state, so choosing another state empties it, again except during
    // loading. The city box opens only with a state chosen and the form in editing.
    connect(ed_uf, &QComboBox::currentIndexChanged, this, [this] {
        if (!FCarregando)
            ed_cidade->clear();
        ed_cidade->setEnabled(ed_uf->currentIndex() >= 0 && Editando());
    });
    Presenter().AddOrder("NOME", TOrderDirection::odAscending);
    FormCreate();
}

TFCadContribuintes::~TFCadContribuintes() = default;

// Gives null for a field that was never registered. Aplicar uses the results for its fixed fields
// without checking them, which holds as long as the constructor registers those fields.
QWidget* TFCadContribuintes::Controle(TCampoContribuinte ACampo) const {
    const auto it = FControles.find(ACampo);
    return it == FControles.end() ? nullptr : it->second;
}

QLabel* TFCadContribuintes::Rotulo(TCampoContribuinte ACampo) const {
    const auto it = FRotulos.find(ACampo);
    return it == FRotulos.end() ? nullptr : it->second;
}

QWidget* TFCadContribuintes::Controle(const std::string& ANome) const {
    const auto campo = CampoDoNome(ANome);
    return campo ? Controle(*campo) : nullptr;
}

// A name starting with "lb_" means the description beside a lookup: "lb_cidade" is looked up
// through the field "ed_cidade". Other names give the field's caption. A field without a
// description, or a name of no field, gives null.
QLabel* TFCadContribuintes::Rotulo(const std::string& ANome) const {
    if (ANome.rfind("lb_", 0) == 0) {
        const auto campo = CampoDoNome("ed_" + ANome.substr(3));
        const auto it = campo ? FDescricoes.find(*campo) : FDescricoes.end();
        return it == FDescricoes.end() ? nullptr : it->second;
    }
    const auto campo = CampoDoNome(ANome);
    return campo ? Rotulo(*campo) : nullptr;
}

bool TFCadContribuintes::Editando() {
    return Presenter().State() != TState::browse;
}

// Reads the registered controls into texts by field. TMaskEdit is tested before QLineEdit because
// it is one too: in the other order its own digit test would not be used. A masked number without
// digits becomes "" instead of its bare punctuation; one with digits keeps the punctuation, which
// the model strips when it fills the taxpayer.
TCamposContribuinte TFCadContribuintes::Campos() const {
    TCamposContribuinte c;
    for (const auto& [campo, w] : FControles) {
        if (auto* combo = qobject_cast<QComboBox*>(w))
            c[campo] = CodigoEscolhido(combo);
        else if (auto* mask = qobject_cast<TMaskEdit*>(w))
            c[campo] = mask->Digits().isEmpty() ? std::string() : mask->text().toStdString();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            c[campo] = edit->inputMask().isEmpty() ||
                               edit->text().contains(QRegularExpression(QStringLiteral("[0-9]")))
                           ? edit->text().toStdString()
                           : std::string();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            c[campo] = memo->toPlainText().toStdString();
    }
    return c;
}

// Writes just the fields present in ACampos and leaves the other controls alone, so callers can
// pass a partial set. Setting a list or a lookup fires its change handlers, which is why
// PreencherCampos raises FCarregando around its calls.
void TFCadContribuintes::Mostrar(const TCamposContribuinte& ACampos) {
    for (const auto& [campo, texto] : ACampos) {
        QWidget* w = Controle(campo);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            EscolherCodigo(combo, texto);
        else if (auto* mask = qobject_cast<TMaskEdit*>(w); mask && !mask->IsDateMask())
            mask->SetDigits(Q(texto));
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(Q(texto));
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            memo->setPlainText(Q(texto));
    }
}

// Brings captions, mask, enabled state, required marks and page visibility in line with the state
// the model worked out. It decides nothing about the person kind itself; AtualizarTipoPessoa
// obtains the state and calls it last.
void TFCadContribuintes::Aplicar(const REstadoContribuinte& AEstado) {
    using C = TCampoContribuinte;
    Rotulo(C::CpfCnpj)->setText(Q(AEstado.RotuloDocumento));
    const QString mascara = AEstado.MascaraDocumento == TTipoPessoa::Fisica
                                ? QStringLiteral("999.999.999-99;_")
                                : QStringLiteral("99.999.999/9999-99;_");
    // An unchanged mask is skipped, so an ordinary refresh does not rewrite the number. Otherwise
    // the digits are taken out before the swap, so that the old punctuation does not enter the new
    // mask: "123.456.789-01" goes in again as 12345678901 and fills the CNPJ mask from the left.
    if (ed_cpf_cnpj->inputMask() != mascara) {
        const std::string digitos = Zuv::App::TFuncoes::getSomenteNumeros(ed_cpf_cnpj->text().toStdString());
        ed_cpf_cnpj->setInputMask(mascara);
        ed_cpf_cnpj->setText(Q(digitos));
    }
    Rotulo(C::DataAbertura)->setText(Q(AEstado.RotuloData));
    const bool editando = Editando();
    // The rule of the person kind and the editing state must both allow a field. While a taxpayer
    // is merely being viewed, these four stay disabled whatever the model says.
    ed_simples->setEnabled(editando && AEstado.SimplesHabilitado);
    ed_autonomo->setEnabled(editando && AEstado.AutonomoHabilitado);
    ed_porte_empresa->setEnabled(editando && AEstado.PorteHabilitado);
    ed_reg_ap_trib_sn->setEnabled(editando && AEstado.RegimeSNHabilitado);
    // These fields are required or not depending on the state, so their tag is rewritten on each
    // call, including back to 0. The other required fields keep the tag given in the constructor.
    for (const auto campo : {C::Simples, C::PorteEmpresa, C::TllAreaComercial, C::Autonomo, C::RegApTribSn})
        Platform::Widgets::SetTag(Controle(campo), AEstado.Obrigatorio(campo) ? 1 : 0);
    // "Outras Informações" is the page of the area field; it shows for companies only.
    if (FPaginaOutras) {
        // QTabWidget keeps its pages inside an internal stacked widget, so the tab widget is the
        // page's grandparent, not its parent.
        if (auto* paginas = qobject_cast<QTabWidget*>(FPaginaOutras->parentWidget()->parentWidget())) {
            const int i = paginas->indexOf(FPaginaOutras);
            // If the page about to be hidden is the current one, the form goes to the first page
            // beforehand, so the user does not land on a neighbour picked by Qt.
            if (!AEstado.OutrasInformacoesVisivel && paginas->currentIndex() == i)
                paginas->setCurrentIndex(0);
            paginas->setTabVisible(i, AEstado.OutrasInformacoesVisivel);
        }
    }
    MudarCorCamposObrigatorios(clRed);
}

// Recalculates everything that follows from kind, Simples option and size. The model works on a
// copy of the texts; the differences go back to the controls, then Aplicar adjusts the form. The
// document caption serves as memory of the previous kind, so it has to be read before Aplicar
// overwrites it. During loading the model is told that nobody is editing.
void TFCadContribuintes::AtualizarTipoPessoa() {
    using C = TCampoContribuinte;
    TCamposContribuinte c = Campos();
    const TCamposContribuinte antes = c;
    const auto estado = TContribuinteModelo::TipoPessoa(c, Editando() && !FCarregando,
                                                        Rotulo(C::CpfCnpj)->text().toStdString());
    // Writing to a list or the size box fires its handler and re-enters this method. Passing on
    // differences alone lets that settle: once the fields are as the model wants them, nothing is
    // left to write. A further field emptied by TipoPessoa would have to be added to this list to
    // reach its control.
    TCamposContribuinte mudados;
    for (const auto campo : {C::CpfCnpj, C::Simples, C::PorteEmpresa, C::RegApTribSn})
        if (c[campo] != antes.at(campo))
            mudados[campo] = c[campo];
    Mostrar(mudados);
    Aplicar(estado);
}

void TFCadContribuintes::ed_simplesExit() {
    if (!TContribuinteModelo::PerguntarSimples(Campos(), Editando()))
        return;
    if (Vantrel::Core::TDialogUtils::Confirmation(TContribuinteModelo::TituloSimples,
                                                  TContribuinteModelo::PerguntaSimples,
                                                  Vantrel::Core::TDialogButton::bYes))
        FModelo->ConsultarSimples();
}

// Shows the current taxpayer in the controls; without one it leaves them as they are. The city is
// reached through the street, so a taxpayer with no street has none, and FCidade is set before the
// address boxes are filled because the address lookups share it.
void TFCadContribuintes::PreencherCampos() {
    using C = TCampoContribuinte;
    const auto contribuinte = ObjetoAs<Zuv::Model::TContribuinte>();
    if (!contribuinte)
        return;
    TCamposContribuinte c = TContribuinteModelo::PreencherCampos(*contribuinte);
    const auto logradouro = contribuinte->Logradouro();
    const auto cidade = logradouro ? logradouro->Cidade() : nullptr;
    FCidade.Definir(cidade);
    // State, then city, then street and district: each step empties the next unless a row is being shown.
    FCarregando = true;
    TCamposContribuinte endereco;
    // The four address fields are taken out of the main set, so that they are shown afterwards,
    // one at a time and in the order in which they depend on each other.
    for (const auto campo : {C::Uf, C::Cidade, C::Logradouro, C::Bairro}) {
        endereco[campo] = c[campo];
        c.Remover(campo);
    }
    Mostrar(c);
    for (const auto campo : {C::Uf, C::Cidade, C::Logradouro, C::Bairro})
        Mostrar({{campo, endereco[campo]}});
    const auto servico = contribuinte->Servico();
    // Comes after Mostrar, so the code of the taxpayer's own service is what stays in the box, and
    // the box is emptied when there is no service.
    ed_servico->setText(servico ? QString::number(servico->IdServico()) : QString());
    // Runs while FCarregando is still true: captions, mask and required marks follow the loaded
    // kind, but showing a stored taxpayer is not taken for a change made by the user.
    AtualizarTipoPessoa();
    FCarregando = false;
    CarregarDetalhes();
}

void TFCadContribuintes::PreencherObjeto() {
    const auto contribuinte = ObjetoAs<Zuv::Model::TContribuinte>();
    if (!contribuinte)
        return;
    auto dao = Presenter().DAO();
    // The model receives a way to fetch a situation by its code instead of the data access itself.
    // The lambda keeps its own copy of dao and yields null when the presenter has none.
    TContribuinteModelo::PreencherObjeto(Campos(), *contribuinte, [dao](const std::string& ACodigo) {
        return dao ? dao->Find(typeid(Zuv::Model::TSituacaoCadastral), Platform::Rtl::TValue(ACodigo))
                         .As<Zuv::Model::TSituacaoCadastral>()
                   : nullptr;
    });
    // A new taxpayer starts with tax regime 0. This stands after the copy from the controls and is
    // limited to inserting, so saving an existing taxpayer does not reset its regime.
    if (Presenter().State() == TState::insert)
        contribuinte->SetRegimeTributacao(0);
}

// Returning false refuses the save, with the message shown and the focus back on the number. A
// disabled box passes unchecked, since the user cannot have changed the number in it.
bool TFCadContribuintes::ValidarAntesDeSalvar() {
    if (!ed_cpf_cnpj->isEnabled())
        return true;
    // The key tells the search which taxpayer to leave out. Editing code 57 passes 57, so the
    // taxpayer's own number is not reported as a duplicate; a new one passes 0, which matches any
    // holder.
    const int chave =
        Presenter().State() == TState::insert ? 0 : std::atoi(ed_codigo->text().toStdString().c_str());
    if (const auto recusa = FModelo->ValidarCpfCnpj(Campos(), chave)) {
        Vantrel::Core::TDialogUtils::ShowMessage(recusa->Mensagem,
                                                 recusa->Erro ? Vantrel::Core::TMsgDlgType::mtError
                                                              : Vantrel::Core::TMsgDlgType::mtInformation);
        FocarCampoRecusado(ed_cpf_cnpj);
        return false;
    }
    return true;
}

// Prepares the form for a new taxpayer. FCarregando is lowered first, so that the handlers of
// state and city treat the values set below as real changes.
void TFCadContribuintes::DepoisDeNovo() {
    FCarregando = false;
    CarregarDetalhes();
    for (TButtonEdit* campo : {ed_cidade, ed_logradouro, ed_bairro})
        campo->setEnabled(ed_uf->currentIndex() >= 0);
    // A new taxpayer starts in the municipality's own city: the state, then the city, whose lookup opens
    // street and district.
    const auto& cidadeMunicipio = FModelo->Servicos().CidadeMunicipio;
    // Both an unset function and a function with no city to give leave the address empty. The
    // state has to be chosen before the city, because its handler clears the city box: in the
    // other order the code just written would be lost.
    if (const auto cidade = cidadeMunicipio ? cidadeMunicipio() : std::nullopt) {
        EscolherCodigo(ed_uf, cidade->Uf);
        ed_cidade->setText(Q(cidade->Codigo));
    }
    AtualizarTipoPessoa();
    // A new taxpayer gets its first situation from the default: no history panel yet.
    ControlarSituacaoCadastral(false, false);
    ControlarCnae(true, TModoDetalhe::Navegar);
    ControlarRepresentante(true, false);
}

// Opens an existing taxpayer for editing. City, street and district open if a state is chosen, and
// their contents stay as they are.
void TFCadContribuintes::DepoisDeEditar() {
    const bool uf = ed_uf->currentIndex() >= 0;
    for (TButtonEdit* campo : {ed_cidade, ed_logradouro, ed_bairro})
        campo->setEnabled(uf);
    // When the taxpayer was shown the form was still in browse, so Aplicar disabled the fields
    // that depend on the kind. It has to run again now that Editando() is true to open those the
    // kind allows.
    AtualizarTipoPessoa();
    ControlarSituacaoCadastral(true, false);
    ControlarCnae(true, TModoDetalhe::Navegar);
    ControlarRepresentante(true, false);
}

} // namespace Zuv::Ui::Registers

#include "moc_UFCadContribuintes.cpp"
