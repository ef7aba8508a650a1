/*
 * Serves one course folder to a session, mostly by passing the course to the access, quiz and
 * admin functions, and decides what happens to records the folder refuses. A refused grade goes
 * through saveAgain to saveGrades, which writes each grade under the folder's lock against the
 * grade stored there and otherwise keeps it on this computer. Grades neither place took stay in
 * unsaved_ until saveOnLeaving or signOut. A grade kept because users.ini was held open sets
 * waiting_, which writeWaitingRecords clears once writeKept replays it. finishCutShortRuns grades
 * runs begun and never ended and writes their log lines, keeping any the folder refuses.
 */
#include "folderstore.h"

#include "folderrun.h"

#include "access/userlist.h"
#include "admin/authoring.h"
#include "admin/testlog.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/error.h"
#include "platform/filelock.h"
#include "platform/inifile.h"
#include "platform/wholefile.h"
#include "quiz/answerlog.h"
#include "quiz/gating.h"
#include "quiz/grading.h"
#include "quiz/startedruns.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace larendo::session {

QList<QByteArray> FolderStore::registeredUsers() { return access::loadRegisteredUsers(course_); }

access::RegistrationResult FolderStore::registerUser(const QByteArray &name, const QByteArray &password)
{
    return access::registerUser(course_, name, password);
}

access::RemovalResult FolderStore::removeUser(const QByteArray &name, const QByteArray &password)
{
    return access::removeUser(course_, name, password);
}

std::optional<access::UserRecord> FolderStore::signIn(const QByteArray &name, const QByteArray &typed)
{
    return access::signInStudent(course_, name, typed);
}

access::GradeArray FolderStore::grades(const QByteArray &user)
{
    // Brace-initialisation sets every entry to zero before loadGrades fills it.
    access::GradeArray grades{};
    access::loadGrades(course_, user, grades);
    return grades;
}

// A folder the class may only read, and a users.ini that is not an INI file
// (a copy gone wrong): every grade would be refused, or every sign-in.
StoreProblem FolderStore::writeProblem()
{
    // The checks run in order and the first problem found is the only one returned, so a read-only
    // disk is reported with its own reason before plain permissions, and users.ini is looked at
    // only when the folder is writable.
    const QFileInfo root(course_.root());
    if (platform::onReadOnlyDisk(course_.root()))
        return {QStringLiteral("В папку курса \"%1\" нельзя записывать: %2. Оценки, попытки и журнал тестов не "
                               "будут сохраняться.")
                    .arg(QDir::toNativeSeparators(course_.root()), platform::readOnlyDiskText(course_.root()))};
    if (!root.isWritable())
        return {QStringLiteral("В папку курса \"%1\" нельзя записывать: оценки, попытки и журнал тестов не будут "
                               "сохраняться. Попросите администратора компьютера дать право записи в эту папку.")
                    .arg(QDir::toNativeSeparators(course_.root()))};
    const QString registry = course_.path(QByteArray(access::kUserRegistryFile));
    const platform::FileRead read = platform::readDataFile(registry);
    // The second field, true, marks the problem as one with the users file;
    // Session::courseProblemFor picks the student's text from it.
    if (read.status == platform::FileRead::Refused || read.status == platform::FileRead::Unreadable)
        return {QStringLiteral("Файл пользователей \"%1\" не читается (%2): никто из студентов не сможет войти. "
                               "Проверьте права на этот файл.")
                    .arg(registry, read.reason),
                true};
    // A users.ini that is blank after trimming counts as having no users yet, not as broken; a
    // file with text but no section header such as [name] is the case refused here.
    if (read.status == platform::FileRead::Ok && !read.bytes.trimmed().isEmpty()
        && platform::iniSectionNames(read.bytes).isEmpty())
        return {QStringLiteral("Файл пользователей \"%1\" не является файлом настроек (INI): никто из студентов не "
                               "сможет войти, и оценки не будут сохраняться. Восстановите его из резервной копии.")
                    .arg(registry),
                true};
    return {};
}

access::AdminSettings FolderStore::adminSettings() { return access::readAdminSettings(course_); }

quiz::CourseSettingsRead FolderStore::courseSettings() { return quiz::readCourseSettings(course_); }

void FolderStore::installTest(const QString &builtFile, int number) { admin::installTest(course_, builtFile, number); }

admin::GradeSheet FolderStore::gradeSheet(const QList<int> &tests, const QByteArray &logPath)
{
    return admin::loadGradeSheet(course_, tests, logPath);
}

QStringList FolderStore::testLogLines(const QByteArray &logPath) { return admin::loadTestLogLines(course_, logPath); }

