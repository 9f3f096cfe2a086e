// The DIRF export window ("DIRF Anual") over TDirfAnualPresenter.
#include "UFDirfAnual.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "UFCadTomadores.h"
#include "UStringUtils.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "uGlobalConfig.h"
#include "uQtDesktopShell.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui::Dirf {

namespace {

// Builds the export window's widgets, collects their values into an RDirfEntrada and hands it to a
// TDirfAnualPresenter, which answers through the view methods here: focus, enabling, progress and
// file choice. The constructor creates the presenter after the widgets, with the caller's
// environment or, without one, a default environment carrying the logged user's name, if a user is
// logged in. The first show fills in the responsible person from the presenter's settings and
// connects the taker lookup. A click on bt_exportar then runs the export inside an exception
// barrier, and the window refuses to close while that export runs.
RDirfAmbiente AmbienteDoPrograma() {
    RDirfAmbiente ambiente;
    if (const auto usuario = Zuv::App::GlobalUsuarioLogado())
        ambiente.Usuario = usuario->getUsuario();
    return ambiente;
}

} // namespace

// The widget pointers have no initial value in the class, and the presenter receives this object
// as its view, so the widgets must be set before the presenter is created at the end. Parents
// given to the widgets and layouts own and delete them.
TFDirfAnual::TFDirfAnual(QWidget* AParent, std::optional<RDirfAmbiente> AAmbiente)
    : TFVantrelUIBase(AParent) {
    setObjectName("FDirfAnual");
    setWindowTitle("DIRF Anual");
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* principal = new QVBoxLayout(this);

    auto* gerais = new QGroupBox("Informações Gerais", this);
    auto* layoutGerais = new QHBoxLayout(gerais);
    ed_ano_referencia = new QComboBox(gerais);
    ed_ano_referencia->setObjectName("ed_ano_referencia");
    for (const auto& ano : TDirfAnualPresenter::Anos())
        ed_ano_referencia->addItem(Q(ano));
    layoutGerais->addWidget(new QLabel("Ano Referência:", gerais));
    layoutGerais->addWidget(ed_ano_referencia);
    layoutGerais->addStretch();
    principal->addWidget(gerais);

    auto* declarante = new QGroupBox("Identificação do Declarante", this);
    auto* layoutDeclarante = new QGridLayout(declarante);
    ed_tomador = new Platform::Widgets::TButtonEdit(declarante);
    ed_tomador->setObjectName("ed_tomador");
    // Up to seven digits, or nothing: 9999999 can be typed, an eighth digit is refused. The edit
    // is the validator's parent and frees it.
    ed_tomador->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,7}"), ed_tomador));
    ed_tomador->setMaximumWidth(110);
    lb_tomador = new QLabel(declarante);
    lb_tomador->setObjectName("lb_tomador");
    lb_cnpj = new QLabel(declarante);
    lb_cnpj->setObjectName("lb_cnpj");
    layoutDeclarante->addWidget(ed_tomador, 0, 0);
    layoutDeclarante->addWidget(lb_tomador, 0, 1, 1, 2);
    layoutDeclarante->addWidget(new QLabel("CNPJ...:", declarante), 1, 0);
    layoutDeclarante->addWidget(lb_cnpj, 1, 1, 1, 2);
    layoutDeclarante->setColumnStretch(2, 1);
    principal->addWidget(declarante);

    auto* responsavel = new QGroupBox("Responsável Pelo Preenchimento da Declaração", this);
    auto* layoutResponsavel = new QGridLayout(responsavel);
    ed_responsavel_cpf = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkCPF, responsavel);
    ed_responsavel_cpf->setObjectName("ed_responsavel_cpf");
    ed_responsavel_nome = new Platform::Widgets::TEdit(responsavel);
    ed_responsavel_nome->setObjectName("ed_responsavel_nome");
    ed_responsavel_nome->setMaxLength(60);
    ForcarMaiusculas(ed_responsavel_nome);
    ed_responsavel_ddd = new Platform::Widgets::TEdit(responsavel);
    ed_responsavel_ddd->setObjectName("ed_responsavel_ddd");
    ed_responsavel_ddd->setMaxLength(2);
    ed_responsavel_telefone = new Platform::Widgets::TEdit(responsavel);
    ed_responsavel_telefone->setObjectName("ed_responsavel_telefone");
    ed_responsavel_telefone->setMaxLength(9);
    // Digits only, typed or pasted.
    for (auto* edit : {ed_responsavel_ddd, ed_responsavel_telefone})
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d*"), edit));
    layoutResponsavel->addWidget(new QLabel("CPF:", responsavel), 0, 0);
    layoutResponsavel->addWidget(ed_responsavel_cpf, 0, 1);
    layoutResponsavel->addWidget(new QLabel("Nome:", responsavel), 1, 0);
    layoutResponsavel->addWidget(ed_responsavel_nome, 1, 1, 1, 3);
    layoutResponsavel->addWidget(new QLabel("DDD:", responsavel), 2, 0);
    layoutResponsavel->addWidget(ed_responsavel_ddd, 2, 1);
    layoutResponsavel->addWidget(new QLabel("Telefone:", responsavel), 2, 2);
    layoutResponsavel->addWidget(ed_responsavel_telefone, 2, 3);
    layoutResponsavel->setColumnStretch(3, 1);
    principal->addWidget(responsavel);

    auto* filtros = new QGroupBox("Filtros", this);
    auto* layoutFiltros = new QVBoxLayout(filtros);
    rb_informar_todos = new QRadioButton("Informar todos os contribuintes", filtros);
    rb_informar_todos->setObjectName("rb_informar_todos");
    rb_informar_somente_com_imposto_retido =
        new QRadioButton("Informar somente contribuintes com imposto de renda retido na fonte", filtros);
    rb_informar_somente_com_imposto_retido->setObjectName("rb_informar_somente_com_imposto_retido");
    // Radio buttons under one parent exclude each other, so this is the default choice and picking
    // another clears it. Entrada() reads this button alone.
    rb_informar_somente_com_imposto_retido->setChecked(true);
    rb_informar_somente_cpf = new QRadioButton("Informar somente um CPF", filtros);
    rb_informar_somente_cpf->setObjectName("rb_informar_somente_cpf");
    rb_informar_somente_cpf->setVisible(false);
    layoutFiltros->addWidget(rb_informar_todos);
    layoutFiltros->addWidget(rb_informar_somente_com_imposto_retido);
    layoutFiltros->addWidget(rb_informar_somente_cpf);
    principal->addWidget(filtros);

    panel_progresso = new QWidget(this);
    panel_progresso->setObjectName("panel_progresso");
    auto* layoutProgresso = new QHBoxLayout(panel_progresso);
    layoutProgresso->setContentsMargins(0, 0, 0, 0);
    layoutProgresso->addWidget(new QLabel("Processando...", panel_progresso));
    ProgressBar1 = new QProgressBar(panel_progresso);
    ProgressBar1->setObjectName("ProgressBar1");
    layoutProgresso->addWidget(ProgressBar1, 1);
    panel_progresso->setVisible(false);
    principal->addWidget(panel_progresso);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    bt_exportar = new QPushButton("Exportar arquivo", this);
    bt_exportar->setObjectName("bt_exportar");
    bt_fechar = new QPushButton("Fechar", this);
    bt_fechar->setObjectName("bt_fechar");
    botoes->addWidget(bt_exportar);
    botoes->addWidget(bt_fechar);
    principal->addLayout(botoes);
    // The window follows the layout's size hint and cannot be resized by hand, so it adapts when
    // Progresso shows or hides its panel.
    principal->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(560);

    connect(bt_exportar, &QPushButton::clicked, this, [this] { bt_exportarClick(); });
    // Goes through close() rather than hiding the window, so that closeEvent can refuse it during
    // an export.
    connect(bt_fechar, &QPushButton::clicked, this, [this] { close(); });

    // The member is public, so a caller can replace this default with its own answer. An empty
    // result means that no file was chosen.
    DialogoSalvar = [this](const std::string& APasta,
                           const std::string& ANome) -> std::optional<std::string> {
        QFileDialog dialogo(this, QString(), Q(APasta), "Arquivo texto (*.txt)");
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        // The dialog does not ask before returning the path of a file that already exists.
        dialogo.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialogo.selectFile(Q(ANome));
        if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
            return std::nullopt;
        return dialogo.selectedFiles().front().toStdString();
    };

    FPresenter = std::make_unique<TDirfAnualPresenter>(*this, AAmbiente ? std::move(*AAmbiente)
                                                                        : AmbienteDoPrograma());
    // Must run before the first show, because showEvent copies the settings from UsuarioConf()
    // into the fields.
    FPresenter->Criar();
}

