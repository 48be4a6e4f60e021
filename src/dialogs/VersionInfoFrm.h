#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QTextEdit;

namespace KestrelApp {

// The version dialog: the program's version and the companion adapter's beside it, on a white panel without a
// title bar. Escape or a click on the panel closes it.
class VersionInfoFrm : public QDialog
{
    Q_OBJECT
public:
    explicit VersionInfoFrm(QWidget* parent = nullptr);

    QFrame* pnlBack = nullptr;
    QLabel* picLogo = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblAdapterVersion = nullptr;
    QTextEdit* txtNotice = nullptr;
    QLabel* lblMaker = nullptr;

    // Shows the adapter line and waits until the dialog closes; always false.
    bool ShowVersionInfoFrm();

    // The program's version: major, minor, build and revision joined by ".".
    static QString ProgramVersion();
    // The adapter's recorded version with "," as "." and without blanks; "x.x.x.x" without the program.
    static QString GetFaxAdapterVersion();
    static QString GetFaxAdapterVersion(const QString& programPath);

    // Tests and the screenshots act where the dialog would wait modally.
    using Driver = std::function<void(VersionInfoFrm&)>;
    static void SetDriver(Driver driver);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace KestrelApp