quiz::AnswersAnalysis FolderStore::answersAnalysis(const QByteArray &logPath, const std::optional<QByteArray> &version)
{
    return quiz::readAnswersAnalysis(course_, logPath, version);
}

access::Management FolderStore::resetPassword(const QByteArray &user, const QByteArray &password,
                                              const QByteArray &adminLogin)
{
    return access::resetPassword(course_, user, password, adminLogin);
}

access::Management FolderStore::removeUserAsTeacher(const QByteArray &user, const QByteArray &adminLogin)
{
    return access::removeUserAsTeacher(course_, user, adminLogin);
}

void FolderStore::writeAdminSettings(const access::AdminSettings &settings)
{
    access::writeAdminSettings(course_, settings.login, settings.password, settings.testLogPath);
}

bool FolderStore::writeCourseSettings(const quiz::CourseSettings &settings)
{
    return quiz::writeCourseSettings(course_, settings);
}

// The run's whole course, from questions to its grade and log lines, is left to FolderRun.
RunBegun FolderStore::beginRun(const QByteArray &user, const QByteArray &testName, const QByteArray &logPath,
                               const quiz::RandomSource &random, const quiz::SteadyClock &clock)
{
    return FolderRun::begin(course_, user, testName, logPath, random, clock);
}

QString FolderStore::saveAgain(quiz::Finished &finished, const QByteArray &user, int held, const AskRetry &ask)
{
    // index is above zero only for a test with a grade slot; held is the grade this computer holds
    // for it.
    const int index = quiz::testIndex(finished.result.testName);
    QList<quiz::KeptLine> lines = finished.record.unwritten;
    // After the grade: a retry writes every part still missing, what this
    // computer keeps of the course first (the run's own steps among it).
    const auto writeLines = [&] {
        // Lines kept from earlier go first so the log keeps its order; a replay problem is raised,
        // so this run's lines are not written after a gap.
        if (const quiz::LinesReplay kept = quiz::replayKeptLines(
                quiz::keptLinesFile(), course_, [this](const quiz::KeptLine &l) { writeKeptLine(course_, l); });
            !kept.problem.isEmpty())
            platform::raise(kept.problem);
        // Each line leaves the list only once written, so if writeKeptLine throws, the lines still
        // missing remain in lines and are kept on this computer below.
        while (!lines.isEmpty()) {
            writeKeptLine(course_, lines.front());
            lines.removeFirst();
        }
    };
    bool told = false; // the student was asked, and chose to go on with it kept here
    QString waits;     // the grade waits here for users.ini, which another program holds open
    // When the keeping fails, waits stays empty and the next branch asks the student as for any
    // refused grade.
    if (!finished.record.gradeProblem.isEmpty() && index > 0 && finished.record.gradeHeldOpen) {
        // A program that lets nobody write users.ini (a spreadsheet program)
        // was waited for already: the grade is kept here at once, without a
        // question, and written as soon as the file is free
        // (writeWaitingRecords); the student goes on meanwhile.
        try {
            quiz::keepPendingGrades(quiz::pendingGradesFile(),
                                    {{course_.root(), user, finished.result.testName, held, finished.at}});
            waiting_ = true;
            waits = QStringLiteral("Оценка %1 сохранена на этом компьютере: файл пользователей держит открытым другая "
                                   "программа и не дает записать. Оценка будет записана в него, как только он "
                                   "освободится.")
                        .arg(held);
        } catch (const platform::PlatformError &e) {
            std::fprintf(stderr, "larendo: %s\n", qPrintable(e.message())); // asked as any refused grade then
        }
    }
    // The pending list holds this one grade; saveGrades empties it as the grade is written, and
    // writeLines runs as afterwards, so the log lines follow only a written grade.
    if (!finished.record.gradeProblem.isEmpty() && index > 0 && waits.isEmpty()) {
        QList<UnsavedGrade> pending{{index,
                                     finished.result.grade,
                                     finished.policy,
                                     {course_.root(), user, finished.result.testName, held, finished.at}}};
        // Clearing gradeProblem tells the caller the folder took the grade after all, with the
        // grade it stored.
        const auto stored = [&](int, int grade) {
            finished.storedGrade = grade;
            finished.record.gradeProblem.clear();
        };
        const quiz::SaveOutcome outcome = saveGrades(user, pending, stored, writeLines, ask);
        if (outcome.status == quiz::SaveOutcome::Lost)
            unsaved_.append(pending);
        // told is true whenever the student was asked, that is on any outcome but Saved.
        told = outcome.status != quiz::SaveOutcome::Saved;
    }
    // lines is empty when writeLines ran to its end, or when the run left nothing unwritten.
    if (lines.isEmpty())
        return waits; // all written, or waiting with the grade: nothing is missing
    // When the grade waits on this computer, that notice comes before the log problem in one
    // message.
    const QString logProblem = waits.isEmpty() ? finished.record.logProblem : waits + u' ' + finished.record.logProblem;
    try {
        quiz::keepLines(quiz::keptLinesFile(), lines);
    } catch (const platform::PlatformError &e) {
        if (told)
            return QStringLiteral("Строки журнала тестов не сохранены и на этом компьютере: %1.").arg(e.message());
        return logProblem
               + QStringLiteral(" Сохранить эти строки на этом компьютере тоже не удалось: %1.").arg(e.message());
    }
    // After a question the student needs no second message about the lines.
    if (told)
        return {}; // the question said what becomes of the run's record: it goes with the grade
    return logProblem
           + QStringLiteral(" Строки сохранены на этом компьютере и будут дописаны при следующем запуске программы.");
}

