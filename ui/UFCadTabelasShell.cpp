// The shell's two small registers: the invoice numbering table and the clearance certificate's templates.
#include "UFCadTabelasShell.h"

#include <QEnterEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include "Entidades.Zuv.h"
#include "UDialogUtils.h"
#include "Vantrel.UI.Base.Cadastro.Presenter.h"
#include "Vantrel.UI.Texto.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui {

namespace {

// "Restaurar texto padrão": blue and underlined with the hand cursor while the mouse is over it.
class TLink : public QLabel {
public:
    // Two register forms, one for invoice numbering and one for certificate templates, plus the
    // small clickable label that the second uses. Each constructor builds the grid columns, the
    // fields and the order, and calls FormCreate() at the end. PreencherCampos() then brings a row
    // to the screen and PreencherObjeto() takes the screen back to the row. The template form can
    // also refill its fields from a built-in title and text, for a new record or when the link is
    // clicked and confirmed.
    TLink(const QString& AText, QWidget* AParent, std::function<void()> AOnClick)
        : QLabel(AText, AParent), FOnClick(std::move(AOnClick)) {}

protected:
    // QEnterEvent is the parameter type of Qt 6; with a plain QEvent this would not override the
    // handler.
    void enterEvent(QEnterEvent*) override {
        setStyleSheet("color: blue; text-decoration: underline;");
        setCursor(Qt::PointingHandCursor);
    }
    void leaveEvent(QEvent*) override {
        // Replaces the whole style sheet set on entering, so the underline goes together with the
        // blue.
        setStyleSheet("color: black;");
        unsetCursor();
    }
    // The callback runs when the button is released, and a link built with an empty one simply
    // does nothing.
    void mouseReleaseEvent(QMouseEvent*) override {
        if (FOnClick)
            FOnClick();
    }

private:
    std::function<void()> FOnClick;
};

} // namespace

TFCadTINotaNumeracao::TFCadTINotaNumeracao(QWidget* AParent)
    : TFVantrelUIBaseCadastro("FCadTINotaNumeracao", "select * from ti_nota_numeracao", AParent) {
    setWindowTitle("Tabela Interna - Nota Numeração");
    Grid()->DefineColumns({{"COD_NUMERACAO", "CÓDIGO", TGridFieldKind::Texto},
                           {"DESCRICAO", "DESCRIÇÃO", TGridFieldKind::Texto}});
    auto* form = new QFormLayout(TabSheet1());
    edCodigo = new Platform::Widgets::TEdit(TabSheet1());
    edCodigo->setObjectName("edCodigo");
    // A numbering code is a single character, which ForcarMaiusculas below keeps in capitals.
    edCodigo->setMaxLength(1);
    Platform::Widgets::SetTag(edCodigo, 1);
    ForcarMaiusculas(edCodigo);
    edDescricao = new Platform::Widgets::TEdit(TabSheet1());
    edDescricao->setObjectName("edDescricao");
    edDescricao->setMaxLength(20);
    Platform::Widgets::SetTag(edDescricao, 1);
    ForcarMaiusculas(edDescricao);
    form->addRow("Código...:", edCodigo);
    form->addRow("Descrição:", edDescricao);
    // The list is ordered by description, although the code is its first column.
    Presenter().AddOrder("DESCRICAO", TOrderDirection::odAscending);
    FormCreate();
}

void TFCadTINotaNumeracao::DepoisDeNovo() {
    // Undoes the lock that DepoisDeEditar() may have left from an earlier record.
    edCodigo->setEnabled(true);
}

void TFCadTINotaNumeracao::DepoisDeEditar() {
    // Outside the edit state neither the lock nor the focus changes, so the code field is not
    // locked when no edit is under way.
    if (Presenter().State() != TState::edit)
        return;
    edCodigo->setEnabled(false);
    edDescricao->setFocus();
}

void TFCadTINotaNumeracao::PreencherObjeto() {
    auto entity = ObjetoAs<Zuv::Model::TNotaNumeracao>();
    entity->SetCodNumeracao(edCodigo->text().toStdString());
    entity->SetDescricao(edDescricao->text().toStdString());
}

void TFCadTINotaNumeracao::PreencherCampos() {
    auto entity = ObjetoAs<Zuv::Model::TNotaNumeracao>();
    if (!entity)
        return;
    // Nothing is cleared when there is no object: the early return above leaves the last values on
    // screen.
    edCodigo->setText(Q(entity->CodNumeracao()));
    edDescricao->setText(Q(entity->Descricao()));
}

