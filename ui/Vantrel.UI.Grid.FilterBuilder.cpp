// The server grids' filter builder ("Construtor de Filtros"): conditions joined by "E" or "OU".
#include "Vantrel.UI.Grid.FilterBuilder.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include "UStringUtils.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;
using O = TOperadorCondicional;

// Builds the dialog from a set of filter conditions and turns its rows back into conditions. The
// constructor finds each condition's entry in Operadores() and hands it to AdicionarCondicao,
// which creates the row's widgets and records them in FLinhas. From then on the widgets hold the
// state: Condicoes and Confirmar read the boxes directly, with no second copy of the values. The
// Valores number of the chosen entry steers which boxes show, what OK demands and how the text
// becomes values. Confirmar is meant to run before Condicoes is read, since Condicoes itself does
// not test for missing values.
const std::vector<TFConstrutorFiltros::ROperador>& TFConstrutorFiltros::Operadores() {
    // An entry's place here is also its index in each row's comparison box, so the boxes must be
    // filled in this order. toIgual and toDiferente appear twice, told apart by Valores: place 0
    // compares with a value, place 10 tests for blank. A Valores other than 0, 1 or 2 is read as a
    // list by Condicoes.
    static const std::vector<ROperador> list = {
        {"é igual a", O::toIgual, 1},      {"é diferente de", O::toDiferente, 1},
        {"é menor que", O::toMenor, 1},    {"é menor ou igual a", O::toMenorIgual, 1},
        {"é maior que", O::toMaior, 1},    {"é maior ou igual a", O::toMaiorIgual, 1},
        {"contém", O::toContem, 1},        {"não contém", O::toNaoContem, 1},
        {"está entre", O::toEntre, 2},     {"não está entre", O::toNaoEntre, 2},
        {"está em branco", O::toIgual, 0}, {"não está em branco", O::toDiferente, 0},
        {"está na lista", O::toIn, -1},    {"não está na lista", O::toNotIn, -1},
    };
    return list;
}

namespace {

// The index in Operadores() of a condition as the manager holds it.
int IndiceDe(const RFiltroInfo& AFiltro) {
    // The operator alone does not settle the entry, so whether the condition carries a value
    // decides too. toIgual with "5" gives place 0; toIgual with no value, or with a single Null,
    // gives place 10, "está em branco".
    const auto& ops = TFConstrutorFiltros::Operadores();
    const bool semValor = AFiltro.Valor.empty() || (AFiltro.Valor.size() == 1 && AFiltro.Valor[0].IsNull());
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (ops[i].Operador == AFiltro.OperadorCondicional && (ops[i].Valores == 0) == semValor)
            return static_cast<int>(i);
    return 0;
}

// Undoes the wrapping that Condicoes puts around a "contém" value, so "%SILVA%" is shown as
// "SILVA". At most one sign goes from each end; without this, each pass through the dialog would
// add another pair.
QString SemCuringas(QString AText) {
    if (AText.startsWith(QLatin1Char('%')))
        AText.remove(0, 1);
    if (AText.endsWith(QLatin1Char('%')))
        AText.chop(1);
    return AText;
}

} // namespace

TFConstrutorFiltros::TFConstrutorFiltros(std::vector<RGridColumnInfo> AColunas,
                                         const std::vector<RFiltroInfo>& AFiltros, bool AOu, QWidget* AParent)
    : QDialog(AParent), FColunas(std::move(AColunas)) {
    setObjectName(QStringLiteral("FConstrutorFiltros"));
    setWindowTitle(QStringLiteral("Construtor de Filtros"));
    resize(640, 320);
    auto* root = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Mostrar as linhas em que"), this));
    FJuncao = new QComboBox(this);
    FJuncao->setObjectName(QStringLiteral("cbJuncao"));
    FJuncao->addItem(QStringLiteral("todas as condições valem (E)"));
    FJuncao->addItem(QStringLiteral("alguma condição vale (OU)"));
    topo->addWidget(FJuncao);
    topo->addStretch(1);
    root->addLayout(topo);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto* lista = new QWidget(area);
    FLista = new QVBoxLayout(lista);
    // The stretch stays the last item of the list and pushes the rows to the top;
    // AdicionarCondicao counts on it when it picks the insert position.
    FLista->addStretch(1);
    area->setWidget(lista);
    root->addWidget(area, 1);
    auto* botoes = new QHBoxLayout;
    auto* adicionar = new QPushButton(QStringLiteral("Adicionar condição"), this);
    adicionar->setObjectName(QStringLiteral("btAdicionar"));
    // A new row starts on the first column and the first comparison; with no columns the name is
    // empty.
    connect(adicionar, &QPushButton::clicked, this,
            [this] { AdicionarCondicao(FColunas.empty() ? std::string() : FColunas.front().FieldName, 0); });
    botoes->addWidget(adicionar);
    botoes->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    // OK goes through Confirmar and not straight to accept, so the dialog can stay open while a
    // value is missing.
    connect(ok, &QPushButton::clicked, this, [this] { Confirmar(); });
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btCancelar"));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    botoes->addWidget(ok);
    botoes->addWidget(cancelar);
    root->addLayout(botoes);

    SetOu(AOu);
    for (const auto& f : AFiltros) {
        const int op = IndiceDe(f);
        const int valores = Operadores()[static_cast<std::size_t>(op)].Valores;
        QString v1, v2;
        // A list goes into the one text box joined by ";", the same sign Condicoes splits on: the
        // values 1, 2 and 3 are shown as "1;2;3".
        if (valores == -1) {
            QStringList parts;
            for (const auto& v : f.Valor)
                parts << Q(v.AsString());
            v1 = parts.join(QStringLiteral(";"));
        } else {
            if (valores >= 1 && !f.Valor.empty())
                v1 = Q(f.Valor[0].AsString());
            if (valores == 2 && f.Valor.size() > 1)
                v2 = Q(f.Valor[1].AsString());
        }
        if (f.OperadorCondicional == O::toContem || f.OperadorCondicional == O::toNaoContem)
            v1 = SemCuringas(v1);
        AdicionarCondicao(f.FieldName, op, v1, v2);
    }
}

