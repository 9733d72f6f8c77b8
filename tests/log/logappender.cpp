// Appends records to a set's log from a separate process, for the concurrency test:
//     orv_logappender SETPATH TAG COUNT
// Each record is an empty line, "BEGIN TAG n", three body lines and "END TAG n".
#include "runlog.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    const QString tag = args.at(2);
    const int count = args.at(3).toInt();
    for (int n = 0; n < count; ++n) {
        const QString id = tag + u' ' + QString::number(n);
        QString record = QStringLiteral("\r\nBEGIN ") + id;
        for (int line = 0; line < 3; ++line)
            record += QStringLiteral("\r\nbody ") + id + QStringLiteral(" ") + QString(40, u'x');
        record += QStringLiteral("\r\nEND ") + id;
        const orv::LogResult result = orv::LogMsg(args.at(1), record);
        if (!result.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            return 1;
        }
    }
    return 0;
}
