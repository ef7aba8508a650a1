#pragma once
// The review of mistakes after the result box: one entry per question answered
// wrongly, with the student's answer and, when the test says so, the correct
// one. The arrow keys go from entry to entry and a screen reader reads each.
#include "quiz/testrun.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace larendo::shell {

class ReviewDialog : public QDialog {
    Q_OBJECT
public:
    ReviewDialog(const QString &caption, const QList<larendo::quiz::ReviewItem> &items, QWidget *parent = nullptr);

    QListWidget *list() const { return list_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QListWidget *list_ = nullptr;
    QPushButton *closeButton_ = nullptr;
};

} // namespace larendo::shell
