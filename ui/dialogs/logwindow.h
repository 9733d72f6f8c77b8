#pragma once

#include <QDialog>
#include <optional>

class QPlainTextEdit;

namespace orv {

// The program's own read-only view of a run log, used when the log viewer program cannot
// be started. It shows the newest part of the log (at most kMaxBytes) scrolled to the
// end, where the latest run is.
class LogWindow final : public QDialog
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    explicit LogWindow(const QString &logPath, QWidget *parent = nullptr);

    // Reads the file again and scrolls to its end; false when it cannot be read.
    bool reload();
    QString text() const;

private:
    QString m_path;
    QPlainTextEdit *m_text = nullptr;
};

// The log's newest part as text: the whole file when it holds at most `maxBytes`, else
// its last `maxBytes` from the first whole line on. Empty optional when it cannot be read.
std::optional<QString> readLogTail(const QString &logPath, qint64 maxBytes);

} // namespace orv
