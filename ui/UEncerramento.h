// The program's end at the system's request: SIGTERM (sent at logout and shutdown) runs the close sequence on
// the user interface's thread instead of ending the process or the database client's connections under it.
#pragma once

namespace Zuv::Ui {

// Takes SIGTERM from here on (the signal only wakes the user interface's thread): a backup or restore that
// runs is waited for, every modal window is closed as its Cancel would, then the main window closes without
// questions and the program ends as the clerk's own close ends it. Call after the application object exists,
// and again once the database client was used (it installs a handler of its own that ends every connection,
// which this replaces).
void InstalarEncerramentoPorSinal();

} // namespace Zuv::Ui
