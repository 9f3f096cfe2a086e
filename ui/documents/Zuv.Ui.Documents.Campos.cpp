// Small readers and writers of the document forms' edits: dates, amounts, the taxpayer's document, address.
#include "Zuv.Ui.Documents.Campos.h"
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include "DataService.Receita.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Widgets.Controls.h"
#include "UStringUtils.h"
#include "Vantrel.Logging.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui::Documents {

std::shared_ptr<Platform::Db::IDBConnection> ConexaoDocumento() {
    return Platform::Di::GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

Zuv::Documents::TRevenueLines::RFontes FontesDocumento(const TConexaoDocumento& AConexao) {
    Zuv::Documents::TRevenueLines::RFontes fontes;
    // The connection function is captured by copy and called on each lookup, so the returned
    // sources do not depend on AConexao outliving this call and use the connection it gives at
    // that time.
    fontes.Receita = [AConexao](int AId) {
        Vantrel::Persistence::TGenericDAO<Zuv::Model::TReceita> dao(true, AConexao());
        return dao.Find(Platform::Rtl::TValue(AId));
    };
    fontes.ValorUFIR = [AConexao](Platform::Rtl::TDateTime AData) {
        Zuv::Dam::TReceitaService receitas(
            std::make_shared<Vantrel::Persistence::TGenericDAO<Zuv::Model::TReceita>>(true, AConexao()));
        return receitas.getValorUFIR(AData);
    };
    return fontes;
}

std::shared_ptr<Zuv::Model::TParametro> ParametrosDocumento(const TConexaoDocumento& AConexao) {
    Vantrel::Persistence::TGenericDAO<Zuv::Model::TParametro> dao(true, AConexao());
    // Only the first row is used; the empty object spares callers a null check.
    const auto todos = dao.FindAll();
    return todos.empty() ? std::make_shared<Zuv::Model::TParametro>() : todos.front();
}

std::string StatusNoBanco(Platform::Db::IDBConnection& AConexao, const char* ATabela, const char* AChave,
                          int AId) {
    auto query = AConexao.CreateQuery();
    // Table and column names cannot be bound as parameters, so they are joined into the text and
    // must stay program constants; only the id is bound.
    query->SetSQL({std::string("SELECT STATUS FROM ") + ATabela + " WHERE " + AChave + " = :id"});
    query->ParamByName("id").SetValue(Platform::Rtl::TValue(AId));
    query->Open();
    return query->IsEmpty() ? std::string() : query->FieldByName("STATUS").AsString();
}

std::optional<Platform::Rtl::TDateTime> DataDoCampo(const Platform::Widgets::TMaskEdit& AEdit,
                                                    bool* AValida) {
    // Set first, so the early return for an empty edit reports it as valid: no date is not a wrong
    // date.
    if (AValida)
        *AValida = true;
    // Emptiness is judged on the digits alone, so separators in the text do not count as content.
    if (AEdit.Digits().isEmpty())
        return std::nullopt;
    if (!AEdit.IsValidDate()) {
        if (AValida)
            *AValida = false;
        return std::nullopt;
    }
    Platform::Rtl::TDateTime data;
    // The text must also convert; a failure here is reported just like a date the edit itself
    // refuses.
    if (!Platform::Rtl::TryStrToDate(AEdit.text().toStdString(), data)) {
        if (AValida)
            *AValida = false;
        return std::nullopt;
    }
    return data;
}

void MostrarData(Platform::Widgets::TMaskEdit& AEdit, const std::optional<Platform::Rtl::TDateTime>& AData) {
    // No date clears the edit; 5 March 2024 shows as "05/03/2024".
    AEdit.setText(AData ? Q(Platform::Rtl::FormatDateTime("dd/mm/yyyy", *AData)) : QString());
}

std::optional<Platform::Rtl::TDecimal> ValorDoCampo(const Platform::Widgets::TCurrencyEdit& AEdit,
                                                    bool* AValido) {
    if (AValido)
        *AValido = true;
    if (AEdit.text().trimmed().isEmpty())
        return std::nullopt;
    // Zero is accepted and returned as an amount; a negative value such as -1 gives none with
    // AValido false, which sets it apart from an empty edit.
    if (!AEdit.ValidationError().isEmpty() || AEdit.Value() < Platform::Rtl::TDecimal(0)) {
        if (AValido)
            *AValido = false;
        return std::nullopt;
    }
    return AEdit.Value();
}

std::shared_ptr<Vantrel::Core::IVLogger> LoggerDocumentos() {
    // A function-local static is built on the first call, once even with several threads, and then
    // shared by later callers.
    static const std::shared_ptr<Vantrel::Core::IVLogger> logger =
        Vantrel::Core::TVLogger::Create("", "Zuv.Ui.Documents", false);
    return logger;
}

void SomenteDigitos(QLineEdit& AEdit, int ATamanho) {
    // With ATamanho 6 the pattern is [0-9]{0,6}, so an empty edit is still acceptable input. The
    // edit is the validator's parent and deletes it.
    AEdit.setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(ATamanho)), &AEdit));
}

