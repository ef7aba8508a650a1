#include "access/cipher.h"
#include "access/userlist.h"
#include "access/userregistry.h"

#include "platform/codec.h"
#include "platform/error.h"
#include "platform/filelock.h"
#include "platform/system.h"
#include "platform/textfile.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>

using namespace larendo::access;

namespace {
}

// A stored grade as sign-in reads it (raises for one that is no number).
static int gradeIn(const larendo::platform::Course &course, const QByteArray &name, int n)
{
    return gradeOf(readUserRecord(course, name).gradeTexts[size_t(n)]);
}

class Users : public InTempDir {};

TEST_F(Users, RegistrationWritesThirteenKeysAndAppendsTheName)
{
    writeFile(QStringLiteral("users"), ansi("Петров")); // a last line without an end
    const RegistrationResult r = registerUser(course(), ansi("Иванов"), " p w ");
    EXPECT_EQ(r.status, Registration::Registered);
    EXPECT_EQ(r.list, QList<QByteArray>{ansi("Иванов")}); // a line with no section names nobody: kept, not shown
    EXPECT_EQ(readFile(QStringLiteral("users")), ansi("Петров\r\nИванов\r\n"));

    // Exactly what one write per key in that order leaves: password, test1, test2 ... test12.
    QByteArray expected = ansi("[Иванов]") + "\r\npassword=+{+|+\r\ntest1=:\r\n";
    for (int n = 2; n <= 12; ++n)
        expected += larendo::access::testKey(n) + "=;\r\n";
    EXPECT_EQ(readFile(QStringLiteral("users.ini")), expected);
    EXPECT_EQ(readEncodedValue(ansi("Иванов"), "password", data(larendo::access::kUserRegistryFile)),
              QByteArray(" p w "));
}

// The chooser and the grade sheet show who is registered: the list's lines
// that name a section with a password, then the sections the list lacks.
TEST_F(Users, RegisteredUsersAreTheSectionsWithAPasswordInTheListsOrder)
{
    writeFile(QStringLiteral("users"), ansi("Петров\r\n\r\nleft\rиванов\nПЕТРОВ\r\ngrades"));
    writeFile(QStringLiteral("users.ini"),
              ansi("[Иванов]\r\npassword=z\r\n[late]\r\npassword=z\r\n[grades]\r\ntest1=>\r\n"
                   "[Петров]\r\npassword=\r\n[LATE]\r\npassword=y\r\n"));
    EXPECT_EQ(larendo::platform::fromAnsiLines(loadRegisteredUsers(course())),
              (QStringList{QStringLiteral("Петров"), QStringLiteral("иванов"), QStringLiteral("late")}));

    const QByteArray text = readFile(QStringLiteral("users"));
    EXPECT_TRUE(linesHold(text, ansi("ИВАНОВ")));
    EXPECT_FALSE(linesHold(text, "lef"));
    EXPECT_FALSE(linesHold("a\r\n", ""));

    // Neither file: nobody; no list at all: the sections in their order.
    QFile::remove(path(QStringLiteral("users")));
    EXPECT_EQ(larendo::platform::fromAnsiLines(loadRegisteredUsers(course())),
              (QStringList{QStringLiteral("Иванов"), QStringLiteral("late"), QStringLiteral("Петров")}));
    QFile::remove(path(QStringLiteral("users.ini")));
    EXPECT_TRUE(larendo::platform::fromAnsiLines(loadRegisteredUsers(course())).isEmpty());
}

