// The quick-search dialog "Selecione a Pesquisa": one field and its value as the grid's single filter.
#include "UFFiltroSimples.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "UFListaBase.Presenter.h"
#include "Vantrel.Utils.Dialog.h"
#include "uDMControles.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;

// Turns one chosen field and one value into a grid search through a dialog with two pages. Callers
// register the fields before the first show, because that show copies them into the list. Enter on
// the list swaps to the value page and builds an editor for the field's kind; Enter on the editor
// reads the value, hands it to AplicarPesquisa and closes the dialog unless the value fails to
// convert. The chosen field is kept as a pointer to a registered item, so the registered fields
// must stay unchanged from then on. View and manager are held by reference and must outlive the
// dialog.
TFFiltroSimples::TFFiltroSimples(IGridView& AView, std::string AFieldSelecionado, IGridManager* AManager,
                                 QWidget* AParent)
    : QDialog(AParent), FView(AView), FManager(AManager ? *AManager : GridManager()),
      FFieldSelecionado(std::move(AFieldSelecionado)) {
    setObjectName(QStringLiteral("FFiltroSimples"));
    setWindowTitle(QStringLiteral("Selecione a Pesquisa"));
    auto* layout = new QVBoxLayout(this);
    // The field grid: its one column headed "CAMPOS", on the group-by box's fill, its rows and its selected
    // row in the simple filter's own styles of the shared controls module.
    FCabecalho = new QLabel(QStringLiteral("CAMPOS"), this);
    FCabecalho->setObjectName(QStringLiteral("caption"));
    FCabecalho->setIndent(4);
    FCabecalho->setFrameShape(QFrame::StyledPanel);
    FCabecalho->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // No gap between the widgets, so the header label sits directly on the list like a column
    // heading.
    layout->setSpacing(0);
    layout->addWidget(FCabecalho);
    FLista = new QListWidget(this);
    FLista->setObjectName(QStringLiteral("grid"));
    // The dialog sees the list's keys before the list does; without this, Enter would not lead to
    // the value page.
    FLista->installEventFilter(this);
    // Writes only the declarations the named style sets. An unknown style gives an empty text, so
    // its block in the sheet below stays empty and Qt's own look applies.
    const auto css = [](const char* AEstilo) {
        QString texto;
        if (const RGridStyle* estilo = dmControles().Style(AEstilo)) {
            if (estilo->Fill)
                texto += QStringLiteral("background-color: %1;").arg(estilo->Fill->name());
            if (estilo->Text)
                texto += QStringLiteral("color: %1;").arg(estilo->Text->name());
            if (estilo->Bold)
                texto += QStringLiteral("font-weight: bold;");
        }
        return texto;
    };
    FLista->setStyleSheet(
        QStringLiteral("QListWidget { %1 } QListWidget::item { %2 } "
                       "QListWidget::item:selected { %3 }")
            .arg(css("stGroupByBox"), css("stFiltroSimplesContent"), css("stFiltroSimplesRowSelected")));
    layout->addWidget(FLista);
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("panel"));
    FLabel = new QLabel(QStringLiteral("Informe CODIGO:"), FPanel);
    FLabel->setObjectName(QStringLiteral("lb_campo"));
    FLabel->setGeometry(8, 20, 369, 20);
    // The panel has no layout, so its children are placed by hand. The minimum size must hold
    // them: the editor ends at 8 + 369 = 377 across and 47 + 24 = 71 down, inside 385 by 80.
    FPanel->setMinimumSize(385, 80);
    FPanel->hide();
    layout->addWidget(FPanel);
    resize(400, 300);
}

