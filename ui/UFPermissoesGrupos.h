// The group permissions window: a group chosen in the selector and the permission tree with check boxes, on
// which a branch or a key is granted or revoked at once. Its rules are TPermissoesGruposPresenter's.
#pragma once
#include <map>
#include <string>
#include "UFPermissoesGrupos.Presenter.h"
#include "Vantrel.UI.Base.h"

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace Zuv::Ui {

class TFPermissoesGrupos : public TFVantrelUIBase {
    Q_OBJECT
public:
    explicit TFPermissoesGrupos(QWidget* AParent = nullptr);

    TPermissoesGruposPresenter& Presenter() { return FPresenter; }
    // The groups into the selector (the window's show does it once).
    void CarregarGrupos();
    // The tree with the marks of the chosen group.
    void EscolherGrupo(int AIndex);
    std::string GrupoEscolhido() const;
    // The tree's item of a key (null when the tree lacks it).
    QTreeWidgetItem* Item(const std::string& AKey) const;

    void done(int AResult) override;

    QComboBox* cb_grupos;
    QTreeWidget* arvore;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void ItemAlterado(QTreeWidgetItem* AItem);
    TPermissoesGruposPresenter FPresenter;
    std::vector<RGrupoPermissao> FGrupos;
    std::map<QTreeWidgetItem*, TMarca> FMarcas;
    bool FCarregando = false;
    bool FMostrado = false;
};

} // namespace Zuv::Ui
