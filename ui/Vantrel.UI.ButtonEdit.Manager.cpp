// The lookup editors of the register screens: a code looked up, its description shown, its entity kept.
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include <algorithm>
#include <cstdint>
#include <limits>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include "Platform.Db.Query.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Pages.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.UI.Grid.Sql.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.Utils.Dialog.h"
#include "uGlobalConfig.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;
using E = TStateOfVisualComponents;

// The state shared by the drop-down and the not-found check, kept out of the class itself.
struct TButtonEditManager::TImpl {
    // The drop-down deletes itself on close; QPointer then turns null, so PopupAberto does not
    // hand out a pointer to a dead form.
    QPointer<TFVantrelUIBaseCadastro> Popup;
    // A not-found check is running: the focus it sends back to its editor (and the message box it opens)
    // makes this and the other editors leave again, and none of those leaves checks again.
    bool Verificando = false;
};

// Gives the two replaceable steps their defaults. A replacement for MostrarModal must return only
// when the dialog is done, because ExibirDialogo reads the choice right after it.
TButtonEditManager::TButtonEditManager() : FImpl(std::make_unique<TImpl>()) {
    NovoDAO = [] {
        return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Zuv::App::GlobalDBConnection());
    };
    MostrarModal = [](TFVantrelUIBaseCadastro& AForm) { AForm.exec(); };
}

// Defined here, where TImpl is complete, as the unique_ptr that deletes it requires.
TButtonEditManager::~TButtonEditManager() = default;

TButtonEditManager& ButtonEditManager() {
    static TButtonEditManager manager;
    return manager;
}

TFVantrelUIBaseCadastro* TButtonEditManager::PopupAberto() const {
    return FImpl->Popup.data();
}

