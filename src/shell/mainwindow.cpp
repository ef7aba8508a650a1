#include "mainwindow.h"

#include "aboutdialog.h"
#include "access/adminsettings.h"
#include "access/userlist.h"
#include "access/userregistry.h"
#include "authorwindow.h"
#include "content/contenttable.h"
#include "content/documentviewer.h"
#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "menutable.h"
#include "platform/codec.h"
#include "quiz/gating.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>
#include <variant>

using namespace larendo;

namespace {

constexpr int kClientWidth = 924;
constexpr int kClientHeight = 722;

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ЭУИ \"Ларендо\""));
    setFont(desktop::formFont("MS Sans Serif", 11));
    buildMenu();
    // The desktop's menu font, as menus are drawn there; narrow items so the
    // ten top-level items of a signed-in user fit the window's width.
    menuBar()->setFont(desktop::formFont("MS Sans Serif", 11));
    desktop::reachByAltKey(menuBar());
    buildViews();
    for (QToolButton *button : {ui_.signInButton, ui_.registerButton, ui_.removeUserButton, ui_.progressBackButton,
                                ui_.testLogBackButton, ui_.applySettingsButton, ui_.settingsBackButton})
        button->setText(desktop::withMnemonic(button->text(), usedMnemonics_));
    const QSize designed(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    resize(designed);
    // Made smaller on a small or scaled screen; the views then scroll.
    desktop::centreOnScreen(this);
    if (height() < designed.height()) { // room for the scroll bar, so the views need not scroll sideways too
        resize(width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent), height());
        desktop::centreOnScreen(this);
    }
    fitMenuToWidth();
    navigator_ = [this](const QUrl &url) { ui_.documents->open(url); };
    // Keyboard focus that moves out of sight, as with the arrow keys, scrolls the view after it.
    focusFollower_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && client_->isAncestorOf(now))
            scrollTo(now);
    });
    showStartPage();
}

// The views go before the QObject part of the window would drop the focus follower.
MainWindow::~MainWindow()
{
    disconnect(focusFollower_);
    if (!ui_.browser->parent()) // out of the window: nobody else owns it
        delete ui_.browser;
}

void MainWindow::setSecondaryWindows(TestAuthoringDialog *authoring, AboutDialog *about, AuthorWindow *author)
{
    authoringDialog_ = authoring;
    aboutDialog_ = about;
    authorWindow_ = author;
}

// ---- menu

void MainWindow::buildMenu()
{
    const auto table = shell::menuTable();
    QMenu *parents[2] = {nullptr, nullptr};
    QString usedIn[2]; // the shortcut letters taken in the submenu being built, by level below the bar
    for (size_t i = 0; i < table.size(); ++i) {
        const shell::MenuEntry &e = table[i];
        const bool hasChildren = i + 1 < table.size() && table[i + 1].level > e.level;
        // Every item gets an Alt-letter shortcut, unique in its menu; the bar's share the window's with the buttons.
        if (e.level == 1 && hasChildren)
            usedIn[1].clear();
        if (e.level == 0)
            usedIn[0].clear();
        const QString caption =
            desktop::withMnemonic(QString::fromUtf8(e.caption), e.level == 0 ? usedMnemonics_ : usedIn[e.level - 1]);
        const QIcon icon = e.icon ? QIcon(QString::fromLatin1(e.icon)) : QIcon();
        QAction *action = nullptr;
        if (hasChildren) {
            QMenu *menu = e.level == 0 ? menuBar()->addMenu(caption) : parents[0]->addMenu(icon, caption);
            parents[e.level] = menu;
            action = menu->menuAction();
        } else if (e.level == 0) {
            action = menuBar()->addAction(caption);
        } else {
            action = parents[e.level - 1]->addAction(icon, caption);
        }
        action->setObjectName(QString::fromLatin1(e.name));
        action->setVisible(e.visibleAtCreation);
        connectMenuItem(action, e);
    }
}

