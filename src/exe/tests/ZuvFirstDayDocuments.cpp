// The first day's documents of the taxpayer registered by the walk's earlier steps: the service invoice sent
// to the national environment's local double, the business permit, the clearance certificate and a listing of
// each report menu, each printed.
#include "FirstDayWalk.h"

#include <QFile>
#include <QFileDialog>
#include <QDateTime>
#include <QFileInfo>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>

namespace zuv_first_day {

namespace {

QString Dia(int ADias = 0) {
    return QDate::currentDate().addDays(ADias).toString("ddMMyyyy");
}

// Some days from today, moved on to a weekday (a due date on a Saturday or a Sunday is refused).
QString DiaUtil(int ADias) {
    QDate d = QDate::currentDate().addDays(ADias);
    while (d.dayOfWeek() > 5)
        d = d.addDays(1);
    return d.toString("ddMMyyyy");
}

} // namespace

bool TWalk::Documents() {
    // The previews the earlier steps printed are closed first, as the clerk closes them, so that each preview
    // found from here on is the one its step opened.
    if (QMdiArea* host = Host())
        for (QMdiSubWindow* sub : host->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == "ReportPreview") {
                QPointer<QMdiSubWindow> tab(sub);
                sub->close();
                Await("an earlier preview's tab to close", [&] { return !tab || !tab->isVisible(); });
            }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "ReportPreview")
            w->close();
    Pause(300);
    if (!Skip("nota") && !Invoice())
        return false;
    if (!Skip("alvara") && !Permit())
        return false;
    if (!Skip("itbi") && !Transfer())
        return false;
    if (!Skip("certidao") && !Certificate())
        return false;
    return Skip("relatorios") || Listings();
}

QString TWalk::SavedCode(const char* AForm, const char* AField) {
    QWidget* f = Find(AForm);
    if (!f)
        Fail(QString("the register ") + AForm + " closed");
    const QString code = Child<QLineEdit>(f, AField)->text().trimmed();
    if (code.isEmpty())
        Fail(QString("the register ") + AForm + " shows no code for the row it saved");
    return code;
}

void TWalk::ExpectLabel(QWidget* AForm, const char* ALabel, const QString& AText) {
    auto* label = Child<QLabel>(AForm, ALabel);
    Await(
        QString(ALabel) + " showing " + AText, [&] { return label->text().contains(AText); }, 10000);
}

