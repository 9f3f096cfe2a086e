// Typing helpers of the edit controls: a CNPJ masked as typed, and a code of one of the small tables.
#include "UFuncoes.Digitador.h"
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include "Platform.Widgets.ButtonEdit.h"
#include "app/UFuncoes.h"
#include "UStringUtils.h"

namespace Zuv::Ui {

void TDigitador::CNPJ(QLineEdit* edit) {
    if (!edit)
        return;
    const QString formatado = QString::fromStdString(Zuv::App::TFormatador::CNPJ(edit->text().toStdString()));
    if (formatado == edit->text())
        return;
    edit->setText(formatado);
    edit->setCursorPosition(static_cast<int>(formatado.size()));
}

void TDigitador::LigarCNPJ(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString&) { CNPJ(edit); });
}

void TDigitador::CampoTabelaInterna(Platform::Widgets::TButtonEdit* edit, const std::string& tabela,
                                    const std::vector<std::string>& Campos,
                                    std::shared_ptr<Platform::Db::IDBConnection> AConnection) {
    if (!edit || Campos.empty())
        return;
    // The table's lines are joined by carriage returns; a hint breaks its lines at line feeds.
    QString dica = QString::fromStdString(Zuv::App::TFuncoes::HintTabelaInterna(tabela, Campos, AConnection));
    dica.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString atual = edit->toolTip();
    edit->setToolTip(atual.isEmpty() ? dica : atual + QLatin1Char('\n') + dica);
    const QString expressao = QString::fromStdString(
        Zuv::App::TFuncoes::ExpressaoRegularTabelaInterna(tabela, Campos.front(), AConnection));
    if (expressao.isEmpty())
        return;
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(expressao), edit));
}

} // namespace Zuv::Ui
