/*
 * Passes failure text to the handler set by SetFailureMessageHandler, if one is set; otherwise it
 * shows a warning box, captioned with the application's title when an application exists.
 */
#include "FailureMessage.h"

#include "Forms.h"

#include <QMessageBox>

namespace {

std::function<void(const QString&)>& Handler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

} // namespace

void SetFailureMessageHandler(std::function<void(const QString&)> handler) {
    Handler() = std::move(handler);
}

void ShowFailureMessage(QWidget* parent, const QString& text) {
    if (Handler()) {
        Handler()(text);
        return;
    }
    const QString caption = Application != nullptr ? QString(Application->Title) : QString();
    QMessageBox::warning(parent, caption, text);
}
