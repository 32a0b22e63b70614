#include "ui/local_path.h"

#include <QFile>

namespace wright::ui {

std::string localPath(const QString& path) {
#ifdef Q_OS_WIN
    // fileio takes UTF-8 and gives the wide calls UTF-16: every name opens,
    // whatever the ANSI code page holds.
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

}  // namespace wright::ui
