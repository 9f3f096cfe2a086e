// The group register's form over TCadGruposPresenter: the groups that users belong to.
#include "UFCadGrupos.h"
#include <QComboBox>
#include <QFormLayout>
#include "Entidades.Security.h"
#include "Platform.Widgets.Controls.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui {

// Shows the group register as a grid and three fields, and carries the values between the widgets
// and the group row. Campos() gathers what is on screen, and both the check before a save and the
// filling of the row start from it and leave the decisions to FRegras. The code can be typed for a
// new group and is locked while an existing one is edited.
TFCadGrupos::TFCadGrupos(QWidget* AParent,
                         std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection)
    : TFVantrelUIBaseCadastro(QStringLiteral("FCadGrupos"), "select * from tb_acesso_grupos", AParent,
                              std::move(AConnection)) {
    Presenter().SetDesignCaption("Cadastro de Grupos");
    setWindowTitle(QStringLiteral("Cadastro de Grupos"));
    SetClazz(typeid(Zuv::Model::TGrupo));
    Grid()->DefineColumns({{"GRUPO", "GRUPO", TGridFieldKind::Texto},
                           {"NOME", "NOME", TGridFieldKind::Texto},
                           {"ADMINISTRATIVO", "ADMINISTRATIVO", TGridFieldKind::Texto}});
    auto* form = new QFormLayout(TabSheet1());
    ed_grupo = NovoCampoMaiusculo(TabSheet1(), QStringLiteral("ed_grupo"), 20);
    ed_nome = NovoCampoMaiusculo(TabSheet1(), QStringLiteral("ed_nome"), 70);
    ed_administrativo = NovaEscolha(TabSheet1(), QStringLiteral("ed_administrativo"), {"S - Sim", "N - Não"});
    for (QWidget* w : std::initializer_list<QWidget*>{ed_grupo, ed_nome, ed_administrativo})
        Platform::Widgets::SetTag(w, 1);
    form->addRow(QStringLiteral("Grupo:"), ed_grupo);
    form->addRow(QStringLiteral("Descrição:"), ed_nome);
    form->addRow(QStringLiteral("Grupo Admin:"), ed_administrativo);
    Presenter().AddOrder("GRUPO", TOrderDirection::odAscending);
    FormCreate();
}

// The combo gives its code, not its whole text: "S - Sim" counts as "S", the value the
// administrative rule compares with.
RGrupoCampos TFCadGrupos::Campos() const {
    return {ed_grupo->text().toStdString(), ed_nome->text().toStdString(),
            CodigoEscolhido(ed_administrativo)};
}

void TFCadGrupos::PreencherObjeto() {
    // With no current group object there is nothing to fill, and the fields stay as they are.
    if (auto group = ObjetoAs<Zuv::Model::TGrupo>())
        FRegras.PreencherObjeto(Campos(), *group);
}

void TFCadGrupos::PreencherCampos() {
    auto group = ObjetoAs<Zuv::Model::TGrupo>();
    if (!group)
        return;
    const RGrupoCampos c = TCadGruposPresenter::PreencherCampos(*group);
    ed_grupo->setText(QString::fromStdString(c.Grupo));
    ed_nome->setText(QString::fromStdString(c.Nome));
    EscolherCodigo(ed_administrativo, c.Administrativo);
}

bool TFCadGrupos::ValidarAntesDeSalvar() {
    // The fields are checked, not the row, so the rule sees what the user has just chosen. A
    // refusal shows its warning, puts the focus on the choice that caused it and returns false.
    if (const auto recusa = FRegras.Recusa(Campos())) {
        Vantrel::Core::TDialogUtils::ShowMessage(*recusa, Vantrel::Core::TMsgDlgType::mtWarning);
        setarFoco(ed_administrativo);
        return false;
    }
    return true;
}

void TFCadGrupos::DepoisDeNovo() {
    // An earlier edit may have left the code field disabled.
    ed_grupo->setEnabled(true);
    ed_grupo->setFocus();
}

void TFCadGrupos::DepoisDeEditar() {
    // The code identifies the group, so an edit locks it and starts at the description.
    ed_grupo->setEnabled(false);
    setarFoco(ed_nome);
}

} // namespace Zuv::Ui

#include "moc_UFCadGrupos.cpp"
