// The rules the server's functions keep, called as the class's gateway calls
// them: the class role's login, the computer's address in larendo.client for
// the one statement. What a student with any SQL client could try.
#include "serverdb.h"

#include "server/connection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

using namespace larendo;

namespace {

// Default address sent as larendo.client on every call that names no other. The tests that count
// failures per address use their own addresses, so no guess from them counts against this one.
const QString kHere = QStringLiteral("10.0.0.1");

// test1's questions as a course file holds them: the correct answer ends in the blank that marks it.
server::TestContent marked(const quiz::TestSettings &settings)
{
    // q.correct holds the correct answer's 1-based position as text, so a correct of "2" appends
    // the blank to answers[1]. Only that answer's body changes; the letter prefix and the other
    // answers stay as threeQuestions made them.
    server::TestContent test = threeQuestions(settings);
    for (server::TestQuestion &q : test.questions)
        q.answers[size_t(q.correct.toInt() - 1)] += u' ';
    return test;
}

// The body of question n's correct answer in threeQuestions, and of a wrong one.
QString correctBody(int n)
{
    return (QStringList{QStringLiteral("два"), QStringLiteral("три"), QStringLiteral("один")})[n - 1]
           + QStringLiteral(" %1").arg(n);
}
// Same scheme as correctBody: a body from the same question that is not its correct answer, so
// answering with it always counts as wrong.
QString wrongBody(int n)
{
    return (QStringList{QStringLiteral("один"), QStringLiteral("один"), QStringLiteral("два")})[n - 1]
           + QStringLiteral(" %1").arg(n);
}

// A shown question's number, which its text ends with.
int numberOf(const QJsonObject &question) { return question.value(u"text").toString().right(1).toInt(); }

// The screen position (1 ... 5) of the answer with that body.
int positionOf(const QJsonObject &question, const QString &body)
{
    // The match uses endsWith(' ' + body) so the letter prefix in front is ignored. An answer that
    // still carried its marking blank would not match, and this would return 0.
    const QJsonArray answers = question.value(u"answers").toArray();
    for (qsizetype p = 0; p < answers.size(); ++p) {
        if (answers[p].toString().endsWith(u' ' + body))
            return int(p + 1);
    }
    return 0;
}

// The replies {"status": …} and {"finished": …}.
QJsonObject withStatus(const char *status) { return {{QStringLiteral("status"), QString::fromLatin1(status)}}; }
// Both replies are compared with == against whole objects, so a reply carrying any further key
// fails the comparison.
QJsonObject finishedReply(bool finished) { return {{QStringLiteral("finished"), finished}}; }

// Compact JSON of a reply, used only to make failure messages readable.
QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// Each call goes through one class-role connection, the way the gateway makes it, and names the
// calling computer per statement. Reads of what the server stored go through separate owner
// connections.
class Rules : public ServerDb {
protected:
    // The lazily made student connection is closed here, before ServerDb::TearDown runs.
    void TearDown() override
    {
        student_.reset();
        ServerDb::TearDown();
    }

    // The class role's connection, as the gateway holds it.
    server::Connection &student()
    {
        if (!student_)
            student_ = std::make_unique<server::Connection>(classInfo());
        return *student_;
    }

    // larendo.<function>(params...) from the computer at address.
    QJsonObject call(const char *function, const QList<server::Value> &params, const QString &address = kHere)
    {
        // Placeholder $1 is taken by the address, so the function's parameters start at $2. With
        // two params the text becomes "SELECT larendo.sign_in($2, $3) FROM
        // set_config('larendo.client', $1, true)".
        QStringList places;
        for (qsizetype i = 0; i < params.size(); ++i)
            places << QStringLiteral("$%1").arg(i + 2);
        // With is_local true, set_config lasts only for the current transaction. Outside an
        // explicit BEGIN that is just this statement, so every call has to carry its address
        // again.
        const QString sql = QStringLiteral("SELECT larendo.%1(%2) FROM set_config('larendo.client', $1, true)")
                                .arg(QString::fromLatin1(function), places.join(QStringLiteral(", ")));
        const QString reply = student().query(sql.toUtf8().constData(), QList<server::Value>{address} + params).text(0);
        // The function's text result is parsed as a JSON object. A reply that is not an object
        // parses to an empty one, and every value read from it is then undefined.
        return QJsonDocument::fromJson(reply.toUtf8()).object();
    }

    // The refusal a call raises, empty when it raises none.
    QString raised(const char *function, const QList<server::Value> &params)
    {
        // The reply is thrown away. Only the error a refused call raises through query matters
        // here.
        return messageOf([&] { call(function, params); });
    }