namespace {

// Keeps a drop-down at least as wide as its longest item with the margins the style draws the item's text
// with inside its field (which the combo's own wish leaves out), in the font and style it has when shown.
class TItensInteiros : public QObject {
public:
    // The combo is both the watched object and the parent, so the filter lives exactly as long as
    // it is needed. The first adjustment is made at once, before any event arrives.
    explicit TItensInteiros(QComboBox* ACombo) : QObject(ACombo), FCombo(ACombo) {
        ACombo->installEventFilter(this);
        Ajustar();
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        // These events can change the font or style the width is measured with. The event is still
        // passed on, so the combo handles it as usual.
        if (AWatched == FCombo && (AEvent->type() == QEvent::Show || AEvent->type() == QEvent::FontChange ||
                                   AEvent->type() == QEvent::StyleChange || AEvent->type() == QEvent::Polish))
            Ajustar();
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    void Ajustar() {
        // The margin is two space characters in the current font: a hint of 120 with a 4-pixel
        // space gives 128.
        const int largura =
            FCombo->sizeHint().width() + 2 * FCombo->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        // Setting the width only when it differs spares the layout a pass on repeated events.
        if (FCombo->minimumWidth() != largura)
            FCombo->setMinimumWidth(largura);
    }
    QComboBox* FCombo;
};

} // namespace

void ItensInteiros(QWidget& AJanela) {
    for (auto* combo : AJanela.findChildren<QComboBox*>()) {
        // The size policy must be set before the filter is created, because its constructor
        // already measures the size hint, which has to follow the items.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Minimum makes the hint a lower bound horizontally while still letting the combo grow;
        // the vertical policy is kept.
        combo->setSizePolicy(QSizePolicy::Minimum, combo->sizePolicy().verticalPolicy());
        new TItensInteiros(combo);
    }
}

std::optional<int> CodigoDoCampo(const QString& ATexto) {
    // Parsed into 64 bits so that a number too large for int is refused rather than wrapped:
    // "2147483647" passes, "2147483648" gives none. Outer blanks are dropped, so " 42 " gives 42,
    // while "0" and "-3" give none.
    long long id = 0;
    if (!Platform::Rtl::TryStrToInt(ATexto.trimmed().toStdString(), id) || id <= 0 || id > 0x7fffffff)
        return std::nullopt;
    return static_cast<int>(id);
}

std::string DocumentoContribuinte(const Zuv::Model::TContribuinte& AContribuinte) {
    // Any kind other than "F", an empty one included, is formatted as a CNPJ.
    return AContribuinte.Tipo() == "F" ? Zuv::App::TFormatador::CPF(AContribuinte.CpfCnpj())
                                       : Zuv::App::TFormatador::CNPJ(AContribuinte.CpfCnpj());
}

std::string EnderecoContribuinte(const Zuv::Model::TContribuinte& AContribuinte) {
    // Without a street the whole address is empty, even when a number is recorded.
    auto logradouro = AContribuinte.Logradouro();
    if (!logradouro)
        return {};
    auto tipo = logradouro->LogradouroTipo();
    // Type "Rua", street "Flores" and number "120" give "Rua Flores, 120. "; without a type it is
    // "Flores, 120. ". The trailing blank lets the caller append more text directly.
    return (tipo ? tipo->Descricao() + " " : std::string()) + logradouro->Descricao() + ", " +
           AContribuinte.EnderecoNumero() + ". ";
}

std::string BairroContribuinte(const Zuv::Model::TContribuinte& AContribuinte) {
    auto bairro = AContribuinte.Bairro();
    return bairro ? bairro->Descricao() : std::string();
}

std::string CidadeContribuinte(const Zuv::Model::TContribuinte& AContribuinte) {
    // The city is reached through the street, so a taxpayer without one shows no city; otherwise
    // the result reads like "Campinas-SP".
    auto logradouro = AContribuinte.Logradouro();
    auto cidade = logradouro ? logradouro->Cidade() : nullptr;
    return cidade ? cidade->Descricao() + "-" + cidade->Uf() : std::string();
}

} // namespace Zuv::Ui::Documents