// This and the methods below only pass the field on to FFiltroSQL; the editor kind recorded in the
// item there is what EscolherCampo switches on later.
void TFFiltroSimples::AdicionarItem(const std::string& C, const std::string& F) {
    FFiltroSQL.AdicionarItem(C, F);
}
void TFFiltroSimples::AdicionarItemLike(const std::string& C, const std::string& F) {
    FFiltroSQL.AdicionarItemLike(C, F);
}
void TFFiltroSimples::AdicionarItemData(const std::string& C, const std::string& F) {
    FFiltroSQL.AdicionarItemData(C, F);
}
void TFFiltroSimples::AdicionarItemInteiro(const std::string& C, const std::string& F) {
    FFiltroSQL.AdicionarItemInteiro(C, F);
}
void TFFiltroSimples::AdicionarItemCurrency(const std::string& C, const std::string& F) {
    FFiltroSQL.AdicionarItemCurrency(C, F);
}
// Codes and descriptions pair up by position; a code with no description at its index is shown as
// the code itself.
void TFFiltroSimples::AdicionarItemCombobox(const std::string& C, const std::string& F,
                                            std::initializer_list<std::string> ACodigos,
                                            std::initializer_list<std::string> ADescricoes) {
    FFiltroSQL.AdicionarItemCombobox(C, F, ACodigos, ADescricoes);
}
void TFFiltroSimples::AdicionarItemCombobox(const std::string& C, const std::string& F,
                                            const std::vector<std::string>& ACodigos,
                                            const std::vector<std::string>& ADescricoes) {
    FFiltroSQL.AdicionarItemCombobox(C, F, ACodigos, ADescricoes);
}

void TFFiltroSimples::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    // The list is filled once. A later show keeps the rows and the selection, and fields added
    // after the first fill appear only if PrepararLista is called again.
    if (!FPrepared)
        PrepararLista();
}

void TFFiltroSimples::PrepararLista() {
    FPrepared = true;
    FLista->clear();
    for (const auto& item : FFiltroSQL.Items()) {
        auto* row = new QListWidgetItem(QString::fromStdString(item.Caption), FLista);
        // The row shows the caption and carries the field name in its user data, from where
        // getFieldname reads it back.
        row->setData(Qt::UserRole, QString::fromStdString(item.FieldName));
    }
    int current = 0;
    if (!FFieldSelecionado.empty()) {
        // Matches by substring and stops at the first hit: "NOME" selects "C.NOME", but also
        // "NOME_FANTASIA" if that row comes earlier. Without a hit the first row stays selected.
        for (int i = 0; i < FLista->count(); ++i)
            if (FLista->item(i)
                    ->data(Qt::UserRole)
                    .toString()
                    .contains(QString::fromStdString(FFieldSelecionado))) {
                current = i;
                break;
            }
    }
    if (FLista->count() > 0)
        FLista->setCurrentRow(current);
    FLista->setFocus();
}

std::string TFFiltroSimples::getCaption() const {
    return FLista->currentItem() ? FLista->currentItem()->text().toStdString() : std::string();
}

std::string TFFiltroSimples::getFieldname() const {
    return FLista->currentItem() ? FLista->currentItem()->data(Qt::UserRole).toString().toStdString()
                                 : std::string();
}

void TFFiltroSimples::EscolherCampo() {
    if (!FLista->currentItem())
        return;
    FFieldSelecionado = getFieldname();
    // Caption and field name must both match, since one column may be listed under two captions.
    // The loop does not stop at a hit, so the last of two identical items is taken.
    for (const auto& item : FFiltroSQL.Items())
        if (item.Caption == getCaption() && item.FieldName == FFieldSelecionado)
            FItem = &item;
    if (!FItem)
        return;
    FLista->hide();
    FCabecalho->hide();
    FPanel->show();
    FLabel->setText(QStringLiteral("Informe ") + QString::fromStdString(FItem->Caption) +
                    QStringLiteral(":"));
    switch (FItem->Editor) {
    case TFiltroEditor::feCombobox: {
        auto* combo = new QComboBox(FPanel);
        // Editable, so a value outside the list can be typed as well; getValor tells the two cases
        // apart.
        combo->setEditable(true);
        for (std::size_t i = 0; i < FItem->Codigos.size(); ++i)
            combo->addItem(QString::fromStdString(i < FItem->Descricoes.size() ? FItem->Descricoes[i]
                                                                               : FItem->Codigos[i]),
                           QString::fromStdString(FItem->Codigos[i]));
        // Starts with no choice made, so the first code is not searched by accident when the user
        // just presses Enter.
        combo->setCurrentIndex(-1);
        FEditor = combo;
        break;
    }
    case TFiltroEditor::feData: {
        auto* date = new QDateEdit(QDate::currentDate(), FPanel);
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        date->setCalendarPopup(true);
        FEditor = date;
        break;
    }
    // All remaining kinds use a plain line edit, numbers included. Nothing limits the typing here;
    // a text that cannot be converted is reported in Aplicar.
    default: {
        auto* edit = new QLineEdit(FPanel);
        if (FItem->Editor == TFiltroEditor::feInteiro || FItem->Editor == TFiltroEditor::feCurrency)
            edit->setAlignment(Qt::AlignRight);
        FEditor = edit;
        break;
    }
    }
    FEditor->setObjectName(QStringLiteral("valor"));
    FEditor->setGeometry(8, 47, 369, 24);
    // Gives the new editor the same key handling as the list, so Enter applies the search and
    // Escape cancels.
    FEditor->installEventFilter(this);
    // Qt does not show a child created under an already visible parent by itself, so the editor
    // needs its own show before it can take the focus.
    FEditor->show();
    FEditor->setFocus();
}

