// The yardstick of the start-up benchmark: the least a Qt program does to put
// a window like the title screen (same title, same size) on the screen.
#include <QApplication>
#include <QDialog>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Титульный лист"));
    dialog.setFixedSize(612, 655);
    dialog.show();
    return app.exec();
}
