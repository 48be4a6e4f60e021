#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace KestrelApp {

// The small always-available window that shows whether the client and the adapter are up. Its position,
// whether it is shown and whether it stays on top live in the status window file ("Status.xml").
class StatusFrm : public QWidget
{
    Q_OBJECT
public:
    // Client states of UpdateStatus.
    static constexpr int ClientOnline = 1;
    static constexpr int ClientOffline = 2;
    static constexpr int ClientLoggedOut = 0;

    explicit StatusFrm(QWidget* parent = nullptr);
    ~StatusFrm() override;

    // client: 1 logged in and online, 2 logged in and offline, 0 otherwise; adapter: 1 ready, 0 not.
    void UpdateStatus(int clientState, int adapterState);
    void SetKeepOnTop(bool onTop);
    // Puts the window at a position without that counting as the user's move.
    void PlaceAt(const QPoint& topLeft);
    // The client's own close (exit): not subject to the close rule.
    void CloseByProgram();

    QLabel* picStatus = nullptr;
    QLabel* lblStatus = nullptr; // the large mark
    QLabel* lblTessela = nullptr;
    QLabel* lblTesselaMark = nullptr;
    QLabel* lblFerrox = nullptr;
    QLabel* lblFerroxMark = nullptr;

    static const QColor SpringGreen;
    static const QColor Pink;
    static const QColor LightYellow;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void StoreMovedPosition();

    QTimer* m_moveEnd = nullptr;
    bool m_placing = false;
    bool m_programClose = false;
};

} // namespace KestrelApp
