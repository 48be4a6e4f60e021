#pragma once

#include "platform/FaxViewerCom.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QToolBar;

namespace KestrelApp::Viewer {

class FaxDocument;
class FaxPageColumn;
class FaxThumbnails;

// One fax file in a window of its own ("<file name> - FAXビューア", the host's title for the fax in place of the file's
// name): the pages in a column with their pictures beside it, zoom and fits, turning, printing, saving as PDF and
// handing the file to the desktop's program. The window frees its pages when it closes.
class FaxViewerWindow : public QMainWindow
{
    Q_OBJECT
public:
    FaxViewerWindow(const QString& path, const Platform::FaxViewerHost& host);
    ~FaxViewerWindow() override;

    FaxDocument& document() { return *m_document; }
    FaxPageColumn* column() const { return m_column; }
    FaxThumbnails* thumbnails() const { return m_thumbnails; }
    // The line on what could not be read; hidden when all is well.
    QLabel* problemLine() const { return m_problem; }

    // Turns the chosen pages (the current one when none is chosen) by quarter turns clockwise.
    void turnChosen(int quarterTurns);
    // The pages as shown, into a PDF file; false after telling the user why.
    Q_INVOKABLE bool savePdf(const QString& path);
    // The pages as shown, on the program's printer; false after telling the user why.
    bool printPages();
    // The file, to the program the desktop associates with its type; false after telling the user that none is.
    bool openWithDesktop();

    static QString caption();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildActions();
    void buildPages();
    void flowToolBars();
    void updateProblem();
    void refreshPages();
    void updateStatus();
    void chooseAndSavePdf();
    void setBusy(bool busy);
    void warn(const QString& text);

    std::unique_ptr<FaxDocument> m_document;
    Platform::FaxViewerHost m_host;
    FaxPageColumn* m_column = nullptr;
    FaxThumbnails* m_thumbnails = nullptr;
    QLabel* m_problem = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QList<QAction*> m_pageActions;
    QList<QToolBar*> m_toolBars;
    bool m_busy = false;
    bool m_closeAfterBusy = false;
    bool m_shownOnce = false;
};

} // namespace KestrelApp::Viewer
