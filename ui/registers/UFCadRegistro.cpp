// The generic register form: grid, edit controls, lookups and rules built from a descriptor.
#include "UFCadRegistro.h"
#include <algorithm>
#include <functional>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "app/UFuncoes.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.UI.Base.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.Utils.Dialog.h"
#include "uGlobalConfig.h"
#include "uQtDesktopShell.h"
#include "uUserManager.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui::Registers {

namespace {

using Platform::Widgets::TButtonEdit;

// A lookup without a mode of its own opens its screen in the binder's default mode.
TModo ModoDoLookup(const RLookupDescritor& ALookup) {
    return ALookup.Modo.Empty() ? ModoPadraoLookup : ALookup.Modo;
}

// Binds a lookup edit to the screen that the lookup names, with that screen's entity class.
using TVincularLookup = void (*)(TButtonEdit*, QLabel*, const RLookupDescritor&);
// Built on the first call from the same .inc list that declares the screen classes in
// UFCadRegistro.h, so a screen added there gets both its class and its entry here. The key is the
// class name as text, which is what a lookup's Tela must spell exactly. The lambdas capture
// nothing, which is what lets them convert to the plain function pointer TVincularLookup.
const std::map<std::string, TVincularLookup>& VinculadoresDeLookup() {
    static const std::map<std::string, TVincularLookup> tabela = {
#define ZUV_TELA_CADASTRO(F, E)                                                                              \
    {#F, [](TButtonEdit* AEdit, QLabel* ALabel, const RLookupDescritor& L) {                                 \
         ButtonEditManager().RegistrarButtonEdit<Zuv::Model::E, F>(                                          \
             AEdit, ALabel, L.Retorno, L.Descricao, L.Titulo, L.Mensagem, ModoDoLookup(L), false);           \
     }},
#include "Zuv.Ui.Registers.Telas.inc"
#undef ZUV_TELA_CADASTRO
    };
    return tabela;
}

// Padrao gives an invalid QColor, meaning no colour of its own; CriarColunas leaves those columns
// out before calling this.
QColor CorDaColuna(TCorColuna ACor) {
    switch (ACor) {
    case TCorColuna::Marrom:
        return QColor(128, 0, 0);
    case TCorColuna::Azul:
        return QColor(0, 0, 255);
    case TCorColuna::Preto:
        return QColor(0, 0, 0);
    case TCorColuna::Padrao:
        break;
    }
    return {};
}

// With nobody logged in the answer is false, so the screen treats the session as an ordinary
// user's.
bool EhUsuarioSistema() {
    const auto user = Zuv::App::GlobalUsuarioLogado();
    return user && Zuv::App::TUserManager::UsuarioSistema(user->getUsuario());
}

} // namespace

