#include "UFCadContribuintes.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Rtl.IniFiles.h"
#include "UFCadRegistro.h"
#include "UFuncoes.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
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
    "b.descricao as bairro, cid.descricao as cidade, cid.uf\n"
    "from tb_contribuinte c\n"
    "left join ti_situacao_cadastral sc on (sc.codigo = c.status)\n"
    "left join tb_servico s on (s.id_servico = c.id_servico)\n"
    "left join tb_logradouro l on (l.id_logradouro = c.id_logradouro)\n"
    "left join tb_logradouro_tipo lt on (lt.id_tipo_logradouro = l.id_logradouro_tipo)\n"
    "left join tb_bairro b on (b.id_bairro = c.id_bairro)\n"
    "left join tc_cidade cid on (cid.id_cidade = b.id_cidade)";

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

    Grid()->DefineColumns({{"STATUS_DESCRICAO", "SITUAÇÃO", TGridFieldKind::Texto},
                           {"ID_CONTRIBUINTE", "CÓDIGO", TGridFieldKind::Numero},
                           {"TIPO", "TIPO", TGridFieldKind::Texto},
                           {"CPF_CNPJ_FORMATADO", "CPF / CNPJ", TGridFieldKind::Texto},
                           {"NOME", "NOME DO CONTRIBUINTE", TGridFieldKind::Texto},
                           {"SERVICO", "SERVIÇO CREDENCIADO", TGridFieldKind::Texto},
                           {"LOGRADOURO", "LOGRADOURO", TGridFieldKind::Texto},
                           {"BAIRRO", "BAIRRO", TGridFieldKind::Texto},
                           {"CIDADE", "CIDADE", TGridFieldKind::Texto},
                           {"UF", "UF", TGridFieldKind::Texto},
                           {"CEP", "CEP", TGridFieldKind::Texto}});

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

    FGradeSituacao = new QTableWidget(0, 5, AddPage(QStringLiteral("Situação Cadastral")));
    FGradeSituacao->setHorizontalHeaderLabels(
        {QStringLiteral("DATA"), QStringLiteral("CÓDIGO"), QStringLiteral("SITUAÇÃO CADASTRAL"),
         QStringLiteral("MOTIVO"), QStringLiteral("OBSERVAÇÃO")});
    (new QVBoxLayout(FGradeSituacao->parentWidget()))->addWidget(FGradeSituacao);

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

    FGradeCnae = new QTableWidget(0, 3, AddPage(QStringLiteral("CNAEs")));
    FGradeCnae->setHorizontalHeaderLabels({QStringLiteral("PRINCIPAL"), QStringLiteral("CNAE"),
                                           QStringLiteral("DENOMINAÇÃO")});
    (new QVBoxLayout(FGradeCnae->parentWidget()))->addWidget(FGradeCnae);
    FGradeRepresentante = new QTableWidget(0, 3, AddPage(QStringLiteral("Representantes")));
    FGradeRepresentante->setHorizontalHeaderLabels(
        {QStringLiteral("TIPO"), QStringLiteral("CPF/CNPJ"), QStringLiteral("NOME/RAZÃO SOCIAL")});
    (new QVBoxLayout(FGradeRepresentante->parentWidget()))->addWidget(FGradeRepresentante);
    for (auto* g : {FGradeSituacao, FGradeCnae, FGradeRepresentante}) {
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->horizontalHeader()->setStretchLastSection(true);
    }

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
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*(,[0-9]{0,2})?")), e));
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

void TFCadContribuintes::CarregarDetalhes() {
    const auto contribuinte = ObjetoAs<Zuv::Model::TContribuinte>();
    if (!contribuinte)
        return;
    FSituacoes = std::make_unique<Zuv::Registers::TSituacoesCadastrais>(contribuinte);
    FCnaes = std::make_unique<Zuv::Registers::TCnaesContribuinte>(contribuinte);
    FRepresentantes = std::make_unique<Zuv::Registers::TRepresentantesContribuinte>(contribuinte);
    FSituacoes->Carregar();
    FCnaes->Carregar();
    FRepresentantes->Carregar();
    auto linha = [](QTableWidget* AGrade, const std::vector<std::string>& ATextos) {
        const int r = AGrade->rowCount();
        AGrade->insertRow(r);
        for (int i = 0; i < static_cast<int>(ATextos.size()); ++i)
            AGrade->setItem(r, i, new QTableWidgetItem(QContribuinte(ATextos[static_cast<std::size_t>(i)])));
    };
    for (auto* g : {FGradeSituacao, FGradeCnae, FGradeRepresentante})
        g->setRowCount(0);
    for (const auto& s : FSituacoes->Linhas())
        linha(FGradeSituacao, {Platform::Rtl::DateToStr(s.Data), s.Codigo, s.Descricao, s.MotivoDescricao, s.Observacao});
    for (const auto& c : FCnaes->Linhas())
        linha(FGradeCnae, {c.Principal ? "PRINCIPAL" : "", c.Cnae, c.Denominacao});
    for (const auto& r : FRepresentantes->Linhas())
        linha(FGradeRepresentante, {r.Tipo, r.CpfCnpj, r.NomeRazaoSocial});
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
    for (auto* g : {FGradeSituacao, FGradeCnae, FGradeRepresentante})
        g->setRowCount(0);
    const bool uf = static_cast<QComboBox*>(Controle("ed_uf"))->currentIndex() >= 0;
    for (const char* campo : {"ed_cidade", "ed_logradouro", "ed_bairro"})
        Controle(campo)->setEnabled(uf);
    AtualizarTipoPessoa();
}

void TFCadContribuintes::DepoisDeEditar() {
    const bool uf = static_cast<QComboBox*>(Controle("ed_uf"))->currentIndex() >= 0;
    for (const char* campo : {"ed_cidade", "ed_logradouro", "ed_bairro"})
        Controle(campo)->setEnabled(uf);
    AtualizarTipoPessoa();
}

} // namespace Zuv::Ui::Registers