TValue TFFiltroSimples::getValor() const {
    if (auto* combo = qobject_cast<QComboBox*>(FEditor)) {
        // The chosen description stands for its code; a typed text is taken as typed.
        const int i = combo->findText(combo->currentText());
        // With code "S" described as "Sim", the text "Sim" yields "S" whether picked or typed,
        // while "X" yields "X". The lookup is exact and case-sensitive, so "sim" is passed on as
        // "sim".
        return TValue((i >= 0 ? combo->itemData(i).toString() : combo->currentText()).toStdString());
    }
    if (auto* date = qobject_cast<QDateEdit*>(FEditor))
        return TValue(
            Platform::Rtl::EncodeDate(date->date().year(), date->date().month(), date->date().day()));
    if (auto* edit = qobject_cast<QLineEdit*>(FEditor)) {
        std::string text = edit->text().toStdString();
        if (FItem && FItem->Editor == TFiltroEditor::feTextoMaiusculo)
            text = Platform::Rtl::UpperCase(text);
        return TValue(text);
    }
    // Reached while no editor exists, that is before a field is chosen.
    return {};
}

void TFFiltroSimples::Aplicar() {
    if (!FItem)
        return;
    // Only a conversion error is handled here, with a warning and the dialog left open for
    // correction. Other exceptions pass to the caller and accept is not reached.
    try {
        AplicarPesquisa(FManager, FView, FFiltroSQL, *FItem, getValor());
    } catch (const Platform::Rtl::EConvertError& e) {
        Vantrel::Core::TDialogUtils::ShowMessage(e.what(), Vantrel::Core::TMsgDlgType::mtWarning);
        return;
    }
    accept();
}

bool TFFiltroSimples::eventFilter(QObject* AObject, QEvent* AEvent) {
    if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Enter is consumed in every case, so QDialog never sees it and cannot press a default
        // button. The object that had the key decides which page's step runs.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (AObject == FLista)
                EscolherCampo();
            else if (AObject == FEditor)
                Aplicar();
            return true;
        }
        // Down opens the drop-down list instead of stepping through the values unseen; other
        // editors keep their usual Down.
        if (key == Qt::Key_Down && AObject == FEditor) {
            if (auto* combo = qobject_cast<QComboBox*>(FEditor)) {
                combo->showPopup();
                return true;
            }
        }
    }
    return QDialog::eventFilter(AObject, AEvent);
}

void AbrirPesquisa(IGridView& AGrid, IGridManager& AManager, const std::vector<RItemFiltroLista>& AItens,
                   QWidget* AParent, const std::function<void(TFFiltroSimples&)>& AMostrar) {
    // No field is preselected, so the dialog opens on the first item.
    TFFiltroSimples filtro(AGrid, {}, &AManager, AParent);
    // The kind is matched by its exact text, and any unknown kind becomes a Like item. A "lista"
    // without descriptions shows its codes instead.
    for (const auto& i : AItens) {
        if (i.Tipo == "lista")
            filtro.AdicionarItemCombobox(i.Titulo, i.Campo, i.Codigos,
                                         i.Descricoes.empty() ? i.Codigos : i.Descricoes);
        else if (i.Tipo == "inteiro")
            filtro.AdicionarItemInteiro(i.Titulo, i.Campo);
        else if (i.Tipo == "data")
            filtro.AdicionarItemData(i.Titulo, i.Campo);
        else if (i.Tipo == "moeda")
            filtro.AdicionarItemCurrency(i.Titulo, i.Campo);
        else
            filtro.AdicionarItemLike(i.Titulo, i.Campo);
    }
    // The dialog is local to this function, so AMostrar must finish with it before returning and
    // keep no reference.
    if (AMostrar)
        AMostrar(filtro);
    else
        filtro.exec();
}

} // namespace Zuv::Ui

#include "moc_UFFiltroSimples.cpp"
