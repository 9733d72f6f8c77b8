/*
 * Shows a log file read-only in a fixed-width text box without wrapping. readLogTail loads at most
 * the last kMaxBytes of the file as text. Both the constructor and the Reload button call
 * reload(), which replaces the shown text and scrolls to the end. The dialog deletes itself when
 * it is closed.
 */
#include "logwindow.h"

#include "setformat.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <optional>

namespace orv {

std::optional<QString> readLogTail(const QString &logPath, qint64 maxBytes)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    bool cut = false;
    if (size > maxBytes) {
        // A failed seek gives no text at all, rather than the file's beginning.
        cut = file.seek(size - maxBytes);
        if (!cut)
            return std::nullopt;
    }
    QByteArray bytes = file.read(maxBytes);
    if (cut) {
        // Begin with a whole line.
        const qsizetype lineEnd = bytes.indexOf('\n');
        // Dropping everything through the first newline removes the partial line the seek landed
        // in; when the tail holds no newline, nothing of it is kept.
        bytes.remove(0, lineEnd < 0 ? bytes.size() : lineEnd + 1);
    }
    QString text = decodeFileText(bytes);
    // CR LF pairs become single LFs, so text() returns LF-separated lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

LogWindow::LogWindow(const QString &logPath, QWidget *parent) : QDialog(parent), m_path(logPath)
{
    setObjectName(QStringLiteral("frmLogView"));
    setWindowTitle(QStringLiteral("Log - ") + logPath);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtLog"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *reloadButton =
        buttons->addButton(QStringLiteral("&Reload"), QDialogButtonBox::ActionRole);
    connect(reloadButton, &QPushButton::clicked, this, &LogWindow::reload);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The size is at most 900 by 600 and at most 90% of the available width and 80% of its height;
    // for example, a 1024x768 area gives 900 by 600 and an 800x600 area gives 720 by 480.
    resize(qMin(900, area.width() * 9 / 10), qMin(600, area.height() * 8 / 10));
    reload();
}

bool LogWindow::reload()
{
    const std::optional<QString> text = readLogTail(m_path, kMaxBytes);
    // When the file cannot be read, the previous text stays in place.
    if (!text)
        return false;
    m_text->setPlainText(*text);
    m_text->moveCursor(QTextCursor::End);
    // Moving the cursor to the end and then the scroll bar to its maximum keeps the newest lines
    // in view.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
    return true;
}

QString LogWindow::text() const
{
    return m_text->toPlainText();
}

} // namespace orv
