#pragma once
// The sign-in view: a name and a password, then "Далее>>" to sign in, "Новый
// пользователь" to register or "Удалить пользователя" to remove oneself. The
// session decides; the view shows its answer.
#include "fixedlayoutview.h"

class QLineEdit;
class QToolButton;

namespace larendo::session {
class Session;
}

namespace larendo::shell {

class SignInView : public FixedLayoutView {
    Q_OBJECT
public:
    // mnemonics: the Alt-letters the window has given out; the buttons take theirs from what is left.
    SignInView(larendo::session::Session &session, QString &mnemonics, QWidget *parent = nullptr);

    // The fields empty, as for the next person.
    void clear();
    QWidget *firstControl() const;

Q_SIGNALS:
    void signedIn();
    // A registration or removal changed the registered users.
    void usersChanged(const QStringList &names);

private:
    void registerUser();
    void removeUser();
    void signIn();

    larendo::session::Session &session_;
    QLineEdit *nameEdit_ = nullptr;
    QLineEdit *passwordEdit_ = nullptr;
    QToolButton *signInButton_ = nullptr;
    QToolButton *registerButton_ = nullptr;
    QToolButton *removeButton_ = nullptr;
};

} // namespace larendo::shell
