#include "dialogs/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace KestrelApp {

namespace {

// Takes no room, paints nothing and lets clicks through: it exists for the screen reader alone.
class AnnouncementWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AnnouncementWidget(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ScreenReaderAnnouncement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        // Said when the window next has the keyboard, once the screen reader has said the window: a screen reader
        // drops the older events of the burst a window's activation sends, a notification among them.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
            if (!m_waiting.isEmpty() && window()->isActiveWindow())
                QTimer::singleShot(AfterActivationMs, this, [this] { say(std::exchange(m_waiting, QString())); });
        });
    }

    void say(const QString& text)
    {
        if (text.isEmpty())
            return;
        if (!window()->isActiveWindow()) {
            m_waiting = text;
            return;
        }
        // Hidden first, so that the same text said twice is spoken twice.
        hide();
        setAccessibleName(text);
        show();
    }

private:
    static constexpr int AfterActivationMs = 500;
    QString m_waiting;
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(AnnouncementWidget::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

void Announce(QWidget* window, const QString& text)
{
    if (!window || text.isEmpty() || !QAccessible::isActive())
        return;
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    auto* notice = window->findChild<AnnouncementWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!notice)
        notice = new AnnouncementWidget(window);
    notice->say(text);
}

} // namespace KestrelApp

#include "Announcement.moc"
