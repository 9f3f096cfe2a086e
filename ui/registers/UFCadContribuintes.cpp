#include "UFCadContribuintes.h"
#include <QComboBox>
#include <QFormLayout>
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
#include "app/UFuncoes.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.Situacao.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Registers.Contribuinte.Detalhes.h"
#include "uInstallationSettings.h"

namespace Zuv::Ui::Registers {

using Platform::Widgets::TButtonEdit;
using Platform::Widgets::TMaskEdit;
using Platform::Widgets::TMaskKind;

namespace {

const char* const SqlContribuintes =
    "select c.*, sc.descricao as status_descricao, (select f.retorno from cpf_cnpj(c.cpf_cnpj) f) as "
    "cpf_cnpj_formatado,\n"
    "s.descricao as servico, trim(coalesce(trim(lt.descricao) || ' ', '') || l.descricao) as logradouro,\n"
    "b.descricao as bairro, cid.descricao as cidade, cid.uf,\n"
    "ua.data_lancamento as alv_data_lancamento, ua.tipo_alvara as alv_tipo_alvara\n"
    "from tb_contribuinte c\n"
    "left join ti_situacao_cadastral sc on (sc.codigo = c.status)\n"
    "left join tb_servico s on (s.id_servico = c.id_servico)\n"
    "left join tb_logradouro l on (l.id_logradouro = c.id_logradouro)\n"
    "left join tb_logradouro_tipo lt on (lt.id_tipo_logradouro = l.id_logradouro_tipo)\n"
    "left join tb_bairro b on (b.id_bairro = c.id_bairro)\n"
    "left join tc_cidade cid on (cid.id_cidade = b.id_cidade)\n"
    "left join contribuinte_ultimo_alvara(c.id_contribuinte) ua on (1 = 1)";

QString QContribuinte(const std::string& A) { return QString::fromStdString(A); }

TContribuinteModelo::RServicos ServicosDoPrograma() {
    TContribuinteModelo::RServicos s;
    s.ExisteContribuinte = [](const std::string& ANumero, int AId) {
        return Platform::Di::GlobalContainer().Resolve<Zuv::Model::IContribuinteService>()->ExisteContribuinte(
            ANumero, AId);
    };
    s.AbrirURL = [](const std::string& AUrl) { return Zuv::App::TFuncoes::AbrirURL(AUrl); };
    try {
        const auto settings = Zuv::App::TInstallationSettings::Instance();
        Platform::Rtl::TMemIniFile ini(settings->FilePath());
        s.UrlConsultaSimples = ini.ReadString(Zuv::App::TInstallationSettings::Section, "ConsultaSimplesNacionalUrl", "");
    } catch (const std::exception&) {
        s.UrlConsultaSimples.clear();
    }
    s.CidadeMunicipio = CidadeDoMunicipio;
    return s;
}

} // namespace

TFCadContribuintes::TFCadContribuintes(QWidget* AParent, TConexao AConnection,
                                       std::optional<TContribuinteModelo::RServicos> AServicos)
    : TFVantrelUIBaseCadastro(QStringLiteral("CadContribuintes"), SqlContribuintes, AParent, AConnection),
      FConexao(std::move(AConnection)) {
    FModelo = std::make_unique<TContribuinteModelo>(AServicos ? std::move(*AServicos) : ServicosDoPrograma());
    Presenter().SetDesignCaption("Cadastro Econômico (Contribuintes)");
    setWindowTitle(QStringLiteral("Cadastro Econômico (Contribuintes)"));
    SetClazz(typeid(Zuv::Model::TContribuinte));

    // The grid page: the columns in their order, some of them hidden; the situation cell green for an active
    // taxpayer, red otherwise.
    using K = TGridFieldKind;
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
    for (const auto& [campo, titulo, tipo, oculta] : colunas)
        grade.push_back({campo, titulo, tipo});
    Grid()->DefineColumns(std::move(grade));
    for (const auto& coluna : colunas)
        if (std::get<3>(coluna))
            Grid()->SetColumnHidden(std::get<0>(coluna), true);
    PintarSituacao(Grid(), "STATUS_DESCRICAO",
                   [](const std::string& ASituacao, Platform::Widgets::TGridCellStyle& AStyle) {
                       AplicarEstiloGrade(ASituacao == "ATIVA" ? "stContribuinteAtivo" : "stDocumentoCancelado",
                                          AStyle);
                   });

    std::map<std::string, QFormLayout*> paginas;
    auto pagina = [&](const std::string& ANome) -> QFormLayout* {
        if (auto it = paginas.find(ANome); it != paginas.end())
            return it->second;
        QWidget* w = ANome == "Cadastro" ? TabSheet1() : AddPage(QContribuinte(ANome));
        return paginas[ANome] = new QFormLayout(w);
    };
    auto adicionar = [&](const std::string& APagina, const std::string& ANome, const std::string& ARotulo,
                         QWidget* AControle, QWidget* ALinha = nullptr) {
        QFormLayout* f = pagina(APagina);
        AControle->setObjectName(QContribuinte(ANome));
        auto* rotulo = new QLabel(QContribuinte(ARotulo), f->parentWidget());
        f->addRow(rotulo, ALinha ? ALinha : AControle);
        FControles[ANome] = AControle;
        FRotulos[ANome] = rotulo;
        return AControle;
    };
    auto texto = [&](const std::string& APagina, const std::string& ANome, const std::string& ARotulo, int ATamanho,
                     bool AMaiusculas = true, bool AObrigatorio = false) {
        QWidget* w = AMaiusculas ? static_cast<QWidget*>(NovoCampoMaiusculo(nullptr, QContribuinte(ANome), ATamanho))
                                 : new Platform::Widgets::TEdit();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setMaxLength(ATamanho);
        if (AObrigatorio)
            Platform::Widgets::SetTag(w, 1);
        return adicionar(APagina, ANome, ARotulo, w);
    };
    auto lista = [&](const std::string& APagina, const std::string& ANome, const std::string& ARotulo,
                     const std::vector<std::string>& AItens, bool AObrigatorio = false) {
        auto* combo = new QComboBox();
        for (const auto& i : AItens)
            combo->addItem(QContribuinte(i));
        combo->setCurrentIndex(-1);
        if (AObrigatorio)
            Platform::Widgets::SetTag(combo, 1);
        return static_cast<QComboBox*>(adicionar(APagina, ANome, ARotulo, combo));
    };
    auto lookup = [&](const std::string& APagina, const std::string& ANome, const std::string& ARotulo,
                      bool AObrigatorio) {
        auto* caixa = new QWidget();
        auto* h = new QHBoxLayout(caixa);
        h->setContentsMargins(0, 0, 0, 0);
        auto* edit = new TButtonEdit(caixa);
        edit->setMaxLength(7);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        auto* rotulo = new QLabel(caixa);
        rotulo->setObjectName(QContribuinte("lb_" + ANome.substr(3)));
        h->addWidget(edit);
        h->addWidget(rotulo, 1);
        if (AObrigatorio)
            Platform::Widgets::SetTag(edit, 1);
        adicionar(APagina, ANome, ARotulo, edit, caixa);
        FRotulos["lb_" + ANome.substr(3)] = rotulo;
        return edit;
    };

    auto* codigo = texto("Cadastro", "ed_codigo", "Código:", 10, false);
    Platform::Widgets::SetTag(codigo, -1);
    auto* tipo = lista("Cadastro", "ed_tipo", "Tipo:", {"F - Física", "J - Jurídica"}, true);
    auto* documento = new TMaskEdit(TMaskKind::mkCNPJ);
    Platform::Widgets::SetTag(documento, 1);
    // Entering the number without a kind goes back to the kind; leaving it checks it (Cancel aside).
    documento->installEventFilter(this);
    adicionar("Cadastro", "ed_cpf_cnpj", "CNPJ:", documento);
    texto("Cadastro", "ed_nome", "Nome..:", 150, true, true);
    texto("Cadastro", "ed_fantasia", "N.Fant.:", 100);
    auto* servico = lookup("Cadastro", "ed_servico", "Serviço..........:", false);
    adicionar("Cadastro", "ed_data_abertura", "Dt. de Abertura:", new TMaskEdit(TMaskKind::mkData));
    texto("Cadastro", "ed_inscricao_municipal", "Insc. Municipal:", 10);
    texto("Cadastro", "ed_inscricao_estadual", "Insc. Estadual.:", 20);
    auto* simples = lista("Cadastro", "ed_simples", "Simples Nacional.:", {"S - Sim", "N - Não"});
    lista("Cadastro", "ed_autonomo", "Autônomo com TLL.:", {"S - Sim", "N - Não"});
    auto* imobiliaria = new Platform::Widgets::TEdit();
    imobiliaria->setInputMask(QStringLiteral("99.99.999.9999.99;_"));
    adicionar("Cadastro", "ed_inscricao_imobiliaria", "Insc. Imobiliário:", imobiliaria);
    texto("Cadastro", "ed_outro_documento", "Outro Documento..:", 30);
    auto* porte = lookup("Cadastro", "ed_porte_empresa", "Porte da Empresa.:", false);
    auto* regime = lista("Cadastro", "ed_reg_ap_trib_sn", "Regime de Apuração do SN:",
                         {"1 - Regime de apuração dos tributos federais e municipal pelo SN",
                          "2 - Regime de apuração dos tributos federais pelo SN e ISSQN por fora do SN conforme "
                          "respectiva legislação municipal do tributo",
                          "3 - Regime de apuração dos tributos federais e municipal por fora do SN conforme "
                          "respectivas legilações federal e municipal de cada tributo"});
    lista("Cadastro", "ed_reg_esp_trib", "Regime Especial de Trib.:",
          {"0 - Nenhum", "1 - Ato Cooperado (Cooperativa)", "2 - Estimativa", "3 - Microempresa Municipal",
           "4 - Notário ou Registrador", "5 - Profissional Autônomo", "6 - Sociedade de Profissionais"});

    CriarPaginaSituacao();

    auto* uf = lista("Endereço", "ed_uf", "Estado.....:",
                     {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                      "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"},
                     true);
    auto* cidade = lookup("Endereço", "ed_cidade", "Cidade:", true);
    auto* logradouro = lookup("Endereço", "ed_logradouro", "Logradouro.:", true);
    texto("Endereço", "ed_numero", "Número:", 15, true, true);
    texto("Endereço", "ed_complemento", "Complemento:", 50);
    auto* bairro = lookup("Endereço", "ed_bairro", "Bairro.....:", true);
    auto* cep = new TMaskEdit(TMaskKind::mkCEP);
    Platform::Widgets::SetTag(cep, 1);
    adicionar("Endereço", "ed_cep", "CEP........:", cep);

    CriarPaginaCnaes();
    CriarPaginaRepresentantes();

    texto("Dados de Pagamento", "ed_pagamento_banco", "Banco..:", 50);
    texto("Dados de Pagamento", "ed_pagamento_agencia", "Agência:", 15);
    texto("Dados de Pagamento", "ed_pagamento_conta", "Conta..:", 15);
    for (const auto& [nome, rotulo] : std::vector<std::pair<std::string, std::string>>{
             {"ed_tll_area_comercial", "Área Comercial do Estabelecimento....:"},
             {"ed_tll_numero_empregados", "Número de Empregados.................:"},
             {"ed_tll_hoteis_numero_quartos", "Hotéis - Número de Quartos...........:"},
             {"ed_tll_hospitais_numero_leitos", "Hospitais - Nümero de Leitos.........:"},
             {"ed_tll_barbeiro_numero_cadeiras", "Barbeiro - Número de Cadeiras........:"},
             {"ed_tll_cinema_teatro_numero_lugares", "Cinemas e Teatros - Número de Lugares:"},
             {"ed_tll_ensino_numero_salas", "Ensino - Número de Salas.............:"},
             {"ed_tll_jogos_numero_mesas", "Número de Mesas....:"},
             {"ed_tll_jogos_numero_pistas", "Número de Pistas...:"},
             {"ed_tll_jogos_numero_aparelhos", "Número de Aparelhos:"}}) {
        auto* e = new Platform::Widgets::TEdit();
        // No more whole digits than the column holds (the area has two decimals of its 15 digits, the counts
        // none): a longer number would be refused by the database only after the taxpayer took its code.
        const QString digitos = nome == "ed_tll_area_comercial" ? QStringLiteral("13") : QStringLiteral("15");
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\.*(?:[0-9]\\.*){0,%1}(,[0-9]{0,2})?").arg(digitos)), e));
        adicionar("Outras Informações", nome, rotulo, e);
    }
    FPaginaOutras = Controle("ed_tll_area_comercial")->parentWidget();
    auto* observacao = new Platform::Widgets::TMemo();
    adicionar("Observação", "ed_observacao", "Observação:", observacao);

    // Lookups: the service, the size (a code of the generic table), the city of the state, the street and
    // district of the city.
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TServico, TFCadServicos>(
        servico, static_cast<QLabel*>(FRotulos["lb_servico"]), "", "Descricao", "Escolha o Serviço",
        "Serviço não encontrado!", ModoPadraoLookup, false);
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TGenerica, TFCadTIGenerica>(
        porte, static_cast<QLabel*>(FRotulos["lb_porte_empresa"]), "Codigo", "Descricao",
        "Escolha o Porte da Empresa", "Porte da Empresa não encontrado!",
        TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid}, false,
        "(TABELA = 'PORTE_EMPRESA')",
        [this](const TObjectRef&, bool) { Guarded([this] { AtualizarTipoPessoa(); }); });
    REnderecoLookups endereco{cidade, logradouro, bairro, FRotulos["lb_cidade"], FRotulos["lb_logradouro"],
                              FRotulos["lb_bairro"],
                              [this] { return CodigoEscolhido(static_cast<QComboBox*>(Controle("ed_uf"))); },
                              [this](bool AEncontrada) {
                                  for (const char* campo : {"ed_logradouro", "ed_bairro"}) {
                                      Controle(campo)->setEnabled(AEncontrada && Editando());
                                      if (!FCarregando)
                                          static_cast<QLineEdit*>(Controle(campo))->clear();
                                  }
                              }};
    VincularEndereco(endereco, FCidade);

