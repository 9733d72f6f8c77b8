#pragma once

#include "rtdialogs.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;

namespace orv::rtdialogs {

// The query of filter usage "?", typed when the report runs. The report's field names are
// listed beside the text; a double-click inserts one at the cursor. The title and the top
// lines name the report that asks.
class FilterPromptDialog final : public QDialog
{
    Q_OBJECT

public:
    FilterPromptDialog(const QString &initial, const QStringList &fieldNames,
                       const ReportIdentity &report, QWidget *parent = nullptr);

    QString filter() const;

private:
    QPlainTextEdit *m_text = nullptr;
    QListWidget *m_fields = nullptr;
};

} // namespace orv::rtdialogs