// Each grade is decided where it is written, under the folder's lock: the
// grade this computer read at sign-in may have been changed meanwhile by the
// teacher or by a run on another computer.
quiz::SaveOutcome FolderStore::saveGrades(const QByteArray &user, QList<UnsavedGrade> &grades,
                                          const std::function<void(int index, int stored)> &stored,
                                          const std::function<void()> &afterwards, const AskRetry &ask)
{
    // kept holds the same grades in the same order as grades; both lose their front together, so
    // what saveOrKeep keeps is exactly what is still unwritten.
    QList<quiz::PendingGrade> kept;
    for (const UnsavedGrade &g : grades)
        kept.append(g.kept);
    const auto write = [&] {
        while (!grades.isEmpty()) {
            const UnsavedGrade &g = grades.front();
            // saveRun gives the lambda the grade the folder holds at the moment of writing, so the
            // policy is applied to that grade and not to the one read at sign-in; .grade is what
            // it stored, passed to stored.
            const int grade =
                access::saveRun(
                    course_, user, g.index, [&](int held) { return quiz::gradeToStore(g.policy, held, g.runGrade); }, 0)
                    .grade;
            if (stored)
                stored(g.index, grade);
            grades.removeFirst();
            kept.removeFirst(); // saveOrKeep reads the list when the student leaves: a written grade is not kept
        }
        // If saveRun throws, the loop stops with that grade still at the front of both lists, and
        // afterwards is not reached.
        if (afterwards)
            afterwards();
    };
    return quiz::saveOrKeep(write, kept, quiz::pendingGradesFile(), ask);
}

// unsaved_ is passed itself, so every grade written leaves it even when a later one fails.
void FolderStore::saveOnLeaving(const QByteArray &user, const AskRetry &ask)
{
    if (unsaved_.isEmpty())
        return; // every other grade was written as its run ended, or kept on this computer
    // On Lost the grades still unwritten stay in unsaved_ for another try; on any other outcome
    // they were written or kept on this computer.
    if (saveGrades(user, unsaved_, {}, {}, ask).status != quiz::SaveOutcome::Lost)
        unsaved_.clear();
}