// What the row says choosing the item does.
void MainWindow::connectMenuItem(QAction *action, const shell::MenuEntry &entry)
{
    const auto run = [this, action](auto handler) { desktop::onSignal(action, &QAction::triggered, this, handler); };
    std::visit(
        [&](const auto &what) {
            using Kind = std::decay_t<decltype(what)>;
            if constexpr (std::is_same_v<Kind, shell::MenuHandler>) {
                run([this, what] { (this->*what)(); });
            } else if constexpr (std::is_same_v<Kind, shell::Document>) {
                const content::DocumentItem *doc =
                    content::findDocument(entry.name); // present: checked at compile time
                run([this, doc] { openDocument(*doc); });
            } else if constexpr (std::is_same_v<Kind, shell::Presentation>) {
                const content::PresentationItem *show = content::findPresentation(entry.name);
                run([this, show] { startPresentation(*show); });
            } else if constexpr (std::is_same_v<Kind, shell::Test>) {
                const QByteArray test = access::testKey(what.number);
                run([this, test] { startTest(test); });
            }
            // A submenu header opens its items; a lecture place the course does not fill is never shown.
        },
        entry.action.what());
}

// A smaller font where a narrow window could not show every top-level item of a signed-in user.
void MainWindow::fitMenuToWidth()
{
    QStringList captions;
    for (const shell::MenuEntry &entry : shell::menuTable()) {
        if (entry.level == 0 && qstrcmp(entry.name, shell::menu::kBackToSignIn) != 0)
            captions << QString::fromUtf8(entry.caption);
    }
    desktop::fitMenuBarFont(menuBar(), captions, width(), 11, 8);
}

QAction *MainWindow::menuItem(const char *name) const { return findChild<QAction *>(QString::fromLatin1(name)); }

void MainWindow::setMenuVisible(const char *name, bool visible)
{
    if (QAction *action = menuItem(name))
        action->setVisible(visible);
}

void MainWindow::enable(const QByteArray &name, bool value)
{
    const QList<QByteArray> components = quiz::unlockedBy(name);
    if (components.isEmpty())
        return;
    // The table names menu items in lower case; an item's key is matched whatever its case.
    for (const QByteArray &component : components) {
        for (const shell::MenuEntry &entry : shell::menuTable()) {
            if (qstricmp(entry.name, component.constData()) == 0) {
                menuItem(entry.name)->setEnabled(value);
                break;
            }
        }
    }
}

// ---- views

QFrame *MainWindow::panel(shell::View view) const
{
    switch (view) {
    case shell::View::Content:
        return ui_.contentView;
    case shell::View::Progress:
        return ui_.progressView;
    case shell::View::Test:
        return ui_.testView;
    case shell::View::SignIn:
        return ui_.signInView;
    case shell::View::TestLog:
        return ui_.testLogView;
    case shell::View::Settings:
        return ui_.settingsView;
    }
    return nullptr;
}

void MainWindow::switchViews(shell::ViewSwitch trigger)
{
    const shell::ViewSwitchRow &row = shell::viewSwitchRow(trigger);
    for (const shell::View v : row.shown)
        panel(v)->setVisible(true);
    for (const shell::View v : row.hidden)
        panel(v)->setVisible(false);
    // A run the student left for another view is abandoned, so the menus hidden for it come back.
    if (state_.run && !testViewInFront())
        abandonRun();
    followFrontView();
}

// The frontmost visible view, as the user sees it.
QFrame *MainWindow::frontPanel() const
{
    QFrame *front = nullptr;
    for (QFrame *p :
         {ui_.progressView, ui_.testView, ui_.contentView, ui_.testLogView, ui_.settingsView, ui_.signInView}) {
        if (!p->isHidden())
            front = p;
    }
    return front;
}

