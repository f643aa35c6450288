#pragma once
// Qt's own Italian texts for the standard buttons and dialogs (message box
// buttons, file dialogs, input dialogs), from the translations that come
// with Qt (Debian package qt6-translations-l10n).

namespace ui {

// Installs Qt's Italian translation in the running application, once per
// process (the host and the library may both ask); true when it is in
// place. Without a QCoreApplication, or without the translation files,
// it does nothing and returns false.
bool caricaTraduzioniQt();

} // namespace ui
