#pragma once

#include <QObject>
#include <QString>

class QTimer;

namespace KestrelApp {

namespace Platform {
class FileReadWatch;
}

// The page a browser is started with when the address it is to open carries the user's scrambled number and
// password: every local user can read a program's command line, and a browser that was not running keeps its
// first address there for its whole life. The page holds nothing but a redirection to the address, lives in a
// folder of the user alone, mode 0600, and goes again once a browser has read it (at the latest at the next
// opening, at logout and at exit).
//
// The folder is not hidden: confined browsers (installed as snaps, for example) may read only the non-hidden
// files of the home folder.
class WebLauncherPage : public QObject
{
    Q_OBJECT
public:
    explicit WebLauncherPage(QObject* parent = nullptr);
    ~WebLauncherPage() override;

    // "<documents folder>/My Tessela/web"
    static QString Folder();
    // The launcher's text for an address.
    static QByteArray Content(const QString& address);

    // Removes any earlier launcher (also those an ended run left behind) and writes a new one for the address;
    // its path. Throws std::runtime_error when it cannot be written.
    QString Write(const QString& address);
    // Removes the current launcher, if any.
    void Remove();
    // The current launcher; empty when there is none.
    QString Path() const { return m_path; }

    // How long after a browser finished reading the launcher it is removed: another reader (the desktop's
    // opener looks into a file before handing it on) may still have to come.
    void SetServedGraceMs(int milliseconds);

private:
    void RemoveLeftovers();

    QString m_path;
    Platform::FileReadWatch* m_watch = nullptr;
    QTimer* m_servedTimer = nullptr;
};

} // namespace KestrelApp