QString FolderStore::finishCutShortRuns(const QByteArray &user, const QByteArray &logPath, access::GradeArray &grades)
{
    // Without a test log no run can be found as begun.
    if (logPath.isEmpty())
        return {};
    QList<quiz::StartedRun> runs;
    try {
        runs = quiz::readUnfinishedRuns(course_, logPath, user);
    } catch (const platform::PlatformError &e) {
        // A log that cannot be read is only reported on the console: the sign-in goes on with no
        // note.
        std::fprintf(stderr, "larendo: %s\n", qPrintable(e.message()));
        return {};
    }
    // The course settings are read once, and their grade policy serves every run found.
    const quiz::CourseSettings course = quiz::readCourseSettings(course_).settings;
    QStringList told;
    for (const quiz::StartedRun &run : runs) {
        const quiz::RunResult result = run.result();
        const int index = quiz::testIndex(run.testName);
        const QDateTime at = platform::now();
        // Each run's grade is decided under the folder's lock against the stored grade, like a
        // finished run's.
        try {
            const int stored = access::saveRun(
                                   course_, user, index,
                                   [&](int held) { return quiz::gradeToStore(course.grades, held, result.grade); }, 0)
                                   .grade;
            // The caller's array gets the stored grade, so the session shows the same grade as the
            // folder.
            if (index <= kTestCount)
                grades[size_t(index)] = static_cast<std::uint8_t>(stored);
        } catch (const platform::PlatformError &e) {
            told << QStringLiteral("Прерванный тест «Тестирование №%1» не удалось завершить: %2.")
                        .arg(index)
                        .arg(e.message());
            // The log lines are skipped for a run whose grade failed, so the run is found again at
            // the next sign-in.
            continue;
        }
        QList<quiz::KeptLine> unwritten;
        QStringList problems;
        // The three lines, test log, answers and the run's token, are written together after the
        // grade; those the folder refuses come back in unwritten.
        for (const QString &p :
             writeRunLines(course_,
                           {{course_.root(), quiz::KeptKind::LogLine, logPath,
                             quiz::testLogLine(user, at, run.testName, result.grade)},
                            {course_.root(), quiz::KeptKind::AnswersLine, logPath,
                             quiz::answersLine(user, at, run.testName, run.asked, run.allChosen(), run.version)},
                            {course_.root(), quiz::KeptKind::RunCutShort, logPath, run.token}},
                           unwritten))
            problems << p + u'.';
        if (!unwritten.isEmpty()) {
            try {
                quiz::keepLines(quiz::keptLinesFile(), unwritten);
                problems << QStringLiteral("Строки сохранены на этом компьютере и будут дописаны при следующем запуске "
                                           "программы.");
            } catch (const platform::PlatformError &e) {
                problems << e.message() + u'.';
            }
        }
        // The arguments fill the test number, the time the run began, correct answers, questions
        // asked and the grade, in that order.
        told << QStringLiteral("Тест «Тестирование №%1», начатый %2 и прерванный, завершён: данные ответы учтены, "
                               "остальные вопросы засчитаны как неверные, правильных ответов %3 из %4, оценка %5.")
                    .arg(index)
                    .arg(run.begun.toString(QStringLiteral("dd.MM.yyyy в HH:mm")))
                    .arg(result.correct)
                    .arg(result.total)
                    .arg(result.grade);
        told += problems;
    }
    // Every run's message and its problems make one note, joined by spaces.
    return told.join(u' ');
}

QString FolderStore::writeKept(quiz::PendingReplay &replay, quiz::LinesReplay &lines)
{
    // A failure to read the settings leaves logPath empty and the replay goes on without it.
    QByteArray logPath; // without the settings no log says what is newer
    try {
        logPath = adminSettings().testLogPath;
    } catch (const platform::PlatformError &) {
    }
    // Grades are replayed before lines, so each run's log lines are written after its grade.
    replay = quiz::replayPendingGrades(quiz::pendingGradesFile(), course_, logPath);
    // The lines of those runs follow their grades.
    lines = quiz::replayKeptLines(quiz::keptLinesFile(), course_,
                                  [this](const quiz::KeptLine &l) { writeKeptLine(course_, l); });
    // Only the grades' problem is returned; the lines' problem is left in lines for the caller.
    return replay.problem;
}

bool FolderStore::writeWaitingRecords()
{
    // Nothing was kept for a file held open, so there is nothing to try.
    if (!waiting_)
        return false;
    // A try between the student's doings: it meets a file still held open once, and lets go.
    const platform::HeldOpenPatience none(std::chrono::milliseconds(0));
    quiz::PendingReplay replay;
    quiz::LinesReplay lines;
    // waiting_ stays true only while the grade replay still reports a problem; a false return lets
    // Session stop its retry timer.
    waiting_ = !writeKept(replay, lines).isEmpty();
    return waiting_;
}

QString FolderStore::writeKeptRecords()
{
    quiz::PendingReplay replay;
    quiz::LinesReplay lines;
    // The returned problem is not used here: both problems are read from the replays below.
    writeKept(replay, lines);
    // Still refused: they stay kept for a later start, and the student is not held up.
    for (const QString &problem : {replay.problem, lines.problem}) {
        if (!problem.isEmpty())
            std::fprintf(stderr, "larendo: %s\n", qPrintable(problem));
    }
    // The line count is joined to the grade note by a newline; with no grade note, only the line
    // count is returned, as in the line count message with 3 when three lines were written.
    QString note = replay.note();
    if (lines.written > 0)
        note +=
            (note.isEmpty() ? QString() : QStringLiteral("\n"))
            + QStringLiteral("Дописаны строки журнала тестов, сохранённые на этом компьютере: %1.").arg(lines.written);
    return note;
}

std::optional<quiz::TestTakers> FolderStore::testTakers(const QByteArray &logPath, const QByteArray &testName)
{
    return quiz::TestTakers::load(course_, logPath, testName);
}

} // namespace larendo::session
