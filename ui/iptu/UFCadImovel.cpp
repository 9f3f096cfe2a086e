// The property register window on Qt.
#include "UFCadImovel.h"
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Pages.h"
#include "UFCadRegistro.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
#include "uGlobalConfig.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui::Iptu {

namespace {

using Platform::Widgets::SetTag;
using Platform::Widgets::Tag;
using C = TCampoImovel;

// The captions of the factor lists.
const std::map<TCampoImovel, const char*>& TitulosFatores() {
    // Built once, on the first call. CriarControles reads it with at(), which throws for a missing
    // key, so a factor added to ListasTerreno or ListasEdificacao needs its caption here too.
    // Gleba has no entry because its label is written by hand.
    static const std::map<TCampoImovel, const char*> t{{C::FatorOcupacao, "Ocupação"},
                                                       {C::FatorTopografia, "Topografia"},
                                                       {C::FatorSituacaoTerreno, "Situação do Terreno"},
                                                       {C::FatorPedologia, "Pedologia"},
                                                       {C::FatorUtilizacao, "Utilização"},
                                                       {C::FatorPatrimonio, "Patrimônio"},
                                                       {C::FatorIsentoIptu, "Isento IPTU"},
                                                       {C::FatorIsentoTsu, "Isento TSU"},
                                                       {C::FatorUsoImovel, "Uso do Imóvel"},
                                                       {C::FatorLimitacao, "Limitação"},
                                                       {C::FatorCaracterizacao, "Caracterização"},
                                                       {C::FatorRevestimentoExterno, "Revestimento Externo"},
                                                       {C::FatorPiso, "Piso"},
                                                       {C::FatorForro, "Forro"},
                                                       {C::FatorCobertura, "Cobertura"},
                                                       {C::FatorInstalacaoSanitaria, "Instalação Sanitária"},
                                                       {C::FatorPosicao, "Posição"},
                                                       {C::FatorTipoConstrucao, "Tipo Construção"},
                                                       {C::FatorEstrutura, "Estrutura"},
                                                       {C::FatorEstadoConservacao, "Estado de Conservação"},
                                                       {C::FatorInstalacaoEletrica, "Instalação Elétrica"},
                                                       {C::FatorFachada, "Fachada"}};
    return t;
}

// The controls whose requirement follows the rules (the others keep their design tag).
const std::vector<TCampoImovel>& ObrigatoriosDinamicos() {
    // The lambda runs once and works on its own copy of ListasEdificacao, so appending the other
    // fields leaves the presenter's list alone. ParaTela walks the result and rewrites each
    // control's tag. A control left out of it keeps the tag given to registrar.
    static const std::vector<TCampoImovel> v = [] {
        std::vector<TCampoImovel> n = TCadImovelPresenter::ListasEdificacao();
        for (const auto c : {C::AreaUnidade, C::AreaTotalEdificacao, C::QtdPavimentos, C::CalcamentoTestada,
                             C::IluminacaoTestada, C::LimpezaTestada, C::Isencao, C::ForoTipoProprietario,
                             C::ForoNumeroLivro, C::ForoNumeroFolha, C::ForoDataExpedicao})
            n.push_back(c);
        return n;
    }();
    return v;
}

// The line editor's input mask of a person's CPF or a company's CNPJ.
QString MascaraQt(TTipoPessoa APessoa) {
    // In Qt's mask language each 9 is a place for a digit, and the part after the semicolon is the
    // character shown in places still blank. The CPF mask has 11 digit places and the CNPJ mask
    // 14, so a text made for one does not fit the other.
    return APessoa == TTipoPessoa::Fisica ? QStringLiteral("999.999.999-99;_")
                                          : QStringLiteral("99.999.999/9999-99;_");
}

// The city of the municipality's parameters row (its street's).
std::shared_ptr<Zuv::Model::TCidade> CidadeMunicipio() {
    // Each link of the chain may be missing: the parameters, their street or the street's city.
    // The result is then null, and the lookup callbacks below take that as no city to filter by.
    const auto parametros = Zuv::App::GlobalParametros();
    const auto logradouro = parametros ? parametros->Logradouro() : nullptr;
    return logradouro ? logradouro->Cidade() : nullptr;
}

} // namespace

// CriarControles must come before RegistrarLookups, which binds the ed_ editors and the labels it
// creates. The condition 1 = 0 matches no row, so the query given to the base can bring columns
// but no data.
TFCadImovel::TFCadImovel(QWidget* AParent,
                         std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection)
    : TFVantrelUIBaseCadastro(QStringLiteral("FCadImovel"), "SELECT * FROM TB_IMOVEL WHERE 1 = 0", AParent,
                              std::move(AConnection)) {
    Presenter().SetDesignCaption("Cadastro de Imóvel");
    setWindowTitle(QStringLiteral("Cadastro de Imóvel"));
    SetClazz(typeid(Zuv::Model::TImovel));
    // The rules name a field and this callback turns it into a widget, so they can move the focus
    // without knowing the controls. A field without a control is ignored.
    FRegras.Focar = [this](TCampoImovel ACampo) {
        if (QWidget* w = Controle(ACampo))
            setarFoco(w);
    };
    CriarControles();
    FormCreate();
    RegistrarLookups();
    resize(980, 680);
}

TFCadImovel::~TFCadImovel() = default;

// Returns null for a field that has no editor or list, such as one shown only in a label. Labels
// are kept apart in FRotulos, so the two lookups do not answer for each other.
QWidget* TFCadImovel::Controle(TCampoImovel ACampo) const {
    const auto it = FControles.find(ACampo);
    return it == FControles.end() ? nullptr : it->second;
}
QLabel* TFCadImovel::Rotulo(TCampoImovel ACampo) const {
    const auto it = FRotulos.find(ACampo);
    return it == FRotulos.end() ? nullptr : it->second;
}
// Goes through CampoDoNome first, so an unknown name and a known field without a control both end
// as null.
QWidget* TFCadImovel::Controle(const std::string& ANome) const {
    const auto campo = CampoDoNome<TCampoImovel>(ANome);
    return campo ? Controle(*campo) : nullptr;
}
QLabel* TFCadImovel::Rotulo(const std::string& ANome) const {
    const auto campo = CampoDoNome<TCampoImovel>(ANome);
    return campo ? Rotulo(*campo) : nullptr;
}

