// The program's file dialogs and the folder each kind of file opens in.
#include "Vantrel.UI.Arquivos.h"
#include <map>
#include <mutex>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.IniFiles.h"

namespace Zuv::Ui {

namespace ArquivosDetalhe {

// Each dialog function takes its starting folder from the entry of its key, runs the dialog and,
// once a file or folder is accepted, records the folder under the same key. The entries live in
// one map shared by the process and guarded by a mutex; once a file name is set they are also
// written to an INI section. GuardarPastasEm has to run before a dialog for the folders of an
// earlier run to count in it. An empty result means nothing was chosen, and then nothing is
// recorded.
const char* const Secao = "Pastas";

struct TPastas {
    std::mutex Lock;
    std::map<std::string, QString> Lembradas;
    std::string Arquivo;
};

// Built on the first call, so it is ready whenever a caller needs it. The lock is not taken here:
// each caller holds Lock while it touches the other two fields.
TPastas& Pastas() {
    static TPastas pastas;
    return pastas;
}

// The system may name a documents folder that was never created, so its existence is tested before
// the home folder takes its place.
QString PastaPadrao() {
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documentos.isEmpty() && QDir(documentos).exists())
        return documentos;
    return QDir::homePath();
}

} // namespace ArquivosDetalhe

void GuardarPastasEm(const std::string& AArquivo) {
    auto& p = ArquivosDetalhe::Pastas();
    std::lock_guard lock(p.Lock);
    // Set before the file is read, so later choices are still written to it when the reading
    // fails.
    p.Arquivo = AArquivo;
    if (AArquivo.empty())
        return;
    try {
        const Platform::Rtl::TMemIniFile ini(AArquivo);
        // A folder chosen earlier in this run wins over the one in the file: with "retorno"
        // already in the map and "retorno" and "cnae" in the file, only "cnae" is taken.
        for (const auto& chave : ini.ReadSection(ArquivosDetalhe::Secao))
            if (!p.Lembradas.count(chave))
                p.Lembradas[chave] =
                    QString::fromStdString(ini.ReadString(ArquivosDetalhe::Secao, chave, ""));
    } catch (const std::exception&) {
        // A file that cannot be read keeps nothing: the dialogs open in the documents folder.
    }
}

QString PastaDosArquivos(const char* AChave) {
    auto& p = ArquivosDetalhe::Pastas();
    {
        // The lock ends with this block; the fallback below needs no shared state.
        std::lock_guard lock(p.Lock);
        const auto it = p.Lembradas.find(AChave);
        // A folder that is gone is passed over but stays in the map, so it serves again once it is
        // back.
        if (it != p.Lembradas.end() && !it->second.isEmpty() && QDir(it->second).exists())
            return it->second;
    }
    return ArquivosDetalhe::PastaPadrao();
}

void LembrarPastaDosArquivos(const char* AChave, const QString& AArquivo) {
    if (AArquivo.isEmpty())
        return;
    auto& p = ArquivosDetalhe::Pastas();
    std::lock_guard lock(p.Lock);
    const QString pasta = QFileInfo(AArquivo).absolutePath();
    p.Lembradas[AChave] = pasta;
    if (p.Arquivo.empty())
        return;
    try {
        // On a first run the folder of the INI file may not exist yet.
        Platform::Rtl::ForceDirectories(Platform::Rtl::ExtractFilePath(p.Arquivo));
        // Built from the existing file, as in GuardarPastasEm, so that writing one key keeps the
        // entries of the other kinds.
        Platform::Rtl::TMemIniFile ini(p.Arquivo);
        ini.WriteString(ArquivosDetalhe::Secao, AChave, pasta.toStdString());
        // The mode is octal: read and write for the owner alone.
        ini.UpdateFile(0600);
    } catch (const std::exception&) {
        // The folder is kept for this run; a file that cannot be written costs only the next run's start.
    }
}

QString EscolherArquivoParaAbrir(QWidget* APai, const char* AChave, const QString& ATitulo,
                                 const QString& AFiltro) {
    QFileDialog dialogo(APai, ATitulo, PastaDosArquivos(AChave), AFiltro);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    const QString arquivo = dialogo.selectedFiles().front();
    LembrarPastaDosArquivos(AChave, arquivo);
    return arquivo;
}

QString EscolherArquivoParaSalvar(QWidget* APai, const char* AChave, const QString& ATitulo,
                                  const QString& ANome, const QString& AFiltro, const QString& ASufixo,
                                  bool AConfirmarSubstituicao) {
    // An empty or absolute name stays as given; a bare one is joined to the kind's folder, so
    // "rem.txt" with "/dados" proposes "/dados/rem.txt".
    const QString proposto = ANome.isEmpty() || QFileInfo(ANome).isAbsolute()
                                 ? ANome
                                 : QDir(PastaDosArquivos(AChave)).filePath(ANome);
    QFileDialog dialogo(APai, ATitulo, proposto.isEmpty() ? PastaDosArquivos(AChave) : proposto, AFiltro);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    if (!ASufixo.isEmpty())
        dialogo.setDefaultSuffix(ASufixo);
    // Qt's option is the negative one, hence the negated parameter.
    dialogo.setOption(QFileDialog::DontConfirmOverwrite, !AConfirmarSubstituicao);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    const QString arquivo = dialogo.selectedFiles().front();
    LembrarPastaDosArquivos(AChave, arquivo);
    return arquivo;
}

QString EscolherPasta(QWidget* APai, const char* AChave, const QString& ATitulo, const QString& AInicial) {
    const QString inicial =
        !AInicial.isEmpty() && QDir(AInicial).exists() ? AInicial : PastaDosArquivos(AChave);
    QFileDialog dialogo(APai, ATitulo, inicial);
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    const QString pasta = dialogo.selectedFiles().front();
    // The folder itself is what the next dialog of the kind opens in.
    LembrarPastaDosArquivos(AChave, QDir(pasta).filePath(QStringLiteral(".")));
    return pasta;
}

} // namespace Zuv::Ui
