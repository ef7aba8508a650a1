// Entry of the GUI test programs: one application object for all tests.
#include "desktop/application.h"
#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    larendo::desktop::prepareApplication();
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    larendo::desktop::installFontSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