// The base gets the class name without its first letter ("TFCadRegistro" gives "FCadRegistro"), so
// AClasse must not be empty: substr(1) would throw. The base is built before FConexao, so it
// receives a copy of AConnection and only then is the function moved into the member.
TFCadRegistro::TFCadRegistro(const std::string& AClasse, QWidget* AParent,
                             std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection)
    : TFVantrelUIBaseCadastro(Q(AClasse.substr(1)), Descritor(AClasse).Sql, AParent, AConnection),
      FConexao(std::move(AConnection)) {
    // The presenter keeps a reference to this descriptor, not a copy, so the descriptor has to
    // outlive the form.
    const RDescritorCadastro& d = Descritor(AClasse);
    // Reads FConexao when a service is called, not now, so each check asks for the connection at
    // that moment. A form made without a connection function hands null to the functions below.
    auto conexao = [this]() -> std::shared_ptr<Platform::Db::IDBConnection> {
        return FConexao ? FConexao() : nullptr;
    };
    RServicosCadastro s;
    s.Hoje = [conexao] { return Zuv::App::TFuncoes::getDataCliente(conexao()); };
    s.MaiorCodigoNatureza = [conexao] {
        return Zuv::Iptu::TFuncoesITBI::getUltimoCodigoNaturezaITBI(conexao());
    };
    s.CidadeComCodigo = [conexao](const std::string& ACodigo, int AId) {
        return Zuv::App::TFuncoesCidade::existe(ACodigo, AId, conexao());
    };
    // Only "IR" and "INSS" are told apart; whatever other name comes in is answered from the UFIR
    // table, so a new dated table needs its own test here. The service is resolved on each call
    // and not held by the form.
    s.ExisteData = [](const std::string& ATabela, Platform::Rtl::TDateTime AData, int AId) {
        auto receitas = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IReceitaService>();
        if (ATabela == "IR")
            return receitas->ExisteTabelaIR(AData, AId);
        if (ATabela == "INSS")
            return receitas->ExisteTabelaINSS(AData, AId);
        return receitas->ExisteTabelaUFIR(AData, AId);
    };
    s.UsuarioSistema = EhUsuarioSistema;
    s.CidadeMunicipio = CidadeDoMunicipio;
    // Must exist before CriarColunas and CriarCampos, which read the descriptor through FRegras,
    // and before anything calls NomeClasse(), which dereferences it too.
    FRegras = std::make_unique<TCadRegistroPresenter>(d, *this, std::move(s));

    Presenter().SetDesignCaption(d.Titulo);
    setWindowTitle(Q(d.Titulo));
    SetClazz(d.Entidade);
    // A lookup's popup is this screen made by the binder: it carries its own prefix, so its "Novo" checks it.
    SetPermissaoRadical(d.PermissaoRadical);
    Presenter().SENTENCA_WHERE = d.FiltroBase;
    CriarColunas();
    CriarCampos();
    for (const auto& o : d.Ordem)
        Presenter().AddOrder(o.Column, o.Direction);
    // Comes last, when the grid's columns, the edit controls, the base filter and the sort order
    // are all in place.
    FormCreate();
}

// The masked fields' end-of-editing handlers call the rules, which go with this form's members.
TFCadRegistro::~TFCadRegistro() {
    DisconnectFormHandlers(this);
    // The controls outlive this part of the form while its bases go: their focus no longer reaches the rules.
    for (const auto& par : FNomes)
        par.first->removeEventFilter(this);
    FNomes.clear();
}

// The mapping used to copy values is that of the DAO's own manager when the form has a DAO, so
// form and persistence agree on it; otherwise the default mapping serves.
const Platform::Orm::TMappingExplorer& TFCadRegistro::Explorer() {
    if (const auto& dao = Presenter().DAO())
        return *dao->Manager().Explorer();
    return *Platform::Orm::TMappingExplorer::Default();
}

// Turns the descriptor's columns into grid columns. The descriptor gives captions, formats and
// alignment, while the kind of value (number, date, date and time) comes from the entity's
// mapping, so the two cannot disagree.
void TFCadRegistro::CriarColunas() {
    const RDescritorCadastro& d = FRegras->Descritor();
    const Platform::Orm::TClassMap* map = nullptr;
    // A failure to find the entity's map is not fatal here: map stays null, and every column below
    // keeps the kind Texto.
    try {
        map = &Platform::Orm::TMappingExplorer::Default()->GetClassMap(d.Entidade);
    } catch (const std::exception&) {
        map = nullptr;
    }
    std::vector<RGridColumnInfo> colunas;
    for (const auto& c : d.Colunas) {
        RGridColumnInfo info{c.Campo, c.Titulo, TGridFieldKind::Texto};
        info.DisplayFormat = c.Formato;
        info.Alignment = c.Alinhamento == TAlinhamento::Direita    ? Platform::Widgets::TGridAlignment::Right
                         : c.Alinhamento == TAlinhamento::Esquerda ? Platform::Widgets::TGridAlignment::Left
                         : c.Alinhamento == TAlinhamento::Centro   ? Platform::Widgets::TGridAlignment::Center
                                                                 : Platform::Widgets::TGridAlignment::Default;
        info.LongCaption = c.TituloLongo;
        // A column shown only to system users is never offered to the others in the column chooser.
        info.Hidden = c.Oculta || c.SomenteSistema || c.ForaDaEscolha;
        // Oculta alone hides a column that the user may still bring back through the chooser;
        // SomenteSistema and ForaDaEscolha also take it out of the chooser. Who is logged in is
        // not asked here: showEvent reopens the SomenteSistema columns for a system user.
        info.Customizable = !c.SomenteSistema && !c.ForaDaEscolha;
        // The match is by column name. A field the mapping does not know, such as one the SQL
        // computes, stays text, as does a mapped column of a type not listed here.
        if (const auto* coluna = map ? map->FindColumnByName(c.Campo) : nullptr) {
            using Platform::Orm::TColumnType;
            if (coluna->Type == TColumnType::Integer || coluna->Type == TColumnType::Int64 ||
                coluna->Type == TColumnType::Decimal)
                info.Kind = TGridFieldKind::Numero;
            else if (coluna->Type == TColumnType::Date)
                info.Kind = TGridFieldKind::Data;
            else if (coluna->Type == TColumnType::DateTime)
                info.Kind = TGridFieldKind::DataHora;
        }
        colunas.push_back(info);
    }
    Grid()->DefineColumns(std::move(colunas));
    std::map<std::string, QColor> cores;
    for (const auto& c : d.Colunas)
        if (c.Cor != TCorColuna::Padrao)
            cores[c.Campo] = CorDaColuna(c.Cor);
    // The handler holds its own copy of the colours, since it runs long after this method has
    // returned. A register without coloured columns gets no handler at all.
    if (!cores.empty())
        Grid()->OnGetContentStyle = [cores](const std::string& AField, int,
                                            Platform::Widgets::TGridCellStyle& AStyle) {
            if (const auto it = cores.find(AField); it != cores.end())
                AStyle.Text = it->second;
        };
}

