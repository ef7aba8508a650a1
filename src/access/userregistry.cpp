#include "userregistry.h"

#include "cipher.h"
#include "userlist.h"

#include "platform/codec.h"
#include "platform/convert.h"
#include "platform/course.h"
#include "platform/error.h"
#include "platform/filelock.h"
#include "platform/inifile.h"
#include "platform/textfile.h"

namespace larendo::access {

namespace {

QString registryPath(const platform::Course &course) { return course.path(QByteArray(kUserRegistryFile)); }
QString listPath(const platform::Course &course) { return course.path(QByteArray(kUserListFile)); }

// An edit of users.ini's content under its lock: true when the content is to
// be written. It may run more than once (platform::RepeatableChange), each
// time on the file as read then, so it sets what it finds anew each time.
using RepeatableEdit = std::function<bool(QByteArray &registry)>;
// What follows a written edit under the same lock, with the content as
// written; done again with the edit.
using RepeatableFollowUp = std::function<void(platform::FileChange &change, const QByteArray &registry)>;

// Under the lock of users.ini: reads it, lets edit work on its content and,
// when edit says so, replaces the file and runs followUp.
void editRegistry(const platform::Course &course, const RepeatableEdit &edit, const RepeatableFollowUp &followUp = {})
{
    const QString path = registryPath(course);
    platform::withFileLock(path, course.fileMemory(), [&](platform::FileChange &change) {
        QByteArray registry = platform::readIniFile(change, path);
        if (!edit(registry))
            return;
        platform::replaceIniFile(change, path, registry);
        if (followUp)
            followUp(change, registry);
    });
}

// The same for an edit that reads and writes only the section of user: on a
// share only that section need be read (see readIniFileForSection).
void editSection(const platform::Course &course, const QByteArray &user, const RepeatableEdit &edit)
{
    const QString path = registryPath(course);
    platform::withFileLock(path, course.fileMemory(), [&](platform::FileChange &change) {
        QByteArray registry = platform::readIniFileForSection(change, path, user);
        if (edit(registry))
            platform::replaceIniFile(change, path, registry);
    });
}

// A stored count or grade as a number; 0 when missing or not a positive number.
int numberOr0(const std::optional<QByteArray> &text)
{
    const std::optional<int> n = text ? platform::intOf(*text) : std::nullopt;
    return n && *n > 0 ? *n : 0;
}

} // namespace

// The two files are kept consistent across a crash at any instant by the order
// of their replacements, users.ini being the word that counts: a registration
// writes the section first and then the line, a removal erases the section
// first and then the line. A crash between the two leaves either a section
// without a line, which is a registered user whose line the next write of the
// list adds back, or a line without a section, which names nobody: it is not
// shown, a registration of that name uses it again, and a removal drops it.
// Both files change under the one lock of users.ini.

namespace {

// The character at i, a surrogate pair taken whole.
QString characterAt(const QString &text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return text.mid(i, 2);
    return text.mid(i, 1);
}

// The first character of text that cannot be stored, or none.
NewUserCheck checkCharacters(const QString &text, bool inPassword)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        Refusal refusal = Refusal::None;
        if (c.category() == QChar::Other_Control)
            refusal = Refusal::ControlCharacter;
        else if (!inPassword && (c == u'[' || c == u']' || c == u'|'))
            refusal = Refusal::ForbiddenCharacter;
        else if (!platform::isAnsiEncodable(characterAt(text, i)))
            refusal = Refusal::UnencodableCharacter;
        if (refusal != Refusal::None)
            return {refusal, characterAt(text, i), inPassword};
    }
    return {};
}

} // namespace

NewUserCheck checkNewUser(const QString &name, const QString &password, const QString &adminLogin)
{
    if (name.isEmpty())
        return {Refusal::EmptyName};
    if (name.front().isSpace() || name.back().isSpace())
        return {Refusal::BlankAtEdge};
    if (const NewUserCheck c = checkCharacters(name, false); !c.ok())
        return c;
    if (name.size() > kMaxUserNameLength)
        return {Refusal::TooLong};
    if (!adminLogin.isEmpty() && name.compare(adminLogin, Qt::CaseInsensitive) == 0)
        return {Refusal::AdministratorName};
    if (password.isEmpty())
        return {Refusal::EmptyPassword};
    return checkCharacters(password, true);
}

