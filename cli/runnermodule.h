#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace orv::cli {

// Where a module of the runner (mail, secret store) is looked for: beside the program in a
// build tree, in ../lib/orvanta/ when installed. Empty when it is in neither.
inline QString runnerModulePath(const QString &fileName)
{
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString &path :
         {QDir(appDir).filePath(fileName),
          QDir::cleanPath(appDir + QLatin1String("/../lib/orvanta/") + fileName)}) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

} // namespace orv::cli