QString TWalk::PrintPdf(const QString& AStep) {
    QWidget* preview = nullptr;
    Await("the preview of " + AStep, [&] {
        preview = Find("ReportPreview");
        return preview != nullptr;
    });
    Pause(500);
    const QString title = preview->windowTitle();
    if (title.startsWith("frx"))
        Fail("the preview of " + AStep + " is titled " + title);
    ++FShot;
    Shot(preview, QString("%1-%2-previa.png").arg(FShot, 2, 10, QChar('0')).arg(AStep));
    --FShot;
    const QString dir = qEnvironmentVariable("ZUV_SCREENSHOT_DIR") + "/pdf";
    QDir().mkpath(dir);
    const QString path = dir + "/" + AStep + ".pdf";
    QFile::remove(path);
    QString proposed;
    Answer("QFileDialog", [&proposed, path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // The dialog lists each file's date as the system locale writes it: in Portuguese, not "18 Dec 2026".
        const QString data =
            QLocale::system().toString(QDateTime(QDate(2026, 12, 18), QTime(3, 54)), QLocale::ShortFormat);
        if (data != "18/12/2026 03:54")
            Fail("Qt's file dialog writes a date as " + data);
        const QStringList files = dialog->selectedFiles();
        proposed = files.isEmpty() ? QString() : QFileInfo(files.first()).fileName();
        // The name typed over the one proposed, as the clerk types it.
        auto* nome = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!nome)
            Fail("the save dialog has no file name field");
        nome->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    QMetaObject::invokeMethod(Child<QAction>(preview, "actExportPdf"), "trigger", Qt::QueuedConnection);
    Await("the PDF of " + AStep, [&] { return QFileInfo(path).size() > 0; });
    Say("preview " + title + ": PDF proposed as " + proposed);
    if (proposed.startsWith("frx"))
        Fail("the PDF of " + AStep + " is proposed as " + proposed);
    // The preview's tab closes, as the clerk closes it once printed.
    for (QWidget* w = preview; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            QPointer<QMdiSubWindow> tab(sub);
            sub->close();
            Await("the preview's tab to close", [&] { return !tab || !tab->isVisible(); });
            break;
        }
    if (!qobject_cast<QMdiSubWindow*>(preview->parentWidget()))
        preview->close();
    return path;
}

QStringList TWalk::Barcodes(const QString& APdf) {
    QTemporaryDir dir;
    QProcess::execute("pdftoppm", {"-r", "200", "-png", APdf, dir.path() + "/pagina"});
    QStringList symbols;
    for (const QString& page : QDir(dir.path()).entryList({"*.png"}, QDir::Files, QDir::Name)) {
        QProcess zbar;
        zbar.start("zbarimg", {"--quiet", "--raw", "-Sdisable", "-Si25.enable", "-Sqrcode.enable",
                               dir.path() + "/" + page});
        zbar.waitForFinished(30000);
        for (const QString& line :
             QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            symbols << line.trimmed();
    }
    return symbols;
}

// The service invoice: its taker and the revenue of the ISS first, the parameters that name that revenue and
// the national environment's credentials, then the invoice saved, issued (transmitted on the way) and
// printed.
bool TWalk::Invoice() {
    if (!Register("MenuReceitas", "FCadReceitas", "receita-iss",
                  {{"ed_codigo_orcamento", "1113.05.00"},
                   {"ed_descricao", "ISSQN"},
                   {"ed_tipo", "I"},
                   {"ed_aliquota", "2,00"},
                   {"ed_possui_teto", "N"},
                   {"ed_convenio", "1"}}))
        return false;
    const QString iss = SavedCode("FCadReceitas");
    if (!Register("MenuReceitas", "FCadReceitas", "receita-tll",
                  {{"ed_codigo_orcamento", "1121.01.00"},
                   {"ed_descricao", "TAXA DE LICENÇA E LOCALIZAÇÃO"},
                   {"ed_tipo", "V"},
                   {"ed_aliquota", "80,00"},
                   {"ed_possui_teto", "N"},
                   {"ed_convenio", "1"}}))
        return false;
    const QString tll = SavedCode("FCadReceitas");
    if (!Register("MenuTomadores", "FCadTomadores", "tomador",
                  {{"ed_tipo", "J"},
                   {"ed_nome", "COMERCIO PRIVADO TOMADOR SA"},
                   {"ed_cpf_cnpj", "04252011000110"},
                   {"ed_orgao_publico", "N"},
                   {"ed_uf", "SP"},
                   {"ed_cidade", "3550308"},
                   {"ed_logradouro", "2"},
                   {"ed_numero", "20"},
                   {"ed_bairro", "2"},
                   {"ed_cep", "01001000"}}))
        return false;
    const QString tomador = SavedCode("FCadTomadores");

    QWidget* p = Menu("MenuParametrosEmpresa", "ParametrosEmpresa");
    Type(p, "ed_iss", iss);
    Type(p, "ed_tll", tll);
    Type(p, "ed_adn_api_ambiente", "2");
    Type(p, "ed_adn_api_client_id", "zuv-municipio");
    Type(p, "ed_adn_api_client_secret", "segredo-de-teste");
    Pause(200);
    Shot(p, QString("%1-parametros-receitas-nfse-preenchidos.png").arg(FShot + 1, 2, 10, QChar('0')));
    Save(p);
    if (!Done("parametros-receitas-nfse"))
        return false;

    QWidget* lista = Menu("MenuNotaFiscal", "FNotasFiscais");
    Click(lista, "btNova");
    Await("the invoice's form", [&] { return Find("FCadNotaFiscal") != nullptr; });
    Pause(300);
    QWidget* f = Find("FCadNotaFiscal");
    Type(f, "ed_prestador", "1");
    ExpectLabel(f, "lb_prestador", "COMERCIO PRIMEIRO DIA LTDA");
    Type(f, "ed_servico", "1");
    Type(f, "ed_tomador", tomador);
    ExpectLabel(f, "lb_tomador", "COMERCIO PRIVADO TOMADOR SA");
    Type(f, "ed_data_vencimento", Dia(30));
    Type(f, "ed_tipo_recibo", "B");
    Type(f, "ed_servico_descricao", "DESENVOLVIMENTO DO SISTEMA DE PROTOCOLO");
    Type(f, "ed_servico_unidade", "UN");
    Type(f, "ed_servico_quantidade", "1");
    Type(f, "ed_servico_valor", "1000,00");
    Click(f, "bt_adicionar_servico");
    ExpectLabel(f, "lbTotalServicos", "R$ 1.000,00");
    ExpectLabel(f, "lbTotalNota", "R$ 1.000,00");
    Pause(300);
    Shot(f, QString("%1-nota-preenchida.png").arg(FShot + 1, 2, 10, QChar('0')));
    // The save closes the form and asks how to issue the invoice: with its slip.
    Answer("FImprimirNotaFiscal", [this](QWidget* w) {
        Type(w, "ed_nota", "S");
        Type(w, "ed_dam", "S");
        Shot(w, QString("%1-nota-opcoes-impressao.png").arg(FShot + 1, 2, 10, QChar('0')));
        Click(w, "btEmitir", false);
        return true;
    });
    Save(f);
    const QString pdf = PrintPdf("nota-emitida");
    const QStringList barras = Barcodes(pdf);
    Say("invoice barcodes: " + barras.join(" "));
    // The slip's barcode is the typed line without its check digits (one after each block of eleven).
    const QString texto = PdfText(pdf);
    const QRegularExpression linha("(\\d{11})-\\d (\\d{11})-\\d (\\d{11})-\\d (\\d{11})-\\d");
    const QRegularExpressionMatch m = linha.match(texto);
    if (!m.hasMatch())
        Fail("the invoice's slip shows no typed line");
    const QString digitos = m.captured(1) + m.captured(2) + m.captured(3) + m.captured(4);
    if (!barras.contains(digitos))
        Fail("the slip's barcode does not read back as its typed line " + digitos + ": " + barras.join(" "));
    if (!texto.contains("COMERCIO PRIVADO TOMADOR SA") || !texto.contains("1.000,00"))
        Fail("the invoice does not show its taker and value: " + texto.left(600));
    // The list shows the invoice transmitted to the national environment.
    lista = Find("FNotasFiscais");
    if (!lista)
        Fail("the invoice list closed");
    if (!Done("nota-transmitida", lista))
        return false;
    return true;
}

// The business permit of the taxpayer: its type registered first, the permit saved, issued and printed.
bool TWalk::Permit() {
    if (!Register("MenuTipoAlvara", "FCadTipoAlvara", "tipo-alvara",
                  {{"ed_descricao", "ALVARÁ DE FUNCIONAMENTO"}}))
        return false;
    const QString tipo = SavedCode("FCadTipoAlvara", "ed_id_tipo_alvara");
    Click(Menu("MenuAlvara", "FAlvaras"), "bt_Novo");
    Await("the permit's form", [&] { return Find("FCadAlvara") != nullptr; });
    Pause(300);
    QWidget* f = Find("FCadAlvara");
    Type(f, "ed_data_vencimento", Dia(30));
    Type(f, "ed_tipo_alvara", tipo);
    ExpectLabel(f, "lb_tipo_alvara", "ALVARÁ DE FUNCIONAMENTO");
    Type(f, "ed_contribuinte", "1");
    ExpectLabel(f, "lb_contribuinte", "COMERCIO PRIMEIRO DIA LTDA");
    Type(f, "ed_valor_base_calculo", "50,00");
    Pause(300);
    Shot(f, QString("%1-alvara-preenchido.png").arg(FShot + 1, 2, 10, QChar('0')));
    // Saved, the form closes and the list offers to issue the permit: its print options, then its preview.
    Answer("FImprimirAlvara", [this](QWidget* w) {
        Shot(w, QString("%1-alvara-opcoes-impressao.png").arg(FShot + 1, 2, 10, QChar('0')));
        Click(w, "btEmitir", false);
        return true;
    });
    Save(f);
    PrintPdf("alvara-emitido");
    QWidget* lista = Find("FAlvaras");
    if (!lista)
        Fail("the permit list closed");
    return Done("alvara", lista);
}

// The transfer-tax declaration of a company buying the taxpayer's property: the revenue of the ITBI in the
// parameters, the registry of deeds and the buyer registered first, then the declaration saved, issued and
// printed. The printed form names the registry chosen, its long name whole, for a private instrument too.
bool TWalk::Transfer() {
    if (!Register("MenuReceitas", "FCadReceitas", "receita-itbi",
                  {{"ed_codigo_orcamento", "1112.08.00"},
                   {"ed_descricao", "ITBI"},
                   {"ed_tipo", "I"},
                   {"ed_aliquota", "2,00"},
                   {"ed_possui_teto", "N"},
                   {"ed_convenio", "1"}}))
        return false;
    const QString receita = SavedCode("FCadReceitas");
    QWidget* p = Menu("MenuParametrosEmpresa", "ParametrosEmpresa");
    Type(p, "ed_itbi", receita);
    Save(p);
    if (!Done("parametros-receita-itbi"))
        return false;
    const QString registro = QStringLiteral(
        "CARTÓRIO DO 1º OFÍCIO DE REGISTRO DE IMÓVEIS, TÍTULOS E DOCUMENTOS DA COMARCA DA CAPITAL");
    if (!Register("MenuTabelaCartorios", "FCadCartorios", "cartorio", {{"ed_nome", registro}}))
        return false;
    const QString cartorio = SavedCode("FCadCartorios");
    if (!Register("MenuCadastroEconomico", "CadContribuintes", "contribuinte-adquirente",
                  {{"ed_tipo", "J"},
                   {"ed_cpf_cnpj", "19131243000197"},
                   {"ed_nome", "IMOBILIARIA COMPRADORA LTDA"},
                   {"ed_servico", "1"},
                   {"ed_simples", "N"},
                   {"ed_autonomo", "N"},
                   {"ed_porte_empresa", "1"},
                   {"ed_tll_area_comercial", "20"},
                   {"ed_uf", "SP"},
                   {"ed_cidade", "3550308"},
                   {"ed_logradouro", "2"},
                   {"ed_numero", "30"},
                   {"ed_bairro", "2"},
                   {"ed_cep", "01001000"}},
                  "FCadastroEconomico"))
        return false;
    // The register closes once saved: the buyer is the second taxpayer, after the one of the first steps.
    const QString adquirente = "2";

    // The declaration's form is a modal dialog with a text box (its observation), not an error report: it is
    // filled and saved as the list opens it.
    FWindows << "FCadITBI";
    Answer("FCadITBI", [this, adquirente, cartorio](QWidget* f) {
        Type(f, "ed_data_transacao", Dia());
        Type(f, "ed_data_vencimento", DiaUtil(30));
        Type(f, "ed_natureza_transacao", "01");
        // The taxpayer's property, the first of the register.
        Type(f, "ed_inscricao", "1");
        ExpectLabel(f, "lb_proprietario", "COMERCIO PRIMEIRO DIA LTDA");
        Type(f, "ed_adquirente", adquirente);
        ExpectLabel(f, "lb_adquirente", "IMOBILIARIA COMPRADORA LTDA");
        Type(f, "ed_tipo_instrumento", "1");
        Type(f, "ed_transmitindo_totalidade_imovel", "S");
        Type(f, "ed_cartorio", cartorio);
        ExpectLabel(f, "lb_cartorio", "REGISTRO DE IMÓVEIS");
        Type(f, "ed_cartorio_matricula", "12345");
        Type(f, "ed_houve_corretagem", "N");
        Type(f, "ed_valor_transacao", "150000,00");
        Pause(300);
        Shot(f, QString("%1-itbi-preenchido.png").arg(FShot + 1, 2, 10, QChar('0')));
        // Saved, the form closes and the list offers to issue the declaration: its print options, then its
        // preview.
        Answer("FImprimirITBI", [this](QWidget* w) {
            Shot(w, QString("%1-itbi-opcoes-impressao.png").arg(FShot + 1, 2, 10, QChar('0')));
            Click(w, "btEmitir", false);
            return true;
        });
        Click(f, "btSalvar", false);
        return true;
    });
    Click(Menu("MenuITBI", "FITBIs"), "bt_Novo");
    const QString texto = PdfText(PrintPdf("itbi-emitido"));
    // The registry whatever the instrument, its name whole (a long one wraps onto the next line).
    const QString corrido = QString(texto).replace(QRegularExpression("\\s+"), " ");
    if (!corrido.contains("Cartório: " + registro))
        Fail("the declaration does not name its registry of deeds: " + texto.left(1500));
    if (!corrido.contains("Instrumento: PARTICULAR") || !corrido.contains("IMOBILIARIA COMPRADORA LTDA"))
        Fail("the declaration does not show its instrument and buyer: " + texto.left(1500));
    QWidget* lista = Find("FITBIs");
    if (!lista)
        Fail("the declaration list closed");
    return Done("itbi", lista);
}

// The clearance certificate of the taxpayer, whose slips are not yet due: negative, printed.
bool TWalk::Certificate() {
    QWidget* lista = Menu("MenuCertidaoNegativa", "FCertidoesNegativas");
    Answer("FCadCertidaoNegativa", [this](QWidget* w) {
        Type(w, "ed_contribuinte", "1");
        Shot(w, QString("%1-certidao-preenchida.png").arg(FShot + 1, 2, 10, QChar('0')));
        Click(w, "bt_emitir", false);
        return true;
    });
    Click(lista, "bt_Nova");
    const QString conteudo = PdfText(PrintPdf("certidao-emitida"));
    if (!conteudo.contains("COMERCIO PRIMEIRO DIA LTDA") || !conteudo.contains("REGULARIDADE"))
        Fail("the certificate does not name the taxpayer: " + conteudo.left(300));
    return Done("certidao", Find("FCertidoesNegativas"));
}

// One listing of each report menu, over the current month.
bool TWalk::Listings() {
    const QDate hoje = QDate::currentDate();
    const QString inicio = QDate(hoje.year(), hoje.month(), 1).toString("ddMMyyyy");
    const QString fim = QDate(hoje.year(), hoje.month(), hoje.daysInMonth()).toString("ddMMyyyy");
    struct RListagem {
        const char* Menu;
        const char* Dialogo; // nullptr: the listing has no choices
        const char* Passo;
        const char* Esperado;      // a text the listing shows ("" none)
        const char* Operador = ""; // the value listing's comparison with 1.000,00
        const char* Ausente = "";  // a text the listing must not show ("" none)
    };
    // The value listing's totals follow the invoices it lists: the day's invoice of 1.000,00 with its ISS of
    // 20,00 when it passes the value, no totals when it does not.
    const RListagem listagens[] = {
        {"MenuRelReceitas", "FEscolherPeriodo", "relatorio-receitas", "ISSQN"},
        {"MenuRelNotaFiscalEmitidas", "FEscolherPeriodo", "relatorio-notas", "COMERCIO PRIVADO TOMADOR SA"},
        {"MenuRelNotaFiscalEmitidasValor", "FEscolherPeriodoValorNotasEmitidas", "relatorio-notas-valor",
         "VALOR TOTAL DAS RECEITAS: 20,00", ">="},
        {"MenuRelNotaFiscalEmitidasValor", "FEscolherPeriodoValorNotasEmitidas",
         "relatorio-notas-valor-acima", "QUANTIDADE DE NOTAS EMITIDAS: 0", ">", "Total Por Receitas"},
        {"MenuRelAlvarasEmitidos", "FEscolherPeriodo", "relatorio-alvaras", "ALVARÁ DE FUNCIONAMENTO"},
        {"MenuRelITBIsEmitidos", "FEscolherPeriodo", "relatorio-itbis", "ITBIs Emitidos"},
        {"MenuRelHabiteEmitidos", "FEscolherPeriodo", "relatorio-habites", "Habite-se Emitidos"},
        {"MenuRelDAMsEmitidos", "FEscolherPeriodo", "relatorio-dams", "COMERCIO PRIMEIRO DIA LTDA"},
        {"MenuRelIPTUImovel", "FEscolherPeriodoIPTU", "relatorio-iptu", "COMERCIO PRIMEIRO DIA LTDA"},
        {"MenuRelContribuinteTipoRegime", "FRelatorioContribuinte", "relatorio-contribuintes",
         "COMERCIO PRIMEIRO DIA LTDA"},
        {"MenuRelImoveisLogradouros", nullptr, "relatorio-logradouros", "RUA DAS FLORES"},
    };
    for (const RListagem& l : listagens) {
        QAction* item = Main()->findChild<QAction*>(l.Menu);
        if (!item)
            Fail(QString("no menu item ") + l.Menu + " for this user");
        Say("menu " + item->text());
        const QString passo = l.Passo;
        const QString operador = l.Operador;
        if (l.Dialogo)
            Answer(l.Dialogo, [this, hoje, inicio, fim, passo, operador](QWidget* w) {
                if (w->objectName() == "FEscolherPeriodoValorNotasEmitidas") {
                    Type(w, "ed_data1", inicio);
                    Type(w, "ed_data2", fim);
                    Type(w, "cb_operador", operador);
                    Type(w, "ed_valor", "1000,00");
                } else if (w->objectName() == "FEscolherPeriodo") {
                    Type(w, "edInicial", inicio);
                    Type(w, "edFinal", fim);
                    // The slips listing by origin: every origin.
                    if (auto* origens = w->findChild<QListWidget*>("ckReceitas"))
                        for (int i = 0; i < origens->count(); ++i)
                            origens->item(i)->setCheckState(Qt::Checked);
                } else if (w->objectName() == "FEscolherPeriodoIPTU") {
                    // The taxpayer's slips launched of the year's exercise (the range is of exercises).
                    Type(w, "ed_data1", QDate(hoje.year(), 1, 1).toString("ddMMyyyy"));
                    Type(w, "ed_data2", QDate(hoje.year(), 12, 31).toString("ddMMyyyy"));
                    Type(w, "cb_situacao", "L");
                    Child<QAbstractButton>(w, "rb_contribuinte")->click();
                    Type(w, "ed_cod_contribuinte", "1");
                } else if (w->objectName() == "FRelatorioContribuinte") {
                    Type(w, "cbSimples", "T");
                }
                Shot(w, QString("%1-%2-escolha.png").arg(FShot + 1, 2, 10, QChar('0')).arg(passo));
                Click(w, w->findChild<QAbstractButton*>("btOk") ? "btOk" : "bt_ok", false);
                return true;
            });
        QMetaObject::invokeMethod(item, "trigger", Qt::QueuedConnection);
        const QString texto = PdfText(PrintPdf(passo));
        // The documents of the day stand in the listings that cover them.
        const QString esperado = l.Esperado;
        if (!esperado.isEmpty() && !texto.contains(esperado))
            Fail("the listing " + passo + " lacks \"" + esperado + "\": " + texto.left(600));
        const QString ausente = l.Ausente;
        if (!ausente.isEmpty() && texto.contains(ausente))
            Fail("the listing " + passo + " shows \"" + ausente + "\": " + texto.left(1200));
        if (!Done(passo))
            return false;
    }
    return true;
}

} // namespace zuv_first_day
