// The toolkit's own texts (file dialogs, calendars, the standard buttons
// and context menus of its controls) in the desktop's language, Chinese
// where the desktop names none or one the toolkit has no translation for,
// from the distribution's translations of Qt.
#pragma once

#include <QLocale>

namespace ui {

// Installs the toolkit's translation for the desktop's language (or
// Chinese) into the running application and makes that language the
// default locale of dates and numbers; the language chosen.
QLocale LoadQtTranslations(const QLocale& desktop = QLocale::system());

}  // namespace ui