// The keyboard focus goes to the view in front; a view of fixed layout scrolls
// in a window smaller than that layout, while the browser and the log fit any window.
void MainWindow::followFrontView()
{
    QFrame *front = frontPanel();
    // A view drawn in fixed places scrolls in a window smaller than it; the test view shrinks to a least size.
    const bool fixedLayout = front == ui_.progressView || front == ui_.signInView || front == ui_.settingsView;
    client_->setMinimumSize(fixedLayout             ? designedSize(front)
                            : front == ui_.testView ? ui_.testView->minimumSizeHint()
                                                    : QSize(0, 0));
    // Only a view with a text cursor repaints at idle, so only such a view sends the
    // browser out; going out costs a new native window, which a user may see flicker.
    if (front == ui_.contentView || front == ui_.signInView || front == ui_.settingsView)
        placeBrowser(front == ui_.contentView);
    QWidget *first =
        front == ui_.signInView ? static_cast<QWidget *>(ui_.userNameEdit)
        : front == ui_.progressView
            ? (ui_.userChooser->isHidden() ? static_cast<QWidget *>(ui_.progressBackButton) : ui_.userChooser)
        : front == ui_.settingsView ? static_cast<QWidget *>(ui_.adminLoginEdit)
        : front == ui_.testLogView  ? static_cast<QWidget *>(ui_.testLogBackButton)
        : front == ui_.contentView  ? static_cast<QWidget *>(ui_.browser)
                                    : nullptr; // the test view focuses its first answer with each question
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

// The browser is drawn through GL: while it is in the window, every repaint of
// the window, a text cursor's blink included, is composed through GL, in software
// on most classroom computers. So it is out of the window while a view with a
// text cursor is in front; taken out, the window gets a new native window that
// draws plainly again.
void MainWindow::placeBrowser(bool inWindow)
{
    if ((ui_.browser->parentWidget() == ui_.contentView) == inWindow)
        return;
    if (inWindow) {
        ui_.contentView->layout()->addWidget(ui_.browser);
        ui_.browser->show();
        return;
    }
    ui_.contentView->layout()->removeWidget(ui_.browser);
    ui_.browser->setParent(nullptr);
    // Later, out of the handler that may run inside an event of the native window.
    QTimer::singleShot(0, this, [this] {
        if (ui_.browser->parentWidget() == ui_.contentView || !isVisible() || !windowHandle()
            || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return;
        const QRect frame = geometry();
        const Qt::WindowStates states = windowState();
        const bool active = isActiveWindow();
        QWidget *focus = focusWidget();
        hide();
        destroy();
        setGeometry(frame);
        setWindowState(states);
        show();
        if (active)
            activateWindow();
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    });
}

// Brings a control into sight; of one wider or taller than the view, its
// beginning, where a caption starts.
void MainWindow::scrollTo(QWidget *control)
{
    const QRect area(control->mapTo(client_, QPoint(0, 0)), control->size());
    const QSize view = scroller_->viewport()->size();
    const int xMargin = std::min(area.width(), view.width()) / 2;
    const int yMargin = std::min(area.height(), view.height()) / 2;
    scroller_->ensureVisible(area.left() + xMargin, area.top() + yMargin, xMargin, yMargin);
}

void MainWindow::layoutViews()
{
    const QRect area = client_->rect();
    for (QFrame *p : {ui_.contentView, ui_.progressView, ui_.signInView, ui_.testLogView, ui_.settingsView})
        p->setGeometry(area);
    ui_.testView->setGeometry(area);
    // The views drawn in fixed places keep their look and stand in the middle of a larger window.
    for (QFrame *view : {ui_.progressView, ui_.signInView, ui_.settingsView}) {
        const QSize designed = designedSize(view);
        const QPoint offset(std::max(0, (area.width() - designed.width()) / 2),
                            std::max(0, (area.height() - designed.height()) / 2));
        for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QVariant drawnAt = child->property("drawnAt");
            if (!drawnAt.isValid())
                child->setProperty("drawnAt", child->pos());
            child->move((drawnAt.isValid() ? drawnAt.toPoint() : child->pos()) + offset);
        }
    }
}

// What a view drawn in fixed places needs: its controls and a margin.
QSize MainWindow::designedSize(QFrame *view) const
{
    QRect used;
    for (const QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QVariant drawnAt = child->property("drawnAt");
        const QPoint at = drawnAt.isValid() ? drawnAt.toPoint() : child->pos();
        if (!child->isHidden() || child == ui_.userChooser)
            used |= QRect(at, child->size());
    }
    return QSize(std::max(used.right() + 16, 0), std::max(used.bottom() + 16, 0));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        layoutViews();
    if (watched == ui_.testView && event->type() == QEvent::KeyPress && answerKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// ---- the window's own handlers

void MainWindow::showStartPage() { navigator_(QUrl::fromLocalFile(content::documentPath(content::kStartPage))); }

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    desktop::guarded([this] { prepareSignIn(); });
}

void MainWindow::prepareSignIn()
{
    showSignInAnew();
    readAdminSettings();
}

// The sign-in view as at the first showing, without reading the settings:
// those read at start-up hold until the next start, as the settings view says.
void MainWindow::showSignInAnew()
{
    fillChooser(access::loadUserNames());
    state_.signedIn = false;
    switchViews(shell::ViewSwitch::FirstShow);
    setMenuVisible(shell::menu::kContents, false);
}

void MainWindow::readAdminSettings()
{
    const access::AdminSettings s = access::readAdminSettings();
    state_.adminLogin = s.login;
    state_.adminPassword = s.password;
    state_.testLogPath = s.testLogPath;
    state_.adminSettingsRead = true;
    ui_.adminLoginEdit->setText(platform::fromAnsi(s.login));
    ui_.adminPasswordEdit->setText(platform::fromAnsi(s.password));
    ui_.adminPasswordAgainEdit->setText(platform::fromAnsi(s.password));
    ui_.testLogPathEdit->setText(platform::fromAnsi(s.testLogPath));
}

void MainWindow::exitProgram() { close(); }

bool MainWindow::confirmExit()
{
    const desktop::Message question{desktop::MessageKind::Warning, desktop::captionOf(desktop::MessageKind::Warning),
                                    QStringLiteral("Вы действительно хотите выйти из программы?"),
                                    desktop::MessageButtons::OkCancel};
    return desktop::showMessage(this, question) == desktop::MessageAnswer::Ok;
}

// A save that fails asks to retry or to leave; leaving keeps the grades not
// yet taken anywhere in the recovery file, and the student can always go.
void MainWindow::saveGradesOnLeaving()
{
    if (state_.run && state_.run->limit().limited())
        abandonRun(); // leaving counts as finishing: the run is recorded first
    if (!state_.signedIn || state_.signedInAsAdmin)
        return;
    const quiz::SaveOutcome outcome = quiz::saveOrKeep(
        [this] { access::saveGrades(state_.currentUser, state_.grades); }, state_.unsavedGrades,
        quiz::pendingGradesFile(), [this](const QString &question) { return askRetryOrLeave(question); });
    if (outcome.status != quiz::SaveOutcome::Lost)
        state_.unsavedGrades.clear();
}

quiz::SaveChoice MainWindow::askRetryOrLeave(const QString &question)
{
    const desktop::Message box{desktop::MessageKind::Warning, QStringLiteral("Оценки не сохранены"), question,
                               desktop::MessageButtons::RetryLeave};
    return desktop::showMessage(this, box) == desktop::MessageAnswer::Ok ? quiz::SaveChoice::Retry
                                                                         : quiz::SaveChoice::LeaveUnsaved;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    bool closed = false;
    desktop::guarded([&] {
        if (!confirmExit())
            return;
        saveGradesOnLeaving(); // never holds the student: a failed save is retried or left
        closed = true;
    });
    if (!closed) {
        event->ignore();
        return;
    }
    event->accept();
    if (authorWindow_)
        authorWindow_->close();
    QCoreApplication::quit();
}

// ---- course content

void MainWindow::openDocument(const content::DocumentItem &item)
{
    switchViews(shell::ViewSwitch::Document);
    navigator_(QUrl::fromLocalFile(content::documentPath(item.target)));
}

void MainWindow::setNavigator(std::function<void(const QUrl &)> navigator) { navigator_ = std::move(navigator); }

void MainWindow::startPresentation(const content::PresentationItem &item)
{
    if (const QString problem = desktop::startProgram(content::commandLineBytes(item)); !problem.isEmpty())
        desktop::showBox(this, desktop::MessageKind::Warning, problem);
}

void MainWindow::showAbout()
{
    aboutDialog_->setWindowTitle(QStringLiteral("О программе"));
    aboutDialog_->exec();
}

void MainWindow::showAuthor()
{
    // Brought back also when the student had minimised it.
    authorWindow_->setWindowState(authorWindow_->windowState() & ~Qt::WindowMinimized);
    desktop::fitOnScreen(authorWindow_);
    authorWindow_->show();
    authorWindow_->raise();
    authorWindow_->activateWindow();
}
