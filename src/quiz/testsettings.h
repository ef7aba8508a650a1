#pragma once
// A test's own settings: extra keys of section inf of the test file, encoded
// like every other value, so a program that reads only vsego passes them by.
// A file without them runs as every test always ran: all questions in file
// order, answers in their places, no time limit, no review.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "access/cipher.h"

namespace larendo::quiz {

enum class Review {
    None,             // the result box only
    Wrong,            // then the questions answered wrongly, with the student's answer
    WrongWithCorrect, // the same with the correct answer beside it
};

struct TestSettings {
    bool shuffleQuestions = false;
    bool shuffleAnswers = false;
    int draw = 0;    // questions asked per run, drawn from the file's; 0 asks every one
    int minutes = 0; // time limit of a run; 0 for none
    Review review = Review::None;

    bool operator==(const TestSettings &) const = default;
};

// The settings a test file holds, or the problem that keeps its runs from
// starting (a value that is not one the program writes), naming the key.
struct SettingsRead {
    TestSettings settings;
    QString problem; // empty when the settings are sound
};
SettingsRead readTestSettingsIn(const QByteArray &testFileContent);

// The writes that store the settings into section inf; every key is written,
// so settings turned off replace ones stored before.
QList<access::EncodedWrite> testSettingsWrites(const TestSettings &settings);

// Settings as typed in the authoring window: the counts as text (empty for
// "all" and "none"). A count of questions above questionTotal, a limit of 0
// or one that is not a whole number gets a Russian reason and no settings.
struct SettingsInput {
    bool shuffleQuestions = false;
    bool shuffleAnswers = false;
    QString draw;
    QString minutes;
    Review review = Review::None;
};
struct SettingsParse {
    TestSettings settings;
    QString problem;
};
SettingsParse parseTestSettings(const SettingsInput &input, int questionTotal);

// A count as typed: a whole number within [low, high], blanks around allowed;
// nothing for anything else.
std::optional<int> typedCount(const QString &text, int low, int high);

// The longest limit accepted, in minutes.
inline constexpr int kMaxMinutes = 600;

} // namespace larendo::quiz
