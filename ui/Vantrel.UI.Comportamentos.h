// What every window of the program does alike, whatever its class: the focused editor takes the entering
// colours (TCores), and a box with text in it that takes the focus from the keyboard or from the program has
// its text selected, so that the clerk's digits replace what it held instead of following it.
#pragma once

class QWidget;

namespace Zuv::Ui {

// Installs the behaviours on the application object, once for each application object; the shell calls it
// at start and the base windows when they are built, so a test that makes only a plain dialog calls it too.
void InstalarComportamentosComuns();

// The editor a focus event of AWidget is about: a combo box or spin box for the line edit inside it, the
// widget itself otherwise; null for a cell editor of a grid or list (the grid keeps its own look).
QWidget* EditorDoFoco(QWidget* AWidget);

} // namespace Zuv::Ui