// What a registration appends to the list: the names it lacks, found pair by
// pair when the list follows users.ini, and as the whole split finds them
// when it does not.
TEST(UserList, TheNamesTheListLacksAreThoseTheWholeSplitFinds)
{
    QByteArray many;
    QList<QByteArray> manyNames;
    for (int n = 0; n < 10; ++n) {
        manyNames.append("u" + QByteArray::number(n));
        many += "[u" + QByteArray::number(n) + "]\r\npassword=p\r\n";
    }
    struct Case {
        const char *name;
        QByteArray list;
        QByteArray registry;
        QList<QByteArray> unlisted;
    } cases[] = {
        {"in order, one new",
         "a\r\nb\r\n",
         "[a]\r\npassword=p\r\n[b]\r\npassword=p\r\n[new]\r\npassword=p\r\n",
         {"new"}},
        {"no list", "", "[a]\r\npassword=p\r\n[b]\r\npassword=p\r\n", {"a", "b"}},
        {"another order", "b\r\na\r\n", "[a]\r\npassword=p\r\n[b]\r\npassword=p\r\n[c]\r\npassword=p\r\n", {"c"}},
        {"a line naming nobody", "a\r\ngone\r\n", "[a]\r\npassword=p\r\n[b]\r\npassword=p\r\n", {"b"}},
        {"blank lines, other letter case",
         "A\r\n\r\nB\r\n",
         "[a]\r\npassword=p\r\n[b]\r\npassword=p\r\n[c]\r\npassword=p\r\n",
         {"c"}},
        {"a name twice in users.ini",
         "a\r\n",
         "[a]\r\npassword=p\r\n[b]\r\npassword=p\r\n[A]\r\npassword=q\r\n",
         {"b"}},
        {"its first section has no password",
         "a\r\n",
         "[x]\r\ntest1=1\r\n[a]\r\npassword=p\r\n[X]\r\npassword=p\r\n",
         {}},
        {"more left than a crash leaves", "", many, manyNames},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unlistedUsers(c.list, c.registry), c.unlisted);
        EXPECT_EQ(splitUserList(larendo::platform::splitLines(c.list), c.registry).unlisted, c.unlisted);
    }
}

TEST_F(Users, NameRegisteredInAnyCaseIsRefusedWhateverTheListSays)
{
    registerUser(course(), ansi("Иванов"), "1");
    saveGrade(course(), ansi("Иванов"), 1, 5);
    saveGrade(course(), ansi("Иванов"), 2, 4);
    const QByteArray before = readFile(QStringLiteral("users.ini"));
    for (const QByteArray &list : {ansi("Иванов\r\n"), QByteArray(), QByteArray("other\r\n")}) {
        if (list.isEmpty())
            QFile::remove(path(QStringLiteral("users")));
        else
            writeFile(QStringLiteral("users"), list);
        EXPECT_EQ(registerUser(course(), ansi("иВАНОВ"), "2").status, Registration::AlreadyRegistered);
        EXPECT_EQ(readFile(QStringLiteral("users.ini")), before);
        const std::optional<UserRecord> r = signInStudent(course(), ansi("Иванов"), "1");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->gradeTexts[1], QByteArray("5"));
        EXPECT_EQ(r->gradeTexts[2], QByteArray("4"));
    }
}