// May be null, so the handlers here test the result, or fall back on code 0, before they use the
// property.
std::shared_ptr<Zuv::Model::TImovel> TFCadImovel::Imovel() const {
    return ObjetoAs<Zuv::Model::TImovel>();
}

// The local helpers build each editor, list or label and file it under its field. DaTela, ParaTela
// and eventFilter work by walking FControles, so an input created without registrar would be
// neither read, written nor watched. The helpers capture by reference and live only during this
// method, while the signal handlers capture the field by value because they run later.
void TFCadImovel::CriarControles() {
    // A tag of 1 marks a required control and 0 an optional one, the same values ParaTela writes
    // from Obrigatorio. The event filter set here is what lets the window react when the focus
    // enters or leaves the control.
    auto registrar = [this](QWidget* AControle, TCampoImovel ACampo, int ATag) {
        AControle->setObjectName(QString::fromLatin1(NomeDoCampo(ACampo)));
        SetTag(AControle, ATag);
        FControles[ACampo] = AControle;
        AControle->installEventFilter(this);
        return AControle;
    };
    // Labels go to FRotulos and not FControles, so DaTela and ParaTela skip them in their loops.
    // Code that changes a label's text has to do it by name.
    auto rotulo = [this](QWidget* APai, TCampoImovel ACampo) {
        auto* l = new QLabel(APai);
        l->setObjectName(QString::fromLatin1(NomeDoCampo(ACampo)));
        FRotulos[ACampo] = l;
        return l;
    };
    // Without a filter the editor takes any text up to AMax characters. With one, the validator
    // belongs to the editor and is deleted with it.
    auto texto = [&, this](QWidget* APai, TCampoImovel ACampo, int AMax, int ATag,
                           const char* AFiltro = nullptr) {
        auto* e = new QLineEdit(APai);
        e->setMaxLength(AMax);
        if (AFiltro)
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(AFiltro)), e));
        registrar(e, ACampo, ATag);
        // textEdited fires for the user's typing but not for setText, so ParaTela can write the
        // result back without starting this handler again. The order is fixed: the screen goes
        // into Campos, the rule changes Campos, and the outcome returns to the screen.
        connect(e, &QLineEdit::textEdited, this, [this, ACampo](const QString& ATexto) {
            if (FSincronizando)
                return;
            DaTela();
            FRegras.Alterar(ACampo, ATexto.toStdString());
            ParaTela();
        });
        // Fires on Enter or when the editor loses the focus, so Concluir handles the finished
        // value where Alterar saw each keystroke. It runs inside Guarded, unlike the typing
        // handler above.
        connect(e, &QLineEdit::editingFinished, this, [this, ACampo] {
            if (FSincronizando)
                return;
            Guarded([this, ACampo] {
                DaTela();
                FRegras.Concluir(ACampo);
                ParaTela();
            });
        });
        return e;
    };
    // Takes a code of up to seven digits. No typing handlers are connected here: the reaction to a
    // change comes from the binding that RegistrarLookups adds, which also fills the description
    // label.
    auto lookup = [&](QWidget* APai, TCampoImovel ACampo, int ATag) {
        auto* e = new Platform::Widgets::TButtonEdit(APai);
        e->setMaxLength(7);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), e));
        registrar(e, ACampo, ATag);
        return e;
    };
    auto lista = [&, this](QWidget* APai, TCampoImovel ACampo, int ATag) {
        auto* c = new QComboBox(APai);
        registrar(c, ACampo, ATag);
        // activated reports a choice by the user and not a setCurrentIndex from code, so ParaTela
        // can move the list without calling Escolhido. It also fires when the user picks the item
        // that was already current.
        connect(c, qOverload<int>(&QComboBox::activated), this,
                [this, ACampo](int AIndice) { Escolhido(ACampo, AIndice); });
        return c;
    };
    // Puts the code editor and its description label on one form row. The stretch of 1 gives the
    // label the spare width. The editor is returned so that the caller can keep it for
    // RegistrarLookups.
    auto linhaLookup = [&](QFormLayout* AForm, QWidget* APai, const char* ATitulo, TCampoImovel AEdit,
                           TCampoImovel ARotulo, int ATag) {
        auto* linha = new QHBoxLayout;
        auto* e = lookup(APai, AEdit, ATag);
        linha->addWidget(e);
        linha->addWidget(rotulo(APai, ARotulo), 1);
        AForm->addRow(QString::fromUtf8(ATitulo), linha);
        return e;
    };

    // "Localização"
    QWidget* localizacao = TabSheet1();
    // The first page comes from the base window and is only renamed. The other three are added
    // with AddPage.
    PageControlCadastro()->setTabText(0, QStringLiteral("Localização"));
    auto* loc = new QVBoxLayout(localizacao);
    auto* inscricao = new QGroupBox(QStringLiteral("Localização Cartográfica"), localizacao);
    auto* insc = new QHBoxLayout(inscricao);
    // The five parts of the registration are required and take at most four digits each.
    for (const auto parte : {C::Distrito, C::Setor, C::Quadra, C::Lote, C::Unidade})
        insc->addWidget(texto(inscricao, parte, 4, 1, "[0-9]{0,4}"));
    insc->addWidget(new QLabel(QStringLiteral("Inscrição:"), inscricao));
    insc->addWidget(rotulo(inscricao, C::Inscricao));
    insc->addWidget(new QLabel(QStringLiteral("Id:"), inscricao));
    insc->addWidget(rotulo(inscricao, C::Id));
    insc->addWidget(rotulo(inscricao, C::Usuario), 1);
    loc->addWidget(inscricao);
    auto* fator = new QFormLayout;
    ed_fator_localizacao = linhaLookup(fator, localizacao, "Fator de Localização:", C::FatorLocalizacao,
                                       C::DescricaoFatorLocalizacao, 1);
    loc->addLayout(fator);

    // An address: its street and district lookups, number, complement and CEP.
    struct REndereco {
        TCampoImovel Logradouro, DescricaoLogradouro, Numero, Complemento, Bairro, DescricaoBairro, Cep;
        // These are references to the window's own pointer members, so the helper below sets
        // ed_logradouro or ed_corresp_logradouro directly. That works through a const REndereco
        // because only the reference is fixed, not the pointer it refers to.
        Platform::Widgets::TButtonEdit*& EdLogradouro;
        Platform::Widgets::TButtonEdit*& EdBairro;
    };
    // Builds the same group for both addresses. It returns the form next to the group because the
    // correspondence address gets two more rows, the city and the copy buttons.
    auto endereco = [&](const char* ATitulo, const REndereco& ACampos) {
        auto* grupo = new QGroupBox(QString::fromUtf8(ATitulo), localizacao);
        auto* f = new QFormLayout(grupo);
        ACampos.EdLogradouro =
            linhaLookup(f, grupo, "Logradouro:", ACampos.Logradouro, ACampos.DescricaoLogradouro, 1);
        f->addRow(QStringLiteral("Número:"), texto(grupo, ACampos.Numero, 15, 1));
        f->addRow(QStringLiteral("Complemento:"), texto(grupo, ACampos.Complemento, 100, 0));
        ACampos.EdBairro = linhaLookup(f, grupo, "Bairro:", ACampos.Bairro, ACampos.DescricaoBairro, 1);
        // Mask editors are registered without the handlers that texto connects, so typing a CEP
        // calls neither Alterar nor Concluir. Its value reaches Campos the next time DaTela runs.
        auto* cep = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkCEP, grupo);
        registrar(cep, ACampos.Cep, 1);
        f->addRow(QStringLiteral("CEP:"), cep);
        return std::make_pair(grupo, f);
    };
    auto* enderecos = new QHBoxLayout;
    enderecos->addWidget(
        endereco("Localização do Imóvel", {C::Logradouro, C::DescricaoLogradouro, C::Numero, C::Complemento,
                                           C::Bairro, C::DescricaoBairro, C::Cep, ed_logradouro, ed_bairro})
            .first);
    auto [corresp, correspForm] =
        endereco("Endereço para Correspondência",
                 {C::CorrespLogradouro, C::DescricaoCorrespLogradouro, C::CorrespNumero,
                  C::CorrespComplemento, C::CorrespBairro, C::DescricaoCorrespBairro, C::CorrespCep,
                  ed_corresp_logradouro, ed_corresp_bairro});
    correspForm->addRow(QStringLiteral("Cidade:"), rotulo(corresp, C::CorrespCidade));
    SpeedButton1 = new QPushButton(QStringLiteral("Usar Endereço do Imóvel"), corresp);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("Usar Endereço do Proprietário"), corresp);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    // Inside a dialog, Qt gives push buttons auto-default behaviour, and Enter in a field could
    // then press one of them and overwrite the address.
    for (auto* b : {SpeedButton1, SpeedButton2})
        b->setAutoDefault(false);
    auto* usar = new QHBoxLayout;
    usar->addWidget(SpeedButton1);
    usar->addWidget(SpeedButton2);
    correspForm->addRow(usar);
    enderecos->addWidget(corresp);
    loc->addLayout(enderecos);

    auto* dono = new QGroupBox(QStringLiteral("Proprietário ou Detentor"), localizacao);
    auto* donoForm = new QFormLayout(dono);
    ed_proprietario_tipo = lista(dono, C::ProprietarioTipo, 1);
    donoForm->addRow(QStringLiteral("Tipo:"), ed_proprietario_tipo);
    // Built without texto because its length and format come from the input mask, which ParaTela
    // swaps between CPF and CNPJ. Its check is tied to leaving the field, through eventFilter and
    // SairDocumento, and not to typing.
    ed_proprietario_cpf_cnpj = new QLineEdit(dono);
    registrar(ed_proprietario_cpf_cnpj, C::ProprietarioCpfCnpj, 0);
    donoForm->addRow(rotulo(dono, C::RotuloProprietarioCpfCnpj), ed_proprietario_cpf_cnpj);
    donoForm->addRow(QStringLiteral("Nome:"), texto(dono, C::ProprietarioNome, 100, 1));
    auto* nota = rotulo(dono, C::NotaItbi);
    nota->setText(
        QStringLiteral("A alteração do proprietário deste imóvel somente poderá ser feita através de um "
                       "processo de ITBI, pois já possui IPTU lançado."));
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("color: #800000;"));
    // Stays hidden until ParaTela shows it according to NotaItbiVisivel.
    nota->hide();
    donoForm->addRow(nota);
    loc->addWidget(dono);
    loc->addStretch();

    // "Informações do Terreno"
    QWidget* terreno = AddPage(QStringLiteral("Informações do Terreno"));
    auto* ter = new QVBoxLayout(terreno);
    auto* fatores = new QGridLayout;
    // n counts the cells placed, two pairs of label and list to a row. For n = 3 the row is 3 / 2
    // = 1, the label goes in column 2 and its list in column 3.
    int n = 0;
    for (const auto nome : TCadImovelPresenter::ListasTerreno()) {
        fatores->addWidget(
            new QLabel(QString::fromUtf8(TitulosFatores().at(nome)) + QStringLiteral(":"), terreno), n / 2,
            (n % 2) * 2);
        fatores->addWidget(lista(terreno, nome, 1), n / 2, (n % 2) * 2 + 1);
        ++n;
    }
    // Uses n as the loop left it, so Gleba takes the next free cell. After five lists, for
    // instance, n is 5 and it lands in row 2, columns 2 and 3.
    fatores->addWidget(new QLabel(QStringLiteral("Gleba:"), terreno), n / 2, (n % 2) * 2);
    fatores->addWidget(lista(terreno, C::Gleba, 1), n / 2, (n % 2) * 2 + 1);
    ter->addLayout(fatores);
    // An inner tab widget for the exemption and land-tenure details. The page pointers are kept
    // because ParaTela shows, hides and selects each page by its widget and not by a fixed index.
    FDetalhes = new QTabWidget(terreno);
    FDetalhes->setObjectName(QStringLiteral("pc_detalhes"));
    FPaginaIsencao = new QWidget(FDetalhes);
    auto* isencao = new QFormLayout(FPaginaIsencao);
    ed_isencao = linhaLookup(isencao, FPaginaIsencao, "Motivo de Isenção de IPTU/TSU:", C::Isencao,
                             C::DescricaoIsencao, 0);
    FDetalhes->addTab(FPaginaIsencao, QStringLiteral("Isenção"));
    FPaginaAforamento = new QWidget(FDetalhes);
    auto* foro = new QFormLayout(FPaginaAforamento);
    foro->addRow(QStringLiteral("Tipo de Proprietário:"),
                 lista(FPaginaAforamento, C::ForoTipoProprietario, 0));
    foro->addRow(QStringLiteral("Número do Livro:"), texto(FPaginaAforamento, C::ForoNumeroLivro, 20, 0));
    foro->addRow(QStringLiteral("Número da Folha:"), texto(FPaginaAforamento, C::ForoNumeroFolha, 20, 0));
    auto* expedicao =
        new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, FPaginaAforamento);
    registrar(expedicao, C::ForoDataExpedicao, 0);
    foro->addRow(QStringLiteral("Data de Expedição:"), expedicao);
    FDetalhes->addTab(FPaginaAforamento, QStringLiteral("Aforamento"));
    FDetalhes->hide();
    ter->addWidget(FDetalhes);
    ter->addStretch();

    // "Informações da Edificação"
    FPaginaEdificacao = AddPage(QStringLiteral("Informações da Edificação"));
    auto* edif = new QGridLayout(FPaginaEdificacao);
    n = 0;
    // These lists start with tag 0 because they are in ObrigatoriosDinamicos, so ParaTela decides
    // when they are required. The land lists above are fixed at 1.
    for (const auto nome : TCadImovelPresenter::ListasEdificacao()) {
        edif->addWidget(
            new QLabel(QString::fromUtf8(TitulosFatores().at(nome)) + QStringLiteral(":"), FPaginaEdificacao),
            n / 2, (n % 2) * 2);
        edif->addWidget(lista(FPaginaEdificacao, nome, 0), n / 2, (n % 2) * 2 + 1);
        ++n;
    }
    // The stretch goes to an empty row below the last used one, which keeps the lists packed at
    // the top. With 15 lists the last is in row 7 and the stretch in row 8.
    edif->setRowStretch(n / 2 + 1, 1);

    // "Dimensões / Serviços Urbanos"
    QWidget* servicos = AddPage(QStringLiteral("Dimensões / Serviços Urbanos"));
    auto* serv = new QVBoxLayout(servicos);
    auto* dimensoes = new QFormLayout;
    // Up to twelve digits or dots, then optionally a comma and at most two decimals. "1.234,56"
    // can be typed, but the third decimal of "12,345" is refused. The longest match has 15
    // characters, which fits the limit of 16 given to each editor.
    const char* const numero = "[0-9.]{0,12}(,[0-9]{0,2})?";
    dimensoes->addRow(QStringLiteral("Área do Terreno (m²):"),
                      texto(servicos, C::AreaTerreno, 16, 1, numero));
    dimensoes->addRow(QStringLiteral("Área da Unidade (m²):"),
                      texto(servicos, C::AreaUnidade, 16, 0, numero));
    dimensoes->addRow(QStringLiteral("Área Total da Edificação (m²):"),
                      texto(servicos, C::AreaTotalEdificacao, 16, 0, numero));
    dimensoes->addRow(QStringLiteral("Quantidade de Pavimentos:"),
                      texto(servicos, C::QtdPavimentos, 4, 0, "[0-9]{0,4}"));
    dimensoes->addRow(QStringLiteral("Testada do Imóvel (m):"),
                      texto(servicos, C::TestadaImovel, 16, 1, numero));
    serv->addLayout(dimensoes);
    // The service type is required from the start, while its frontage begins as optional. The
    // three frontages are in ObrigatoriosDinamicos, so the rules can make them required later.
    auto servico = [&](const char* ATitulo, TCampoImovel ALista, TCampoImovel ATestada) {
        auto* g = new QGroupBox(QString::fromUtf8(ATitulo), servicos);
        auto* f = new QFormLayout(g);
        f->addRow(QStringLiteral("Tipo:"), lista(g, ALista, 1));
        f->addRow(QStringLiteral("Testada (m):"), texto(g, ATestada, 16, 0, numero));
        return g;
    };
    auto* grupos = new QHBoxLayout;
    grupos->addWidget(servico("Calçamento", C::CalcamentoTipo, C::CalcamentoTestada));
    grupos->addWidget(servico("Iluminação Pública", C::Iluminacao, C::IluminacaoTestada));
    grupos->addWidget(servico("Limpeza Pública", C::Limpeza, C::LimpezaTestada));
    serv->addLayout(grupos);
    auto* outros = new QGroupBox(QStringLiteral("Outros Serviços"), servicos);
    auto* outrosLayout = new QGridLayout(outros);
    const std::pair<TCampoImovel, const char*> outrosServicos[] = {{C::Agua, "Água"},
                                                                   {C::ColetaLixo, "Coleta de Lixo"},
                                                                   {C::Esgoto, "Esgoto"},
                                                                   {C::Sarjeta, "Sarjeta"},
                                                                   {C::GaleriaPluvial, "Galeria Pluvial"},
                                                                   {C::Telefone, "Telefone"},
                                                                   {C::Fossa, "Fossa"},
                                                                   {C::Poco, "Poço"}};
    // Four pairs to a row here: for n = 5 the row is 5 / 4 = 1, the label goes in column 2 and its
    // list in column 3.
    n = 0;
    for (const auto& [nome, titulo] : outrosServicos) {
        outrosLayout->addWidget(new QLabel(QString::fromUtf8(titulo) + QStringLiteral(":"), outros), n / 4,
                                (n % 4) * 2);
        outrosLayout->addWidget(lista(outros, nome, 1), n / 4, (n % 4) * 2 + 1);
        ++n;
    }
    serv->addWidget(outros);
    serv->addStretch();

    // The button joins the bar that holds the print button. If that parent is no TButtonBar, a
    // plain button is created instead, so the pointer is set either way. DepoisDeNovo and
    // DepoisDeEditar use it without a test.
    if (auto* barra = qobject_cast<Platform::Widgets::TButtonBar*>(btImprimir()->parentWidget()))
        bt_extrato_iptu =
            barra->AddButton(QStringLiteral("bt_extrato_iptu"), QStringLiteral("Extrato de IPTU"));
    else
        bt_extrato_iptu = new QPushButton(QStringLiteral("Extrato de IPTU"), this);
    connect(bt_extrato_iptu, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The statement is looked up by the property's code, so nothing happens while no
            // property is loaded or its code is still 0.
            const auto imovel = Imovel();
            if (imovel && imovel->Codigo() > 0)
                Servico<Zuv::Model::IDamService>()->MostrarDAMsIPTU("ID_IMOVEL", imovel->Codigo());
        });
    });
    // Both copy buttons read the screen first, so that the rules work on what the user has just
    // typed, and write it back afterwards to show the copied address.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            DaTela();
            FRegras.UsarEnderecoImovel();
            ParaTela();
        });
    });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            DaTela();
            FRegras.UsarEnderecoProprietario();
            ParaTela();
        });
    });
}

