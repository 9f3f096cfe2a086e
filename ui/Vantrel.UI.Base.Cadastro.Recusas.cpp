// The base register form's part in the database's refusals: the field a refused column is entered in, its
// caption, the message with the focus on it, and the fields the database requires marked required.
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include "Platform.Orm.Manager.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Pages.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.UI.Base.Recusas.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui {

namespace RecusasForm {

// The fields a column can be entered in: text, choice and memo controls.
bool CampoDeDados(const QWidget* AWidget) {
    // The line edit inside an editable combo box has the combo as its parent. It is turned down
    // here so that the combo itself stands for the field and one field is not offered twice.
    if (qobject_cast<const QLineEdit*>(AWidget))
        return !qobject_cast<const QComboBox*>(AWidget->parentWidget());
    return qobject_cast<const QComboBox*>(AWidget) || qobject_cast<const QPlainTextEdit*>(AWidget) ||
           qobject_cast<const QTextEdit*>(AWidget);
}

// Finds the control a column is entered in by matching object names against the members mapped to
// that column. Buttons, check boxes and other controls that CampoDeDados turns down are no
// candidates. Null means that no control matched, and callers must expect it.
QWidget* CampoDaColuna(const std::vector<QWidget*>& ACampos, const Platform::Orm::TClassMap& AMap,
                       const std::string& AColuna, bool AExato = false) {
    std::vector<std::string> nomes;
    std::vector<QWidget*> campos;
    for (QWidget* w : ACampos)
        if (CampoDeDados(w)) {
            // The two vectors grow together, so the index found among the names also picks the
            // control.
            nomes.push_back(w->objectName().toStdString());
            campos.push_back(w);
        }
    const int index = CampoDosMembros(nomes, MembrosDaColuna(AMap, AColuna), AExato);
    return index < 0 ? nullptr : campos[static_cast<std::size_t>(index)];
}

} // namespace RecusasForm

// Tries three sources in turn: the label of a form layout row, a sibling label whose buddy is the
// field, and the sibling label placed nearest to it. Returns an empty string for a null field or
// when none of them gives a label.
std::string TFVantrelUIBaseCadastro::RotuloDoCampo(const QWidget* ACampo) const {
    if (!ACampo)
        return {};
    // A row of a form layout: its label (a lookup's edit sits in a box with its description).
    int nivel = 0;
    // Looks at the field and at most two of its ancestors, because labelForField knows just the
    // widget that was put in the row, which may be a box around the field.
    for (const QWidget* w = ACampo; w && w != this && nivel < 3; w = w->parentWidget(), ++nivel)
        if (QWidget* pai = w->parentWidget())
            if (auto* form = qobject_cast<QFormLayout*>(pai->layout()))
                if (auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(w))))
                    return LimparRotulo(label->text().toStdString());
    QWidget* parent = ACampo->parentWidget();
    if (!parent)
        return {};
    const auto labels = parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (QLabel* label : labels)
        if (label->buddy() == ACampo)
            return LimparRotulo(label->text().toStdString());
    // The label that ends nearest the field's left edge on its row, else the nearest one above it.
    const QRect campo = ACampo->geometry();
    const QLabel* melhor = nullptr;
    int distancia = 0;
    // The second pass runs only when the first found nothing, so a label on the field's own row
    // wins over one above it, even a nearer one. With the field's left edge at 100, labels ending
    // at 90 and 40 are 10 and 60 away, and the one at 90 is taken.
    for (int pass = 0; pass < 2 && !melhor; ++pass)
        for (QLabel* label : labels) {
            if (label->text().trimmed().isEmpty())
                continue;
            const QRect r = label->geometry();
            int d = -1;
            if (pass == 0 && r.right() <= campo.left() + 2 && r.bottom() >= campo.top() &&
                r.top() <= campo.bottom())
                d = campo.left() - r.right();
            else if (pass == 1 && r.bottom() <= campo.top() + 2 && r.right() >= campo.left() &&
                     r.left() <= campo.right())
                d = campo.top() - r.bottom();
            // A distance of -1 marks a label that does not fit this pass. On a tie the label met
            // first stays.
            if (d >= 0 && (!melhor || d < distancia)) {
                melhor = label;
                distancia = d;
            }
        }
    return melhor ? LimparRotulo(melhor->text().toStdString()) : std::string();
}

std::string TFVantrelUIBaseCadastro::RotuloPrimeiroInvalido() const {
    return RotuloDoCampo(FPrimeiroInvalido);
}

