/*
 * Sends screen-reader announcements and names a focused status bar by its shown labels, from Qt
 * 6.8 on. Before 6.8 the functions send nothing and return false or an empty name. AnnouncedWords
 * reads the words back from either an announcement or a focus event.
 */
#include "AnnouncedWords.h"

#include "Accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QWidget>

bool AnnounceAfterFocus([[maybe_unused]] QAccessibleInterface* object,
                        [[maybe_unused]] const QString& words) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // The object is kept by its id, not its pointer, so the queued call finds it only if it still
    // exists once the event in hand is done.
    const QAccessible::Id id = QAccessible::uniqueId(object);
    QMetaObject::invokeMethod(
        qApp,
        [id, words] {
            QAccessibleInterface* told = QAccessible::accessibleInterface(id);
            // The object may be gone or invalid by then; nothing is announced.
            if (told && told->isValid()) {
                TellAccessibility(QAccessibleAnnouncementEvent(told, words));
            }
        },
        Qt::QueuedConnection);
    return true;
#else
    return false;
#endif
}

void AnnounceSelectedElsewhere([[maybe_unused]] QWidget* focused,
                               [[maybe_unused]] const QString& words) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    TellAccessibility(QAccessibleAnnouncementEvent(focused, words + QStringLiteral(" выделен")));
#endif
}

QString AnnouncedWords(QAccessibleEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement) {
        return static_cast<QAccessibleAnnouncementEvent*>(event)->message();
    }
#endif
    // Before Qt 6.8 the words ride on the focused object's description.
    if (event->type() == QAccessible::Focus && event->accessibleInterface()) {
        return event->accessibleInterface()->text(QAccessible::Description);
    }
    return QString();
}

QString FocusedStatusBarName([[maybe_unused]] QWidget* bar) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QStringList shown;
    // Searches labels at any depth, in findChildren's order, skipping hidden or empty ones: two
    // shown labels "A" and "B" give "A B".
    for (const QLabel* item : bar->findChildren<QLabel*>()) {
        if (item->isVisible() && !item->text().isEmpty()) {
            shown << item->text();
        }
    }
    return shown.join(QLatin1Char(' '));
#else
    return QString();
#endif
}