// Ties each lookup editor to its entity type, its popup register and the label for the
// description. It needs the editors and labels from CriarControles. The callbacks keep bare const
// char pointers, which is valid because the texts passed are literals that last as long as the
// program.
void TFCadImovel::RegistrarLookups() {
    using Zuv::Model::TBairro;
    using Zuv::Model::TLogradouro;
    auto& manager = ButtonEditManager();
    // The property's street and district: the municipality's city only.
    auto registro = [this](const char* ATitulo, const char* AMensagem, TCampoImovel ARotulo) {
        // The city is read each time the callback runs and not when it is registered, so a change
        // in the parameters is picked up. A city with id 12 gives the condition "(id_cidade = 12)"
        // and its name in the title. Without a city both stay empty and nothing is filtered.
        return [this, ATitulo, AMensagem, ARotulo](std::string& ATit, std::string& AMsg, TModo&,
                                                   std::string& ASql, QLabel*& ALabel, std::string&,
                                                   std::string& ADescricao) {
            const auto cidade = CidadeMunicipio();
            ATit = std::string(ATitulo) +
                   (cidade ? "   [Filtro: Cidade = " + cidade->Descricao() + "]" : std::string());
            AMsg = AMensagem;
            ASql = cidade ? "(id_cidade = " + std::to_string(cidade->IdCidade()) + ")" : std::string();
            ALabel = Rotulo(ARotulo);
            ADescricao = "Descricao";
        };
    };
    auto antesMunicipio = [](const TObjectRef&, TFVantrelUIBaseCadastro& ATela) {
        // Prepares the popup with the municipality's city code and turns its initial filter off. A
        // window that is not a TFCadRegistro has neither setting and is left as it is.
        if (auto* tela = dynamic_cast<Zuv::Ui::Registers::TFCadRegistro*>(&ATela)) {
            const auto cidade = CidadeMunicipio();
            tela->ibge_cidade() = cidade ? cidade->Codigo() : std::string();
            tela->iniciar_com_filtro() = false;
        }
    };
    manager.RegistrarButtonEdit<TLogradouro, Zuv::Ui::Registers::TFCadLogradouros>(
        ed_logradouro, true,
        registro("Selecione o Logradouro", "Logradouro não encontrado!", C::DescricaoLogradouro), nullptr,
        antesMunicipio);
    manager.RegistrarButtonEdit<TBairro, Zuv::Ui::Registers::TFCadBairros>(
        ed_bairro, true, registro("Selecione o Bairro", "Bairro não encontrado!", C::DescricaoBairro),
        nullptr, antesMunicipio);

    // The correspondence street and district: any city; the chosen one's city is shown and filters the popup.
    auto correspRegistro = [this](const char* ATitulo, const char* AMensagem, TCampoImovel ARotulo) {
        // Leaves the SQL condition untouched, unlike the callback for the property's own address,
        // so a code from another city can be found as well.
        return [this, ATitulo, AMensagem, ARotulo](std::string& ATit, std::string& AMsg, TModo&, std::string&,
                                                   QLabel*& ALabel, std::string&, std::string& ADescricao) {
            ATit = ATitulo;
            AMsg = AMensagem;
            ALabel = Rotulo(ARotulo);
            ADescricao = "Descricao";
        };
    };
    // Keeps the shown city in step with the street and the district, which share it. AOutroRotulo
    // is the description of the other one of the pair. If the street is not found but the district
    // still has a description, the city stays. It is cleared, and the id set to -1, only when both
    // are gone. An object found without a city changes nothing.
    auto correspMudou = [this](TCampoImovel AOutroRotulo) {
        return [this, AOutroRotulo](const TObjectRef& AObjeto, bool AEncontrado) {
            std::shared_ptr<Zuv::Model::TCidade> cidade;
            if (AEncontrado) {
                if (auto rua = AObjeto.As<TLogradouro>())
                    cidade = rua->Cidade();
                else if (auto bairro = AObjeto.As<TBairro>())
                    cidade = bairro->Cidade();
            }
            if (cidade) {
                FIdCidadeCorresp = cidade->IdCidade();
                Rotulo(C::CorrespCidade)->setText(Q(cidade->Descricao() + " - " + cidade->Uf()));
            } else if (!AEncontrado && Rotulo(AOutroRotulo)->text().isEmpty()) {
                FIdCidadeCorresp = -1;
                Rotulo(C::CorrespCidade)->clear();
            }
        };
    };
    // Runs before the popup opens and takes the city from the current street or district. The
    // caption passed in ends with an open filter bracket, which is closed below where the city's
    // name is added.
    auto correspAntes = [this](const char* ACaption) {
        return [this, ACaption](const TObjectRef& AAtual, TFVantrelUIBaseCadastro& ATela) {
            auto* tela = dynamic_cast<Zuv::Ui::Registers::TFCadRegistro*>(&ATela);
            if (!tela)
                return;
            std::shared_ptr<Zuv::Model::TCidade> cidade;
            if (auto rua = AAtual.As<TLogradouro>())
                cidade = rua->Cidade();
            else if (auto bairro = AAtual.As<TBairro>())
                cidade = bairro->Cidade();
            // With a current object, its city is used, or the municipality's if it has none.
            // Without one, the popup keeps the city code it already has.
            if (AAtual.Assigned()) {
                if (!cidade)
                    cidade = CidadeMunicipio();
                tela->ibge_cidade() = cidade ? cidade->Codigo() : std::string();
            }
            // An id of -1 means no correspondence city, and the popup then opens without this
            // condition or title. With a city, its name is queried for the title. If no row comes
            // back, the name is left blank but the filter still applies.
            if (FIdCidadeCorresp > 0) {
                tela->iniciar_com_filtro() = false;
                tela->Presenter().SENTENCA_WHERE = "(id_cidade = " + std::to_string(FIdCidadeCorresp) + ")";
                const auto linhas =
                    Linhas(*ConexaoPrincipal(), "SELECT DESCRICAO FROM TC_CIDADE WHERE ID_CIDADE = :ID",
                           {{"ID", TValue(FIdCidadeCorresp)}});
                tela->SetTitulo(std::string(ACaption) +
                                (linhas.empty() ? std::string() : linhas.front().Texto("DESCRICAO")) + "]");
            }
        };
    };
    manager.RegistrarButtonEdit<TLogradouro, Zuv::Ui::Registers::TFCadLogradouros>(
        ed_corresp_logradouro, true,
        correspRegistro("Selecione o Logradouro", "Logradouro não encontrado!",
                        C::DescricaoCorrespLogradouro),
        correspMudou(C::DescricaoCorrespBairro), correspAntes("Selecione o Logradouro   [Filtro: Cidade = "));
    manager.RegistrarButtonEdit<TBairro, Zuv::Ui::Registers::TFCadBairros>(
        ed_corresp_bairro, true,
        correspRegistro("Selecione o Bairro", "Bairro não encontrado!", C::DescricaoCorrespBairro),
        correspMudou(C::DescricaoCorrespLogradouro), correspAntes("Selecione o Bairro   [Filtro: Cidade = "));

    // These two registers do not depend on a city, so the titles, messages and label are passed
    // directly, with no callbacks.
    manager.RegistrarButtonEdit<Zuv::Model::TFatorLocalizacao, Zuv::Ui::Registers::TFCadFatorLocalizacao>(
        ed_fator_localizacao, Rotulo(C::DescricaoFatorLocalizacao), "", "Descricao",
        "Escolha o Fator de Localização", "Fator de Localização não encontrado!", ModoPopupLookup, true);
    manager.RegistrarButtonEdit<Zuv::Model::TIsencao, Zuv::Ui::Registers::TFCadIsencao>(
        ed_isencao, Rotulo(C::DescricaoIsencao), "", "Descricao", "Escolha o Motivo para Isenção de IPTU/TSU",
        "Motivo de Isenção não encontrado!", ModoPopupLookup, true);
}