// Builds one control per descriptor field, in the descriptor's order, and places it on the page
// the field names. Pages and notebooks come into being when the first field or legend asks for
// them, so the order of the fields also sets the order of the pages.
void TFCadRegistro::CriarCampos() {
    const RDescritorCadastro& d = FRegras->Descritor();
    std::map<std::string, QFormLayout*> formularios;
    auto* principal = new QFormLayout(TabSheet1());
    // A field with an empty page name goes to the main sheet.
    formularios[""] = principal;
    // Gives the layout of a page, making it on first use. It is a std::function because it calls
    // itself: a notebook may sit on a page that has not been made yet.
    std::function<QFormLayout*(const std::string&)> formularioDe =
        [&](const std::string& APagina) -> QFormLayout* {
        if (const auto it = formularios.find(APagina); it != formularios.end())
            return it->second;
        QWidget* pagina = nullptr;
        // A name with a slash is a page inside a notebook: "tipo/juridica" means page
        // "ts_juridica" of notebook "pc_tipo". A name without one is a page of the form itself.
        if (const auto barra = APagina.find('/'); barra != std::string::npos) {
            const std::string nome = APagina.substr(0, barra);
            // The reference stays good through the recursive call below, even if that call adds
            // another notebook, because inserting into a std::map does not move its elements.
            QTabWidget*& notebook = FNotebooks[nome];
            if (!notebook) {
                // A notebook without an entry in PaginaDoNotebook goes on the main sheet. The
                // entry must not name a page of the same notebook: the notebook is still null at
                // this point, so the recursion would not end.
                const auto onde = d.PaginaDoNotebook.find(nome);
                QFormLayout* dono = onde == d.PaginaDoNotebook.end() ? principal : formularioDe(onde->second);
                notebook = new QTabWidget(dono->parentWidget());
                notebook->setObjectName(Q("pc_" + nome));
                // The register's rules choose the page (an address by the kind of person): the pages' names
                // are no captions for the user.
                notebook->tabBar()->hide();
                dono->addRow(notebook);
            }
            pagina = new QWidget(notebook);
            pagina->setObjectName(Q("ts_" + APagina.substr(barra + 1)));
            notebook->addTab(pagina, Q(APagina.substr(barra + 1)));
        } else {
            pagina = AddPage(Q(APagina));
        }
        return formularios[APagina] = new QFormLayout(pagina);
    };
    // The last row's field of each page, for a field shown beside it.
    std::map<QFormLayout*, QWidget*> ultimos;
    for (const auto& c : d.Campos) {
        QFormLayout* form = formularioDe(c.Pagina);
        QWidget* parent = form->parentWidget();
        QWidget* controle = nullptr;
        QWidget* linha = nullptr;
        switch (c.Tipo) {
        case TTipoCampo::Lista: {
            auto* combo = new QComboBox(parent);
            for (const auto& item : c.Itens)
                combo->addItem(Q(item));
            combo->setCurrentIndex(-1);
            // Connected only after the list is filled: adding the first item makes Qt select it,
            // and the reset to -1 changes the index again, and neither should reach the rules as a
            // user's choice.
            connect(combo, &QComboBox::currentIndexChanged, this,
                    [this, nome = c.Nome] { Guarded([&] { FRegras->AoMudar(nome); }); });
            controle = combo;
            break;
        }
        case TTipoCampo::Data:
            controle = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, parent);
            break;
        case TTipoCampo::Memo:
            controle = new Platform::Widgets::TMemo(parent);
            break;
        // A lookup is two widgets in one box, the code edit and the label for the description. The
        // box is what goes into the form's row; the edit is what carries the field's name, tag and
        // focus events.
        case TTipoCampo::Lookup: {
            auto* edit = new TButtonEdit(parent);
            auto* rotulo = new QLabel(parent);
            // Takes what follows the first underscore: "ed_cidade" gives "lb_cidade". Without an
            // underscore, find returns npos, npos + 1 wraps to 0, and the whole name is used.
            rotulo->setObjectName(Q("lb_" + c.Nome.substr(c.Nome.find('_') + 1)));
            FRotulosLookup[c.Nome] = rotulo;
            auto* caixa = new QWidget(parent);
            auto* h = new QHBoxLayout(caixa);
            h->setContentsMargins(0, 0, 0, 0);
            edit->setParent(caixa);
            rotulo->setParent(caixa);
            h->addWidget(edit);
            h->addWidget(rotulo, 1);
            controle = edit;
            linha = caixa;
            break;
        }
        default:
            controle = new Platform::Widgets::TEdit(parent);
            break;
        }
        controle->setObjectName(Q(c.Nome));
        // Null for combos and memos, which therefore skip masks, lengths and validators. The edits
        // with a mask take the first branch and get no length or validator, and a date edit
        // already has its own kind of mask.
        auto* edit = qobject_cast<QLineEdit*>(controle);
        if (edit && !c.Mascara.empty()) {
            // The mask takes only what it says, so a pasted formatted code keeps its digits in their places.
            edit->setInputMask(Q(TCadRegistroPresenter::MascaraEntrada(c.Mascara)));
            connect(edit, &QLineEdit::editingFinished, this,
                    [this, nome = c.Nome] { Guarded([&] { FRegras->AoSair(nome); }); });
        } else if (edit && c.Tipo != TTipoCampo::Data) {
            // The descriptor's size wins; a decimal without one gets 20 characters, and other
            // fields without one are left at the edit's own limit.
            const int tamanho = c.Tamanho > 0 ? c.Tamanho : (c.Tipo == TTipoCampo::Decimal ? 20 : 0);
            if (tamanho > 0)
                edit->setMaxLength(tamanho);
            if (c.Maiusculas)
                ForcarMaiusculas(edit);
            // Allows digits and an empty text, so an integer field takes no sign.
            if (c.SomenteDigitos || c.Tipo == TTipoCampo::Inteiro)
                edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            // Accepts "1234,56", "R$ 1.234,56" and "7,5000 %", with no sign. It limits the
            // characters and their order, not the grouping: "1.2.3" passes here, so the value
            // itself still has to be checked by the rules. A decimal field also marked
            // SomenteDigitos ends with this validator, since setValidator replaces the earlier
            // one.
            if (c.Tipo == TTipoCampo::Decimal)
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("(R\\$ ?)?[0-9.]*(,[0-9]*)?( ?%)?")), edit));
            connect(edit, &QLineEdit::editingFinished, this,
                    [this, nome = c.Nome] { Guarded([&] { FRegras->AoSair(nome); }); });
        }
        if (c.Obrigatorio)
            Platform::Widgets::SetTag(controle, 1);
        // Set after the required mark, so a field with both flags ends with tag -1.
        if (c.NuncaEditavel)
            Platform::Widgets::SetTag(controle, -1);
        if (!c.Dica.empty())
            controle->setToolTip(Q(c.Dica));
        QLabel* rotulo = nullptr;
        QWidget* naLinha = linha ? linha : controle;
        // The first field of a page has nothing to stand beside, so AoLado is ignored there and it
        // gets a row and caption of its own.
        if (const auto anterior = ultimos.find(form); c.AoLado && anterior != ultimos.end()) {
            // On the row of the field before: both controls in one box, where that field stood alone.
            int fila = -1;
            QFormLayout::ItemRole papel = QFormLayout::FieldRole;
            // Finds the row by the widget recorded in ultimos, which must be the one placed
            // directly in the layout; the row number has to be read before that widget is removed.
            form->getWidgetPosition(anterior->second, &fila, &papel);
            auto* caixa = new QWidget(parent);
            auto* h = new QHBoxLayout(caixa);
            h->setContentsMargins(0, 0, 0, 0);
            // Only the field is taken out of the row. The caption of the earlier field stays, and
            // the new box fills the place left free. The field beside it has no caption, so the
            // caption methods find nothing for it.
            form->removeWidget(anterior->second);
            anterior->second->setParent(caixa);
            naLinha->setParent(caixa);
            h->addWidget(anterior->second, 1);
            h->addWidget(naLinha);
            form->setWidget(fila, QFormLayout::FieldRole, caixa);
            // The width is that of Tamanho + 3 zeros: a check digit of size 1 gets room for four,
            // the extra covering the edit's frame and margins.
            if (auto* digito = qobject_cast<QLineEdit*>(controle); digito && c.Tamanho > 0)
                digito->setFixedWidth(digito->fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                                      (c.Tamanho + 3));
            // The box now stands in the row, so a third field side by side is put next to the
            // whole box and not inside it.
            ultimos[form] = caixa;
        } else {
            rotulo = new QLabel(Q(c.Rotulo), parent);
            rotulo->setObjectName(Q("lbl_" + c.Nome));
            form->addRow(rotulo, naLinha);
            ultimos[form] = naLinha;
        }
        // The two maps are each other's inverse: FControles serves the view methods, which get a
        // name, and FNomes serves eventFilter, which gets an object.
        FControles[c.Nome] = controle;
        FNomes[controle] = c.Nome;
        controle->installEventFilter(this);
        if (rotulo)
            FRotulos[c.Nome] = rotulo;
        // Hides what was placed in the row, so a lookup goes with its description. The control
        // still exists and keeps its value, and the rules can read and write it.
        if (!c.Visivel) {
            if (rotulo)
                rotulo->hide();
            naLinha->hide();
        }
    }
    // Legends are added after all the fields, so each closes its page, across both columns of the
    // layout.
    for (const auto& l : d.Legendas) {
        QFormLayout* form = formularioDe(l.Pagina);
        form->addRow(new QLabel(Q(l.Texto), form->parentWidget()));
    }
    // Needs the maps that the loop above filled, so it cannot run earlier.
    VincularLookups();
}