    // One value as the owner reads it.
    QString owned(const char *sql, const QList<server::Value> &params = {})
    {
        // A fresh owner connection for each read. It sees only committed state, and the student's
        // open transaction cannot hide or change what it reads.
        server::Connection owner(ownerInfo());
        return owner.query(sql, params).text(0);
    }

    QString signedIn(const QString &name, const QString &password = QStringLiteral("pw"))
    {
        // The name also serves as the registration's request id, so each name registers once.
        // EXPECT, not ASSERT, lets sign_in still run, and its ticket may then be empty.
        EXPECT_EQ(call("register_user", {name, password, name}).value(u"refusal").toString(), u"None");
        return call("sign_in", {name, password}).value(u"ticket").toString();
    }

    QString refusalOf(const QString &name, const QString &password)
    {
        // Registers with an empty request and returns only the refusal code. A successful
        // registration gives "None".
        return call("register_user", {name, password, QString()}).value(u"refusal").toString();
    }

    QString statusOf(const QJsonObject &reply) { return reply.value(u"status").toString(); }

    // The request defaults to empty. ARetriedCall passes one so that repeating begin_run returns
    // the same run.
    QJsonObject begin(const QString &ticket, const char *test, const QString &request = QString())
    {
        return call("begin_run", {ticket, QString::fromLatin1(test), request});
    }

    QJsonObject answer(const QString &ticket, const QJsonObject &run, int question, int position)
    {
        // The question number and screen position go over as text. The run is named by the token
        // found under "run" in begin_run's reply.
        return call("answer",
                    {ticket, run.value(u"run").toString(), QString::number(question), QString::number(position)});
    }

    QJsonObject finish(const QString &ticket, const QJsonObject &run)
    {
        return call("finish_run", {ticket, run.value(u"run").toString()});
    }

private:
    std::unique_ptr<server::Connection> student_;
};

// Each settings case is run three ways: every shown answer must be free of the trailing blank, the
// correct one must still be findable by its body, and the review must trim the blank off.
TEST_F(Rules, NoAnswerTextLeavesWithTheBlankThatMarksTheKey)
{
    struct Case {
        const char *name;
        bool shuffleQuestions, shuffleAnswers;
        int draw;
    } const cases[] = {
        {"in file order", false, false, 0},
        {"answers shuffled", false, true, 0},
        {"questions shuffled and drawn", true, true, 2},
    };
    // Each case reinstalls test3 and signs in a new student named after the case, so one case's
    // run never meets the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        quiz::TestSettings settings;
        settings.shuffleQuestions = c.shuffleQuestions;
        settings.shuffleAnswers = c.shuffleAnswers;
        settings.draw = c.draw;
        settings.review = quiz::Review::WrongWithCorrect;
        server().installTest(kAdminPassword, "test3", marked(settings));
        const QString ticket = signedIn(QString::fromUtf8(c.name));
        const QJsonObject run = begin(ticket, "test3");
        const QJsonArray questions = run.value(u"questions").toArray();
        // For example, draw 2 gives two questions, and draw 0 gives all 3.
        ASSERT_EQ(questions.size(), c.draw ? c.draw : 3);
        for (qsizetype k = 0; k < questions.size(); ++k) {
            const QJsonObject q = questions[k].toObject();
            for (const QJsonValue &a : q.value(u"answers").toArray())
                EXPECT_FALSE(a.toString().endsWith(u' ')) << a.toString().toStdString();
            // The questions' order on screen can differ from their file order, so each question's
            // number is read from its text before its correct answer is looked up.
            ASSERT_NE(positionOf(q, correctBody(numberOf(q))), 0) << text(q).toStdString();
            // Questions are answered in screen order, k + 1, always with the wrong body. Only the
            // last answer may report finished.
            EXPECT_EQ(answer(ticket, run, int(k + 1), positionOf(q, wrongBody(numberOf(q)))).value(u"finished"),
                      k + 1 == questions.size());
        }
        // Only without answer shuffling is question 1 shown first with its answers in file order,
        // so only then is its second answer known ahead.
        if (!c.shuffleAnswers) {
            EXPECT_EQ(questions[0].toObject().value(u"answers").toArray().at(1), QStringLiteral("B) два 1"));
        }
        // Every answer was wrong and the review is WrongWithCorrect, so the review has one item
        // per shown question.
        const QJsonArray review = finish(ticket, run).value(u"review").toArray();
        ASSERT_EQ(review.size(), questions.size());
        for (const QJsonValue &v : review) {
            const QJsonObject item = v.toObject();
            const int n = item.value(u"question").toString().right(1).toInt();
            EXPECT_EQ(item.value(u"chosen"), wrongBody(n));
            // The correct answer in the review must equal the plain body. A trailing blank left in
            // it would fail this comparison.
            EXPECT_EQ(item.value(u"correct"), correctBody(n)) << "trimmed as the review shows it";
        }
    }
}