void TFCadImovel::showEvent(QShowEvent* AEvent) {
    // The lists are loaded at the first show and not in the constructor. The flag is set before
    // the load, so later shows do not load again, even if this one fails.
    if (!FListasCarregadas) {
        FListasCarregadas = true;
        Guarded([this] { FRegras.CarregarListas(); });
        // Keeps the screen handlers quiet while the lists are filled, so that half-filled lists
        // are not read back into the rules.
        FSincronizando = true;
        for (const auto& [nome, lista] : FRegras.Listas)
            if (auto* c = qobject_cast<QComboBox*>(Controle(nome))) {
                c->clear();
                for (const auto& item : lista.Itens)
                    c->addItem(Q(item.second), item.first);
                // Qt selects the first item added to an empty combo box. Going back to -1 keeps
                // "nothing chosen" apart from a real choice, a difference eventFilter relies on
                // for the owner's type.
                c->setCurrentIndex(-1);
                Zuv::Ui::CaberItens(c);
            }
        FSincronizando = false;
    }
    TFVantrelUIBaseCadastro::showEvent(AEvent);
    // Shows the next registration number each time the window opens with Comando at 'I'. Only the
    // label is set, Campos is not touched.
    if (FRegras.Comando == 'I')
        Guarded([this] {
            Rotulo(C::Inscricao)
                ->setText(Q(Contador(Servico<Zuv::Model::IImovelService>()->getProxCodigoImovel())));
        });
}