// The presenter, being a member, is destroyed before the QWidget base deletes the child widgets,
// so the widgets behind its view outlive it.
TFDirfAnual::~TFDirfAnual() = default;

// Fills the window on the first show only. Without the FMostrado guard, hiding and showing the
// window again would overwrite what the user had typed and register the lookup a second time.
void TFDirfAnual::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBase::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    // The list starts with the newest year, so index 0 selects 2025 from a list of 2025 down to
    // 2015. The year held in the settings is not applied here.
    ed_ano_referencia->setCurrentIndex(0);
    const auto& dirf = FPresenter->UsuarioConf().Dirf;
    // The settings hold the CPF as bare digits, such as 12345678909, and the mask supplies the
    // punctuation of 123.456.789-09.
    ed_responsavel_cpf->SetDigits(Q(dirf.ResponsavelCPF));
    ed_responsavel_nome->setText(Q(dirf.ResponsavelNome));
    ed_responsavel_ddd->setText(Q(dirf.ResponsavelDDD));
    ed_responsavel_telefone->setText(Q(dirf.ResponsavelTelefone));
    // The takers' register is the lookup's search window, over the public bodies only.
    ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TTomador, Zuv::Ui::Registers::TFCadTomadores>(
        ed_tomador, true,
        [this](std::string& ATitulo, std::string& AMensagem, TModo&, std::string& ASqlWhere, QLabel*& ALabel,
               std::string&, std::string& ADescricao) {
            ATitulo = "Escolha o Tomador do Serviço";
            AMensagem = "Tomador não encontrado!";
            ASqlWhere = "(orgao_publico = 'S')";
            // Entrada() later takes the taker's name from this same label.
            ALabel = lb_tomador;
            ADescricao = "Nome";
        },
        [this](const TObjectRef& AEntidade, bool AEncontrou) {
            // Cleared before the result is looked at, so a failed search cannot leave the previous
            // taker's CNPJ for Entrada() to pick up.
            lb_cnpj->clear();
            if (!AEncontrou)
                return;
            if (const auto tomador = AEntidade.As<Zuv::Model::TTomador>())
                lb_cnpj->setText(Q(Zuv::App::TFormatador::CNPJ(tomador->CpfCnpj())));
        });
}

