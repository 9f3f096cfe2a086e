// Every file dialog of the program, opened for real from its window, and the folder it opens in: the clerk's
// documents folder (the home folder without one) the first time, then the folder of the last file of its
// kind, also in a later run; never the program's own folder nor the working folder. The database folder and
// the DIRF's output open in the folder their window names.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include "Platform.Report.Prepared.h"
#include "Platform.Report.Preview.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.IniFiles.h"
#include "Zuv.Dam.Host.h"
#include "UDialogUtils.Grid.h"
#include "UFArquivoRetorno.h"
#include "UFConfiguracaoConexaoCliente.h"
#include "UFDirfAnual.h"
#include "UFImportaCNAE.h"
#include "UFParametrosEmpresa.h"
#include "Vantrel.UI.Arquivos.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Ui.Dam.Registration.h"

namespace {

QApplication& AplicacaoDialogos() {
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// The folder of each file dialog that shows while AAbrir runs; the dialog is cancelled.
QStringList PastasAbertas(const std::function<void()>& AAbrir) {
    QStringList pastas;
    QPointer<QFileDialog> visto;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible() && d != visto) {
                visto = d;
                pastas << QDir(d->directory().absolutePath()).canonicalPath();
                d->reject();
            }
    });
    vigia.start(10);
    AAbrir();
    vigia.stop();
    return pastas;
}

QString Canonica(const QString& APasta) {
    return QDir(APasta).canonicalPath();
}

class DialogosDeArquivo : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    DialogosDeArquivo() { AplicacaoDialogos(); }
};

} // namespace