// In every case question 1 is answered wrong, question 2 right, and question 3 never. The
// unanswered question counts as wrong, which gives the wrong list {1, 3} where it is told.
TEST_F(Rules, WrongPositionsAreToldOnlyWhereTheTestShowsItsReview)
{
    const struct {
        quiz::Review review;
        QJsonArray wrong;
    } cases[] = {
        {quiz::Review::None, {}},
        {quiz::Review::Wrong, {1, 3}},
        {quiz::Review::WrongWithCorrect, {1, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.review));
        quiz::TestSettings settings;
        settings.review = c.review;
        server().installTest(kAdminPassword, "test3", marked(settings));
        const QString ticket = signedIn(QStringLiteral("Ученик %1").arg(int(c.review)));
        const QJsonObject run = begin(ticket, "test3");
        answer(ticket, run, 1, 1); // wrong
        answer(ticket, run, 2, 3); // right
        const QJsonObject result = finish(ticket, run);
        // Exactly one answer was right, whether or not the wrong ones are told.
        EXPECT_EQ(result.value(u"correct"), 1);
        EXPECT_EQ(result.value(u"wrong").toArray(), c.wrong);
        EXPECT_EQ(result.value(u"wrong_told").toBool(), c.review != quiz::Review::None);
        // The review lists one item per wrong question, and none at all under Review::None.
        EXPECT_EQ(result.value(u"review").toArray().size(), c.wrong.size());
    }
}

// Moves the deadline to "now" while the student's transaction is still open. The answer that
// follows must be refused by the clock's time, not by the time the transaction began.
TEST_F(Rules, TheDeadlineIsTheServersClockNotTheTransactions)
{
    quiz::TestSettings settings;
    settings.minutes = 5;
    server().installTest(kAdminPassword, "test5", threeQuestions(settings));
    const QString ticket = signedIn(QStringLiteral("Иванов"));
    const QJsonObject run = begin(ticket, "test5");
    // minutes = 5 gives 5 × 60 = 300 seconds at the start.
    EXPECT_EQ(run.value(u"seconds_left"), 300);
    EXPECT_FALSE(answer(ticket, run, 1, 2).value(u"finished").toBool());

    // A transaction begun before the deadline: its start time would still be in time.
    student().runScript("BEGIN");
    call("my_grades", {ticket});
    // The owner's connection commits this at once. There is only one run, so no WHERE is needed.
    asOwner("UPDATE larendo.runs SET deadline = clock_timestamp()");
    const QJsonObject late = answer(ticket, run, 2, 3);
    EXPECT_TRUE(late.value(u"time_up").toBool()) << text(late).toStdString();
    EXPECT_EQ(call("seconds_left", {ticket, run.value(u"run").toString()}).value(u"seconds_left"), 0);
    const QJsonObject result = finish(ticket, run);
    EXPECT_EQ(result.value(u"ending"), 1);
    // Only the first answer, given in time, was counted.
    EXPECT_EQ(result.value(u"correct"), 1) << "the late answer was not taken";
    student().runScript("COMMIT");
    // A separate connection checks after the commit that the run was started before its deadline
    // and finished at or after it.
    EXPECT_EQ(owned("SELECT finished >= deadline AND started < deadline FROM larendo.runs"), u"t");
}

TEST_F(Rules, LogLinesAreInTheCoursesTimeZoneWhateverTheSessionsIs)
{
    // The course's time zone is stored as a setting.
    asOwner("UPDATE larendo.settings SET value = 'Asia/Kamchatka' WHERE key = 'time_zone'");
    // Set on the kept student session, so every later call runs with this zone as the session's
    // own.
    student().runScript("SET TimeZone = 'America/Adak'"); // 22 or 23 hours behind it
    const QString ticket = signedIn(QStringLiteral("Иванов"));
    const QJsonObject run = begin(ticket, "test2");
    answer(ticket, run, 1, 2);
    answer(ticket, run, 2, 3);
    EXPECT_EQ(finish(ticket, run).value(u"grade"), 5);
    // The expected time is rendered by the owner in the course's zone, in the layout the test log
    // uses.
    const QString at = owned("SELECT to_char(finished AT TIME ZONE 'Asia/Kamchatka', 'HH24:MI:SS | DD.MM.YYYY') "
                             "FROM larendo.runs");
    EXPECT_EQ(server().testLogLines(kAdminPassword), QStringList{QStringLiteral("Иванов | %1 | test2 | 5").arg(at)});
    // The answers log puts the date first: "hh:mm:ss | dd.mm.yyyy" becomes "dd.mm.yyyy hh:mm:ss".
    const QString date = at.section(QStringLiteral(" | "), 1) + u' ' + at.section(QStringLiteral(" | "), 0, 0);
    // After the test name comes the question numbers in order, then the positions chosen for them.
    EXPECT_EQ(server().answersLines(kAdminPassword),
              QStringList{QStringLiteral("Иванов | %1 | test2 | 1 2 | 2 3").arg(date)});
}