// Folders that an earlier crash, an older copy of the list or a deleted list
// left: users.ini decides who is registered; the next write of the list puts
// it right.
TEST_F(Users, UsersIniDecidesWhoIsRegisteredInOldFolders)
{
    struct Case {
        const char *name;
        QByteArray list;                  // "-" for no file
        QByteArray listAfterRegistration; // of "new"
    } cases[] = {
        {"list deleted", "-", "a\r\nb\r\nnew\r\n"},
        {"list older than users.ini", "a\r\n", "a\r\nb\r\nnew\r\n"},
        {"line without a section used again", "B\r\nNEW\r\ngone\r\na\r\n", "B\r\nNEW\r\ngone\r\na\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(QStringLiteral("users")));
        QFile::remove(path(QStringLiteral("users.ini")));
        registerUser(course(), "a", "pa");
        registerUser(course(), "b", "pb");
        saveGrade(course(), "b", 1, 5);
        if (c.list == "-")
            QFile::remove(path(QStringLiteral("users")));
        else
            writeFile(QStringLiteral("users"), c.list);

        for (const char *user : {"a", "b"})
            EXPECT_TRUE(signInStudent(course(), user, QByteArray("p") + user)) << user;
        EXPECT_EQ(loadRegisteredUsers(course()).size(), 2);
        EXPECT_EQ(registerUser(course(), "B", "x").status, Registration::AlreadyRegistered);
        EXPECT_EQ(gradeIn(course(), "b", 1), 5);

        EXPECT_FALSE(signInStudent(course(), "new", "pn"));
        EXPECT_EQ(registerUser(course(), "new", "pn").status, Registration::Registered);
        EXPECT_EQ(readFile(QStringLiteral("users")), c.listAfterRegistration);
        EXPECT_TRUE(signInStudent(course(), "new", "pn"));
    }
}

TEST_F(Users, SectionNamesWithBlanksAreKeptExactly)
{
    GradeArray grades{};
    grades[1] = 5;
    saveGrades(course(), "admin ", grades);
    grades[1] = 4;
    saveGrades(course(), "admin ", grades); // the same section again, not a new one
    saveGrades(course(), " admin", grades);
    const QByteArray ini = readFile(QStringLiteral("users.ini"));
    EXPECT_EQ(ini.count("[admin ]"), 1);
    EXPECT_EQ(ini.count("[ admin]"), 1);
    EXPECT_EQ(readUserRecord(course(), "admin ").gradeTexts[1], QByteArray("4"));
    EXPECT_EQ(readUserRecord(course(), "admin").password, std::nullopt);
}

TEST(UserNames, ARefusalSaysWhy)
{
    const QString admin = QStringLiteral("админка");
    struct Case {
        QString name;
        QString password;
        Refusal refusal;
        QString text;
    } cases[] = {
        {QString(), QStringLiteral("p"), Refusal::EmptyName, QStringLiteral("Введите имя пользователя.")},
        {QStringLiteral(" Иванов"), QStringLiteral("p"), Refusal::BlankAtEdge,
         QStringLiteral("Имя пользователя не должно начинаться или заканчиваться пробелом.")},
        {QStringLiteral("Иванов "), QStringLiteral("p"), Refusal::BlankAtEdge, {}},
        {QStringLiteral("a]b"), QStringLiteral("p"), Refusal::ForbiddenCharacter,
         QStringLiteral("Имя пользователя не может содержать символ «]».")},
        {QStringLiteral("[a"), QStringLiteral("p"), Refusal::ForbiddenCharacter, {}},
        {QStringLiteral("Иванов|12:00:00"), QStringLiteral("p"),
         Refusal::ForbiddenCharacter, // would forge fields of the test log
         QStringLiteral("Имя пользователя не может содержать символ «|».")},
        {QStringLiteral("a\tb"), QStringLiteral("p"), Refusal::ControlCharacter,
         QStringLiteral("Имя пользователя не может содержать символ с кодом 9.")},
        {QStringLiteral("смайл\U0001F600"), QStringLiteral("p"), Refusal::UnencodableCharacter,
         QStringLiteral("Имя пользователя не может содержать символ «\U0001F600»: его нельзя сохранить в файлах курса "
                        "(кодировка Windows-1251).")},
        {QStringLiteral("Иванов"), QStringLiteral("p\u4E2D"), Refusal::UnencodableCharacter,
         QStringLiteral("Пароль не может содержать символ «\u4E2D»: его нельзя сохранить в файлах курса (кодировка "
                        "Windows-1251).")},
        {QStringLiteral("Иванов"), QStringLiteral("a\nb"), Refusal::ControlCharacter,
         QStringLiteral("Пароль не может содержать символ с кодом 10.")},
        {QString(65, u'я'), QStringLiteral("p"), Refusal::TooLong,
         QStringLiteral("Имя пользователя слишком длинное: допускается не более 64 символов.")},
        {QStringLiteral("АдминКА"), QStringLiteral("p"), Refusal::AdministratorName,
         QStringLiteral("Это имя администратора: студент с таким именем не сможет войти. Выберите другое имя.")},
        {QStringLiteral("Иванов И. (гр. 5)"), QString(), Refusal::EmptyPassword, QStringLiteral("Введите пароль.")},
        {QStringLiteral("Иванов И. (гр. 5)"), QStringLiteral("[p|]"), Refusal::None, {}},
        {QString(64, u'я'), QStringLiteral("p"), Refusal::None, {}},
        {QStringLiteral("админка2"), QStringLiteral("p"), Refusal::None, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const NewUserCheck check = checkNewUser(c.name, c.password, admin);
        EXPECT_EQ(check.refusal, c.refusal);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(refusalText(check), c.text);
        }
    }
    EXPECT_EQ(refusalText({Refusal::AlreadyRegistered}),
              QStringLiteral("Пользователь с таким именем уже зарегистрирован."));
}

TEST_F(Users, RemovalChecksThePasswordThenErasesTheSectionAndTidiesTheList)
{
    registerUser(course(), "anna", "pw");
    registerUser(course(), "boris", "x");
    registerUser(course(), "carl", "c");
    writeFile(QStringLiteral("users"), "Boris\r\nANNA\r\nanna\r\nleft\r\nboris\r\n"); // carl's line lost

    EXPECT_EQ(removeUser(course(), "anna", "PW").status, Removal::WrongPassword);       // letter case counts
    EXPECT_EQ(removeUser(course(), "nobody", "******").status, Removal::WrongPassword); // the default is no password
    EXPECT_EQ(readFile(QStringLiteral("users")), QByteArray("Boris\r\nANNA\r\nanna\r\nleft\r\nboris\r\n"));
    const RemovalResult r = removeUser(course(), "Anna", "pw");
    EXPECT_EQ(r.status, Removal::Removed);
    EXPECT_EQ(r.list, (QList<QByteArray>{"Boris", "carl"}));
    EXPECT_EQ(readFile(QStringLiteral("users")), QByteArray("Boris\r\ncarl\r\n"));
    EXPECT_EQ(readEncodedValueIfPresent("anna", "password", data(larendo::access::kUserRegistryFile)), std::nullopt);
    EXPECT_EQ(readEncodedValue("boris", "password", data(larendo::access::kUserRegistryFile)), QByteArray("x"));
    EXPECT_FALSE(signInStudent(course(), "anna", "pw"));
}

// users.ini is replaced first: when it cannot be, nothing changes and the
// student still signs in.
TEST_F(Users, RemovalThatCannotWriteUsersIniLeavesTheStudentAbleToSignIn)
{
    if (larendo::platform::runningAsRoot())
        GTEST_SKIP() << "root writes a read-only file";
    registerUser(course(), "anna", "pw");
    const QByteArray list = readFile(QStringLiteral("users"));
    QFile::setPermissions(path(QStringLiteral("users.ini")), QFileDevice::ReadOwner);
    EXPECT_THROW(removeUser(course(), "anna", "pw"), larendo::platform::PlatformError);
    EXPECT_TRUE(signInStudent(course(), "anna", "pw"));
    EXPECT_EQ(readFile(QStringLiteral("users")), list);
    EXPECT_EQ(loadRegisteredUsers(course()), QList<QByteArray>{"anna"});
}

TEST_F(Users, GradesAndSignInChecks)
{
    registerUser(course(), "s", "pw");
    GradeArray grades{};
    grades[1] = 5;
    grades[12] = 2;
    saveGrades(course(), "S", grades);
    EXPECT_EQ(gradeIn(course(), "s", 1), 5);
    EXPECT_EQ(gradeIn(course(), "s", 12), 2);
    saveGrade(course(), "s", 3, 4);
    EXPECT_EQ(gradeIn(course(), "s", 3), 4);
    writeEncodedValue("s", "test4", "260", data(larendo::access::kUserRegistryFile));
    EXPECT_EQ(gradeIn(course(), "s", 4), 4); // low 8 bits
    writeEncodedValue("s", "test5", "x", data(larendo::access::kUserRegistryFile));
    EXPECT_THROW(gradeIn(course(), "s", 5), larendo::platform::PlatformError);

    EXPECT_TRUE(signInStudent(course(), "S", "pw").has_value());
    EXPECT_FALSE(signInStudent(course(), "s", "pw ").has_value());
    EXPECT_FALSE(signInStudent(course(), "nobody", "******").has_value());
    // Registered before passwords were required: an empty stored password still signs in.
    registerUser(course(), "old", "");
    EXPECT_TRUE(signInStudent(course(), "old", "").has_value());
    EXPECT_FALSE(signInStudent(course(), "old", "x").has_value());
}

TEST_F(Users, TwoProgramsRegisteringAtOnceLoseNothing)
{
    QProcess a, b;
    a.setWorkingDirectory(dir());
    b.setWorkingDirectory(dir());
    a.start(QStringLiteral(REGISTER_CHILD), {QStringLiteral("a"), QStringLiteral("200")});
    b.start(QStringLiteral(REGISTER_CHILD), {QStringLiteral("b"), QStringLiteral("200")});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    const QByteArray list = readFile(QStringLiteral("users"));
    for (const char *prefix : {"a", "b"}) {
        for (int i = 0; i < 200; ++i) {
            const QByteArray name = prefix + QByteArray::number(i);
            ASSERT_TRUE(list.contains(name + "\r\n")) << name.constData();
            EXPECT_EQ(readEncodedValue(name, "password", data(larendo::access::kUserRegistryFile)), "pw" + name);
            EXPECT_EQ(readEncodedValue(name, "test12", data(larendo::access::kUserRegistryFile)), QByteArray("0"));
        }
    }
    EXPECT_EQ(list.count("\r\n"), 400);
}

// Students signing in on other computers read users.ini and the list while
// someone registers and a run is saved: every one of those saves goes through
// (on Windows a rename over a file a reader holds open is refused unless the
// reader shares its removal).
TEST_F(Users, SignInsReadingMeanwhileNeverMakeASaveFail)
{
    registerUser(course(), "reader", "pw");
    std::atomic<bool> stop{false};
    std::atomic<int> signIns{0};
    QThread *signingIn = QThread::create([&] {
        while (!stop) {
            if (signInStudent(course(), "reader", "pw"))
                ++signIns;
            loadRegisteredUsers(course());
        }
    });
    signingIn->start();
    QString failure;
    for (int i = 0; i < 60 && failure.isEmpty(); ++i) {
        const QByteArray name = "s" + QByteArray::number(i);
        try {
            registerUser(course(), name, "pw");
            saveRun(course(), name, 1, [](int) { return 4; });
        } catch (const larendo::platform::PlatformError &e) {
            failure = e.message();
        }
    }
    stop = true;
    signingIn->wait();
    delete signingIn;
    EXPECT_EQ(failure, QString());
    EXPECT_GT(signIns, 0);
    EXPECT_EQ(loadRegisteredUsers(course()).size(), 61);
    EXPECT_EQ(gradeIn(course(), "s59", 1), 4);
}

TEST_F(Users, EightProgramsRegisteringAndSavingAtOnceLoseNothing)
{
    constexpr int kPrograms = 8, kEach = 6;
    QList<QProcess *> programs;
    for (int p = 0; p < kPrograms; ++p) {
        auto *program = new QProcess;
        program->setWorkingDirectory(dir());
        program->start(QStringLiteral(REGISTER_CHILD),
                       {QStringLiteral("save"), QStringLiteral("p%1-").arg(p), QString::number(kEach)});
        programs.append(program);
    }
    for (QProcess *program : programs) {
        ASSERT_TRUE(program->waitForFinished(120000));
        EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
        delete program;
    }
    const QList<QByteArray> list = loadUserList(course());
    EXPECT_EQ(list.size(), kPrograms * kEach);
    for (int p = 0; p < kPrograms; ++p) {
        for (int i = 0; i < kEach; ++i) {
            const QByteArray name = "p" + QByteArray::number(p) + '-' + QByteArray::number(i);
            SCOPED_TRACE(name.constData());
            EXPECT_TRUE(list.contains(name));
            const std::optional<UserRecord> r = signInStudent(course(), name, "pw" + name);
            ASSERT_TRUE(r);
            for (int n = 1; n <= 12; ++n)
                EXPECT_EQ(r->gradeTexts[n], QByteArray("5"));
        }
    }
}

// A save reads only its student's section when this program knows the file
// from its last change; another program's changes made meanwhile, to this
// student or to others, are never lost, also when the save cannot be written
// in place (a count that grows a digit, a key added) and is done again on the
// whole file, or when the student's section has moved.
TEST_F(Users, ASaveThatReadsOnlyItsSectionLosesNoOtherChange)
{
    const auto keep = [](int stored) { return stored; };
    struct Case {
        const char *name;
        std::function<void()> before;            // this program, after its first save of "b"
        std::function<void(QByteArray &)> other; // another program meanwhile (always: a's test3 "4")
        std::function<void()> save;              // this program's save of "b"
        int grade;                               // b's test2 afterwards
        int runs;                                // b's runs of test 2 afterwards
        bool addsC = false;                      // the other program registers "c" after "b"
    } cases[] = {
        {"another student changed", [] {}, [](QByteArray &) {}, [&] { saveGrade(course(), "b", 2, 2); }, 2, 0},
        {"this student's grade changed", [] {},
         [](QByteArray &ini) {
             setEncodedValuesIn(ini, {{"b", "test2", "5"}});
         },
         [&] {
             saveRun(
                 course(), "b", 2, [](int stored) { return std::max(stored, 3); }, 0);
         },
         5, 0},
        {"a count that grows a digit", [&] { saveRun(course(), "b", 2, keep, 9); }, [](QByteArray &) {},
         [&] { countRun(course(), "b", 2, 0); }, 1, 10},
        {"the section moved", [] {},
         [](QByteArray &ini) {
             const QByteArray a = *decodedValueIn(ini, "a", "test3");
             larendo::platform::iniEraseSection(ini, "a");
             appendEncodedSectionIn(ini, {{"a", "password", "pa"}, {"a", "test3", a}});
         },
         [&] { saveGrade(course(), "b", 2, 2); }, 2, 0},
        {"a student registered after", [] {},
         [](QByteArray &ini) {
             appendEncodedSectionIn(ini, {{"c", "password", "pc"}});
         },
         [&] { saveGrade(course(), "b", 2, 2); }, 2, 0, true},
        {"a student registered after, then a key added", [] {},
         [](QByteArray &ini) {
             appendEncodedSectionIn(ini, {{"c", "password", "pc"}});
         },
         [&] { countRun(course(), "b", 2, 0); }, 1, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(QStringLiteral("users")));
        QFile::remove(path(QStringLiteral("users.ini")));
        ASSERT_EQ(registerUser(course(), "a", "pa").status, Registration::Registered);
        ASSERT_EQ(registerUser(course(), "b", "pb").status, Registration::Registered);
        saveGrade(course(), "b", 2, 1); // this program now knows the file
        c.before();
        QByteArray ini = readFile(QStringLiteral("users.ini"));
        setEncodedValuesIn(ini, {{"a", "test3", "4"}});
        c.other(ini);
        writeFile(QStringLiteral("users.ini"), ini); // in place, as another program may write it
        c.save();
        EXPECT_EQ(gradeIn(course(), "a", 3), 4);
        EXPECT_EQ(gradeIn(course(), "b", 2), c.grade);
        EXPECT_EQ(readRunCount(course(), "b", 2), c.runs);
        EXPECT_TRUE(signInStudent(course(), "a", "pa"));
        EXPECT_TRUE(signInStudent(course(), "b", "pb"));
        EXPECT_EQ(bool(signInStudent(course(), "c", "pc")), c.addsC);
    }
}

// A program killed at any instant of a registration, removal or grade save
// leaves every name either registered (it signs in with its password, shows
// among the users and cannot be registered over) or absent and free to
// register; so does a folder whose list was deleted or is older than users.ini.
TEST_F(Users, KilledAtAnyInstantEveryNameIsWholeOrAbsent)
{
    constexpr int kNames = 5;
    // A program killed between making the lock and writing its holder leaves an
    // empty lock, waited out by age: a short age here, as nobody else holds it.
    const larendo::platform::LockTimings saved = larendo::platform::lockTimings();
    larendo::platform::LockTimings shortStale = saved;
    shortStale.staleAfter = std::chrono::milliseconds(300);
    larendo::platform::setLockTimings(shortStale);
    const auto restore = qScopeGuard([&] { larendo::platform::setLockTimings(saved); });
    QByteArray olderList;
    for (int round = 0; round < 30; ++round) {
        if (round % 3 == 1)
            QFile::remove(path(QStringLiteral("users")));
        else if (round % 3 == 2)
            writeFile(QStringLiteral("users"), olderList);
        olderList = readFile(QStringLiteral("users"));
        QProcess program;
        program.setWorkingDirectory(dir());
        program.start(QStringLiteral(REGISTER_CHILD),
                      {QStringLiteral("churn"), QStringLiteral("k"), QString::number(kNames)});
        ASSERT_TRUE(program.waitForReadyRead(10000));
        QThread::usleep(
            QRandomGenerator::global()->bounded(1000, 40000)); // a random instant, not a wait for a condition
        program.kill();
        program.waitForFinished();

        const QList<QByteArray> registered = loadRegisteredUsers(course());
        const QList<QByteArray> list = loadUserList(course());
        for (int k = 0; k < kNames; ++k) {
            const QByteArray name = "k" + QByteArray::number(k);
            SCOPED_TRACE(QByteArray("round " + QByteArray::number(round) + ", " + name).constData());
            EXPECT_LE(list.count(name), 1);
            if (signInStudent(course(), name, "pw" + name)) {
                EXPECT_EQ(registered.count(name), 1);
                EXPECT_EQ(registerUser(course(), name, "other").status, Registration::AlreadyRegistered);
                EXPECT_TRUE(signInStudent(course(), name, "pw" + name));
            } else {
                EXPECT_FALSE(registered.contains(name));
                EXPECT_EQ(registerUser(course(), name, "pw" + name).status, Registration::Registered);
                EXPECT_TRUE(signInStudent(course(), name, "pw" + name));
            }
        }
    }
    // A copy of the data a kill left before its rename (names and passwords)
    // does not outlive the stale time: the next change under the lock removes it.
    // That write of the list also puts back the lines the deleted or older lists lacked.
    shortStale.staleAfter = std::chrono::milliseconds(1);
    larendo::platform::setLockTimings(shortStale);
    ASSERT_EQ(registerUser(course(), "last", "pw").status, Registration::Registered);
    EXPECT_EQ(QDir(dir()).entryList({QStringLiteral("users.??????"), QStringLiteral("users.ini.??????")}, QDir::Files),
              QStringList());
    QList<QByteArray> list = loadUserList(course());
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (QList<QByteArray>{"k0", "k1", "k2", "k3", "k4", "last"}));
}

