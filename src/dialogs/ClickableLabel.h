#pragma once

#include <QLabel>

namespace KestrelApp {

// A label that reports a click of the left mouse button, like the folder labels of the main window.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace KestrelApp
