#pragma once

#include <QLabel>

namespace KestrelApp {

// A label that reports a click of the left mouse button, like the folder labels of the main window. A screen
// reader sees it as a button, or as one choice of a group when it is checkable; Space and Enter click it while it
// has the focus, and the arrow keys ask its owner to move to the previous or next choice.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

    // A checkable label is one choice of a group: only the checked one is a tab stop, as among radio buttons.
    void setCheckable(bool checkable);
    bool isCheckable() const { return m_checkable; }
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

    // What a click does, for the keyboard and assistive tools: nothing while disabled.
    void click();

Q_SIGNALS:
    void clicked();
    // An arrow key while it has the focus: -1 for the previous choice, +1 for the next.
    void stepRequested(int step);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_checkable = false;
    bool m_checked = false;
};

} // namespace KestrelApp
