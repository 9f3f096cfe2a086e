// The group permissions window over TPermissoesGruposPresenter: a group and its permission tree.
#include "UFPermissoesGrupos.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include "uQtDesktopShell.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui {

namespace {

// Shows one group's permissions as a tree of check boxes and passes each change of a mark to the
// presenter. Choosing a group rebuilds the whole tree: EscolherGrupo asks the presenter for nodes
// and marks, NovoItem makes the items, and FMarcas remembers the state each was loaded with. Later
// itemChanged signals are compared with FMarcas, so one that leaves the mark as it was writes
// nothing. FCarregando keeps the rebuild from being taken for the user's clicks. The key travels
// in the item under RoleChave, apart from the visible description.
constexpr int RoleChave = Qt::UserRole + 1;

Qt::CheckState Estado(TMarca AMarca) {
    switch (AMarca) {
    case TMarca::Marcado:
        return Qt::Checked;
    case TMarca::Parcial:
        return Qt::PartiallyChecked;
    case TMarca::Desmarcado:
        break;
    }
    return Qt::Unchecked;
}

TMarca Marca(Qt::CheckState AState) {
    switch (AState) {
    case Qt::Checked:
        return TMarca::Marcado;
    case Qt::PartiallyChecked:
        return TMarca::Parcial;
    case Qt::Unchecked:
        break;
    }
    return TMarca::Desmarcado;
}

QTreeWidgetItem* NovoItem(const RNoPermissao& ANo, const std::map<std::string, TMarca>& AMarcas) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(ANo.Descricao)});
    item->setData(0, RoleChave, QString::fromStdString(ANo.Nome));
    item->setToolTip(0, QString::fromStdString(ANo.Nome));
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
    // Qt works out the box of such a branch from its children and passes a click on it down to
    // them.
    if (!ANo.Filhos.empty())
        flags |= Qt::ItemIsAutoTristate;
    item->setFlags(flags);
    // Children go in before the item's own state is set. Qt copies Checked or Unchecked from an
    // auto-tristate branch down to its children, which changes nothing here because MarcarNo gives
    // a branch those marks just when its children all have them.
    for (const auto& filho : ANo.Filhos)
        item->addChild(NovoItem(filho, AMarcas));
    const auto it = AMarcas.find(ANo.Nome);
    item->setCheckState(0, Estado(it == AMarcas.end() ? TMarca::Desmarcado : it->second));
    return item;
}

} // namespace

TFPermissoesGrupos::TFPermissoesGrupos(QWidget* AParent) : TFVantrelUIBase(AParent) {
    setObjectName(QStringLiteral("FPermissoesGrupos"));
    setWindowTitle(QStringLiteral("Permissões dos Grupos"));
    resize(620, 560);
    auto* root = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Grupo:"), this));
    cb_grupos = new QComboBox(this);
    cb_grupos->setObjectName(QStringLiteral("cb_grupos"));
    cb_grupos->setEditable(false);
    topo->addWidget(cb_grupos, 1);
    root->addLayout(topo);
    auto* box = new QGroupBox(QStringLiteral("Árvore de Permissões"), this);
    auto* boxLayout = new QVBoxLayout(box);
    arvore = new QTreeWidget(box);
    arvore->setObjectName(QStringLiteral("arvore"));
    arvore->setHeaderHidden(true);
    arvore->setColumnCount(1);
    boxLayout->addWidget(arvore);
    root->addWidget(box, 1);
    connect(cb_grupos, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        try {
            EscolherGrupo(AIndex);
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
    connect(arvore, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* AItem, int) { ItemAlterado(AItem); });
}

void TFPermissoesGrupos::showEvent(QShowEvent* AEvent) {
    TFVantrelUIBase::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    try {
        CarregarGrupos();
    } catch (...) {
        HandleException(std::current_exception());
    }
    cb_grupos->setFocus();
}

void TFPermissoesGrupos::CarregarGrupos() {
    FGrupos = FPresenter.CarregarGrupos();
    // Adding the first entry to an empty combo box selects it, which would load that group's tree;
    // with signals held back and the index set to -1, the window opens with no group chosen.
    const QSignalBlocker blocker(cb_grupos);
    cb_grupos->clear();
    for (const auto& g : FGrupos)
        cb_grupos->addItem(QString::fromStdString(g.Legenda()), QString::fromStdString(g.Grupo));
    cb_grupos->setCurrentIndex(-1);
}

std::string TFPermissoesGrupos::GrupoEscolhido() const {
    // With no entry selected the data is an invalid variant and the result an empty string.
    return cb_grupos->currentData().toString().toStdString();
}

void TFPermissoesGrupos::EscolherGrupo(int AIndex) {
    // Choosing in the selector comes back here through its change.
    if (AIndex >= 0 && cb_grupos->currentIndex() != AIndex) {
        cb_grupos->setCurrentIndex(AIndex);
        return;
    }
    FCarregando = true;
    arvore->clear();
    // The keys point to items that clear() has just deleted; a new item could get the same address
    // and be compared with a stale mark.
    FMarcas.clear();
    const std::string grupo = GrupoEscolhido();
    if (AIndex >= 0 && !grupo.empty()) {
        const RNoPermissao raiz = FPresenter.Arvore();
        if (!raiz.Nome.empty()) {
            const auto marcas = TPermissoesGruposPresenter::Marcas(raiz, FPresenter.Concedidas(grupo));
            auto* top = NovoItem(raiz, marcas);
            arvore->addTopLevelItem(top);
            // The marks as loaded, so that only the user's changes grant or revoke.
            QTreeWidgetItemIterator it(arvore);
            for (; *it; ++it)
                FMarcas[*it] = Marca((*it)->checkState(0));
            arvore->expandItem(top);
        }
    }
    FCarregando = false;
}

QTreeWidgetItem* TFPermissoesGrupos::Item(const std::string& AKey) const {
    QTreeWidgetItemIterator it(arvore);
    for (; *it; ++it)
        if ((*it)->data(0, RoleChave).toString().toStdString() == AKey)
            return *it;
    return nullptr;
}

void TFPermissoesGrupos::ItemAlterado(QTreeWidgetItem* AItem) {
    if (FCarregando || !AItem)
        return;
    const TMarca marca = Marca(AItem->checkState(0));
    // A click on one node raises the signal for the branches above it too. In a branch of two
    // unmarked leaves, marking one makes the leaf Marcado and the branch Parcial, so both keys are
    // granted; marking the other moves the branch to Marcado and grants its key again.
    auto known = FMarcas.find(AItem);
    if (known != FMarcas.end() && known->second == marca)
        return;
    FMarcas[AItem] = marca;
    // A failed write goes to the global handler; the node keeps the mark the user gave it.
    try {
        FPresenter.MarcaAlterada(GrupoEscolhido(), AItem->data(0, RoleChave).toString().toStdString(), marca);
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TFPermissoesGrupos::done(int AResult) {
    // Alterado stays true once a mark was written, even if it was then set back, so the message
    // appears in that case as well.
    if (FPresenter.Alterado())
        Vantrel::Core::TDialogUtils::ShowMessage(TPermissoesGruposPresenter::MensagemFechar,
                                                 Vantrel::Core::TMsgDlgType::mtInformation);
    TFVantrelUIBase::done(AResult);
}

} // namespace Zuv::Ui

#include "moc_UFPermissoesGrupos.cpp"