// Copies the whole screen into the rules, and is the first step of almost every handler. It does
// nothing while FSincronizando is set, since ParaTela may then have written only some of the
// controls and old values would overwrite new ones.
void TFCadImovel::DaTela() {
    if (FSincronizando)
        return;
    for (const auto& [nome, w] : FControles) {
        // The mask editor is tested before QLineEdit because it is one too. In the other order an
        // empty mask would store its punctuation as if it were a value, where this branch stores
        // an empty text.
        if (auto* m = qobject_cast<Platform::Widgets::TMaskEdit*>(w))
            FRegras.Campos[nome] = m->Digits().isEmpty() ? std::string() : m->text().toStdString();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            FRegras.Campos[nome] = e->text().toStdString();
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // A list is stored twice: its position in Listas, which ParaTela uses to restore it,
            // and its visible text in Campos.
            auto it = FRegras.Listas.find(nome);
            if (it != FRegras.Listas.end())
                it->second.Posicao = c->currentIndex();
            FRegras.Campos[nome] = c->currentText().toStdString();
        }
    }
    // The exemption's description is a label filled by the lookup's binding, so the loop over
    // FControles misses it and it is read here by name.
    FRegras.Campos[C::DescricaoIsencao] = Rotulo(C::DescricaoIsencao)->text().toStdString();
}