// Exact, case-sensitive match. The pointer leads into FColunas, which nothing here changes after
// construction, so it holds for the dialog's life.
const RGridColumnInfo* TFConstrutorFiltros::Coluna(const std::string& AFieldName) const {
    for (const auto& c : FColunas)
        if (c.FieldName == AFieldName)
            return &c;
    return nullptr;
}

void TFConstrutorFiltros::AdicionarCondicao(const std::string& AFieldName, int AOperador,
                                            const QString& AValor1, const QString& AValor2) {
    RLinha linha;
    linha.Linha = new QWidget(this);
    linha.Linha->setObjectName(QStringLiteral("condicao_%1").arg(FLinhas.size() + 1));
    auto* layout = new QHBoxLayout(linha.Linha);
    layout->setContentsMargins(0, 0, 0, 0);
    linha.Campo = new QComboBox(linha.Linha);
    // The fields by their long captions, as the column chooser lists them ("CÓDIGO DO CONTRIBUINTE").
    for (const auto& c : FColunas)
        linha.Campo->addItem(Q(c.LongCaption.empty() ? c.Caption : c.LongCaption), Q(c.FieldName));
    linha.Campo->setCurrentIndex(std::max(0, linha.Campo->findData(Q(AFieldName))));
    linha.Operador = new QComboBox(linha.Linha);
    for (const auto& o : Operadores())
        linha.Operador->addItem(QString::fromUtf8(o.Caption));
    // Keeps the place inside the table of 14 entries: 20 becomes 13 and -3 becomes 0.
    linha.Operador->setCurrentIndex(std::clamp(AOperador, 0, static_cast<int>(Operadores().size()) - 1));
    linha.Valor1 = new QLineEdit(AValor1, linha.Linha);
    linha.Valor2 = new QLineEdit(AValor2, linha.Linha);
    auto* remover = new QToolButton(linha.Linha);
    remover->setText(QStringLiteral("\u2715"));
    remover->setToolTip(QStringLiteral("Remover condição"));
    layout->addWidget(linha.Campo, 2);
    layout->addWidget(linha.Operador, 2);
    layout->addWidget(linha.Valor1, 2);
    layout->addWidget(linha.Valor2, 2);
    layout->addWidget(remover);
    // Inserts before the closing stretch: the first row finds a count of 1 and goes to 0, the
    // second finds 2 and goes to 1. Adding at the end would put rows below the stretch.
    FLista->insertWidget(FLista->count() - 1, linha.Linha);
    QWidget* widget = linha.Linha;
    // The row is found by its widget at the time of the click, since an index captured here would
    // go stale: once row 0 of three is removed, the former row 2 is row 1.
    connect(remover, &QToolButton::clicked, this, [this, widget] {
        for (std::size_t i = 0; i < FLinhas.size(); ++i)
            if (FLinhas[i].Linha == widget) {
                RemoverCondicao(static_cast<int>(i));
                return;
            }
    });
    // Connected after the starting comparison was set, so that choice raises no call here; the
    // direct AtualizarLinha call at the end covers it.
    connect(linha.Operador, &QComboBox::currentIndexChanged, this, [this, widget] {
        for (auto& l : FLinhas)
            if (l.Linha == widget)
                AtualizarLinha(l);
    });
    FLinhas.push_back(linha);
    AtualizarLinha(FLinhas.back());
}