TEST_F(DialogosDeArquivo, EveryFileDialogOpensInTheClerksFolderThenWhereTheLastFileOfItsKindWas) {
    Zuv::Ui::Dam::RegisterDamUiClasses();
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString padrao =
        Canonica(!documentos.isEmpty() && QDir(documentos).exists() ? documentos : QDir::homePath());
    QTemporaryDir ultimas;
    ASSERT_TRUE(ultimas.isValid());
    const auto provedor = [this] { return Conexao(); };

    Zuv::Ui::Dam::TFArquivoRetorno retorno(nullptr, provedor);
    Zuv::Ui::Registers::TFParametrosEmpresa parametros(nullptr, provedor);
    Zuv::Ui::TFImportaCNAE cnae;
    auto relatorio = std::make_shared<Platform::Report::TPreparedReport>();
    relatorio->Name = "frxLogradouros";
    relatorio->Pages.resize(1);
    Platform::Report::TReportPreview previa(relatorio);
    ASSERT_TRUE(QDir().mkpath(ultimas.filePath(QStringLiteral("banco"))));
    const QString banco = Canonica(ultimas.filePath(QStringLiteral("banco")));
    const QString config = ultimas.filePath(QStringLiteral("config.ini"));
    Zuv::Ui::TFConfiguracaoConexaoCliente conexao(nullptr, config.toStdString());
    ASSERT_TRUE(QDir().mkpath(ultimas.filePath(QStringLiteral("dirf"))));
    const QString saidaDirf = Canonica(ultimas.filePath(QStringLiteral("dirf")));
    Zuv::Ui::Dirf::RDirfAmbiente ambiente;
    ambiente.Usuario = "admin";
    ambiente.Conexao = Conexao();
    ambiente.VerificarPermissao = [](const std::string&) {};
    ambiente.DataHoraServidor = [] { return Platform::Rtl::EncodeDate(2026, 12, 28); };
    ambiente.PastaSaida = saidaDirf.toStdString() + "/";
    Zuv::Ui::Dirf::TFDirfAnual dirf(nullptr, ambiente);

    struct RDialogo {
        const char* Nome;
        const char* Chave; // the kind whose last folder it opens in; null: the window names its folder
        QString Primeira;  // where it opens the first time
        std::function<void()> Abrir;
    };
    const std::vector<RDialogo> dialogos = {
        {"arquivo de retorno do banco", "retorno", padrao, [&] { retorno.btEscolherArquivo->click(); }},
        {"exportação dos DAMs", "exportacao", padrao,
         [] {
             Zuv::Dam::DamHost().EscolherArquivoSalvar("Salvar arquivo como", "Arquivo texto|*.txt", "txt",
                                                       "DAMs.txt");
         }},
        {"logomarca do município", "logomarca", padrao,
         [&] {
             auto* botao = parametros.findChild<QPushButton*>(QStringLiteral("SpeedButton1"));
             ASSERT_NE(botao, nullptr);
             botao->setEnabled(true);
             botao->click();
         }},
        {"planilha do CNAE", "cnae", padrao, [&] { cnae.EscolherArquivo(); }},
        {"exportação de grade para XLSX", "planilha", padrao,
         [] { Zuv::Ui::TGridUtils::EscolherArquivo("Logradouros.xlsx"); }},
        {"PDF da pré-visualização", nullptr, padrao,
         [&] {
             auto* acao = previa.findChild<QAction*>(QStringLiteral("actExportPdf"));
             ASSERT_NE(acao, nullptr);
             acao->trigger();
         }},
        {"pasta do banco de dados", nullptr, banco,
         [&] {
             conexao.ed_pasta->setText(banco);
             conexao.bt_pasta->click();
         }},
        {"arquivo da DIRF", nullptr, saidaDirf,
         [&] { dirf.DialogoSalvar(saidaDirf.toStdString(), "DIRF2026.txt"); }},
    };
    const QString programa = Canonica(QCoreApplication::applicationDirPath());
    const QString trabalho = Canonica(QDir::currentPath());
    for (const RDialogo& d : dialogos) {
        SCOPED_TRACE(d.Nome);
        const QStringList pastas = PastasAbertas(d.Abrir);
        ASSERT_EQ(pastas.size(), 1);
        EXPECT_EQ(pastas.front(), d.Primeira);
        if (d.Primeira != programa) {
            EXPECT_NE(pastas.front(), programa);
        }
        if (d.Primeira != trabalho) {
            EXPECT_NE(pastas.front(), trabalho);
        }
        if (!d.Chave)
            continue;
        // A file of the kind chosen in another folder: the next dialog of the kind opens there.
        const QString outra = ultimas.filePath(QString::fromLatin1(d.Chave));
        ASSERT_TRUE(QDir().mkpath(outra));
        Zuv::Ui::LembrarPastaDosArquivos(d.Chave, QDir(outra).filePath(QStringLiteral("escolhido.txt")));
        EXPECT_EQ(PastasAbertas(d.Abrir), QStringList{Canonica(outra)});
    }
}

// The folders are kept between runs in the file the shell names: a later run opens where the last one was.
TEST_F(DialogosDeArquivo, TheLastFoldersAreKeptForTheNextRun) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string arquivo = dir.filePath(QStringLiteral("dados/pastas.ini")).toStdString();
    const QString anterior = dir.filePath(QStringLiteral("retornos-de-ontem"));
    ASSERT_TRUE(QDir().mkpath(anterior));
    {
        Platform::Rtl::ForceDirectories(Platform::Rtl::ExtractFilePath(arquivo));
        Platform::Rtl::TMemIniFile ini(arquivo);
        ini.WriteString("Pastas", "teste-retorno-ontem", anterior.toStdString());
        ini.UpdateFile();
    }
    Zuv::Ui::GuardarPastasEm(arquivo);
    EXPECT_EQ(Canonica(Zuv::Ui::PastaDosArquivos("teste-retorno-ontem")), Canonica(anterior));
    const QString hoje = dir.filePath(QStringLiteral("retornos-de-hoje"));
    ASSERT_TRUE(QDir().mkpath(hoje));
    Zuv::Ui::LembrarPastaDosArquivos("teste-retorno-hoje", QDir(hoje).filePath(QStringLiteral("r.ret")));
    Zuv::Ui::GuardarPastasEm("");
    const Platform::Rtl::TMemIniFile lido(arquivo);
    EXPECT_EQ(Canonica(QString::fromStdString(lido.ReadString("Pastas", "teste-retorno-hoje", ""))),
              Canonica(hoje));
}