// The reverse of DaTela: writes the state of the rules to the screen, including masks, required
// tags, enabled controls and visible pages. Values are compared before they are written, so that
// an unchanged field keeps its cursor and does not run its binding again.
void TFCadImovel::ParaTela() {
    FSincronizando = true;
    for (const auto& [nome, w] : FControles) {
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            auto it = FRegras.Listas.find(nome);
            if (it != FRegras.Listas.end() && c->currentIndex() != it->second.Posicao)
                c->setCurrentIndex(it->second.Posicao);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            auto it = FRegras.Campos.find(nome);
            if (it == FRegras.Campos.end())
                continue;
            if (auto* m = qobject_cast<Platform::Widgets::TMaskEdit*>(w)) {
                // Masks are compared by digits alone, so punctuation does not count as a change: a
                // stored "12345-678" and an editor with the digits 12345678 are equal. When they
                // differ, a date is set from the full stored text and the other masks from the
                // digits.
                const QString digitos = m->Digits();
                QString novos;
                for (QChar ch : Q(it->second))
                    if (ch.isDigit())
                        novos += ch;
                if (digitos != novos) {
                    if (m->IsDateMask())
                        m->setText(Q(it->second));
                    else
                        m->SetDigits(novos);
                }
            } else if (e->text().toStdString() != it->second) {
                // A lookup editor's change runs its binding (the description label).
                FSincronizando = false;
                e->setText(Q(it->second));
                FSincronizando = true;
            }
        }
    }
    auto* documento = ed_proprietario_cpf_cnpj;
    const QString mascara = MascaraQt(FRegras.MascaraDocumento);
    // The loop above may have set the number under the old mask, which can drop digits that do not
    // fit. Once the mask has changed, the text is therefore set again from Campos and not from the
    // editor.
    if (documento->inputMask() != mascara) {
        const QString antes = FRegras.Campos[C::ProprietarioCpfCnpj].empty()
                                  ? QString()
                                  : Q(FRegras.Campos[C::ProprietarioCpfCnpj]);
        documento->setInputMask(mascara);
        documento->setText(antes);
    }
    Rotulo(C::RotuloProprietarioCpfCnpj)->setText(Q(FRegras.RotuloDocumento));
    Rotulo(C::NotaItbi)->setVisible(FRegras.NotaItbiVisivel);
    for (const auto nome : ObrigatoriosDinamicos())
        if (QWidget* w = Controle(nome))
            SetTag(w, FRegras.Obrigatorio(nome) ? 1 : 0);
    // While browsing, the enabled state is left as HabilitarCampos set it, so that refreshing the
    // screen does not open fields for editing.
    const bool editando = Presenter().State() != TState::browse;
    for (const auto& [nome, w] : FControles)
        if (editando)
            w->setEnabled(FRegras.Habilitado(nome));
    auto* paginas = PageControlCadastro();
    paginas->setTabVisible(paginas->indexOf(FPaginaEdificacao), FRegras.PaginaEdificacao);
    FDetalhes->setTabVisible(FDetalhes->indexOf(FPaginaIsencao), FRegras.PaginaIsencao);
    FDetalhes->setTabVisible(FDetalhes->indexOf(FPaginaAforamento), FRegras.PaginaAforamento);
    FDetalhes->setVisible(FRegras.AreaDetalhe);
    // An active page other than these two leaves the current tab alone. The page is chosen after
    // the visibility calls, since hiding a tab can change the current one.
    if (FRegras.PaginaDetalheAtiva == "Aforamento")
        FDetalhes->setCurrentWidget(FPaginaAforamento);
    else if (FRegras.PaginaDetalheAtiva == "Isenção")
        FDetalhes->setCurrentWidget(FPaginaIsencao);
    FSincronizando = false;
}

