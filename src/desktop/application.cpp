/*
 * Sets up the process around the application object: the environment and the default locale before
 * it exists, font substitutes and Russian translations once it does. installRussianTexts needs the
 * application instance, which becomes each translator's parent.
 */
#include "application.h"

#include "dialogs.h"
#include "platform/system.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace larendo::desktop {

void installFontSubstitutes()
{
    // When the named family is missing, the listed ones are tried in order.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Georgia"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

void prepareApplication()
{
    // A value the user already gave the variable is kept.
    if (platform::runningAsRoot() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // No Qt::AA_ShareOpenGLContexts: the browser's GL context is made with the browser (documentviewer.cpp).
    // The browser takes its own locale (context menu, error pages) from the default one.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Registers the lock-wait callback with the platform layer, before any shared file is touched.
    installLockWaitFeedback();
}

void installRussianTexts()
{
    // A catalogue with no Russian file is deleted, so its texts simply stay untranslated.
    for (const char *catalogue : {"qtbase", "qtwebengine"}) {
        auto *texts = new QTranslator(QCoreApplication::instance());
        if (texts->load(QLocale(QLocale::Russian), QString::fromLatin1(catalogue), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(texts);
        else
            delete texts;
    }
}

} // namespace larendo::desktop