class Progress : public InTempDir {};

TEST_F(Progress, GradesOfAUserByTheirLowEightBits)
{
    const char *stored[] = {"5", "260", "-1", "0", "3", "0", "0", "0", "0", "0", "2", "1"};
    for (int k = 1; k <= 12; ++k)
        writeEncodedValue(ansi("Петров"), testKey(k), stored[k - 1], data(kUserRegistryFile));
    GradeArray grades{};
    loadGrades(course(), ansi("пЕТРОВ"), grades);
    const GradeArray expected{0, 5, 4, 255, 0, 3, 0, 0, 0, 0, 0, 2, 1};
    EXPECT_EQ(grades, expected);
}

TEST_F(Progress, ABadValueStopsTheLoadWithTheLowerOnesRead)
{
    for (int k = 1; k <= 12; ++k)
        writeEncodedValue("a", testKey(k), k == 3 ? "x" : "4", data(kUserRegistryFile));
    GradeArray grades;
    grades.fill(9);
    EXPECT_THROW(loadGrades(course(), "a", grades), larendo::platform::PlatformError);
    EXPECT_EQ(grades[1], 4);
    EXPECT_EQ(grades[2], 4);
    EXPECT_EQ(grades[3], 9);
    // A user without a section reads the store's default, which is no number.
    EXPECT_THROW(loadGrades(course(), "nobody", grades), larendo::platform::PlatformError);
}