// Covers three ways an abandoned run gets closed: an explicit sweep, the teacher's class view, and
// the student's next sign-in.
TEST_F(Rules, RunsLeftBehindAreFinishedByTheServer)
{
    quiz::TestSettings settings;
    settings.minutes = 5;
    server().installTest(kAdminPassword, "test5", threeQuestions(settings));
    const QString ivanov = signedIn(QStringLiteral("Иванов"));
    const QString petrov = signedIn(QStringLiteral("Петров"));

    // The sweep: a timed run past its time, graded and logged, its program told so after.
    const QJsonObject timed = begin(ivanov, "test5");
    answer(ivanov, timed, 1, 2); // right: one of three
    const QJsonObject running = begin(petrov, "test5");
    // Neither run is past its deadline yet, so nothing is closed.
    EXPECT_EQ(call("sweep", {}).value(u"finished"), 0);
    asOwner("UPDATE larendo.runs SET deadline = clock_timestamp() WHERE token = $1", {timed.value(u"run").toString()});
    // Only the run whose deadline moved is closed. Repeating the sweep finds it already finished.
    EXPECT_EQ(call("sweep", {}).value(u"finished"), 1);
    EXPECT_EQ(call("sweep", {}).value(u"finished"), 0);
    EXPECT_EQ(
        owned("SELECT ending || ' ' || grade FROM larendo.runs WHERE token = $1", {timed.value(u"run").toString()}),
        QStringLiteral("1 2"));
    EXPECT_EQ(call("my_grades", {ivanov}).value(u"grades").toArray()[4], 2);
    // The sweep writes the run's log line itself. Finishing later adds no second line.
    EXPECT_EQ(server().testLogLines(kAdminPassword).size(), 1);
    EXPECT_TRUE(answer(ivanov, timed, 2, 3).value(u"time_up").toBool()) << "the program learns its time is up";
    // finish_run on a run the sweep already closed returns that stored result.
    const QJsonObject result = finish(ivanov, timed);
    EXPECT_EQ(result.value(u"ending"), 1);
    EXPECT_EQ(result.value(u"grade"), 2);

    // The teacher's view sweeps as it looks.
    asOwner("UPDATE larendo.runs SET deadline = clock_timestamp() WHERE token = $1",
            {running.value(u"run").toString()});
    // Called with the administrator's password. Closing Петров's overdue run here leaves no open
    // runs and two finished ones.
    const QJsonObject now = call("class_now", {kAdminPassword});
    EXPECT_TRUE(now.value(u"open").toArray().isEmpty()) << text(now).toStdString();
    EXPECT_EQ(now.value(u"finished").toArray().size(), 2);

    // An untimed run cut short ends at the student's next sign-in; a timed one still in time is left running.
    const QJsonObject untimed = begin(ivanov, "test1");
    answer(ivanov, untimed, 1, 2);
    const QJsonObject inTime = begin(petrov, "test5");
    // Each sign-in ends only that student's untimed runs that are left open. Петров's timed run,
    // still within its time, stays open.
    call("sign_in", {QStringLiteral("Иванов"), QStringLiteral("pw")});
    call("sign_in", {QStringLiteral("Петров"), QStringLiteral("pw")});
    // finish_run on the run the sign-in ended returns the sign-in's ending.
    EXPECT_EQ(finish(ivanov, untimed).value(u"ending"), 2);
    // Only Петров's in-time run is still open.
    EXPECT_EQ(owned("SELECT count(*) FROM larendo.runs WHERE finished IS NULL"), u"1");
    EXPECT_FALSE(answer(petrov, inTime, 1, 2).value(u"finished").toBool());
}