bool TFVantrelUIBaseCadastro::ExplicarRecusaDoBanco(const std::exception& AErro) {
    const auto& dao = FPresenter->DAO();
    const RRecusaBanco recusa = AnalisarRecusa(AErro, dao ? dao->Connection().get() : nullptr);
    // An error that is no refusal leaves the screen untouched. Past this point the result is true
    // even when no field is found, and the message is then built with an empty caption.
    if (recusa.Tipo == TTipoRecusa::Nenhuma)
        return false;
    QWidget* campo = nullptr;
    if (dao && Objeto().Assigned()) {
        const auto& map = dao->Manager().Explorer()->GetClassMap(Objeto().Class);
        // A refusal that names no table is taken as this entity's. One that names a table must
        // match a level of the entity's class chain, ignoring case, so that a column of the same
        // name in another table does not mark a field here.
        bool mesmaTabela = recusa.Tabela.empty();
        for (const auto* level : map.Chain())
            mesmaTabela = mesmaTabela ||
                          QString::fromStdString(level->Table)
                                  .compare(QString::fromStdString(recusa.Tabela), Qt::CaseInsensitive) == 0;
        // The first refused column that has a control on the screen gets the focus; the others are
        // not marked.
        if (mesmaTabela)
            for (const auto& coluna : recusa.Colunas)
                if ((campo = RecusasForm::CampoDaColuna(CamposDoCadastro(), map, coluna)))
                    break;
    }
    Vantrel::Core::TDialogUtils::ShowMessage(MensagemRecusa(recusa, RotuloDoCampo(campo)),
                                             Vantrel::Core::TMsgDlgType::mtWarning);
    if (campo) {
        Platform::Widgets::SetColors(campo, Platform::Widgets::Rgb(clRed),
                                     Platform::Widgets::Rgb(CorPreenchimento));
        // FocarPrimeiroInvalido and RotuloPrimeiroInvalido both read this member, so the refused
        // field takes the place of the last validation's failure.
        FPrimeiroInvalido = campo;
        FocarPrimeiroInvalido();
    }
    return true;
}

// Walks the tables of the entity's class chain and stops at the first empty required column that
// has a control, so one call tells of one field at most. False lets the save go on.
bool TFVantrelUIBaseCadastro::ExplicarObrigatorioVazio() {
    const auto& dao = FPresenter->DAO();
    const TObjectRef& objeto = Objeto();
    if (!dao || !objeto.Assigned())
        return false;
    const Platform::Orm::TClassMap* map = dao->Manager().Explorer()->FindClassMap(objeto.Class);
    if (!map)
        return false;
    // Set lookups are case-sensitive, so the key columns and the mapped columns are both
    // upper-cased before they are compared.
    std::set<std::string> chaves;
    for (const auto* c : map->IdColumns())
        chaves.insert(QString::fromStdString(c->ColumnName).toUpper().toStdString());
    const auto campos = CamposDoCadastro();
    for (const auto* level : map->Chain()) {
        const std::set<std::string> obrigatorias = ColunasObrigatorias(*dao->Connection(), level->Table);
        if (obrigatorias.empty())
            continue;
        // Each level reads its columns from its own part of the instance; the getters below must
        // be given that part and not the whole object.
        const void* parte = map->PartOf(*level, objeto.Instance.get());
        for (const auto& c : level->Columns) {
            const std::string coluna = QString::fromStdString(c.ColumnName).toUpper().toStdString();
            // A column the database fills is not the screen's to tell.
            if (c.NoInsert || chaves.count(coluna) || !obrigatorias.count(coluna) || !c.Get(parte).IsNull())
                continue;
            // The exact match is asked for here. A column without a control of its own is passed
            // over, since the user would have nowhere to enter it.
            QWidget* campo = RecusasForm::CampoDaColuna(campos, *map, coluna, true);
            if (!campo)
                continue;
            Vantrel::Core::TDialogUtils::ShowMessage(
                MensagemRecusa(RRecusaBanco{TTipoRecusa::Obrigatorio, level->Table, {coluna}},
                               RotuloDoCampo(campo)),
                Vantrel::Core::TMsgDlgType::mtWarning);
            Platform::Widgets::SetColors(campo, Platform::Widgets::Rgb(clRed),
                                         Platform::Widgets::Rgb(CorPreenchimento));
            FPrimeiroInvalido = campo;
            FocarPrimeiroInvalido();
            return true;
        }
    }
    return false;
}

// Gives tag 1 to the controls of required columns, the tag by which MudarCorCamposObrigatorios and
// ValidarCamposObrigatorios know a required field. It must run before the first validation;
// showEvent calls it once.
void TFVantrelUIBaseCadastro::MarcarColunasObrigatorias() {
    const auto& dao = FPresenter->DAO();
    const auto clazz = FPresenter->Clazz();
    if (!dao || !clazz)
        return;
    try {
        const auto& map = dao->Manager().Explorer()->GetClassMap(*clazz);
        std::set<std::string> chaves;
        for (const auto* c : map.IdColumns())
            chaves.insert(QString::fromStdString(c->ColumnName).toUpper().toStdString());
        const auto campos = CamposDoCadastro();
        for (const auto* level : map.Chain())
            for (const auto& coluna : ColunasObrigatorias(*dao->Connection(), level->Table)) {
                if (chaves.count(coluna))
                    continue;
                QWidget* campo = RecusasForm::CampoDaColuna(campos, map, coluna, true);
                // Only an untagged control is changed, so a field tagged -1, which HabilitarCampos
                // keeps disabled, does not become required.
                if (campo && Platform::Widgets::Tag(campo) == 0)
                    Platform::Widgets::SetTag(campo, 1);
            }
    } catch (const std::exception&) {
        // An entity the mapping does not know, or a catalogue that cannot be read: the design's marks stay.
    }
}

} // namespace Zuv::Ui
