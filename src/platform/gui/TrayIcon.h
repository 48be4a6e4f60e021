#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

namespace KestrelApp::Platform {

// A tray icon whose place in the desktop's tray is made only when it is first shown. Making one asks the session
// bus, and waits for the answer, whether the desktop has a tray host; an icon that only holds a picture never
// needs that, and the one that shows need not hold up the window that shows before it.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(const QIcon& icon, QObject* parent = nullptr);

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& tip);
    QMenu* contextMenu() const { return m_menu; }
    void setContextMenu(QMenu* menu);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

    // The icon in the desktop's tray: none until first shown.
    QSystemTrayIcon* placed() const { return m_placed; }

Q_SIGNALS:
    void activated(QSystemTrayIcon::ActivationReason reason);

private:
    QIcon m_icon;
    QString m_toolTip;
    QPointer<QMenu> m_menu;
    bool m_visible = false;
    QSystemTrayIcon* m_placed = nullptr;
};

} // namespace KestrelApp::Platform