// A lookup naming a screen outside the table is left unbound without an error. One set on a field
// whose Tipo is not Lookup has no entry in FRotulosLookup, so at() throws while the form is being
// built.
void TFCadRegistro::VincularLookups() {
    for (const auto& c : FRegras->Descritor().Campos) {
        if (!c.Lookup)
            continue;
        const auto it = VinculadoresDeLookup().find(c.Lookup->Tela);
        if (it != VinculadoresDeLookup().end())
            it->second(static_cast<TButtonEdit*>(FControles.at(c.Nome)), FRotulosLookup.at(c.Nome),
                       *c.Lookup);
    }
}

// The view methods rely on the null for an unknown name: they then read an empty text or do
// nothing, so a rule may name a field that this register lacks.
QWidget* TFCadRegistro::Controle(const std::string& ACampo) const {
    const auto it = FControles.find(ACampo);
    return it == FControles.end() ? nullptr : it->second;
}

void TFCadRegistro::ControleDeOutroTipo(const std::string& ACampo) const {
    throw Platform::Rtl::Exception("Tela " + NomeClasse() + ": o campo " + ACampo +
                                   " não tem o controle que a tela espera.");
}

QLabel* TFCadRegistro::Rotulo(const std::string& ACampo) const {
    const auto it = FRotulos.find(ACampo);
    return it == FRotulos.end() ? nullptr : it->second;
}

