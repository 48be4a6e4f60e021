/*
 * Keeps icon, tip and menu itself and passes changes on to the real tray icon once that exists.
 * The first setVisible(true) creates it from the values set so far.
 */
#include "platform/gui/TrayIcon.h"

namespace KestrelApp::Platform {

TrayIcon::TrayIcon(const QIcon& icon, QObject* parent) : QObject(parent), m_icon(icon) {}

void TrayIcon::setIcon(const QIcon& icon)
{
    m_icon = icon;
    if (m_placed)
        m_placed->setIcon(icon);
}

void TrayIcon::setToolTip(const QString& tip)
{
    m_toolTip = tip;
    if (m_placed)
        m_placed->setToolTip(tip);
}

void TrayIcon::setContextMenu(QMenu* menu)
{
    m_menu = menu;
    if (m_placed)
        m_placed->setContextMenu(menu);
}

void TrayIcon::setVisible(bool visible)
{
    m_visible = visible;
    if (!m_placed) {
        // Hiding an icon that was never shown only records the flag.
        if (!visible)
            return;
        m_placed = new QSystemTrayIcon(m_icon, this);
        m_placed->setToolTip(m_toolTip);
        m_placed->setContextMenu(m_menu);
        connect(m_placed, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
    }
    m_placed->setVisible(visible);
}

} // namespace KestrelApp::Platform
