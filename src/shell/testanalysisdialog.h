#pragma once
// «Анализ теста»: for each test its runs and mean grade, and for each question
// asked how often it was answered correctly and how often each answer was
// chosen; sortable by any column, exportable as CSV.
#include "admin/testanalysis.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace larendo::shell {

class TestAnalysisDialog : public QDialog {
    Q_OBJECT
public:
    explicit TestAnalysisDialog(QWidget *parent = nullptr);

    void showAnalysis(const larendo::quiz::AnswersAnalysis &analysis);
    // The analysis of the runs of one version of the tests (none: as they are
    // now), read anew when the teacher chooses another in «Версия теста».
    using Reader = std::function<larendo::quiz::AnswersAnalysis(const std::optional<QByteArray> &version)>;
    void showFrom(const Reader &read);
    QComboBox *versionChooser() const { return versionChooser_; }
    void exportCsv();

    QTableView *table() const { return table_; }
    QPushButton *exportButton() const { return exportButton_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QList<larendo::admin::AnalysisCell>> rowsAsShown() const;

    QLabel *summary_ = nullptr;
    QComboBox *versionChooser_ = nullptr;
    QLabel *versionLabel_ = nullptr;
    Reader read_;
    QTableView *table_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    QPushButton *closeButton_ = nullptr;
    QStandardItemModel *model_ = nullptr;
    QList<QList<larendo::admin::AnalysisCell>> rows_;
    bool sized_ = false; // to its table, at the first showing
};

} // namespace larendo::shell
