#include "dialogs/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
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
        m_settled.setSingleShot(true);
        m_settled.setInterval(SettleMs);
        connect(&m_settled, &QTimer::timeout, this, &AnnouncementWidget::sayPending);
        // A screen reader drops the older events of the burst a window's activation sends, a notification among
        // them, and stops what it is saying when the focus moves. So the text is said once the window has had the
        // keyboard, its focus still, for a moment; and once more should the window be activated or its focus move
        // soon after it was said (a control enabled again as an operation ends), which would have silenced it.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &AnnouncementWidget::focusMoved);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now->window() == window())
                focusMoved();
        });
    }

    void say(const QString& text)
    {
        if (text.isEmpty())
            return;
        m_pending = text;
        m_repeated = false;
        m_said.clear();
        if (window()->isActiveWindow())
            m_settled.start();
    }

private:
    void focusMoved()
    {
        if (!window()->isActiveWindow()) {
            // The user has gone to another window and heard the text: coming back is no reason to say it again.
            m_said.clear();
            return;
        }
        if (m_pending.isEmpty() && !m_repeated && !m_said.isEmpty() && m_saidAt.elapsed() < RepeatWithinMs) {
            m_pending = std::exchange(m_said, QString());
            m_repeated = true;
        }
        if (!m_pending.isEmpty())
            m_settled.start();
    }

    void sayPending()
    {
        if (m_pending.isEmpty())
            return;
        if (!window()->isActiveWindow())
            return; // said when the window next has the keyboard
        m_said = std::exchange(m_pending, QString());
        m_saidAt.start();
        // Hidden first, so that the same text said twice is spoken twice.
        hide();
        setAccessibleName(m_said);
        show();
    }

    static constexpr int SettleMs = 500;
    static constexpr int RepeatWithinMs = 3000;
    QString m_pending;
    QTimer m_settled;
    // What was said last, for an activation or a focus move soon after it; said once more at most.
    QString m_said;
    QElapsedTimer m_saidAt;
    bool m_repeated = false;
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
