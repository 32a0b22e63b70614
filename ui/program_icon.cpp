#include "ui/program_icon.h"

#include <QPixmap>
#ifdef WRIGHT_ICON_PICTURES
#include <QDir>
#include <QFileInfo>
#else
#include <QPainter>
#include <QSvgRenderer>
#endif

namespace wright::ui {

#ifdef WRIGHT_ICON_PICTURES

// A build without Qt SVG carries each drawing as pictures, one per side a
// window system asks for, drawn from the SVG when the build was configured.
QIcon programIcon(const QString& program) {
    QIcon icon;
    const QDir pictures(QStringLiteral(":/icons/%1").arg(program));
    for (const QFileInfo& picture : pictures.entryInfoList({QStringLiteral("*.png")}, QDir::Files))
        icon.addPixmap(QPixmap(picture.filePath()));
    return icon;
}

#else

QIcon programIcon(const QString& program) {
    QSvgRenderer drawing(QStringLiteral(":/icons/%1.svg").arg(program));
    QIcon icon;
    if (!drawing.isValid()) return icon;
    // Drawn here rather than through the SVG icon plugin, so a window shows
    // its icon wherever the program's own libraries are.
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawing.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

#endif

}  // namespace wright::ui
