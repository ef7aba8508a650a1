#pragma once
// The settings view: the administrator settings, saved for the next start,
// and the course's grade policy and runs per test, which hold at once. On a
// store that can close registration (the class server's) also whether
// students may register themselves, and the import of a class list.
#include "fixedlayoutview.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace larendo::session {
class Session;
}

namespace larendo::shell {

class SettingsView : public FixedLayoutView {
    Q_OBJECT
public:
    SettingsView(larendo::session::Session &session, QString &mnemonics, QWidget *parent = nullptr);

    // The fields of the administrator settings as the session read them at start-up.
    void showAdminSettings();
    // The course's settings, read anew each time the view opens.
    void showCourseSettings();
    QWidget *firstControl() const;

Q_SIGNALS:
    void back();

private:
    void makeRegistrationControls(QString &mnemonics);
    void apply();
    void importClassList();
    void setRegistrationOpen(bool open);

    larendo::session::Session &session_;
    QLineEdit *loginEdit_ = nullptr;
    QLineEdit *passwordEdit_ = nullptr;
    QLineEdit *passwordAgainEdit_ = nullptr;
    QLineEdit *testLogPathEdit_ = nullptr;
    QComboBox *gradePolicyChooser_ = nullptr;  // the course's: last or best grade
    QLineEdit *runsLimitEdit_ = nullptr;       // the course's runs per test; empty: no limit
    QComboBox *registrationChooser_ = nullptr; // open or closed; none where the store cannot close it
    QPushButton *importButton_ = nullptr;
};

} // namespace larendo::shell
