#pragma once
// "О программе": a modal dialog with fixed texts, the program's version, and
// the course folder in use with where it was named; "Закрыть" is its default button.
#include <QDialog>

class QLabel;
class QPushButton;

namespace larendo::shell {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    // Names the course folder the program works in and where it was named
    // (platform::originText; empty: not said).
    void showCourseFolder(const QString &folder, const QString &origin = {});

private:
    QPushButton *closeButton_ = nullptr;
    QLabel *courseFolderLabel_ = nullptr;
    QLabel *originLabel_ = nullptr;
};

} // namespace larendo::shell