TEST_F(Rules, OnlyProgramsHeardFromInTheLastMinuteAreInTheClass)
{
    const QString ivanov = signedIn(QStringLiteral("Иванов"));
    const QString petrov = signedIn(QStringLiteral("Петров"));
    // Asks class_now for the names the class list currently shows as signed in.
    const auto present = [&] { return call("class_now", {kAdminPassword}).value(u"signed_in").toArray(); };
    EXPECT_EQ(present(), (QJsonArray{QStringLiteral("Иванов"), QStringLiteral("Петров")}));
    // 61 seconds is just past the one-minute window, so both students drop out.
    asOwner("UPDATE larendo.sessions SET last_seen = clock_timestamp() - interval '61 seconds'");
    EXPECT_EQ(present(), QJsonArray());
    EXPECT_EQ(statusOf(call("heartbeat", {ivanov})), u"ok");
    // Refreshes last_seen just as heartbeat does, though no heartbeat is sent.
    call("my_grades", {petrov}); // any call with a ticket tells the same
    EXPECT_EQ(present(), (QJsonArray{QStringLiteral("Иванов"), QStringLiteral("Петров")}));
    // The ticket's start is moved 17 hours back, which makes the server refuse it as expired.
    asOwner("UPDATE larendo.sessions SET started = clock_timestamp() - interval '17 hours' WHERE ticket = $1",
            {ivanov});
    EXPECT_EQ(raised("heartbeat", {ivanov}), QStringLiteral("Вход на сервер класса устарел: войдите снова"));
    // The expired ticket removes its student from the list of those present.
    EXPECT_EQ(present(), QJsonArray{QStringLiteral("Петров")});
}

TEST_F(Rules, NamesThatLookAlikeOrMixScriptsAndBlanksAtTheEdgeAreRefused)
{
    // Both later lookalike checks are measured against these two names, one Cyrillic and one
    // Latin.
    ASSERT_EQ(refusalOf(QStringLiteral("Сера"), QStringLiteral("pw")), u"None"); // Cyrillic
    ASSERT_EQ(refusalOf(QStringLiteral("Ivanov"), QStringLiteral("pw")), u"None");
    // 256 characters is the longest password accepted. One more is refused, as the last case
    // shows.
    const QString longest(256, u'п');
    const struct {
        const char *why;
        QString name, password, refusal;
    } cases[] = {
        {"Latin letters that look like it", QStringLiteral("Cepa"), QStringLiteral("pw"),
         QStringLiteral("AlreadyRegistered")},
        {"and in capitals", QStringLiteral("CEPA"), QStringLiteral("pw"), QStringLiteral("AlreadyRegistered")},
        {"a Cyrillic о among Latin letters", QStringLiteral("Ivanоv"), QStringLiteral("pw"),
         QStringLiteral("MixedScripts")},
        {"a name of its own in the other script", QStringLiteral("Иванов"), QStringLiteral("pw"),
         QStringLiteral("None")},
        {"a no-break space before", QStringLiteral("\u00a0Петров"), QStringLiteral("pw"),
         QStringLiteral("BlankAtEdge")},
        {"an em space after", QStringLiteral("Петров\u2003"), QStringLiteral("pw"), QStringLiteral("BlankAtEdge")},
        {"a tab at the edge is a blank first", QStringLiteral("\tПетров"), QStringLiteral("pw"),
         QStringLiteral("BlankAtEdge")},
        {"a control character of the upper range", QStringLiteral("Пет\u0085ров"), QStringLiteral("pw"),
         QStringLiteral("ControlCharacter")},
        {"the longest password", QStringLiteral("Сидоров"), longest, QStringLiteral("None")},
        {"a password one longer", QStringLiteral("Кузнецов"), longest + u'п', QStringLiteral("PasswordTooLong")},
    };
    // Cases are registered in order, so each one also meets every name registered before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(refusalOf(c.name, c.password), c.refusal);
    }
    // The longest accepted password also works for signing in, not just for registering.
    EXPECT_EQ(call("sign_in", {QStringLiteral("Сидоров"), longest}).value(u"status").toString(), u"ok");
}