QString refusalText(const NewUserCheck &check)
{
    // A control character shows as nothing: its code names it.
    const QString shown =
        check.refusal == Refusal::ControlCharacter
            ? QStringLiteral("с кодом %1").arg(check.character.isEmpty() ? 0 : check.character[0].unicode())
            : QStringLiteral("«%1»").arg(check.character);
    const QString where = check.inPassword ? QStringLiteral("Пароль") : QStringLiteral("Имя пользователя");
    switch (check.refusal) {
    case Refusal::None:
        return {};
    case Refusal::EmptyName:
        return QStringLiteral("Введите имя пользователя.");
    case Refusal::BlankAtEdge:
        return QStringLiteral("Имя пользователя не должно начинаться или заканчиваться пробелом.");
    case Refusal::ForbiddenCharacter:
    case Refusal::ControlCharacter:
        return QStringLiteral("%1 не может содержать символ %2.").arg(where, shown);
    case Refusal::UnencodableCharacter:
        return QStringLiteral(
                   "%1 не может содержать символ %2: его нельзя сохранить в файлах курса (кодировка Windows-1251).")
            .arg(where, shown);
    case Refusal::TooLong:
        return QStringLiteral("Имя пользователя слишком длинное: допускается не более %1 символов.")
            .arg(kMaxUserNameLength);
    case Refusal::AdministratorName:
        return QStringLiteral("Это имя администратора: студент с таким именем не сможет войти. Выберите другое имя.");
    case Refusal::EmptyPassword:
        return QStringLiteral("Введите пароль.");
    case Refusal::AlreadyRegistered:
        return QStringLiteral("Пользователь с таким именем уже зарегистрирован.");
    case Refusal::RegistrationClosed:
        return QStringLiteral("Регистрация новых учеников закрыта: преподаватель внёс список класса. Если вашего "
                              "имени нет в списке, обратитесь к преподавателю.");
    case Refusal::MixedScripts:
        return QStringLiteral("Имя пользователя не должно смешивать русские и латинские буквы.");
    case Refusal::PasswordTooLong:
        return QStringLiteral("Пароль слишком длинный: допускается не более %1 символов.")
            .arg(kMaxServerPasswordLength);
    }
    return {};
}

RegistrationResult registerUser(const platform::Course &course, const QByteArray &name, const QByteArray &password)
{
    QList<EncodedWrite> writes{{name, "password", password}, {name, testKey(1), "1"}};
    for (int n = 2; n <= 12; ++n)
        writes.append({name, testKey(n), "0"});
    RegistrationResult result;
    QByteArray written, listText; // as the change left them
    const RepeatableEdit addSection = [&](QByteArray &registry) {
        result.status = Registration::Registered;
        if (decodedValueIn(registry, name, "password")) {
            result.status = Registration::AlreadyRegistered;
            return false;
        }
        if (platform::iniHasSection(registry, name))
            platform::iniEraseSection(registry, name); // grades saved without a password: nobody's
        appendEncodedSectionIn(registry, writes);
        return true;
    };
    const RepeatableFollowUp listName = [&](platform::FileChange &change, const QByteArray &registry) {
        // The list keeps its lines as they are; the names it lacks, this one
        // among them unless a leftover line holds it, go to its end.
        written = registry;
        listText = loadUserListText(change, course);
        const QList<QByteArray> unlisted = unlistedUsers(listText, registry);
        if (!unlisted.isEmpty()) {
            const QByteArray before = listText;
            listText = platform::withLineAppended(listText, unlisted.join("\r\n"));
            // A list whose lines all end as they should gets the new ones
            // appended (synced, as a log line is); another is written anew.
            if (listText.startsWith(before))
                platform::appendLine(change, listPath(course), listText.sliced(before.size()).chopped(2));
            else
                platform::saveText(change, listPath(course), listText);
        }
    };
    editRegistry(course, addSection, listName);
    // The list as now written, read the same way: worked out once the class
    // no longer waits on the lock.
    if (result.status == Registration::Registered)
        result.list = registeredUsers(platform::splitLines(listText), written);
    return result;
}

RemovalResult removeUser(const platform::Course &course, const QByteArray &name, const QByteArray &password)
{
    RemovalResult result;
    const RepeatableEdit eraseSection = [&](QByteArray &registry) {
        result.status = Removal::Removed;
        const std::optional<QByteArray> stored = decodedValueIn(registry, name, "password");
        if (!stored || *stored != password) {
            result.status = Removal::WrongPassword;
            return false;
        }
        platform::iniEraseSection(registry, name);
        return true;
    };
    const RepeatableFollowUp unlistName = [&](platform::FileChange &change, const QByteArray &registry) {
        result.list = registeredUsers(loadUserList(change, course), registry);
        platform::saveText(change, listPath(course), platform::joinLines(result.list));
    };
    editRegistry(course, eraseSection, unlistName);
    return result;
}

QByteArray testKey(int n) { return "test" + QByteArray::number(n); }

