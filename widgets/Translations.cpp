/*
 * Loads and installs translators for the program's catalogue and Qt's from the ':/i18n' resources.
 * Each translator is kept in a static slot so that a later call can remove and replace it.
 */
#include "widgets/Translations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <array>
#include <memory>

namespace brindlo::ui {

namespace {

// The program's own texts and the Qt dialogs' texts, each from its compiled catalogue.
constexpr std::array<const char*, 2> kCatalogues = {"brindlo", "qt"};

std::array<std::unique_ptr<QTranslator>, kCatalogues.size()>& installed() {
    // A function-local static, so the translators outlive each call: QCoreApplication keeps only
    // pointers to installed translators.
    static std::array<std::unique_ptr<QTranslator>, kCatalogues.size()> translators;
    return translators;
}

} // namespace

bool installTranslations(const QLocale& locale) {
    bool found = false;
    for (std::size_t i = 0; i < kCatalogues.size(); ++i) {
        std::unique_ptr<QTranslator>& slot = installed()[i];
        if (slot) {
            // The old translator is removed before a new one is loaded, so a locale without
            // translations falls back to the source texts.
            QCoreApplication::removeTranslator(slot.get());
            slot.reset();
        }
        auto translator = std::make_unique<QTranslator>();
        // Tries the locale's UI languages in order, e.g. brindlo_ro_RO.qm, then brindlo_ro.qm,
        // under ':/i18n'.
        if (translator->load(locale, QString::fromLatin1(kCatalogues[i]), QStringLiteral("_"),
                             QStringLiteral(":/i18n"))) {
            QCoreApplication::installTranslator(translator.get());
            slot = std::move(translator);
            found = true;
        }
    }
    return found;
}

} // namespace brindlo::ui