    connect(tipo, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { AtualizarTipoPessoa(); }); });
    connect(simples, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { AtualizarTipoPessoa(); }); });
    connect(uf, &QComboBox::currentIndexChanged, this, [this, uf] {
        auto* c = static_cast<QLineEdit*>(Controle("ed_cidade"));
        if (!FCarregando)
            c->clear();
        c->setEnabled(uf->currentIndex() >= 0 && Editando());
    });
    (void)regime;
    (void)observacao;
    Presenter().AddOrder("NOME", TOrderDirection::odAscending);
    FormCreate();
}

TFCadContribuintes::~TFCadContribuintes() = default;

QWidget* TFCadContribuintes::Controle(const std::string& ANome) const {
    const auto it = FControles.find(ANome);
    return it == FControles.end() ? nullptr : it->second;
}

QLabel* TFCadContribuintes::Rotulo(const std::string& ANome) const {
    const auto it = FRotulos.find(ANome);
    return it == FRotulos.end() ? nullptr : it->second;
}

bool TFCadContribuintes::Editando() {
    return Presenter().State() != TState::browse;
}

TCamposContribuinte TFCadContribuintes::Campos() const {
    TCamposContribuinte c;
    for (const auto& [nome, w] : FControles) {
        if (auto* combo = qobject_cast<QComboBox*>(w))
            c[nome] = CodigoEscolhido(combo);
        else if (auto* mask = qobject_cast<TMaskEdit*>(w))
            c[nome] = mask->Digits().isEmpty() ? std::string() : mask->text().toStdString();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            c[nome] = edit->inputMask().isEmpty() || edit->text().contains(QRegularExpression(QStringLiteral("[0-9]")))
                          ? edit->text().toStdString()
                          : std::string();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            c[nome] = memo->toPlainText().toStdString();
    }
    return c;
}

