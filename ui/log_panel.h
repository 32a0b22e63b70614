#pragma once
// The log panel every window writes its progress lines to. Operations append
// whole lines and some empty it first; the user may scroll and read, and the
// program never reads it back. Each window holds its panel as
// std::unique_ptr<LogPanel> log_, made once its Log control is.

#include <QString>

class QPlainTextEdit;

namespace wright::ui {

class LogPanel {
public:
    explicit LogPanel(QPlainTextEdit* edit);

    void appendLine(const QString& line);
    void clear();

private:
    QPlainTextEdit* edit_;
    bool hasLines_ = false;
};

}  // namespace wright::ui
