#include "programsetup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// The resources live in this static library: they are registered before
// use, outside any namespace as Qt asks.
static void initResources()
{
    Q_INIT_RESOURCE(reelsiftgui);
}

namespace {

QTranslator *installed(QTranslator *translator)
{
    QCoreApplication::installTranslator(translator);
    return translator;
}

QTranslator *loaded(const QLocale &locale, const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, name, QStringLiteral("_"), folder))
        return installed(translator);
    delete translator;
    return nullptr;
}

} // namespace

void setProgramIcon()
{
    initResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/reelsift-gui.svg")));
}

QList<QTranslator *> installTranslations(const QLocale &locale)
{
    initResources();
    const QString own = QStringLiteral(":/translations");
    QList<QTranslator *> translators;
    // The last one installed is asked first: the locale's own words before
    // the English plurals.
    for (QTranslator *translator :
         {loaded(QLocale(QLocale::English), QStringLiteral("reelsift-gui"), own),
          loaded(locale, QStringLiteral("qtbase"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)),
          locale.language() == QLocale::English ? nullptr : loaded(locale, QStringLiteral("reelsift-gui"), own)}) {
        if (translator)
            translators << translator;
    }
    return translators;
}
