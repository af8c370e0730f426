#pragma once
// The program's texts in the user's language. English is the language of the sources; the Romanian
// texts (of the program's own widgets and of the few Qt dialogs and menus the program shows, for
// which Qt ships no Romanian) are built into the program from translations/*.ts.
#include <QLocale>

namespace brindlo::ui {

// Installs into the application the translations for the locale's languages, replacing any installed
// before; a language without translations (English, C) leaves the source texts. Returns whether a
// translation was found. Call it on the GUI thread, before the windows are created.
bool installTranslations(const QLocale& locale = QLocale::system());

} // namespace brindlo::ui