// Fits the value boxes to the chosen comparison. A hidden box keeps its text, so going from "está
// entre" to "é igual a" and back brings the second value back; Condicoes and Confirmar go by
// Valores and ignore it meanwhile.
void TFConstrutorFiltros::AtualizarLinha(RLinha& ALinha) {
    const int valores =
        Operadores()[static_cast<std::size_t>(std::max(0, ALinha.Operador->currentIndex()))].Valores;
    ALinha.Valor1->setVisible(valores != 0);
    ALinha.Valor2->setVisible(valores == 2);
    ALinha.Valor1->setPlaceholderText(valores == -1 ? QStringLiteral("valores separados por ;") : QString());
}

void TFConstrutorFiltros::RemoverCondicao(int AIndex) {
    // An index outside the list is ignored, so a caller may pass one without checking it first.
    if (AIndex < 0 || AIndex >= static_cast<int>(FLinhas.size()))
        return;
    delete FLinhas[static_cast<std::size_t>(AIndex)].Linha;
    FLinhas.erase(FLinhas.begin() + AIndex);
}

void TFConstrutorFiltros::SetOu(bool AOu) {
    FJuncao->setCurrentIndex(AOu ? 1 : 0);
}

bool TFConstrutorFiltros::Ou() const {
    return FJuncao->currentIndex() == 1;
}

// Reads the rows from top to bottom, so the conditions come out in the order shown. The values
// leave as text whatever the column's kind; the manager checks them against that kind when it
// takes the conditions.
std::vector<RFiltroInfo> TFConstrutorFiltros::Condicoes() const {
    std::vector<RFiltroInfo> result;
    for (const auto& l : FLinhas) {
        const std::string field = l.Campo->currentData().toString().toStdString();
        const RGridColumnInfo* column = Coluna(field);
        if (!column)
            continue;
        // With nothing selected the box gives -1, which is raised to the first entry so that the
        // table is never read out of range.
        const auto& op = Operadores()[static_cast<std::size_t>(std::max(0, l.Operador->currentIndex()))];
        // Either the mask or the display format can mark a column as digits only; its punctuation
        // is then dropped, so that "123.456-7" typed as displayed is compared as "1234567".
        const bool digits = Platform::Widgets::IsDigitMask(column->Mask) ||
                            Platform::Widgets::IsDigitPattern(column->DisplayFormat);
        auto value = [&](const QString& AText) {
            std::string text = AText.trimmed().toStdString();
            if (digits)
                text = Zuv::App::TStringUtils::getOnlyNumbers(text);
            return TValue(text);
        };
        RFiltroInfo f;
        f.FieldName = field;
        f.OperadorCondicional = op.Operador;
        switch (op.Valores) {
        // No value at all is the form of the blank test, and IndiceDe recognises it by that when
        // the dialog opens again.
        case 0:
            break;
        case 1: {
            TValue v = value(l.Valor1->text());
            // The signs are added after value() has run; on a digits column they would be stripped
            // if they were added to the text first.
            if (op.Operador == O::toContem || op.Operador == O::toNaoContem)
                v = TValue("%" + v.AsString() + "%");
            f.Valor.push_back(std::move(v));
            break;
        }
        case 2:
            f.Valor.push_back(value(l.Valor1->text()));
            f.Valor.push_back(value(l.Valor2->text()));
            break;
        default:
            // Empty parts and parts of spaces are skipped, and value() trims the rest: "1; 2;; ;3"
            // gives 1, 2 and 3.
            for (const QString& part : l.Valor1->text().split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!part.trimmed().isEmpty())
                    f.Valor.push_back(value(part));
        }
        result.push_back(std::move(f));
    }
    return result;
}

// Stops at the first row that lacks a value, names its column, and puts the cursor in the empty
// box, the first one when both are empty.
void TFConstrutorFiltros::Confirmar() {
    for (const auto& l : FLinhas) {
        const int valores =
            Operadores()[static_cast<std::size_t>(std::max(0, l.Operador->currentIndex()))].Valores;
        // Text of spaces counts as missing, since Condicoes trims it away. The second box matters
        // for the two range comparisons alone.
        const bool falta = (valores != 0 && l.Valor1->text().trimmed().isEmpty()) ||
                           (valores == 2 && l.Valor2->text().trimmed().isEmpty());
        if (falta) {
            Vantrel::Core::TDialogUtils::ShowMessage("Informe o valor da condição de " +
                                                         l.Campo->currentText().toStdString() + "!",
                                                     Vantrel::Core::TMsgDlgType::mtInformation);
            (l.Valor1->text().trimmed().isEmpty() ? l.Valor1 : l.Valor2)->setFocus();
            return;
        }
    }
    accept();
}

} // namespace Zuv::Ui

#include "moc_Vantrel.UI.Grid.FilterBuilder.cpp"
