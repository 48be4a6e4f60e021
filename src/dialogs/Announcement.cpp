#include "dialogs/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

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
    }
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
    // Hidden first, so that the same text said twice is spoken twice.
    notice->hide();
    notice->setAccessibleName(text);
    notice->show();
}

} // namespace KestrelApp

#include "Announcement.moc"