TEST_F(Rules, EveryCharacterOfALongPasswordCounts)
{
    // Both long passwords differ from the registered one only after the first 72 bytes, the length
    // of input bcrypt reads. 40 Cyrillic letters take 80 bytes in UTF-8.
    const QString latin(72, u'x');
    const QString cyrillic(40, u'ж'); // 80 bytes
    const struct {
        QString registered, tried;
        bool accepted;
    } cases[] = {
        {latin + u'a', latin + u'b', false},
        {cyrillic + u'a', cyrillic + u'b', false},
        {cyrillic + u'a', cyrillic + u'a', true},
        {QString(256, u'q'), QString(257, u'q'), false}, // longer than any password taken
    };
    // Gives each case a name of its own, "Ученик 1" to "Ученик 4". Ученик 1 is the Latin case,
    // which the rehash below reuses.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tried.size());
        const QString name = QStringLiteral("Ученик %1").arg(++n);
        ASSERT_EQ(refusalOf(name, c.registered), u"None");
        // A password longer than any accepted is reported as wrong, not refused for its length.
        EXPECT_EQ(statusOf(call("sign_in", {name, c.tried})), c.accepted ? u"ok" : u"wrong_password");
    }

    // A hash of an older database, bcrypt of the password itself, still verifies and is made anew.
    asOwner("UPDATE larendo.users SET password_hash = larendo_crypto.crypt('old pw', larendo_crypto.gen_salt('bf', 4)) "
            "WHERE name = 'Ученик 1'");
    asOwner("UPDATE larendo.admin SET password_hash = larendo_crypto.crypt($1, larendo_crypto.gen_salt('bf', 4))",
            {kAdminPassword});
    EXPECT_EQ(statusOf(call("sign_in", {QStringLiteral("Ученик 1"), QStringLiteral("old pw")})), u"ok");
    EXPECT_EQ(statusOf(call("admin_sign_in", {QStringLiteral("admin"), kAdminPassword})), u"ok");
    // A count of 0 shows that the sign-in above rewrote the old hash. The other students' hashes
    // already had the prefix.
    EXPECT_EQ(owned("SELECT count(*) FROM larendo.users WHERE password_hash NOT LIKE 'sha256$%'"), u"0");
    EXPECT_EQ(owned("SELECT password_hash LIKE 'sha256$%' FROM larendo.admin"), u"t");
    // The rewritten hash still accepts the same password.
    EXPECT_EQ(statusOf(call("sign_in", {QStringLiteral("Ученик 1"), QStringLiteral("old pw")})), u"ok");
    EXPECT_EQ(statusOf(call("admin_check", {kAdminPassword})), u"ok");
}

// The two counters are separate: failures against one name from many computers, and failures from
// one computer against many names.
TEST_F(Rules, WrongPasswordsCountPerNameAndPerAddress)
{
    signedIn(QStringLiteral("Иванов"));
    signedIn(QStringLiteral("Петров"));
    // Per name: four computers guessing one name make it wait on a fifth, the right password too.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(statusOf(call("sign_in", {QStringLiteral("Иванов"), QStringLiteral("x")},
                                QStringLiteral("10.0.1.%1").arg(i))),
                  u"wrong_password");
    // The lowercase name still lands on the same name's count. Even the right password has to
    // wait.
    EXPECT_EQ(statusOf(call("sign_in", {QStringLiteral("иванов"), QStringLiteral("pw")}, QStringLiteral("10.0.1.5"))),
              u"wait");

    // Per address: one guess at each of ten names makes that computer wait, for any name.
    const QString guesser = QStringLiteral("10.0.2.1");
    // These names were never registered, yet they get the same wrong_password answer that a wrong
    // password for a real name gets.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(statusOf(call("sign_in", {QStringLiteral("Имя %1").arg(i), QStringLiteral("x")}, guesser)),
                  u"wrong_password");
    const QJsonObject waiting = call("sign_in", {QStringLiteral("Петров"), QStringLiteral("pw")}, guesser);
    EXPECT_EQ(statusOf(waiting), u"wait");
    EXPECT_GE(waiting.value(u"seconds").toInt(), 1);
    // The wait also covers remove_user from the same computer, not just sign_in.
    EXPECT_EQ(statusOf(call("remove_user", {QStringLiteral("Петров"), QStringLiteral("pw")}, guesser)), u"wait");
    // A different computer is not held back, and Петров's own name has no failures against it.
    EXPECT_EQ(statusOf(call("sign_in", {QStringLiteral("Петров"), QStringLiteral("pw")}, QStringLiteral("10.0.2.2"))),
              u"ok");
}

