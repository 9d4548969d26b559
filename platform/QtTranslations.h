// Qt's own strings (its standard dialogs, the text boxes' context menus) in Russian, as
// the rest of the program speaks, whatever the desktop's language: Qt's translation
// catalogue (Debian's qt6-translations-l10n). Only a context menu or a dialog shows them,
// so the catalogue is loaded when the first of those opens.
#pragma once

// Loads the catalogue once; later calls do nothing. Returns whether it is loaded (false
// where it is not installed: Qt's strings then stay in English).
bool LoadQtTranslations();