// Ignoring the event keeps the window alive while Exportar is still using it as its view. The base
// class sees the event only when no export is running.
void TFDirfAnual::closeEvent(QCloseEvent* AEvent) {
    if (FPresenter->Exportando()) {
        AEvent->ignore();
        return;
    }
    TFVantrelUIBase::closeEvent(AEvent);
}

// Takes the texts as displayed, without checking or converting them: the CPF and CNPJ keep their
// punctuation and an untouched field may be blank. The checks happen in the presenter's Exportar.
RDirfEntrada TFDirfAnual::Entrada() const {
    RDirfEntrada e;
    e.AnoReferencia = ed_ano_referencia->currentText().toStdString();
    e.Tomador = ed_tomador->text().toStdString();
    e.TomadorNome = lb_tomador->text().toStdString();
    e.TomadorCnpj = lb_cnpj->text().toStdString();
    e.ResponsavelCpf = ed_responsavel_cpf->text().toStdString();
    e.ResponsavelNome = ed_responsavel_nome->text().toStdString();
    e.ResponsavelDdd = ed_responsavel_ddd->text().toStdString();
    e.ResponsavelTelefone = ed_responsavel_telefone->text().toStdString();
    // The filter comes down to one flag: false asks for all contributors, true for those with tax
    // withheld.
    e.SomenteComImpostoRetido = rb_informar_somente_com_imposto_retido->isChecked();
    return e;
}

// Exportar can throw, for instance when the permission is refused or an amount does not fit the
// layout. The exception is caught here because it must not travel through Qt's event loop, and it
// is passed on with its original type.
void TFDirfAnual::bt_exportarClick() {
    try {
        FPresenter->Exportar(Entrada());
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// The presenter names the field whose check failed and this puts the cursor there; a missing DDD,
// for example, arrives as ResponsavelDdd.
void TFDirfAnual::Foco(TCampoDirf ACampo) {
    switch (ACampo) {
    case TCampoDirf::Tomador:
        ed_tomador->setFocus();
        break;
    case TCampoDirf::ResponsavelCpf:
        ed_responsavel_cpf->setFocus();
        break;
    case TCampoDirf::ResponsavelNome:
        ed_responsavel_nome->setFocus();
        break;
    case TCampoDirf::ResponsavelDdd:
        ed_responsavel_ddd->setFocus();
        break;
    case TCampoDirf::ResponsavelTelefone:
        ed_responsavel_telefone->setFocus();
        break;
    }
}

void TFDirfAnual::Habilitar(bool AHabilitado) {
    // The list's type is spelled out because the pointers are of different widget classes and the
    // compiler could not deduce a common one.
    for (QWidget* controle : std::initializer_list<QWidget*>{
             ed_ano_referencia, ed_tomador, ed_responsavel_cpf, ed_responsavel_nome, ed_responsavel_ddd,
             ed_responsavel_telefone, rb_informar_todos, rb_informar_somente_com_imposto_retido, bt_exportar,
             bt_fechar})
        controle->setEnabled(AHabilitado);
}

// The numbers count only while the panel is visible; a hiding call returns before using them.
void TFDirfAnual::Progresso(bool AVisivel, int AMaximo, int APosicao) {
    panel_progresso->setVisible(AVisivel);
    if (!AVisivel)
        return;
    // The maximum goes first because QProgressBar ignores a value outside its range: a bar left at
    // a maximum of 3 would drop position 5 of 10.
    ProgressBar1->setMaximum(AMaximo);
    ProgressBar1->setValue(APosicao);
    // Painted at once: the export runs without a nested event loop.
    panel_progresso->repaint();
}

// With no dialog function set, the answer is the same as a cancelled dialog.
std::optional<std::string> TFDirfAnual::EscolherArquivo(const std::string& APasta, const std::string& ANome) {
    return DialogoSalvar ? DialogoSalvar(APasta, ANome) : std::nullopt;
}

} // namespace Zuv::Ui::Dirf

#include "moc_UFDirfAnual.cpp"
