#pragma once
// "О программе": a modal dialog with fixed texts and the course folder in use;
// "Закрыть" is its default button.
#include <QDialog>

class QLabel;
class QPushButton;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    // Names the course folder the program works in.
    void showCourseFolder(const QString &folder);

private:
    QPushButton *closeButton_ = nullptr;
    QLabel *courseFolderLabel_ = nullptr;
};
