// The program's file dialogs and the folders they open in. Each kind of file (AChave: "retorno",
// "exportacao", "logomarca", "cnae", "planilha") opens in the folder of the last file of that kind the clerk
// chose, kept between runs once the shell names the file that keeps them, else in the clerk's documents
// folder, else in the home folder; never in the program's own folder nor in the working folder.
#pragma once
#include <string>
#include <QString>

class QWidget;

namespace Zuv::Ui {

QString PastaDosArquivos(const char* AChave);
// Keeps the folder of AArquivo for its kind (nothing for an empty name: a cancelled dialog).
void LembrarPastaDosArquivos(const char* AChave, const QString& AArquivo);
// The file that keeps the folders between runs (an INI file of the clerk's own data folder); "" keeps them
// for the run only. The folders it holds are read at once.
void GuardarPastasEm(const std::string& AArquivo);

// The open dialog: the chosen file, "" when cancelled.
QString EscolherArquivoParaAbrir(QWidget* APai, const char* AChave, const QString& ATitulo,
                                 const QString& AFiltro);
// The save dialog proposing ANome (a bare name goes into the kind's folder); "" when cancelled. An existing
// file is asked about before it is replaced unless AConfirmarSubstituicao is false.
QString EscolherArquivoParaSalvar(QWidget* APai, const char* AChave, const QString& ATitulo,
                                  const QString& ANome, const QString& AFiltro, const QString& ASufixo = {},
                                  bool AConfirmarSubstituicao = true);

// The folder dialog: it opens in AInicial when that folder exists, else in the kind's folder; "" when
// cancelled.
QString EscolherPasta(QWidget* APai, const char* AChave, const QString& ATitulo, const QString& AInicial);

} // namespace Zuv::Ui
