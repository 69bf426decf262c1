// The toolkit's own texts (file dialogs, calendars, the standard buttons
// and context menus of its controls) in the desktop's language, Chinese
// where the desktop names none or one the toolkit has no translation for,
// from the distribution's translations of Qt.
#pragma once

#include <QLocale>
#include <QTranslator>

namespace ui {

// Installs the toolkit's translation for the desktop's language (or
// Chinese) into the running application, which owns it, and makes that
// language the default locale of dates and numbers. The translator, whose
// language() names the one chosen; null when none could be loaded (the
// locale is set all the same).
QTranslator* LoadQtTranslations(const QLocale& desktop = QLocale::system());

}  // namespace ui
