// Creating every window as the program entry does and, as the content view
// first comes in front, the browser with the start page, offscreen, in the
// bundled course. The start as a person sees it is bench/startup.sh.
#include "access/userlist.h"
#include "desktop/application.h"
#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "platform/codec.h"
#include "platform/course.h"
#include "platform/textfile.h"
#include "shell/contentview.h"
#include "shell/programwindows.h"
#include "shell/titlescreen.h"
#include "shell/viewstack.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

namespace {

void CreateWindowsAndLoadStartPage(benchmark::State &state)
{
    for (auto _ : state) {
        larendo::shell::TitleScreen titleScreen(nullptr);
        const larendo::shell::ProgramWindows windows =
            larendo::shell::createWindows(larendo::platform::Course(QDir::currentPath()));
        windows.mainWindow->switchViews(larendo::shell::ViewSwitch::SignedIn);
        QSignalSpy loaded(qobject_cast<QWebEngineView *>(windows.mainWindow->views()->content()->browser()),
                          &QWebEngineView::loadFinished);
        if (!loaded.wait(10000) || !loaded.first().first().toBool())
            state.SkipWithError("the start page did not load");
    }
}

// The chooser of the progress view filled from a list of 100,000 names, as
// the main window does when it is first shown.
void FillChooserWith100000Names(benchmark::State &state)
{
    QTemporaryDir dir;
    QList<QByteArray> names;
    for (int u = 0; u < 100000; ++u)
        names.append("student" + QByteArray::number(u));
    larendo::platform::saveText(dir.path() + QStringLiteral("/users"), larendo::platform::joinLines(names));
    const larendo::platform::Course course(dir.path());
    for (auto _ : state) {
        QComboBox chooser;
        larendo::desktop::setComboItems(&chooser,
                                        larendo::platform::fromAnsiLines(larendo::access::loadRegisteredUsers(course)));
        benchmark::DoNotOptimize(chooser.count());
    }
}

} // namespace

BENCHMARK(FillChooserWith100000Names)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(CreateWindowsAndLoadStartPage)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    larendo::desktop::prepareApplication();
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    QDir::setCurrent(QStringLiteral(LARENDO_COURSE_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
