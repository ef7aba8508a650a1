#pragma once
// «Класс сейчас»: for the teacher, who is signed in, which test each student
// is in, question k of n, the time left, and the grades of the runs just
// finished. The store's watch says when the class changed (its changed()
// signal), so the tables are read again only then; the time left counts down
// here between changes.
#include "session/classwatch.h"

#include <QDialog>
#include <QElapsedTimer>

#include <memory>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace larendo::session {
class Store;
}

namespace larendo::shell {

class ClassNowView : public QDialog {
    Q_OBJECT
public:
    ClassNowView(std::unique_ptr<larendo::session::ClassWatch> watch, QWidget *parent = nullptr);
    ~ClassNowView() override;

    // Shown beside the parent, not over it, so the teacher goes on working;
    // nullptr where the store cannot watch the class. Each opening watches anew.
    static ClassNowView *open(larendo::session::Store &store, QWidget *parent);

    // Reads the class again and shows it.
    void refresh();

    QTableView *runsTable() const { return runs_; }
    QTableView *finishedTable() const { return finished_; }

private:
    void fitColumns();
    void countDown();
    void showRuns();

    std::unique_ptr<larendo::session::ClassWatch> watch_;
    larendo::session::ClassNow now_;
    QLabel *summary_ = nullptr;
    QTableView *runs_ = nullptr;
    QTableView *finished_ = nullptr;
    QPushButton *closeButton_ = nullptr;
    QStandardItemModel *runsModel_ = nullptr;
    QStandardItemModel *finishedModel_ = nullptr;
    QTimer *seconds_ = nullptr;
    QTimer *soon_ = nullptr; // the next reading, when one is due
    QElapsedTimer sinceRefresh_;
};

} // namespace larendo::shell