QLabel* TFCadRegistro::RotuloLookup(const std::string& ACampo) const {
    const auto it = FRotulosLookup.find(ACampo);
    return it == FRotulosLookup.end() ? nullptr : it->second;
}

// Takes the name as written before the slash in the descriptor ("tipo"), not the widget's object
// name ("pc_tipo").
QTabWidget* TFCadRegistro::Notebook(const std::string& ANome) const {
    const auto it = FNotebooks.find(ANome);
    return it == FNotebooks.end() ? nullptr : it->second;
}

std::string TFCadRegistro::Texto(const std::string& ACampo) const {
    QWidget* w = Controle(ACampo);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return CodigoEscolhido(combo);
    // Tested before the plain line edit, which would also match. Without digits the text would
    // hold just the mask's separators, and a blank date would look filled in.
    if (auto* mask = qobject_cast<Platform::Widgets::TMaskEdit*>(w))
        return mask->Digits().isEmpty() ? std::string() : mask->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // A masked edit with nothing typed holds only its literals: no text.
        const QString texto = edit->text();
        if (!edit->inputMask().isEmpty() && std::none_of(texto.begin(), texto.end(), [](QChar ACaractere) {
                return ACaractere.isLetterOrNumber();
            }))
            return {};
        return texto.toStdString();
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        return memo->toPlainText().toStdString();
    return {};
}