void TFCadContribuintes::Mostrar(const TCamposContribuinte& ACampos) {
    for (const auto& [nome, texto] : ACampos) {
        QWidget* w = Controle(nome);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            EscolherCodigo(combo, texto);
        else if (auto* mask = qobject_cast<TMaskEdit*>(w); mask && !mask->IsDateMask())
            mask->SetDigits(QContribuinte(texto));
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(QContribuinte(texto));
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            memo->setPlainText(QContribuinte(texto));
    }
}

void TFCadContribuintes::Aplicar(const REstadoContribuinte& AEstado) {
    Rotulo("ed_cpf_cnpj")->setText(QContribuinte(AEstado.RotuloDocumento));
    auto* documento = static_cast<QLineEdit*>(Controle("ed_cpf_cnpj"));
    const QString mascara = AEstado.MascaraDocumento.rfind("!999.999", 0) == 0 ? QStringLiteral("999.999.999-99;_")
                                                                                 : QStringLiteral("99.999.999/9999-99;_");
    if (documento->inputMask() != mascara) {
        const std::string digitos = Zuv::App::TFuncoes::getSomenteNumeros(documento->text().toStdString());
        documento->setInputMask(mascara);
        documento->setText(QContribuinte(digitos));
    }
    Rotulo("ed_data_abertura")->setText(QContribuinte(AEstado.RotuloData));
    const bool editando = Editando();
    Controle("ed_simples")->setEnabled(editando && AEstado.SimplesHabilitado);
    Controle("ed_autonomo")->setEnabled(editando && AEstado.AutonomoHabilitado);
    Controle("ed_porte_empresa")->setEnabled(editando && AEstado.PorteHabilitado);
    Controle("ed_reg_ap_trib_sn")->setEnabled(editando && AEstado.RegimeSNHabilitado);
    for (const char* campo : {"ed_simples", "ed_porte_empresa", "ed_tll_area_comercial", "ed_autonomo", "ed_reg_ap_trib_sn"})
        Platform::Widgets::SetTag(Controle(campo), AEstado.Obrigatorios.count(campo) ? 1 : 0);
    // "Outras Informações" is the page of the area field; it shows for companies only.
    if (FPaginaOutras) {
        if (auto* paginas = qobject_cast<QTabWidget*>(FPaginaOutras->parentWidget()->parentWidget())) {
            const int i = paginas->indexOf(FPaginaOutras);
            if (!AEstado.OutrasInformacoesVisivel && paginas->currentIndex() == i)
                paginas->setCurrentIndex(0);
            paginas->setTabVisible(i, AEstado.OutrasInformacoesVisivel);
        }
    }
    MudarCorCamposObrigatorios(clRed);
}