void TFCadImovel::Escolhido(TCampoImovel ALista, int AIndice) {
    if (FSincronizando)
        return;
    // DaTela has already stored the list's new position when Escolher runs. The last argument
    // tells the rules whether the list still holds the focus at that moment.
    Guarded([this, &ALista, AIndice] {
        DaTela();
        QWidget* w = Controle(ALista);
        FRegras.Escolher(ALista, AIndice, w && w->hasFocus());
        ParaTela();
    });
}

// The base goes first because it enables the controls as a group, and then those the rules forbid
// are disabled again. When disabling, the base's work is enough.
void TFCadImovel::HabilitarCampos(bool AEnabled) {
    TFVantrelUIBaseCadastro::HabilitarCampos(AEnabled);
    if (AEnabled)
        for (const auto& [nome, w] : FControles)
            if (!FRegras.Habilitado(nome))
                w->setEnabled(false);
}

// Turns focus changes on the registered controls into calls to the rules. The event is passed on
// to the base on every path, so the normal focus handling still takes place. Changes during
// ParaTela are ignored, because disabling the focused control there moves the focus by itself.
bool TFCadImovel::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (FSincronizando || !AWatched->isWidgetType() ||
        (AEvent->type() != QEvent::FocusIn && AEvent->type() != QEvent::FocusOut))
        return TFVantrelUIBaseCadastro::eventFilter(AWatched, AEvent);
    std::optional<TCampoImovel> campo;
    for (const auto& [c, w] : FControles)
        if (w == AWatched)
            campo = c;
    if (!campo)
        return TFVantrelUIBaseCadastro::eventFilter(AWatched, AEvent);
    const TCampoImovel nome = *campo;
    const bool entrando = AEvent->type() == QEvent::FocusIn;
    // The new focus is read now and not in the queued action, when it may have moved again.
    // destino stays empty if the focus goes to something that is not a registered field, such as a
    // button.
    QWidget* foco = QApplication::focusWidget();
    const bool paraCancelar = foco && foco == btCancelar();
    std::optional<TCampoImovel> destino;
    for (const auto& [campo, w] : FControles)
        if (foco && w == foco)
            destino = campo;
    // The handlers run once the focus has settled, so that a message box never fights the focus change.
    auto depois = [this](std::function<void()> AAcao) {
        // A queued call runs from the event loop after this method has returned, which is why the
        // action is captured by value. With the window as its context object, Qt drops the call if
        // the window is destroyed first. The screen is also read at that later time.
        QMetaObject::invokeMethod(
            this,
            [this, AAcao] {
                Guarded([this, &AAcao] {
                    DaTela();
                    AAcao();
                    ParaTela();
                });
            },
            Qt::QueuedConnection);
    };
    // The owner's type is settled before the document. Entering the type with nothing chosen picks
    // item 0, and entering the document without a type sends the focus back to the type, which
    // then picks item 0 in the same way.
    if (entrando) {
        if (nome == C::FatorPatrimonio || nome == C::FatorIsentoIptu || nome == C::FatorIsentoTsu)
            depois([this, nome] { FRegras.Entrar(nome); });
        else if (nome == C::ProprietarioTipo && ed_proprietario_tipo->currentIndex() < 0)
            depois([this] { FRegras.Escolher(C::ProprietarioTipo, 0); });
        else if (nome == C::ProprietarioCpfCnpj && ed_proprietario_tipo->currentIndex() < 0)
            depois([this] { setarFoco(ed_proprietario_tipo); });
        else if (nome == C::ProprietarioNome)
            depois([this] {
                // The property is fetched when the queued action runs, so the rules get the one
                // loaded at that time, or are not called if there is none.
                if (auto imovel = Imovel())
                    FRegras.EntrarNome(*imovel);
            });
        else if (nome == C::CorrespLogradouro)
            depois([this] {
                if (auto imovel = Imovel())
                    FRegras.EntrarCorrespondencia(*imovel);
            });
    } else if (Presenter().State() != TState::browse) {
        // The rules for leaving a field apply only outside browsing. They are told when the focus
        // went to the cancel button, so they can treat giving up differently from moving on.
        if (nome == C::ProprietarioCpfCnpj)
            depois([this, paraCancelar] { FRegras.SairDocumento(paraCancelar); });
        else if (nome == C::Unidade)
            depois([this, destino, paraCancelar] {
                // A missing property is passed as code 0, the same value ValidarAntesDeSalvar
                // uses.
                const auto imovel = Imovel();
                FRegras.SairUnidade(imovel ? imovel->Codigo() : 0, destino, paraCancelar);
            });
    }
    return TFVantrelUIBaseCadastro::eventFilter(AWatched, AEvent);
}