// Failed administrator passwords count from every computer together. A right password from any
// computer waits while that count stands.
TEST_F(Rules, OnlyTheAdministratorsSignInClearsTheAdministratorsWait)
{
    const QString guesser = QStringLiteral("10.0.3.1"), teacher = QStringLiteral("10.0.3.2");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(call("admin_check", {QStringLiteral("guess")}, guesser), withStatus("wrong_password"));
    const QJsonObject wait = call("admin_check", {kAdminPassword}, teacher);
    EXPECT_EQ(statusOf(wait), u"wait") << "the right password waits too";
    EXPECT_GE(wait.value(u"seconds").toInt(), 1);
    // Other administrator views are held back by the same wait.
    EXPECT_EQ(statusOf(call("grade_sheet", {kAdminPassword}, teacher)), u"wait");

    // The wait over, the teacher's views work and leave the count as it was.
    asOwner("UPDATE larendo.attempts SET not_before = clock_timestamp()");
    EXPECT_EQ(call("admin_check", {kAdminPassword}, teacher), withStatus("ok"));
    // A grade sheet that succeeds carries no status key.
    EXPECT_FALSE(call("grade_sheet", {kAdminPassword}, teacher).contains(u"status"));
    EXPECT_EQ(statusOf(call("class_now", {kAdminPassword}, teacher)), u"ok");
    // Successful checks and views leave the count of four unchanged.
    EXPECT_EQ(owned("SELECT failures FROM larendo.attempts WHERE kind = 'a'"), u"4");
    EXPECT_EQ(statusOf(call("admin_check", {QStringLiteral("guess")}, teacher)), u"wrong_password");
    // One more wrong guess makes five failures in a row, so the right password is held back again.
    EXPECT_EQ(statusOf(call("admin_check", {kAdminPassword}, teacher)), u"wait") << "the fifth in a row";

    // The teacher's sign-in clears the count and the teacher's computer; the guesser's still counts.
    asOwner("UPDATE larendo.attempts SET not_before = clock_timestamp()");
    // Only this administrator sign-in clears the administrator count and the teacher's address.
    // The guesser's address row is all that is left of those two kinds.
    EXPECT_EQ(statusOf(call("admin_sign_in", {QStringLiteral("admin"), kAdminPassword}, teacher)), u"ok");
    EXPECT_EQ(owned("SELECT string_agg(kind::text || ' ' || key, ',') FROM larendo.attempts WHERE kind IN ('a', 'm')"),
              QStringLiteral("m ") + guesser);
    EXPECT_EQ(statusOf(call("admin_check", {QStringLiteral("guess")}, guesser)), u"wrong_password");
    // The guesser's own address row still counts its failures, so even the right password waits
    // there.
    EXPECT_EQ(statusOf(call("admin_check", {kAdminPassword}, guesser)), u"wait");
    EXPECT_EQ(statusOf(call("admin_check", {kAdminPassword}, teacher)), u"ok");
}

TEST_F(Rules, ClosedRegistrationLeavesTheTeachersImport)
{
    // The registration flag is passed as the text "false".
    EXPECT_EQ(statusOf(call("set_registration", {kAdminPassword, QStringLiteral("false")})), u"ok");
    EXPECT_EQ(call("course_settings", {}).value(u"registration").toString(), u"closed");
    EXPECT_EQ(refusalOf(QStringLiteral("Иванов"), QStringLiteral("pw")), u"RegistrationClosed");

    // Rows are checked in order against both stored names and earlier rows of the same list. The
    // capitals row clashes with the first row only. Ivanоv has a Cyrillic о.
    const QString rows = QStringLiteral(R"([["Иванов", "pw1"], ["Ivanоv", "x"], ["ИВАНОВ", "y"], ["Петров", ""],
                                           ["a|b", "pw"], ["Сидоров", "pw3"]])");
    // A wrong password refuses the whole import before any row is read.
    EXPECT_EQ(statusOf(call("import_class", {QStringLiteral("guess"), rows})), u"wrong_password");
    EXPECT_TRUE(server().userNames().isEmpty()) << "nobody added";
    const QJsonObject imported = call("import_class", {kAdminPassword, rows});
    EXPECT_EQ(statusOf(imported), u"ok");
    const auto result = [](const char *name, const char *refusal) {
        return QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("refusal"), QString::fromUtf8(refusal)}};
    };
    // A forbidden-character refusal also names the character and says whether it was found in the
    // password.
    QJsonObject forbidden = result("a|b", "ForbiddenCharacter");
    forbidden.insert(QStringLiteral("character"), QStringLiteral("|"));
    forbidden.insert(QStringLiteral("in_password"), false);
    EXPECT_EQ(
        imported.value(u"results").toArray(),
        (QJsonArray{result("Иванов", "None"), result("Ivanоv", "MixedScripts"), result("ИВАНОВ", "AlreadyRegistered"),
                    result("Петров", "EmptyPassword"), forbidden, result("Сидоров", "None")}));
    // Only the rows refused with None were added, in the list's order.
    EXPECT_EQ(server().userNames(), (QStringList{QStringLiteral("Иванов"), QStringLiteral("Сидоров")}));
    EXPECT_EQ(statusOf(call("sign_in", {QStringLiteral("Иванов"), QStringLiteral("pw1")})), u"ok");

    // An object, a pair missing its password, a numeric password, and a flat pair instead of a
    // list of pairs. Each one raises rather than returning per-row results.
    const char *malformed[] = {R"({"Иванов": "pw"})", R"([["Петров"]])", R"([["Петров", 1]])", R"(["Петров", "pw"])"};
    for (const char *bad : malformed) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(raised("import_class", {kAdminPassword, QString::fromUtf8(bad)}),
                  QStringLiteral("Список класса не прочитан: нужны пары [имя, пароль]"));
    }

    EXPECT_EQ(statusOf(call("set_registration", {kAdminPassword, QStringLiteral("true")})), u"ok");
    EXPECT_EQ(call("course_settings", {}).value(u"registration").toString(), u"open");
    // Reopening works for a name the import refused.
    EXPECT_EQ(refusalOf(QStringLiteral("Петров"), QStringLiteral("pw")), u"None");
}

