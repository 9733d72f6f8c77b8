#pragma once

#include <QDialog>

class QDialogButtonBox;
class QListWidget;

namespace orv::rtdialogs {

// One table out of the list the caller read from the data source.
class TableChooserDialog final : public QDialog
{
    Q_OBJECT

public:
    TableChooserDialog(const QStringList &tables, const QString &current,
                       const QString &dataSourceLabel, QWidget *parent = nullptr);

    QString table() const;

private:
    QListWidget *m_tables = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace orv::rtdialogs
