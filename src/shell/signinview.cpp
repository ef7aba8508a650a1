/*
 * Builds the sign-in form at fixed positions and connects its three buttons to the session.
 * Signing in, registering and removing a user each pass the raw texts of the two fields to
 * session_, and the view only reports the session's answer in a message box or a signal. Enter in
 * either field clicks the sign-in button, so both routes reach signIn. usersChanged is emitted
 * only when registration or removal succeeds, and it carries the names the session returned.
 */
#include "signinview.h"

#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "session/session.h"
#include "viewparts.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace larendo;
using namespace larendo::desktop;

namespace larendo::shell {

SignInView::SignInView(session::Session &session, QString &mnemonics, QWidget *parent)
    : FixedLayoutView("Panel4", colors::ScrollBar, parent), session_(session)
{
    const QFont prompt = formFont("MS Sans Serif", 19);
    const QFont georgia = formFont("Georgia", 19, true, true);
    const QFont field = formFont("MS Sans Serif", 16, true);
    const QFont button = formFont("MS Sans Serif", 19, true);
    makeLabel(this, "Label37", QStringLiteral("Регистрация пользователя"), formFont("Times New Roman", 32, true),
              colors::Blue, 200, 16, 384 + 60, 36);
    makeLabel(this, "Label42", QStringLiteral("Для первичной регистрации введите имя пользователя и пароль,"), prompt,
              colors::Black, 32, 64, 600 + 120, 24);
    makeLabel(this, "Label43", QStringLiteral("затем нажмите кнопку \"Новый пользователь\""), prompt, colors::Black, 32,
              96, 414 + 80, 24);
    QLabel *nameLabel =
        makeLabel(this, "Label1", QStringLiteral("Пользователь:"), georgia, colors::Black, 27, 143, 159 + 30, 23);
    nameEdit_ = shell::makeEdit(this, "Edit2", 227, 139, 342, 28, field);
    QLabel *passwordLabel =
        makeLabel(this, "Label2", QStringLiteral("Пароль:"), georgia, colors::Black, 43, 203, 84 + 20, 23);
    passwordEdit_ = shell::makeEdit(this, "MaskEdit1", 227, 205, 342, 28, field, true);
    nameLabel->setBuddy(nameEdit_); // the prompts name the fields for a screen reader
    passwordLabel->setBuddy(passwordEdit_);
    makeLabel(this, "Label38", QStringLiteral("Если вы зарегистрированы, то нажмите:"), georgia, colors::Black, 16, 296,
              448 + 40, 23);
    signInButton_ = makeFlatButton(this, "SpeedButton3", QStringLiteral("Далее>>"), ":/images/btn_next.png", button,
                                   507, 285, 286, 60);
    // Only ButtonText is changed, in a copy of the button's own palette, so the sign-in caption
    // turns red and every other colour stays as it was.
    QPalette red = signInButton_->palette();
    red.setColor(QPalette::ButtonText, colors::Red);
    signInButton_->setPalette(red);
    registerButton_ = makeFlatButton(this, "SpeedButton1", QStringLiteral("Новый пользователь"),
                                     ":/images/btn_user.png", button, 219, 384, 358, 65);
    removeButton_ = makeFlatButton(this, "SpeedButton2", QStringLiteral("Удалить пользователя"),
                                   ":/images/btn_delete.png", button, 216, 480, 361, 65);
    // The mnemonics string is shared by reference with the window, so the order of this list
    // decides which of the three buttons gets first pick of the letters still free.
    for (QToolButton *b : {signInButton_, registerButton_, removeButton_})
        b->setText(withMnemonic(b->text(), mnemonics));
    // Each call links one control to the next, so Tab runs from the name to the password and then
    // down the buttons in their on-screen order, top to bottom.
    setTabOrder(nameEdit_, passwordEdit_);
    setTabOrder(passwordEdit_, signInButton_);
    setTabOrder(signInButton_, registerButton_);
    setTabOrder(registerButton_, removeButton_);
    // Enter in either field signs in, as "Далее>>" does.
    for (QLineEdit *edit : {nameEdit_, passwordEdit_})
        connect(edit, &QLineEdit::returnPressed, signInButton_, &QAbstractButton::click);
    // The handlers check nothing themselves; every rule about names and passwords is left to the
    // session.
    onSignal(signInButton_, &QAbstractButton::clicked, this, [this] { signIn(); });
    onSignal(registerButton_, &QAbstractButton::clicked, this, [this] { registerUser(); });
    onSignal(removeButton_, &QAbstractButton::clicked, this, [this] { removeUser(); });
}

void SignInView::clear()
{
    // Only the fields are emptied; nothing in the session is reset here.
    nameEdit_->clear();
    passwordEdit_->clear();
}

QWidget *SignInView::firstControl() const { return nameEdit_; }

void SignInView::registerUser()
{
    // On failure the session's message is shown as a warning and no signal is sent. On success the
    // signal goes out before the message box, so listeners already hold the new names while the
    // box is up.
    const session::Answer answer = session_.registerUser(nameEdit_->text(), passwordEdit_->text());
    if (!answer.ok) {
        showBox(this, MessageKind::Warning, answer.message);
        return;
    }
    Q_EMIT usersChanged(answer.names);
    showBox(this, MessageKind::Information, answer.message);
}

void SignInView::removeUser()
{
    // A failed removal is shown as an error, not a warning. A successful one emits the new names
    // and shows no message.
    const session::Answer answer = session_.removeUser(nameEdit_->text(), passwordEdit_->text());
    if (!answer.ok) {
        showBox(this, MessageKind::Error, answer.message);
        return;
    }
    Q_EMIT usersChanged(answer.names);
}

void SignInView::signIn()
{
    // Student and Administrator share one path; the role itself is read back from the session
    // further down.
    switch (session_.signIn(nameEdit_->text(), passwordEdit_->text())) {
    case session::SignInResult::Student:
    case session::SignInResult::Administrator:
        // signedIn is emitted first, and the note and any course problem are shown after it.
        Q_EMIT signedIn();
        // A run cut short last time was finished by this sign-in: the student is told how.
        if (!session_.signInNote().isEmpty())
            showBox(this, MessageKind::Information, session_.signInNote());
        // Said once a sign-in, before anything is lost.
        if (const QString problem = session_.courseProblemFor(session_.role()); !problem.isEmpty())
            showBox(this, MessageKind::Warning, problem);
        return;
    case session::SignInResult::Refused:
        // The refusal text comes from the session, so the view needs no reason of its own for each
        // kind of refusal.
        showBox(this, MessageKind::Error, session_.refusalText());
        return;
    case session::SignInResult::WrongAdminPassword:
        return; // answered by nothing at all
    }
}

} // namespace larendo::shell