// Setting an edit's text does not raise editingFinished, so AoSair does not run for it. A combo is
// different: if its index changes, AoMudar runs just as for the user's own choice.
void TFCadRegistro::DefinirTexto(const std::string& ACampo, const std::string& ATexto) {
    QWidget* w = Controle(ACampo);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        EscolherCodigo(combo, ATexto);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(Q(ATexto));
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        memo->setPlainText(Q(ATexto));
}

std::string TFCadRegistro::TextoDoRotulo(const std::string& ACampo) const {
    const QLabel* rotulo = Rotulo(ACampo);
    return rotulo ? rotulo->text().toStdString() : std::string();
}

void TFCadRegistro::DefinirRotulo(const std::string& ACampo, const std::string& ATexto) {
    if (QLabel* rotulo = Rotulo(ACampo))
        rotulo->setText(Q(ATexto));
}

void TFCadRegistro::DefinirObrigatorio(const std::string& ACampo, bool AObrigatorio) {
    if (QWidget* w = Controle(ACampo)) {
        Platform::Widgets::SetTag(w, AObrigatorio ? 1 : 0);
        // Clearing the mark puts the default border and fill back on this control first; the
        // colouring of the required fields then runs again in both cases.
        if (!AObrigatorio)
            Platform::Widgets::SetColors(w, Platform::Widgets::Rgb(CorBordaPadrao),
                                         Platform::Widgets::Rgb(CorPreenchimento));
        MudarCorCamposObrigatorios(clRed);
    }
}

void TFCadRegistro::Habilitar(const std::string& ACampo, bool AHabilitado) {
    if (QWidget* w = Controle(ACampo))
        w->setEnabled(AHabilitado);
    if (QLabel* l = Rotulo(ACampo))
        l->setEnabled(AHabilitado);
}

void TFCadRegistro::Focar(const std::string& ACampo) {
    if (QWidget* w = Controle(ACampo))
        setarFoco(w);
}

// The index counts pages in the order in which the descriptor's fields first name them. Reordering
// the fields can therefore change which page a rule shows.
void TFCadRegistro::MostrarPagina(const std::string& ANotebook, int APagina) {
    if (QTabWidget* n = Notebook(ANotebook))
        n->setCurrentIndex(APagina);
}

// Swaps the mask while keeping the digits, as when a field changes from one document format to
// another. If the mask is already in place nothing is touched, so the text and cursor stay as they
// are.
void TFCadRegistro::DefinirMascara(const std::string& ACampo, const std::string& AMascara) {
    auto* edit = qobject_cast<QLineEdit*>(Controle(ACampo));
    if (!edit)
        return;
    const QString mascara = Q(TCadRegistroPresenter::MascaraEntrada(AMascara));
    if (edit->inputMask() == mascara)
        return;
    // Read before the mask changes, while the text still has its old form: "123.456.789-01"
    // becomes "12345678901", and setText below lays those digits out under the new mask. Letters
    // are lost on the way.
    const std::string digitos = Zuv::App::TFuncoes::getSomenteNumeros(Texto(ACampo));
    edit->setInputMask(mascara);
    // Removing the mask also removes the length it imposed, so the descriptor's size is applied
    // again, before the digits go back in.
    if (mascara.isEmpty())
        if (const auto* campo = FRegras->Descritor().Campo(ACampo); campo && campo->Tamanho > 0)
            edit->setMaxLength(campo->Tamanho);
    edit->setText(Q(digitos));
}

