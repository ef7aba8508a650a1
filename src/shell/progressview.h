#pragma once
// The progress view: the grade of each test of the signed-in student, or of
// the user the administrator picks. The grades and their texts are the session's.
#include "fixedlayoutview.h"

#include <array>

class QComboBox;
class QLabel;
class QToolButton;

namespace larendo::session {
class Session;
}

namespace larendo::shell {

class ProgressView : public FixedLayoutView {
    Q_OBJECT
public:
    ProgressView(larendo::session::Session &session, QString &mnemonics, QWidget *parent = nullptr);

    // The signed-in student's grades; for the administrator the users
    // registered now, no name chosen and no grades shown until one is picked.
    void showGrades();
    // The administrator's chooser, with no name chosen: a list filled anew picks nobody's grades.
    void setUsers(const QStringList &names);
    void setChooserShown(bool shown);
    // Nobody's name and grades, as for the next person.
    void clear();
    QWidget *firstControl() const;

Q_SIGNALS:
    void back();

private:
    void chooseUser();
    void showTexts(const QStringList &texts); // of tests 1 ... 12
    void clearGrades();

    larendo::session::Session &session_;
    QLabel *userLabel_ = nullptr;
    QComboBox *userChooser_ = nullptr;
    std::array<QLabel *, 12> gradeLabels_{}; // tests 1 ... 12
    QToolButton *backButton_ = nullptr;
};

} // namespace larendo::shell
