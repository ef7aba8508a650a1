/*
 * Checks that informationRequested returns the help text for --help or -h and the version line for
 * --version, wherever the option stands among the arguments. For no arguments, a folder, or a
 * look-alike such as --helpful it returns nothing, which means the program goes on to start.
 */
#include "platform/commandline.h"

#include <gtest/gtest.h>

using namespace larendo::platform;

// --help and --version answer wherever they stand; anything else is a course folder for the start.
TEST(CommandLine, HelpAndVersionAnswerOtherArgumentsStart)
{
    const QString help = informationRequested({QStringLiteral("--help")}).value_or(QString());
    EXPECT_TRUE(help.startsWith(QStringLiteral("Использование: larendo [ПАПКА_КУРСА]\n")));
    // The help must name both settings files, the course= setting and the --version option.
    for (const char *named :
         {"~/.config/larendo/larendo.conf", "/etc/xdg/larendo/larendo.conf", "course=", "--version"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(named))) << named;
    EXPECT_EQ(informationRequested({QStringLiteral("-h")}), help);
    EXPECT_EQ(informationRequested({QStringLiteral("/srv/larendo"), QStringLiteral("--help")}), help);
    EXPECT_EQ(informationRequested({QStringLiteral("--version")}),
              QStringLiteral("larendo %1\n").arg(programVersion()));
    EXPECT_FALSE(programVersion().isEmpty());
    for (const QStringList &start :
         {QStringList{}, QStringList{QStringLiteral("/srv/larendo")}, QStringList{QStringLiteral("--helpful")}})
        EXPECT_FALSE(informationRequested(start).has_value()) << start.join(u' ').toStdString();
}