// Repeating a call with the same request id returns its first reply and changes nothing. A new id
// or a turn out of order is checked again.
TEST_F(Rules, ARetriedCallIsTakenOnce)
{
    // A registration retried answers as the first did, whatever password the retry carries.
    const QList<server::Value> registration{QStringLiteral("Иванов"), QStringLiteral("pw"), QStringLiteral("req-1")};
    EXPECT_EQ(call("register_user", registration).value(u"refusal").toString(), u"None");
    EXPECT_EQ(call("register_user", registration).value(u"refusal").toString(), u"None");
    EXPECT_EQ(call("register_user", {QStringLiteral("Иванов"), QStringLiteral("other"), QStringLiteral("req-1")})
                  .value(u"refusal")
                  .toString(),
              u"None");
    EXPECT_EQ(call("register_user", {QStringLiteral("Иванов"), QStringLiteral("pw"), QStringLiteral("req-2")})
                  .value(u"refusal")
                  .toString(),
              u"AlreadyRegistered");
    EXPECT_EQ(server().userNames(), QStringList{QStringLiteral("Иванов")});
    EXPECT_EQ(statusOf(call("sign_in", {QStringLiteral("Иванов"), QStringLiteral("other")})), u"wrong_password");
    const QString ticket =
        call("sign_in", {QStringLiteral("Иванов"), QStringLiteral("pw")}).value(u"ticket").toString();

    // A run begun again by its request is the same run, counted once.
    const QJsonObject run = begin(ticket, "test1", QStringLiteral("run-1"));
    EXPECT_EQ(begin(ticket, "test1", QStringLiteral("run-1")), run);
    // The two begin_run calls count as a single run of test1.
    EXPECT_EQ(call("my_grades", {ticket}).value(u"runs").toArray()[0], 1);

    // An answer retried changes nothing; one out of turn is refused.
    EXPECT_EQ(answer(ticket, run, 1, 2), finishedReply(false));
    EXPECT_EQ(answer(ticket, run, 1, 1), finishedReply(false));
    // The server expects the next question after those already answered, so question 3 is out of
    // turn while only 1 is answered.
    EXPECT_EQ(raised("answer", {ticket, run.value(u"run").toString(), QStringLiteral("3"), QStringLiteral("1")}),
              QStringLiteral("Ответ на вопрос 3 не ожидается: на сервере отвечено вопросов 1"));
    answer(ticket, run, 2, 3);
    EXPECT_EQ(answer(ticket, run, 3, 1), finishedReply(true));
    EXPECT_EQ(answer(ticket, run, 3, 2), finishedReply(true));
    // Even after every question is answered, the same request still returns the same run and does
    // not start a new one.
    EXPECT_EQ(begin(ticket, "test1", QStringLiteral("run-1")), run) << "a retry come late";

    // A finish retried gives the result again; nothing is logged twice.
    const QJsonObject result = finish(ticket, run);
    EXPECT_EQ(result.value(u"grade"), 5);
    EXPECT_EQ(finish(ticket, run), result);
    EXPECT_EQ(server().testLogLines(kAdminPassword).size(), 1);
    ASSERT_EQ(server().answersLines(kAdminPassword).size(), 1);
    // Questions 1 2 3 with the positions first taken for them: 2, 3 and 1.
    EXPECT_TRUE(server().answersLines(kAdminPassword)[0].endsWith(QStringLiteral(" | test1 | 1 2 3 | 2 3 1")));
}
