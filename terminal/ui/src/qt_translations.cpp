#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace ui {
namespace {

// The translation of the toolkit's widgets for the language; null when
// the distribution has none.
QTranslator* LoadFor(const QLocale& language) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(language, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return translator;
  }
  delete translator;
  return nullptr;
}

}  // namespace

QTranslator* LoadQtTranslations(const QLocale& desktop) {
  QLocale language = desktop;
  QTranslator* translator = desktop.language() == QLocale::C ? nullptr : LoadFor(desktop);
  if (translator == nullptr) {
    language = QLocale(QLocale::Chinese, QLocale::China);
    translator = LoadFor(language);
  }
  // Day and month names come with the locale, translation or none.
  QLocale::setDefault(language);
  if (translator != nullptr) QCoreApplication::installTranslator(translator);
  return translator;
}

}  // namespace ui
