// The test-source reader and checker on arbitrary bytes: lines never hold a
// break, problems name lines that exist, a source is sound exactly when it has
// no problem, and a sound source built into a test file reads back as a
// source that builds the same number of questions.
#include "admin/sourcetext.h"
#include "quiz/testfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace larendo;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort(); // libFuzzer keeps the input that got here
}

void checkProblems(const quiz::BuildResult &result, qsizetype lineCount)
{
    check(result.ok == result.problems.isEmpty());
    for (const quiz::SourceProblem &p : result.problems)
        check(p.line >= 0 && p.line <= lineCount && !p.reason.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const admin::SourceLines source = admin::readSourceText(bytes);
    for (const QByteArray &line : source.lines)
        check(!line.contains('\r') && !line.contains('\n'));
    const quiz::BuildResult result = quiz::checkTestSource(source.lines, source.problems);
    checkProblems(result, source.lines.size());
    if (!result.ok)
        return 0;

    // Sound: build it, read the file back as a source, and that builds again.
    static QTemporaryDir dir;
    check(dir.isValid());
    QFile::remove(dir.filePath(QStringLiteral("t.ini")));
    const quiz::BuildResult built =
        quiz::buildTestFile(source.lines, dir.filePath(QStringLiteral("t.ini")), source.problems);
    check(built.ok && built.questionCount == result.questionCount);
    QFile file(dir.filePath(QStringLiteral("t.ini")));
    check(file.open(QIODevice::ReadOnly));
    const quiz::SourceText back = quiz::sourceTextOf(file.readAll());
    const quiz::BuildResult again = quiz::checkTestSource(back.lines);
    check(again.ok && back.questionCount == result.questionCount);
    return 0;
}