namespace {

const QList<QByteArray> &recordKeys()
{
    static const QList<QByteArray> keys = [] {
        QList<QByteArray> k{"password"};
        for (int n = 1; n <= 12; ++n)
            k.append(testKey(n));
        return k;
    }();
    return keys;
}

QByteArray decodedDefault() { return decode(kMissingValue); }

} // namespace

UserRecord readUserRecord(const platform::Course &course, const QByteArray &name)
{
    const QList<std::optional<QByteArray>> values =
        readEncodedValuesIfPresent(name, recordKeys(), registryPath(course));
    UserRecord r;
    r.password = values[0];
    for (int n = 1; n <= 12; ++n)
        r.gradeTexts[n] = values[n].value_or(decodedDefault());
    return r;
}

std::uint8_t gradeOf(const QByteArray &text) { return static_cast<std::uint8_t>(platform::toInt(text) & 0xFF); }

void loadGrades(const platform::Course &course, const QByteArray &user, GradeArray &grades)
{
    const UserRecord record = readUserRecord(course, user); // one read: one state of the file
    for (int k = 1; k <= 12; ++k)
        grades[k] = gradeOf(record.gradeTexts[k]);
}

void saveGrades(const platform::Course &course, const QByteArray &user, const GradeArray &grades)
{
    QList<EncodedWrite> writes;
    for (int n = 1; n <= 12; ++n)
        writes.append({user, testKey(n), QByteArray::number(grades[n])});
    const RepeatableEdit setGrades = [&](QByteArray &registry) {
        setEncodedValuesIn(registry, writes);
        return true;
    };
    editSection(course, user, setGrades);
}

QList<GradeWrite> saveGradesWhere(const platform::Course &course, const QList<GradeWrite> &grades,
                                  const std::function<bool(const GradeWrite &)> &keep)
{
    QList<GradeWrite> written;
    const RepeatableEdit setKept = [&](QByteArray &registry) {
        written.clear();
        QList<EncodedWrite> writes;
        for (const GradeWrite &g : grades) {
            if (!decodedValueIn(registry, g.user, "password") || !keep(g))
                continue;
            writes.append({g.user, testKey(g.index), QByteArray::number(g.grade)});
            written.append(g);
        }
        setEncodedValuesIn(registry, writes);
        return !writes.isEmpty();
    };
    editRegistry(course, setKept);
    return written;
}

void saveGrade(const platform::Course &course, const QByteArray &user, int index, int grade)
{
    const RepeatableEdit setGrade = [&](QByteArray &registry) {
        setEncodedValuesIn(registry, {{user, testKey(index), QByteArray::number(grade)}});
        return true;
    };
    editSection(course, user, setGrade);
}

QByteArray runsKey(int n) { return "runs" + QByteArray::number(n); }

int readRunCount(const platform::Course &course, const QByteArray &user, int n)
{
    try {
        return numberOr0(readEncodedValueIfPresent(user, runsKey(n), registryPath(course)));
    } catch (const platform::PlatformError &) {
        return 0; // a registry that cannot be read now keeps nobody from a test; its save will say so
    }
}

StoredRun saveRun(const platform::Course &course, const QByteArray &user, int index,
                  const std::function<int(int stored)> &grade, int addedRuns)
{
    StoredRun stored;
    const RepeatableEdit recordRun = [&](QByteArray &registry) {
        stored.grade = grade(numberOr0(decodedValueIn(registry, user, testKey(index))));
        stored.runs = numberOr0(decodedValueIn(registry, user, runsKey(index))) + addedRuns;
        QList<EncodedWrite> writes{{user, testKey(index), QByteArray::number(stored.grade)}};
        if (addedRuns != 0)
            writes.append({user, runsKey(index), QByteArray::number(stored.runs)});
        setEncodedValuesIn(registry, writes);
        return true;
    };
    editSection(course, user, recordRun);
    return stored;
}

CountedRun countRun(const platform::Course &course, const QByteArray &user, int index, int allowed)
{
    CountedRun counted;
    const RepeatableEdit countOne = [&](QByteArray &registry) {
        counted = {};
        counted.runs = numberOr0(decodedValueIn(registry, user, runsKey(index)));
        if (allowed > 0 && counted.runs >= allowed)
            return false;
        counted.begun = true;
        ++counted.runs;
        setEncodedValuesIn(registry, {{user, runsKey(index), QByteArray::number(counted.runs)}});
        return true;
    };
    editSection(course, user, countOne);
    return counted;
}

std::optional<UserRecord> signInStudent(const platform::Course &course, const QByteArray &name, const QByteArray &typed)
{
    UserRecord r = readUserRecord(course, name);
    if (!r.password || *r.password != typed)
        return std::nullopt;
    return r;
}

} // namespace larendo::access