// The first test keeps two nulls from comparing equal when nothing has the focus.
bool TFCadRegistro::FocoNoCancelar() const {
    return QApplication::focusWidget() && QApplication::focusWidget() == btCancelar();
}

void TFCadRegistro::Errar(const std::string& AMensagem) {
    Vantrel::Core::TDialogUtils::ShowMessage(AMensagem, Vantrel::Core::TMsgDlgType::mtError);
}

// Watches the controls that CriarCampos registered. The presenter keeps its own copy of the edit
// state, so it is refreshed before the rule runs. The event is passed on in every case, so the
// control still receives its focus.
bool TFCadRegistro::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() == QEvent::FocusIn)
        if (const auto it = FNomes.find(AWatched); it != FNomes.end()) {
            const std::string nome = it->second;
            Guarded([this, &nome] {
                FRegras->SetEstado(Presenter().State());
                FRegras->AoEntrar(nome);
            });
        }
    return TFVantrelUIBaseCadastro::eventFilter(AWatched, AEvent);
}

void TFCadRegistro::Informar(const std::string& AMensagem) {
    Vantrel::Core::TDialogUtils::ShowMessage(AMensagem, Vantrel::Core::TMsgDlgType::mtInformation);
}

void TFCadRegistro::Avisar(const std::string& AMensagem) {
    Vantrel::Core::TDialogUtils::ShowMessage(AMensagem, Vantrel::Core::TMsgDlgType::mtWarning);
}

// The state goes first here and in the two methods below, because the presenter does not ask the
// base form for it.
void TFCadRegistro::PreencherObjeto() {
    FRegras->SetEstado(Presenter().State());
    FRegras->PreencherObjeto(Objeto(), Explorer());
}

void TFCadRegistro::PreencherCampos() {
    FRegras->SetEstado(Presenter().State());
    FRegras->PreencherCampos(Objeto(), Explorer());
}

bool TFCadRegistro::ValidarAntesDeSalvar() {
    FRegras->SetEstado(Presenter().State());
    return FRegras->ValidarAntesDeSalvar();
}

void TFCadRegistro::DepoisDeNovo() {
    FRegras->DepoisDeNovo();
}

void TFCadRegistro::DepoisDeEditar() {
    FRegras->DepoisDeEditar();
}

// The first showing completes what the constructor could not know: whoever opens the screen may
// set the mode or iniciar_com_filtro between building and showing it. The base's own step comes
// after, when mode, columns and filter are settled.
void TFCadRegistro::showEvent(QShowEvent* AEvent) {
    // The flag is raised before the work, so a failure inside is not repeated at each showing, and
    // a later showing does not add the filter twice.
    if (!FPreparado) {
        FPreparado = true;
        Guarded([this] {
            const RDescritorCadastro& d = FRegras->Descritor();
            Presenter().SetModo(FRegras->ModoEfetivo(Presenter().Modo()));
            // An unset service counts as an ordinary user, which keeps the restricted columns
            // hidden.
            const bool sistema = FRegras->Servicos().UsuarioSistema && FRegras->Servicos().UsuarioSistema();
            // Shown, and offered in the column chooser, to system users only.
            for (const auto& c : d.Colunas)
                if (c.SomenteSistema) {
                    Grid()->SetColumnHidden(c.Campo, !sistema);
                    Grid()->SetColumnCustomizable(c.Campo, sistema);
                }
            // City and state are filtered together, since cities in different states can share a
            // name. Without a value the screen opens unfiltered.
            if (const auto cidade = FRegras->FiltroInicial())
                GridManager().AddFilter(
                    *Grid(), {RFiltroInfo("CIDADE", cidade->Descricao, TOperadorCondicional::toIgual),
                              RFiltroInfo("UF", cidade->Uf, TOperadorCondicional::toIgual)});
        });
    }
    TFVantrelUIBaseCadastro::showEvent(AEvent);
}

} // namespace Zuv::Ui::Registers

#include "moc_UFCadRegistro.cpp"
