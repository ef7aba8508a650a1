#pragma once
// The class grade sheet window: the sheet as a table sortable by any column,
// the means kept in the last row, export to CSV and printing (or a PDF).
#include "access/usermanagement.h"
#include "admin/gradesheet.h"
#include "desktop/frozencolumntable.h"
#include "session/store.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QCheckBox;
class QComboBox;
class QPrinter;

namespace larendo::shell {

class GradeSheetDialog : public QDialog {
    Q_OBJECT
public:
    explicit GradeSheetDialog(larendo::session::Store &store, QWidget *parent = nullptr);

    // Fills the table with the sheet; the window keeps it for export and printing.
    void showSheet(const larendo::admin::GradeSheet &sheet);
    // The same after a change: the order, the columns and the selected student stay.
    void showSheetInPlace(const larendo::admin::GradeSheet &sheet);

    void exportCsv();
    void print();
    // Prints the sheet on a printer the print dialog has set up.
    void printTo(QPrinter &printer) const;

    struct Ui {
        QLabel *caption = nullptr;
        QLabel *note = nullptr; // said once over the sheet: the test log could not be read
        larendo::desktop::FrozenColumnTable *table = nullptr; // the names frozen at its left
        QPushButton *exportButton = nullptr;
        QPushButton *printButton = nullptr;
        QPushButton *closeButton = nullptr;
        QComboBox *sortColumn = nullptr; // sorting from the keyboard
        QCheckBox *descending = nullptr;
        QPushButton *resetPasswordButton = nullptr; // for the selected student
        QPushButton *removeUserButton = nullptr;
    };

    // Reads the sheet of the tests offered and shows it modally. adminLogin is
    // never managed from the sheet; the test log tells a test never taken from
    // a grade of 1 whenever the sheet is read.
    void showFor(const QList<int> &tests, const QByteArray &adminLogin, const QByteArray &testLogPath);
    void resetPassword();
    void removeUser();
    // For tests: the controls, read-only.
    const Ui &ui() const { return ui_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    int neededWidth() const;
    void fitRows();
    std::optional<QString> selectedUser() const;
    // Tells what a management action met and shows the sheet anew; true when it was done.
    bool reportOutcome(larendo::access::Management outcome, const QString &name);

    Ui ui_;
    larendo::session::Store &store_;
    QByteArray adminLogin_;
    QByteArray testLogPath_;
    // The sheet with its rows in the order the table shows them now.
    larendo::admin::GradeSheet sheetAsShown() const;

    larendo::admin::GradeSheet sheet_;
    QStandardItemModel *model_ = nullptr;
    bool sized_ = false; // to the screen, at the first showing
};

} // namespace larendo::shell
