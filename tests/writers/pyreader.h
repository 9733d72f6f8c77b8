#pragma once

// The Python readers of the workbook and the HTML page (readxlsx.py, checkhtml.py).
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

namespace orv::test {

struct PyResult
{
    int exitCode = -1; // 3: the reader's module is missing
    QByteArray out;
    QString error;
};

inline PyResult runPython(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(ORVANTA_PYREADERS "/") + script} + args);
    PyResult r;
    if (!p.waitForFinished(120000)) {
        r.error = QStringLiteral("python3 did not finish: ") + p.errorString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.error = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The sheets of a workbook as readxlsx.py prints them.
inline QJsonArray readWorkbook(const QString &file, PyResult *result)
{
    *result = runPython(QStringLiteral("readxlsx.py"), {file});
    return QJsonDocument::fromJson(result->out).array();
}

} // namespace orv::test