namespace {

// The form that holds the editor: a window, a register screen, or a child window of the MDI host (so that two
// child windows with editors of one name never share a binding).
QWidget* NearestForm(const QWidget* AWidget) {
    // Starts at the parent, so the editor itself is not taken for the form, and stops at the first
    // match going outwards.
    for (QWidget* w = AWidget ? AWidget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (w->isWindow() || dynamic_cast<TFVantrelUIBaseCadastro*>(w) ||
            qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            return w;
    return nullptr;
}

// Null when the nearest form is not a register screen, even if such a screen lies further out.
// Callers then work with a DAO from NovoDAO and without a host entity.
TFVantrelUIBaseCadastro* NearestScreen(const QWidget* AWidget) {
    return dynamic_cast<TFVantrelUIBaseCadastro*>(NearestForm(AWidget));
}

std::string Compact(const std::string& AText) {
    std::string out;
    for (char c : AText)
        if (c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const Platform::Orm::TClassMap& ClassMapOf(Vantrel::Persistence::IDAO<>& ADao, std::type_index AClass) {
    return ADao.Manager().Explorer()->GetClassMap(AClass);
}

// The host entity's reference of type T: the only one, or the one whose name the editor's name holds.
const Platform::Orm::TAssociationMap* ReferenceOf(Vantrel::Persistence::IDAO<>& ADao, const TObjectRef& AHost,
                                                  std::type_index AClass, const QWidget& AEdit) {
    if (!AHost.Assigned())
        return nullptr;
    std::vector<const Platform::Orm::TAssociationMap*> candidates;
    // The target must be exactly the class looked up, and State must be present because the
    // callers reach the held entity through it.
    for (const auto* a : ADao.Manager().Explorer()->GetAssociations(AHost.Class))
        if (a->Target == AClass && a->State)
            candidates.push_back(a);
    if (candidates.empty())
        return nullptr;
    if (candidates.size() == 1)
        return candidates.front();
    // With two references to one class, say BairroEntrega and BairroCobranca, the editor
    // "edBairro_Cobranca" becomes "edbairrocobranca", which holds "bairrocobranca" and so picks
    // the second. If several members fit, the first in the explorer's order wins.
    const std::string name = Compact(AEdit.objectName().toStdString());
    for (const auto* a : candidates)
        if (name.find(Compact(a->MemberName)) != std::string::npos)
            return a;
    // Several references and no match in the name is an error: picking one would write the chosen
    // entity into a property the clerk did not mean.
    throw Vantrel::Core::EVantrelPersistenceException(
        "Não foi possível localizar a propriedade para fazer o binding do buttonedit " +
        AEdit.objectName().toStdString());
}

// Finds the level of the host's mapping that declares the reference and returns that level's part
// of the instance, which State expects. Levels are matched by address, so AReference must be the
// map's own element and not a copy.
void* PartFor(const Platform::Orm::TClassMap& AHostMap, const Platform::Orm::TAssociationMap& AReference,
              void* AInstance) {
    for (const auto* level : AHostMap.Chain())
        for (const auto& a : level->Associations)
            if (&a == &AReference)
                return AHostMap.PartOf(*level, AInstance);
    return AInstance;
}

} // namespace

// The key is form name, dot, editor name, such as "FCliente.edBairro", or ".edBairro" without a
// form. The hooks build it again at each event, so an editor must not be renamed or moved to
// another form after Registrar; its binding would no longer be found.
std::string TButtonEditManager::ChaveButtonEdit(const QWidget* AEdit) {
    if (!AEdit)
        throw Vantrel::Core::EVantrelCoreException("Sender Object is null");
    const QWidget* form = NearestForm(AEdit);
    return (form ? form->objectName().toStdString() : std::string()) + "." +
           AEdit->objectName().toStdString();
}

bool TButtonEditManager::Registrado(const QWidget* AEdit) const {
    return FDictionaryButtonEdits.count(ChaveButtonEdit(AEdit)) > 0;
}

// The reference holds only while this binding stays in the dictionary; registering the editor
// again puts another one in its place.
RParametrosButtonEdit& TButtonEditManager::Parametros(const QWidget* AEdit) {
    auto it = FDictionaryButtonEdits.find(ChaveButtonEdit(AEdit));
    if (it == FDictionaryButtonEdits.end())
        throw Platform::Rtl::EListError("Item not found: " + ChaveButtonEdit(AEdit));
    return *it->second;
}

TProcButtonEditRegister TButtonEditManager::TextosFixos(QLabel* ALabel, std::string ARetorno,
                                                        std::string ADescricao, std::string ATitulo,
                                                        std::string AMensagem, TModo AModo,
                                                        std::string ASqlWhere) {
    // The strings are captured by value and outlive this call. The label is captured as a pointer,
    // so it must live as long as the binding may use it.
    return [=](std::string& ATit, std::string& AMsg, TModo& AMod, std::string& ASql, QLabel*& ALab,
               std::string& ARet, std::string& ADesc) {
        ATit = ATitulo;
        AMsg = AMensagem;
        AMod = AModo;
        ASql = ASqlWhere;
        ALab = ALabel;
        ARet = ARetorno;
        ADesc = ADescricao;
    };
}

namespace {
// The dynamic property that marks an editor with the serial number of its first binding.
constexpr const char* MarcaBinding = "zuvLookupBinding";
} // namespace

// Runs the registration procedure once for its texts, builds the binding, saves the editor's own
// handlers and then puts the manager's hooks in their place. Saving has to come before replacing,
// since the hooks call the saved handlers first.
void TButtonEditManager::Registrar(Platform::Widgets::TButtonEdit* AEdit, bool AAbrirPopup,
                                   TProcButtonEditRegister ARegistro, TProcButtonEditOnChange AOnChange,
                                   TProcButtonEditOnBeforeClick AOnBeforeClick,
                                   TProcButtonEditOnAfterClick AOnAfterClick, std::type_index AObjectClass,
                                   std::type_index AFormClass, TFormFactory AFactory) {
    const std::string key = ChaveButtonEdit(AEdit);
    if (!ARegistro)
        throw Platform::Rtl::EArgumentException("O procedimento de registro do buttonedit é obrigatório");
    std::string titulo, mensagem, sqlWhere, retorno, descricao;
    QLabel* label = nullptr;
    // Preset for a procedure that leaves the mode alone; it has the same members as
    // ModoPadraoLookup. The procedure may overwrite it, even with an empty mode, which
    // ModoDoDialogo deals with later.
    TModo modo{E::modoBusca,         E::pnlGrid,          E::pnlBotoes,          E::btnNovoVisible,
               E::btnNovoEnabled,    E::btnEditarVisible, E::btnCancelarVisible, E::btnCancelarEnabled,
               E::btnDeletarVisible, E::btnSalvarVisible, E::btnSalvarEnabled,   E::btnImprimirVisible,
               E::btnImprimirEnabled};
    // Must run before ARegistro is moved into the binding below.
    ARegistro(titulo, mensagem, modo, sqlWhere, label, retorno, descricao);
    auto binding = std::make_shared<RParametrosButtonEdit>(
        label, retorno, descricao, modo, titulo, mensagem, sqlWhere, std::move(ARegistro),
        std::move(AOnChange), std::move(AOnBeforeClick), std::move(AOnAfterClick));
    binding->ButtonEdit = AEdit;
    binding->ObjectClass = AObjectClass;
    binding->FormClass = AFormClass;
    binding->FormFactory = std::move(AFactory);
    binding->AbrirPopup = AAbrirPopup;
    // An editor registered again (its screen created again) keeps the handlers it had before the first
    // binding. The editor is known by the mark its first binding left on it, never by its address: a new
    // editor may take the place of one that is gone.
    static unsigned long long GSerial = 0;
    auto earlier = FDictionaryButtonEdits.find(key);
    const QVariant mark = AEdit->property(MarcaBinding);
    // On a second registration the editor's current handlers are the manager's own hooks. Were
    // they saved as the originals, EditChange would call itself without end, so the originals are
    // copied from the earlier binding instead. An editor without a mark, or with the mark of
    // another binding, counts as new.
    if (earlier != FDictionaryButtonEdits.end() && mark.isValid() &&
        mark.toULongLong() == earlier->second->Serial) {
        binding->Serial = earlier->second->Serial;
        binding->OnClickOriginal = earlier->second->OnClickOriginal;
        binding->OnChangeOriginal = earlier->second->OnChangeOriginal;
        binding->OnExitOriginal = earlier->second->OnExitOriginal;
    } else {
        binding->OnClickOriginal = AEdit->OnButtonClick;
        binding->OnChangeOriginal = AEdit->OnChange;
        binding->OnExitOriginal = AEdit->OnExit;
        // Numbering starts at 1, so a serial given here is not mistaken for the 0 that toULongLong
        // returns on a failed conversion.
        binding->Serial = ++GSerial;
        AEdit->setProperty(MarcaBinding, QVariant::fromValue(binding->Serial));
    }
    // The hooks capture the editor and not the binding. They look the binding up at each event, so
    // a later registration takes effect at once.
    AEdit->OnButtonClick = [this, AEdit](int AIndex) { BotaoClick(AEdit, AIndex); };
    AEdit->OnChange = [this, AEdit] { EditChange(AEdit); };
    AEdit->OnExit = [this, AEdit] { EditExit(AEdit); };
    FDictionaryButtonEdits[key] = std::move(binding);
}

std::string TButtonEditManager::ObterSqlWhere(RParametrosButtonEdit& ABinding) {
    return ABinding.ProcButtonEditRegister ? ABinding.GetSqlWhere() : std::string();
}

namespace {
// Runs a hook of the editor; an error goes to the global handler, never into the event loop.
template <class F> void Guard(QWidget* AEdit, F&& AWork) {
    // The screen is sought again at each call, so the error is handled by the screen that holds
    // the editor at that moment.
    if (auto* screen = NearestScreen(AEdit))
        screen->Guarded(AWork);
    else
        RunGuarded(AWork);
}
} // namespace

void TButtonEditManager::EditChange(Platform::Widgets::TButtonEdit* ASender) {
    // The copied shared_ptr keeps the binding alive through the handlers below, even if one of
    // them registers the editor again.
    auto binding = FDictionaryButtonEdits.at(ChaveButtonEdit(ASender));
    if (binding->OnChangeOriginal)
        binding->OnChangeOriginal();
    Guard(ASender, [&] { VincularEntidade(ASender, *binding); });
}

void TButtonEditManager::EditExit(Platform::Widgets::TButtonEdit* ASender) {
    auto binding = FDictionaryButtonEdits.at(ChaveButtonEdit(ASender));
    if (binding->OnExitOriginal)
        binding->OnExitOriginal();
    // No query is made on leaving: the check reads the label as the last change left it.
    VerificarNaoEncontrado(ASender, *binding);
}

// Asks for one row of the register's own query, narrowed by the binding's condition. A failure
// counts as "not empty", so the clerk is not invited to fill a register that merely could not be
// read.
bool TButtonEditManager::RegistroVazio(Platform::Widgets::TButtonEdit* AEdit,
                                       RParametrosButtonEdit& ABinding) {
    try {
        TFVantrelUIBaseCadastro* screen = NearestScreen(AEdit);
        std::shared_ptr<Vantrel::Persistence::IDAO<>> dao = screen ? screen->Presenter().DAO() : nullptr;
        if (!dao)
            dao = NovoDAO();
        const RGridSQL& base = BaseSQL(ABinding);
        // The condition goes between parentheses inside a larger statement, so a closing semicolon
        // must not reach it. A condition "ATIVO = 1;" ends as WHERE (ATIVO = 1), and a blank one
        // adds no WHERE at all.
        const std::string condicao = Platform::Rtl::Trim(SemPontoEVirgulaFinal(ObterSqlWhere(ABinding)));
        auto query = dao->Connection()->CreateQuery();
        query->SetSQLText("SELECT FIRST 1 1 FROM (" + base.Text + ")" +
                          (condicao.empty() ? std::string() : " WHERE (" + condicao + ")"));
        // The wrapped query still holds its own parameters, which need their values before Open.
        for (const auto& [name, v] : base.Params)
            query->Params().ParamByName(name).SetValue(v);
        query->Open();
        const bool vazio = query->Eof();
        query->Close();
        return vazio;
    } catch (const std::exception&) {
        return false;
    }
}

// An editor that was not registered gives false without any query.
bool TButtonEditManager::CadastroVazio(Platform::Widgets::TButtonEdit* AEdit) {
    const auto it = FDictionaryButtonEdits.find(ChaveButtonEdit(AEdit));
    return it != FDictionaryButtonEdits.end() && RegistroVazio(AEdit, *it->second);
}

TModo ModoDoDialogo(TModo AModo, bool AParaIncluir) {
    // A drop-down's mode closes only through the drop-down's callback, which no dialog has: such a dialog
    // would never close. A binding without a dialog mode of its own opens the lookup's default one, and a
    // register opened to add its first row opens with "Novo" even where the lookup's own mode only searches.
    if (AModo.Empty() || AModo.Contains(E::modoPopup))
        return ModoPadraoLookup;
    // A mode of modoSomenteBusca and pnlGrid is returned as it is for a search, but replaced when
    // the dialog opens to add a row, because it lacks the button panel and the two "Novo" members.
    if (AParaIncluir && !(AModo.Contains(E::pnlBotoes) && AModo.Contains(E::btnNovoVisible) &&
                          AModo.Contains(E::btnNovoEnabled)))
        return ModoPadraoLookup;
    return AModo;
}

bool TButtonEditManager::OferecerCadastro(Platform::Widgets::TButtonEdit* AEdit,
                                          RParametrosButtonEdit& ABinding) {
    // Only while the register has no row the lookup could find: an empty register is otherwise a dead end.
    // The register's own "Novo" checks the clerk's right to add.
    if (!ABinding.FormFactory)
        return false;
    // The emptiness test comes first, so the question is asked only when it holds.
    return RegistroVazio(AEdit, ABinding) &&
           Vantrel::Core::TDialogUtils::Confirmation(
               "Confirmação",
               "O cadastro ainda não tem nenhum registro. Deseja abri-lo para incluir um novo?",
               Vantrel::Core::TDialogButton::bNo);
}

void TButtonEditManager::BotaoClick(Platform::Widgets::TButtonEdit* ASender, int AButtonIndex) {
    auto binding = FDictionaryButtonEdits.at(ChaveButtonEdit(ASender));
    if (binding->OnClickOriginal)
        binding->OnClickOriginal(AButtonIndex);
    // An accepted offer opens the dialog for adding and skips the normal lookup. If the register
    // has rows, or the clerk declines, AbrirPopup chooses between the drop-down and the dialog.
    Guard(ASender, [&] {
        if (OferecerCadastro(ASender, *binding)) {
            ExibirDialogo(ASender, *binding, true);
            return;
        }
        if (binding->AbrirPopup)
            ExibirPopup(ASender, *binding);
        else
            ExibirDialogo(ASender, *binding);
    });
}

// The register's query is read from its grid by creating the form once, without a parent and
// without showing it. The result is kept per form class and shared by the bindings of that class,
// so it must not hold a binding's own condition; ObterSqlWhere supplies that separately.
const RGridSQL& TButtonEditManager::BaseSQL(RParametrosButtonEdit& ABinding) {
    auto it = FDictionarySql.find(ABinding.FormClass);
    if (it != FDictionarySql.end())
        return it->second;
    std::unique_ptr<TFVantrelUIBaseCadastro> form(ABinding.FormFactory(nullptr));
    RGridSQL sql;
    IGridView& grid = *form->Grid();
    // A registered grid brings parameters along with its text; the other branch has text alone and
    // leaves Params empty.
    if (GridManager().IsRegistered(grid))
        sql = GridManager().getSQL(grid);
    else
        sql.Text = FullSQL(SemPontoEVirgulaFinal(grid.QueryText()), "", "");
    // Stores the result and returns a reference to the stored element, not to the local copy.
    return FDictionarySql[ABinding.FormClass] = sql;
}

// Gives the typed text first and then the same number with fewer or more leading zeros. For "007"
// and length 5 the result is "007", "7", "07", "0007", "00007"; the width that repeats the typed
// text is skipped.
std::vector<std::string> VariantesDoCodigo(const std::string& ATexto, int ATamanho) {
    std::vector<std::string> variantes{ATexto};
    if (ATexto.empty() || ATexto.find_first_not_of("0123456789") != std::string::npos)
        return variantes;
    // For "000" find_first_not_of gives npos, and the limit of size - 1 keeps the last zero, so
    // the number is "0" and not empty.
    std::string numero = ATexto.substr(std::min(ATexto.find_first_not_of('0'), ATexto.size() - 1));
    // A length of zero or less means no known width, and the typed length is then the limit. A
    // text longer than the column still raises the limit to its own size.
    const std::size_t maior =
        std::max<std::size_t>(ATamanho > 0 ? static_cast<std::size_t>(ATamanho) : 0, ATexto.size());
    for (std::size_t largura = numero.size(); largura <= maior; ++largura) {
        std::string v = std::string(largura - numero.size(), '0') + numero;
        if (std::find(variantes.begin(), variantes.end(), v) == variantes.end())
            variantes.push_back(v);
    }
    return variantes;
}

// Turns the typed code into an entity: the text becomes a value of the member's type, the
// register's query finds the row's id, and the DAO's manager loads the entity. The outcome then
// goes to the label, the host's reference, the page lock and the callback, in that order.
void TButtonEditManager::VincularEntidade(Platform::Widgets::TButtonEdit* AEdit,
                                          RParametrosButtonEdit& ABinding) {
    bool found = false;
    TObjectRef entity;
    // Cleared before anything can fail, so the description of an earlier code does not stay beside
    // a new one. VerificarNaoEncontrado takes the empty label as "nothing found".
    if (QLabel* label = ABinding.GetCxlabel())
        label->clear();
    TFVantrelUIBaseCadastro* screen = NearestScreen(AEdit);
    std::shared_ptr<Vantrel::Persistence::IDAO<>> dao = screen ? screen->Presenter().DAO() : nullptr;
    if (!dao)
        dao = NovoDAO();
    const std::string text = AEdit->text().toStdString();
    if (!AEdit->IsEmptyText()) {
        const auto& map = ClassMapOf(*dao, ABinding.ObjectClass);
        // Without a return member the code is the first id member, also for an entity whose id has
        // several.
        const std::string member = !ABinding.GetRttiMemberRetorno().empty() ? ABinding.GetRttiMemberRetorno()
                                                                            : map.IdMembers.front();
        const auto& column = map.Member(member);
        TValue value;
        switch (column.Type) {
        case Platform::Orm::TColumnType::Integer:
        case Platform::Orm::TColumnType::Int64: {
            std::size_t used = 0;
            long long n = 0;
            // stoll throws on text without digits and on overflow; both end as used = 0 and fail
            // the test below. It also stops quietly at the first foreign character: "12a" gives
            // used = 2 against a size of 3 and is refused too.
            try {
                n = std::stoll(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // A code beyond the member's 32 bits is no code of it (cut to 32 bits it would find another row).
            if (used != text.size() || text.empty() ||
                (column.Type == Platform::Orm::TColumnType::Integer &&
                 (n < std::numeric_limits<std::int32_t>::min() ||
                  n > std::numeric_limits<std::int32_t>::max())))
                throw Platform::Rtl::EConvertError("'" + text + "' is not a valid integer value");
            value = column.Type == Platform::Orm::TColumnType::Integer ? TValue(static_cast<std::int32_t>(n))
                                                                       : TValue(n);
            break;
        }
        case Platform::Orm::TColumnType::String:
            value = TValue(text);
            break;
        default:
            throw Vantrel::Core::EVantrelCoreException(
                "\"Tipo de Chave Primária não prevista: " +
                std::string(Platform::Orm::ColumnTypeName(column.Type)));
        }
        const RGridSQL& base = BaseSQL(ABinding);
        // The id columns are passed as one text joined by bars, such as "ID_A|ID_B".
        std::string ids;
        for (const auto* c : map.IdColumns())
            ids += (ids.empty() ? "" : "|") + c->ColumnName;
        RGridSQL statement;
        statement.Text = LookupSQL(ids, base.Text, ObterSqlWhere(ABinding), column.ColumnName);
        auto query = dao->Connection()->CreateQuery();
        query->SetSQLText(statement.Text);
        // The base query's parameters are set once and stay the same while the loop below changes
        // the code.
        for (const auto& [name, v] : base.Params)
            query->Params().ParamByName(name).SetValue(v);
        // A code of digits in a text column is found as the register shows it, with or without its zeros.
        const auto variantes = column.Type == Platform::Orm::TColumnType::String
                                   ? VariantesDoCodigo(text, column.Length)
                                   : std::vector<std::string>{};
        // A column that is not text has no variants: the first pass uses value and the loop ends,
        // found or not. For text the variants are tried in order until one gives a row, so the
        // code as typed wins over its padded forms.
        for (std::size_t i = 0;; ++i) {
            query->Params()
                .ParamByName(column.ColumnName)
                .SetValue(i < variantes.size() ? TValue(variantes[i]) : value);
            query->Open();
            found = !query->Eof();
            if (found || i + 1 >= variantes.size())
                break;
            // The same query is opened again with the next variant, so it must be closed first.
            query->Close();
        }
        if (found) {
            // The first row decides if several match. Its fields are the id in the order asked
            // for; one field goes to Find as a plain value, several go as a list.
            std::vector<TValue> id = std::move(query->TakeRecords().front());
            entity = id.size() == 1 ? dao->Manager().Find(ABinding.ObjectClass, id.front())
                                    : dao->Manager().Find(ABinding.ObjectClass, id);
            // A row in the register's query is not enough: if no entity is loaded for its id, the
            // code counts as not found.
            found = entity.Assigned();
            if (found && !ABinding.GetRttiMemberDescricao().empty())
                if (QLabel* label = ABinding.GetCxlabel())
                    label->setText(QString::fromStdString(
                        map.GetMemberValue(entity.Instance.get(), ABinding.GetRttiMemberDescricao())
                            .AsString()));
        }
    }
    if (screen) {
        const TObjectRef& host = screen->Objeto();
        if (const auto* reference = ReferenceOf(*dao, host, ABinding.ObjectClass, *AEdit)) {
            const auto& hostMap = ClassMapOf(*dao, host.Class);
            void* part = PartFor(hostMap, *reference, host.Instance.get());
            auto* state = reference->State(part);
            // An empty editor or an unknown code stores an empty reference, so the host does not
            // keep the entity of the previous code. JoinValue and Loaded are set with it, so that
            // no part of the state still speaks of the old one.
            state->Hold(found ? entity : TObjectRef{});
            state->JoinValue = {};
            state->Loaded = true;
        }
        if (found || AEdit->IsEmptyText()) {
            screen->Presenter().PermitirMudarAba = true;
        } else {
            // A code that found nothing keeps the user on the page that holds it.
            bool onActivePage = false;
            auto* pages = screen->PageControlCadastro();
            const int active = screen->ActivePage();
            // Without pages, or with an index outside their range, onActivePage stays false and
            // the change of page is allowed.
            if (pages && active >= 0 && active < pages->count())
                onActivePage = pages->widget(active)->isAncestorOf(AEdit);
            screen->Presenter().PermitirMudarAba = !onActivePage;
        }
    }
    // Comes last, when label, reference and page lock are already set. It is also called for an
    // empty editor and an unknown code, with an empty entity and false.
    if (ABinding.ProcButtonEditOnChange)
        ABinding.ProcButtonEditOnChange(found ? entity : TObjectRef{}, found);
}

void TButtonEditManager::VerificarNaoEncontrado(Platform::Widgets::TButtonEdit* AEdit,
                                                RParametrosButtonEdit& ABinding) {
    if (FImpl->Verificando)
        return;
    QLabel* label = ABinding.GetCxlabel();
    // An empty label beside a filled editor is the sign of a code that found nothing. A binding
    // without a label is therefore not checked, and neither is a disabled editor, whose code the
    // clerk could not correct.
    if (label && label->text().isEmpty() && !AEdit->IsEmptyText() && AEdit->isEnabled()) {
        // Holds the flag through the message, the question and the register opened from it, and
        // restores it on every way out, exceptions included.
        const QScopedValueRollback<bool> verificando(FImpl->Verificando, true);
        // The focus goes back before the message opens, so the clerk is in the editor when it
        // closes.
        AEdit->setFocus();
        Vantrel::Core::TDialogUtils::ShowMessage(ABinding.GetMensagem(),
                                                 Vantrel::Core::TMsgDlgType::mtInformation);
        if (OferecerCadastro(AEdit, ABinding))
            Guard(AEdit, [&] { ExibirDialogo(AEdit, ABinding, true); });
    }
}

namespace {

// Writes just the code into the editor. The label and the host's reference are the work of
// VincularEntidade, which runs from the editor's change hook.
void EscreverCodigo(Vantrel::Persistence::IDAO<>& ADao, Platform::Widgets::TButtonEdit& AEdit,
                    RParametrosButtonEdit& ABinding, const TObjectRef& AEntity) {
    const auto& map = ClassMapOf(ADao, ABinding.ObjectClass);
    const std::string member =
        !ABinding.GetRttiMemberRetorno().empty() ? ABinding.GetRttiMemberRetorno() : map.IdMembers.front();
    AEdit.setText(QString::fromStdString(map.GetMemberValue(AEntity.Instance.get(), member).AsString()));
}

} // namespace

// Opens the register as a modal dialog, prepared completely before it is shown, and returns after
// the clerk has finished. The form belongs to this method and is destroyed at its end.
void TButtonEditManager::ExibirDialogo(Platform::Widgets::TButtonEdit* AEdit, RParametrosButtonEdit& ABinding,
                                       bool AParaIncluir) {
    TFVantrelUIBaseCadastro* host = NearestScreen(AEdit);
    std::shared_ptr<Vantrel::Persistence::IDAO<>> dao = host ? host->Presenter().DAO() : nullptr;
    if (!dao)
        dao = NovoDAO();
    const auto& map = ClassMapOf(*dao, ABinding.ObjectClass);
    std::unique_ptr<TFVantrelUIBaseCadastro> form(ABinding.FormFactory(QApplication::activeWindow()));
    TObjectRef novo{map.Create(), ABinding.ObjectClass};
    // A label with text means the present code was found, so the dialog is told which column and
    // value to locate. With an unknown code there is no row to go to.
    if (host && ABinding.GetCxlabel() && !ABinding.GetCxlabel()->text().isEmpty()) {
        const std::string member = !ABinding.GetRttiMemberRetorno().empty() ? ABinding.GetRttiMemberRetorno()
                                                                            : map.IdMembers.front();
        form->Presenter().SetLocateField(map.Member(member).ColumnName);
        form->Presenter().SetLocateValue(TValue(AEdit->text().toStdString()));
    }
    form->SetObjeto(novo);
    form->SetDAO(dao);
    form->SetModo(ModoDoDialogo(ABinding.GetModo(), AParaIncluir));
    form->SetTitulo(ABinding.GetTitulo());
    if (ABinding.ProcButtonEditOnBeforeClick)
        ABinding.ProcButtonEditOnBeforeClick(novo, *form);
    // Asked after the before-click hook, so a condition that depends on something the hook changes
    // sees the new state.
    const std::string where = ObterSqlWhere(ABinding);
    if (!SemPontoEVirgulaFinal(where).empty())
        form->Presenter().SENTENCA_WHERE = where;
    MostrarModal(*form);
    const bool escolheu = form->Presenter().Escolheu;
    // The form's object counts as chosen only when Escolheu says so; otherwise the entity is empty
    // and the editor keeps its text. The after-click callback is told in both cases.
    TObjectRef chosen = escolheu ? form->Objeto() : TObjectRef{};
    if (escolheu && chosen.Assigned())
        EscreverCodigo(*dao, *AEdit, ABinding, chosen);
    if (ABinding.ProcButtonEditOnAfterClick)
        ABinding.ProcButtonEditOnAfterClick(chosen, escolheu);
}

namespace {

// The border of a window without a frame, which the mouse drags to resize it on the sides it may.
class TBordaRedimensionavel : public QObject {
public:
    // Becomes a child of the window and is destroyed with it. Mouse tracking brings moves without
    // a pressed button, needed for the cursor, and the layout margins keep a strip free of child
    // widgets, which would otherwise receive the mouse events themselves.
    TBordaRedimensionavel(QWidget& AJanela, Qt::Edges ALados)
        : QObject(&AJanela), FJanela(AJanela), FLados(ALados) {
        AJanela.setMouseTracking(true);
        AJanela.installEventFilter(this);
        if (QLayout* layout = AJanela.layout())
            layout->setContentsMargins(Largura, Largura, Largura, Largura);
    }
    // One width for the layout margin and the draggable strip, so the two stay in step.
    static constexpr int Largura = 4;

protected:
    // A press starts the drag, moves resize and the release of a button ends it. Events are
    // consumed just while a drag is on, so the window handles the others as usual.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched != &FJanela)
            return false;
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(AEvent);
            // A button other than the left gives no sides and so starts no drag.
            FArrastando = m->button() == Qt::LeftButton ? Lados(m->position().toPoint()) : Qt::Edges();
            FInicio = m->globalPosition().toPoint();
            FGeometria = FJanela.geometry();
            return bool(FArrastando);
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(AEvent);
            if (!FArrastando) {
                const Qt::Edges lados = Lados(m->position().toPoint());
                // Corners are tested before single sides, because a corner also satisfies the test
                // for left or right.
                if (lados == (Qt::TopEdge | Qt::LeftEdge) || lados == (Qt::BottomEdge | Qt::RightEdge))
                    FJanela.setCursor(Qt::SizeFDiagCursor);
                else if (lados == (Qt::TopEdge | Qt::RightEdge) || lados == (Qt::BottomEdge | Qt::LeftEdge))
                    FJanela.setCursor(Qt::SizeBDiagCursor);
                else if (lados & (Qt::LeftEdge | Qt::RightEdge))
                    FJanela.setCursor(Qt::SizeHorCursor);
                else if (lados)
                    FJanela.setCursor(Qt::SizeVerCursor);
                else
                    FJanela.unsetCursor();
                return false;
            }
            // Measured in global coordinates, since local ones shift when the left or top side
            // moves the window. The distance is applied to the geometry saved at the press and not
            // to the last one, so steps do not add up.
            const QPoint d = m->globalPosition().toPoint() - FInicio;
            QRect r = FGeometria;
            const QSize minimo = FJanela.minimumSize();
            // The moving side stops before the opposite one. With left 100, right 399 and a
            // minimum width of 100, a drag of 250 asks for 350 but gets 299, which leaves a width
            // of 101.
            if (FArrastando & Qt::LeftEdge)
                r.setLeft(std::min(r.left() + d.x(), r.right() - minimo.width()));
            if (FArrastando & Qt::RightEdge)
                r.setRight(std::max(r.right() + d.x(), r.left() + minimo.width()));
            if (FArrastando & Qt::TopEdge)
                r.setTop(std::min(r.top() + d.y(), r.bottom() - minimo.height()));
            if (FArrastando & Qt::BottomEdge)
                r.setBottom(std::max(r.bottom() + d.y(), r.top() + minimo.height()));
            FJanela.setGeometry(r);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!FArrastando)
                return false;
            FArrastando = {};
            return true;
        default:
            return false;
        }
    }

private:
    // The sides under the point, of those that may be dragged (a corner takes both of its sides).
    Qt::Edges Lados(const QPoint& APonto) const {
        // Near a corner the strip is taken as 12 pixels long, to make the corner easier to catch.
        // In a window of 200 by 100 the point (8, 2) gives top and left, (2, 50) gives left and
        // (8, 50) gives nothing.
        const int canto = 3 * Largura;
        Qt::Edges lados;
        if (APonto.x() < Largura ||
            (APonto.x() < canto && (APonto.y() < Largura || APonto.y() >= FJanela.height() - Largura)))
            lados |= Qt::LeftEdge;
        if (APonto.x() >= FJanela.width() - Largura ||
            (APonto.x() >= FJanela.width() - canto &&
             (APonto.y() < Largura || APonto.y() >= FJanela.height() - Largura)))
            lados |= Qt::RightEdge;
        if (APonto.y() < Largura ||
            (APonto.y() < canto && (APonto.x() < Largura || APonto.x() >= FJanela.width() - Largura)))
            lados |= Qt::TopEdge;
        if (APonto.y() >= FJanela.height() - Largura ||
            (APonto.y() >= FJanela.height() - canto &&
             (APonto.x() < Largura || APonto.x() >= FJanela.width() - Largura)))
            lados |= Qt::BottomEdge;
        // Only the sides allowed; the bottom-right corner alone is dragged as a corner.
        if (FLados == (Qt::BottomEdge | Qt::RightEdge))
            return lados == (Qt::BottomEdge | Qt::RightEdge) ? lados : Qt::Edges();
        // Drops the sides that may not be dragged; with all four allowed this changes nothing.
        return lados & FLados;
    }
    QWidget& FJanela;
    Qt::Edges FLados;
    // Empty means that no drag is on; FInicio and FGeometria have a meaning only while it is not.
    Qt::Edges FArrastando;
    QPoint FInicio;
    QRect FGeometria;
};

} // namespace

void BordaRedimensionavel(QWidget& AJanela, Qt::Edges ALados) {
    // Not leaked: the constructor makes the window its parent.
    new TBordaRedimensionavel(AJanela, ALados);
}

// Opens the register as a drop-down and returns at once; the choice arrives later through
// ButtonEditOnFormPopupClose. That is why the form is not held by a unique_ptr as in ExibirDialogo
// but deletes itself on close.
void TButtonEditManager::ExibirPopup(Platform::Widgets::TButtonEdit* AEdit, RParametrosButtonEdit& ABinding) {
    FFormClass = ABinding.FormClass;
    TFVantrelUIBaseCadastro* host = NearestScreen(AEdit);
    std::shared_ptr<Vantrel::Persistence::IDAO<>> dao = host ? host->Presenter().DAO() : nullptr;
    if (!dao)
        dao = NovoDAO();
    const auto& map = ClassMapOf(*dao, ABinding.ObjectClass);
    auto* form = ABinding.FormFactory(QApplication::activeWindow());
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (host && ABinding.GetCxlabel() && !ABinding.GetCxlabel()->text().isEmpty()) {
        const std::string member = !ABinding.GetRttiMemberRetorno().empty() ? ABinding.GetRttiMemberRetorno()
                                                                            : map.IdMembers.front();
        form->Presenter().SetLocateField(map.Member(member).ColumnName);
        form->Presenter().SetLocateValue(TValue(AEdit->text().toStdString()));
    }
    form->SetClazz(ABinding.ObjectClass);
    form->SetDAO(dao);
    // The drop-down's mode is fixed; the binding's own mode serves the dialogs alone.
    form->SetModo(TModo{E::modoPopup, E::pnlGrid, E::pnlPopup});
    form->SetTitulo(ABinding.GetTitulo());
    // The clerk types the name, not the code: the drop-down's search works on the description's column.
    if (!ABinding.GetRttiMemberDescricao().empty())
        form->Presenter().SetPopupFocusedColumn(map.Member(ABinding.GetRttiMemberDescricao()).ColumnName);
    // The hook receives the entity the host refers to now, or an empty one when there is no host
    // screen or no matching reference.
    if (ABinding.ProcButtonEditOnBeforeClick) {
        TObjectRef current;
        if (host)
            if (const auto* reference = ReferenceOf(*dao, host->Objeto(), ABinding.ObjectClass, *AEdit)) {
                const auto& hostMap = ClassMapOf(*dao, host->Objeto().Class);
                current =
                    reference->State(PartFor(hostMap, *reference, host->Objeto().Instance.get()))->Current();
            }
        ABinding.ProcButtonEditOnBeforeClick(current, *form);
    }
    const std::string where = ObterSqlWhere(ABinding);
    if (!SemPontoEVirgulaFinal(where).empty())
        form->Presenter().SENTENCA_WHERE = where;
    // This is also the limit at which dragging the border stops.
    form->setMinimumSize(100, 100);
    // Changing the window flags hides a widget, so this has to come before show.
    form->setWindowFlags(Qt::Popup);
    // The callback needs shared ownership, which the plain reference ABinding cannot give; the
    // dictionary's pointer keeps the binding alive until the drop-down closes.
    auto binding = FDictionaryButtonEdits.at(ChaveButtonEdit(AEdit));
    form->Presenter().SetOnFormPopupCloseEvent(
        [this](const TObjectRef& AObjeto, TFormPopupCloseActionSet AActions,
               const std::shared_ptr<RParametrosButtonEdit>& AParams) {
            ButtonEditOnFormPopupClose(AObjeto, AActions, AParams);
        },
        binding);
    FImpl->Popup = form;
    form->show();
    // Size and place, once the grid has its columns: under the editor, or where the screen has room.
    const QPoint p = AEdit->mapToGlobal(QPoint(0, 0));
    // The fixed size is a fallback for an editor that has no screen.
    const QRect screenRect = AEdit->screen() ? AEdit->screen()->geometry() : QRect(0, 0, 1280, 800);
    int columns = 0;
    if (auto* grid = form->Grid())
        columns = grid->Table().horizontalHeader()->length();
    // The height of the frame is the difference between the outer and the inner geometry, known
    // once the form is shown.
    const RPopupGeometry g =
        PosicionarPopup(columns, form->frameGeometry().height() - form->geometry().height(), p.x(), p.y(),
                        AEdit->width(), AEdit->height(), screenRect.width(), screenRect.height());
    form->setGeometry(g.X, g.Y, g.ClientWidth, g.ClientHeight);
    // A drop-down has no frame of the window system: its border is sizeable here, at the bottom-right
    // corner when it opens down and to the right of the editor, on every side otherwise.
    BordaRedimensionavel(*form, g.SizeGripBottomRight
                                    ? Qt::BottomEdge | Qt::RightEdge
                                    : Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge);
    if (AoAbrirPopup)
        AoAbrirPopup(*form);
}

// Puts the drop-down away first and then acts on how it closed: the chosen code is written, the
// after-click callback is told, or the modal register is opened.
void TButtonEditManager::ButtonEditOnFormPopupClose(const TObjectRef& AObjeto,
                                                    TFormPopupCloseActionSet AActions,
                                                    const std::shared_ptr<RParametrosButtonEdit>& ABinding) {
    if (FImpl->Popup) {
        FImpl->Popup->hide();
        // This call comes from the form's own callback, so deleting it at once would destroy an
        // object whose code is still running. The pointer is cleared right away, and PopupAberto
        // reports none from here on.
        FImpl->Popup->deleteLater();
        FImpl->Popup = nullptr;
    }
    if (!ABinding || !ABinding->ButtonEdit)
        return;
    QPointer<Platform::Widgets::TButtonEdit> edit = ABinding->ButtonEdit;
    if (!AActions.ModoCadastroSelecionado) {
        // Closing without a choice writes nothing, yet the callback below still runs and gets
        // false.
        if (AActions.RegistroSelecionado && AObjeto.Assigned()) {
            TFVantrelUIBaseCadastro* host = NearestScreen(edit);
            std::shared_ptr<Vantrel::Persistence::IDAO<>> dao = host ? host->Presenter().DAO() : nullptr;
            if (!dao)
                dao = NovoDAO();
            EscreverCodigo(*dao, *edit, *ABinding, AObjeto);
        }
        if (ABinding->ProcButtonEditOnAfterClick)
            ABinding->ProcButtonEditOnAfterClick(AObjeto, AActions.RegistroSelecionado);
        return;
    }
    // "Modo Cadastro [F8]": the modal register opens once the drop-down has finished closing.
    std::shared_ptr<RParametrosButtonEdit> binding = ABinding;
    // A delay of 0 runs the work on the next turn of the event loop. The editor may be gone by
    // then, which its QPointer shows, while the shared pointer keeps the binding; qApp as context
    // keeps the call independent of the closing form.
    QTimer::singleShot(0, qApp, [this, edit, binding] {
        if (edit)
            Guard(edit, [&] { ExibirDialogo(edit, *binding); });
    });
}

} // namespace Zuv::Ui