void TFCadImovel::PreencherCampos() {
    const auto imovel = Imovel();
    if (!imovel)
        return;
    // The rules load Campos from the property, and ParaTela then shows it. The three labels set
    // afterwards are not in FControles, so ParaTela does not reach them.
    FRegras.PreencherCampos(*imovel);
    ParaTela();
    Rotulo(C::Inscricao)->setText(Q(FRegras.Campos[C::Inscricao]));
    Rotulo(C::Id)->setText(Q(FRegras.Campos[C::Id]));
    Rotulo(C::Usuario)->setText(Q(FRegras.Campos[C::Usuario]));
}

// Shared by new and edit. The screen is read first because ParaTela writes all of Campos back, and
// stale values there would replace what the controls show.
void TFCadImovel::AposBotao() {
    DaTela();
    if (auto imovel = Imovel())
        FRegras.AposNovoOuEditar(*imovel);
    ParaTela();
}

void TFCadImovel::DepoisDeNovo() {
    AposBotao();
    // A new property has no code yet, and the button's handler needs one above 0.
    bt_extrato_iptu->setEnabled(false);
}

void TFCadImovel::DepoisDeEditar() {
    AposBotao();
    bt_extrato_iptu->setEnabled(true);
}

// Reads the screen again, since fields without typing handlers, such as the CEP and the date, may
// hold values that Campos has not seen yet. The result of Validar is returned unchanged.
bool TFCadImovel::ValidarAntesDeSalvar() {
    DaTela();
    const auto imovel = Imovel();
    return FRegras.Validar(imovel ? imovel->Codigo() : 0);
}

// Takes the values from the screen through Campos into the property. Without a property only
// Campos is updated.
void TFCadImovel::PreencherObjeto() {
    DaTela();
    if (auto imovel = Imovel())
        FRegras.PreencherObjeto(*imovel);
}

void TFCadImovel::AntesDeSalvar() {
    const auto imovel = Imovel();
    if (!imovel)
        return;
    // A new version is a new row: the loaded one leaves the manager (as it was) before the entity takes its
    // new key, and the entity is saved as new here, since the base form only saves an entity it found
    // detached before this hook ran (an attached one is only flushed, and an evicted one would write
    // nothing).
    const auto& dao = Presenter().DAO();
    const TObjectRef objeto = Objeto();
    // Recorded before the eviction, because afterwards the manager would no longer report the
    // object as attached and the save below would be skipped. Without a DAO it is false, and
    // neither step runs.
    const bool anexado = dao && dao->Manager().IsAttached(objeto);
    if (anexado && (FRegras.Comando == 'I' || !FRegras.ManterSequencial))
        dao->Evict(objeto);
    // The call to the rules has to stay on the left of &&. With anexado first, a detached property
    // would skip AntesDeSalvar altogether. The explicit save happens only if the rules return true
    // and the property was attached on entry.
    if (FRegras.AntesDeSalvar(imovel) && anexado)
        dao->Save(objeto);
}

} // namespace Zuv::Ui::Iptu

#include "moc_UFCadImovel.cpp"
