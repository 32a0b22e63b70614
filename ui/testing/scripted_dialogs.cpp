#include "ui/testing/scripted_dialogs.h"

namespace wright::ui::testing {

QList<MessageRequest> ScriptedDialogs::messages() const {
    QList<MessageRequest> result;
    for (const Asked& a : asked_)
        if (a.kind == Kind::Message) result << a.message;
    return result;
}

void ScriptedDialogs::clear() {
    files_.clear();
    folders_.clear();
    answers_.clear();
    asked_.clear();
    unscripted_.clear();
}

namespace {

// The first scripted answer, taken off the list: a path, or a cancel. The
// path is copied out on its own; a copy of the whole optional makes GCC 12's
// optimiser warn of a QString it cannot see is set.
std::optional<QString> takeFirst(std::deque<std::optional<QString>>& answers) {
    const bool cancelled = !answers.front().has_value();
    QString path = cancelled ? QString() : *answers.front();
    answers.pop_front();
    if (cancelled) return std::nullopt;
    return path;
}

}  // namespace

std::optional<QString> ScriptedDialogs::nextFile(const QString& what) {
    if (files_.empty()) {
        unscripted_ << what;
        return std::nullopt;
    }
    return takeFirst(files_);
}

std::optional<QString> ScriptedDialogs::openFile(QWidget*, const FileDialogRequest& request) {
    asked_ << Asked{Kind::OpenFile, request, {}, {}};
    return nextFile(QStringLiteral("open file: ") + request.filter);
}

std::optional<QString> ScriptedDialogs::saveFile(QWidget*, const FileDialogRequest& request) {
    asked_ << Asked{Kind::SaveFile, request, {}, {}};
    return nextFile(QStringLiteral("save file: ") + request.filter);
}

std::optional<QString> ScriptedDialogs::chooseFolder(QWidget*, const FolderDialogRequest& request) {
    asked_ << Asked{Kind::ChooseFolder, {}, request, {}};
    if (folders_.empty()) {
        unscripted_ << QStringLiteral("choose folder: ") + request.title;
        return std::nullopt;
    }
    return takeFirst(folders_);
}

MessageButton ScriptedDialogs::message(QWidget*, const MessageRequest& request) {
    asked_ << Asked{Kind::Message, {}, {}, request};
    if (request.buttons.size() <= 1) {
        // A notice has one answer and takes none of the scripted ones.
        return request.buttons.isEmpty() ? MessageButton::Ok : request.buttons.constFirst();
    }
    if (answers_.empty()) {
        unscripted_ << QStringLiteral("message: ") + request.text;
        return request.buttons.constLast();
    }
    const MessageButton answer = answers_.front();
    answers_.pop_front();
    return answer;
}

}  // namespace wright::ui::testing
