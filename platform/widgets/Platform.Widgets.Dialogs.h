// Message and question boxes in Portuguese, and the event-loop poster of the main-thread dispatcher.
#pragma once
#include <QString>

class QWidget;

namespace Platform::Widgets {

enum class TMessageIcon { Warning, Error, Information, Question };

// A dialog's captions in its own text colour, whatever style the window it opens over gives its labels.
void ContrasteProprio(QWidget& ADialog);
// A modal box with an "OK" button.
void MessageBox(QWidget* AParent, const QString& ATitle, const QString& AText, TMessageIcon AIcon);
// A modal box with "Sim" and "Não", the question icon and the given default; true for "Sim".
bool YesNoBox(QWidget* AParent, const QString& ATitle, const QString& AText, bool ADefaultYes);

// Installs, on the calling thread (the user interface's, with a QApplication made), the poster through which
// Platform::Rtl::TThread::Synchronize and Queue reach the Qt event loop; Uninstall removes it.
void InstallMainThreadDispatcher();
void UninstallMainThreadDispatcher();

} // namespace Platform::Widgets
