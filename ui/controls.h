#pragma once
// How the three windows make their controls: each named as the window design
// names it (its objectName, which the tests and the style sheets find it by),
// with its caption and its place where the design gives them. The design's
// colours and text styles the windows share are here too.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QWidget>

namespace wright::ui {

// The design's clSilver: the background of the lists and logs of
// Pixwright and Questwright.
inline const QColor kSilver(0xC0, 0xC0, 0xC0);

// A control of the design, made inside parent (none for a page that a tab
// control takes). Control is any QWidget class (or a QTimer) whose
// constructor takes the parent alone.
template <typename Control>
Control* makeControl(QWidget* parent, const char* name) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// A control that shows a caption: a button, a check box, a label.
template <typename Control>
Control* makeControl(QWidget* parent, const char* name, const QString& caption) {
    Control* control = makeControl<Control>(parent, name);
    control->setText(caption);
    return control;
}

// A captioned control at its place in its parent.
template <typename Control>
Control* makeControl(QWidget* parent, const char* name, const QString& caption, QRect place) {
    Control* control = makeControl<Control>(parent, name, caption);
    control->setGeometry(place);
    return control;
}

// One colour of the control's palette, e.g. its Base (where a list or a
// memo draws its text) or its Window.
inline void setColour(QWidget* control, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = control->palette();
    palette.setColor(role, colour);
    control->setPalette(palette);
}

// The control's own font, underlined: the design's headings above the lists.
inline void underline(QWidget* control) {
    QFont font = control->font();
    font.setUnderline(true);
    control->setFont(font);
}

}  // namespace wright::ui