void TFCadContribuintes::AtualizarTipoPessoa() {
    TCamposContribuinte c = Campos();
    const TCamposContribuinte antes = c;
    const auto estado = TContribuinteModelo::TipoPessoa(c, Editando() && !FCarregando,
                                                        Rotulo("ed_cpf_cnpj")->text().toStdString());
    TCamposContribuinte mudados;
    for (const char* campo : {"ed_cpf_cnpj", "ed_simples", "ed_porte_empresa", "ed_reg_ap_trib_sn"})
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

void TFCadContribuintes::PreencherCampos() {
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
    for (const char* campo : {"ed_uf", "ed_cidade", "ed_logradouro", "ed_bairro"}) {
        endereco[campo] = c[campo];
        c.erase(campo);
    }
    Mostrar(c);
    for (const char* campo : {"ed_uf", "ed_cidade", "ed_logradouro", "ed_bairro"})
        Mostrar({{campo, endereco[campo]}});
    const auto servico = contribuinte->Servico();
    static_cast<QLineEdit*>(Controle("ed_servico"))->setText(servico ? QString::number(servico->IdServico()) : QString());
    AtualizarTipoPessoa();
    FCarregando = false;
    CarregarDetalhes();
}

void TFCadContribuintes::PreencherObjeto() {
    const auto contribuinte = ObjetoAs<Zuv::Model::TContribuinte>();
    if (!contribuinte)
        return;
    auto dao = Presenter().DAO();
    TContribuinteModelo::PreencherObjeto(Campos(), *contribuinte, [dao](const std::string& ACodigo) {
        return dao ? dao->Find(typeid(Zuv::Model::TSituacaoCadastral), Platform::Rtl::TValue(ACodigo))
                         .As<Zuv::Model::TSituacaoCadastral>()
                   : nullptr;
    });
    if (Presenter().State() == TState::insert)
        contribuinte->SetRegimeTributacao(0);
}

bool TFCadContribuintes::ValidarAntesDeSalvar() {
    if (!Controle("ed_cpf_cnpj")->isEnabled())
        return true;
    const int chave = Presenter().State() == TState::insert
                          ? 0
                          : std::atoi(static_cast<QLineEdit*>(Controle("ed_codigo"))->text().toStdString().c_str());
    if (const auto recusa = FModelo->ValidarCpfCnpj(Campos(), chave)) {
        Vantrel::Core::TDialogUtils::ShowMessage(recusa->Mensagem, recusa->Erro ? Vantrel::Core::TMsgDlgType::mtError
                                                                                : Vantrel::Core::TMsgDlgType::mtInformation);
        setarFoco(Controle("ed_cpf_cnpj"));
        return false;
    }
    return true;
}

void TFCadContribuintes::DepoisDeNovo() {
    FCarregando = false;
    CarregarDetalhes();
    auto* uf = static_cast<QComboBox*>(Controle("ed_uf"));
    for (const char* campo : {"ed_cidade", "ed_logradouro", "ed_bairro"})
        Controle(campo)->setEnabled(uf->currentIndex() >= 0);
    // A new taxpayer starts in the municipality's own city: the state, then the city, whose lookup opens street
    // and district.
    const auto& cidadeMunicipio = FModelo->Servicos().CidadeMunicipio;
    if (const auto cidade = cidadeMunicipio ? cidadeMunicipio() : std::nullopt) {
        EscolherCodigo(uf, cidade->Uf);
        static_cast<QLineEdit*>(Controle("ed_cidade"))->setText(QContribuinte(cidade->Codigo));
    }
    AtualizarTipoPessoa();
    // A new taxpayer gets its first situation from the default: no history panel yet.
    ControlarSituacaoCadastral(false, false);
    ControlarCnae(true, 'B');
    ControlarRepresentante(true, false);
}

void TFCadContribuintes::DepoisDeEditar() {
    const bool uf = static_cast<QComboBox*>(Controle("ed_uf"))->currentIndex() >= 0;
    for (const char* campo : {"ed_cidade", "ed_logradouro", "ed_bairro"})
        Controle(campo)->setEnabled(uf);
    AtualizarTipoPessoa();
    ControlarSituacaoCadastral(true, false);
    ControlarCnae(true, 'B');
    ControlarRepresentante(true, false);
}

} // namespace Zuv::Ui::Registers

#include "moc_UFCadContribuintes.cpp"
