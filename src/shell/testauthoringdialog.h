#pragma once
// The authoring window: builds an encrypted test file from a plain-text
// question list. Borderless, centred, shown modally by the main window.
#include "quiz/testsettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace larendo::desktop {
class ClickableLineEdit;
}
namespace larendo::session {
class Session;
}

namespace larendo::shell {

class TestAuthoringDialog : public QDialog {
    Q_OBJECT
public:
    // The session's course is where a built test is put.
    explicit TestAuthoringDialog(larendo::session::Session &session, QWidget *parent = nullptr);

    // The controls; their object names keep the form's names ("Edit9", "Button1"...).
    struct Ui {
        QFrame *panel = nullptr;
        QLineEdit *testNameEdit = nullptr;
        larendo::desktop::ClickableLineEdit *sourceFileEdit = nullptr; // a click opens the file dialog
        QPushButton *buildButton = nullptr;                            // "Зашифровать вопросы"
        QPushButton *closeButton = nullptr;                            // "Выход"
        QPushButton *chooseSourceButton = nullptr;                     // "Выбрать файл…"
        QPushButton *installButton = nullptr;                          // "Поместить в курс…"
        QPushButton *openTestButton = nullptr;                         // "Открыть тест…"
        QComboBox *courseTestChooser = nullptr;                        // the course's test the install replaces
        QLabel *questionCountLabel = nullptr;
        // The test's own settings, written by the build.
        QCheckBox *shuffleQuestionsBox = nullptr;
        QCheckBox *shuffleAnswersBox = nullptr;
        QLineEdit *drawEdit = nullptr;      // questions asked per run; empty: all
        QLineEdit *minutesEdit = nullptr;   // time limit; empty: none
        QComboBox *reviewChooser = nullptr; // none / wrong answers / with the correct ones
    };
    // For tests: the controls, read-only.
    const Ui &ui() const { return ui_; }

    void chooseSource();
    void build();
    void installInCourse();
    void openTest();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildSettings(const QFont &font);
    larendo::quiz::SettingsInput settingsInput() const;
    void showSettings(const larendo::quiz::SettingsInput &input);

    Ui ui_;
    larendo::session::Session &session_;
    // The folder a typed relative source path starts from and the file
    // dialogs open in: the course folder at each opening, and after a source
    // is chosen, the source's folder. A build writes its test beside the source.
    QString buildFolder_;
    QString lastBuilt_; // full path of the test file the last build wrote
};

} // namespace larendo::shell
