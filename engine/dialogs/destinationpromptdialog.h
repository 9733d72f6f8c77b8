#pragma once

#include "rtdialogs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orv::rtdialogs {

// Destination "?": where this run's output goes. Every destination but the printer needs an
// output file; OK without one shows the reason under the box and keeps the dialog open. The
// title and the top lines name the report that asks.
class DestinationPromptDialog final : public QDialog
{
    Q_OBJECT

public:
    DestinationPromptDialog(const QString &outputFile, const ReportIdentity &report,
                            QWidget *parent = nullptr);

    char destination() const;
    QString outputFile() const;

    void accept() override;

private:
    void updateEnabling();
    void browse();

    QComboBox *m_destination = nullptr;
    QLineEdit *m_file = nullptr;
    QPushButton *m_browse = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace orv::rtdialogs