std::string TFCadModelosCertidaoNegativa::TextoPadrao() {
    // The compiler joins these pieces into one string, so the blank at the end of a piece is what
    // separates its last word from the next piece. The names in braces must be kept letter for
    // letter, since the issuing looks for them. The double line break makes the empty line between
    // the two paragraphs.
    return "A {EMPRESA_NOME}, no uso de suas atribuições legais e através da Secretaria Municipal de "
           "Finanças, após "
           "realização de consulta nos arquivos fiscais desta prefeitura, foi verificado que o contribuinte "
           "{CONTRIBUINTE_NOME}, inscrito no {CONTRIBUINTE_CPF_CNPJ_SIGLA} sob o Nº {CONTRIBUINTE_CPF_CNPJ}, "
           "encontra-se em REGULARIDADE para com os tributos municipais.\n\nO município, através de sua "
           "Secretaria "
           "Municipal competente, reserva-se no direito de cobrar quaisquer dívidas que vierem a ser "
           "apuradas contra "
           "o referido contribuinte, não eximindo a presente certidão de qualquer responsabilidade quanto a "
           "essas "
           "cobranças.";
}

TFCadModelosCertidaoNegativa::TFCadModelosCertidaoNegativa(QWidget* AParent)
    : TFVantrelUIBaseCadastro("FCadModelosCertidaoNegativa", "select * from tb_modelo_certidao_negativa",
                              AParent) {
    setWindowTitle("Tabela de Modelos de Certidão Negativa");
    Grid()->DefineColumns(
        {{"ID", "CÓDIGO", TGridFieldKind::Numero}, {"TITULO", "TÍTULO", TGridFieldKind::Texto}});
    auto* form = new QFormLayout(TabSheet1());
    edId = new Platform::Widgets::TEdit(TabSheet1());
    edId->setObjectName("edId");
    Platform::Widgets::SetTag(edId, -1);
    edTitulo = new Platform::Widgets::TEdit(TabSheet1());
    edTitulo->setObjectName("edTitulo");
    edTitulo->setMaxLength(100);
    edTitulo->setToolTip("Título do Modelo da Certidão Negativa");
    Platform::Widgets::SetTag(edTitulo, 1);
    ForcarMaiusculas(edTitulo);
    edLegislacao = new Platform::Widgets::TMemo(TabSheet1());
    edLegislacao->setObjectName("edLegislacao");
    edLegislacao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The question comes first because restoring overwrites both the title and the text on screen.
    // The lambda captures the form itself, and the link lives on one of the form's own pages.
    lbRestaurar = new TLink("Restaurar texto padrão", TabSheet1(), [this] {
        Guarded([this] {
            if (Zuv::App::TDialogUtils::JanelaSimNao(
                    "Confirmação", "Restaurar o texto padrão da certidão negativa?", Zuv::App::TBotao::bSim))
                RestaurarTextoPadrao();
        });
    });
    lbRestaurar->setObjectName("lbRestaurar");
    form->addRow("Id........:", edId);
    form->addRow("Título....:", edTitulo);
    form->addRow("Legislação:", edLegislacao);
    // The empty label leaves the link in the field column, right under the text it restores.
    form->addRow(QString(), lbRestaurar);
    Presenter().AddOrder("ID", TOrderDirection::odAscending);
    FormCreate();
}

void TFCadModelosCertidaoNegativa::DepoisDeNovo() {
    // Only a record being inserted gets the default, so a template already stored is not
    // overwritten on screen.
    if (Presenter().State() == TState::insert)
        RestaurarTextoPadrao();
}

// Changes the fields only; the row receives the default text when PreencherObjeto() copies them.
void TFCadModelosCertidaoNegativa::RestaurarTextoPadrao() {
    edTitulo->setText(TituloPadrao);
    edLegislacao->setPlainText(Q(TextoPadrao()));
}

void TFCadModelosCertidaoNegativa::PreencherObjeto() {
    auto entity = ObjetoAs<Zuv::Model::TModeloCertidaoNegativa>();
    // The Id is not copied back, as edId only displays it.
    entity->SetTitulo(edTitulo->text().toStdString());
    entity->SetLegislacao(edLegislacao->toPlainText().toStdString());
}

void TFCadModelosCertidaoNegativa::PreencherCampos() {
    auto entity = ObjetoAs<Zuv::Model::TModeloCertidaoNegativa>();
    if (!entity)
        return;
    // An Id of 0 shows as an empty field, while 12 shows as "12".
    edId->setText(entity->Id() ? QString::number(entity->Id()) : QString());
    edTitulo->setText(Q(entity->Titulo()));
    edLegislacao->setPlainText(Q(entity->Legislacao()));
}

} // namespace Zuv::Ui

#include "moc_UFCadTabelasShell.cpp"
