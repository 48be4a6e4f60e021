#pragma once

#include "fax_making/FaxMakingRequest.h"
#include "platform/FaxMakingCom.h"

#include <QWidget>

#include <atomic>
#include <memory>

class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace KestrelApp::FaxMaking {

// The send window (FAX作成): the destination, the documents with their pages, the quality, the cover page and the
// time; プレビュー shows the fax as it will be sent, 送信 makes it and queues it in the waiting-fax folder. The
// window answers at once whatever it is given: documents are read and faxes made on worker threads, and the
// window may be closed at any moment, which stops the making and leaves no file.
class SendFaxFrm final : public QWidget
{
    Q_OBJECT
public:
    explicit SendFaxFrm(const Platform::FaxMakingHost& host);
    ~SendFaxFrm() override;

    // Kept files are documents the program keeps until they are sent or discarded (the host's letGo).
    void addFiles(const QStringList& files, bool kept = false);
    // The phone book's entries and the send history, offered as the user types.
    void refreshCompletion();
    // Sets the destination (from the phone book).
    void setDestination(const Platform::FaxContact& contact);
    // The cover page's subject, unless the user has written one.
    void offerSubject(const QString& subject);
    // Closes without asking: the kept documents stay kept (at logout, at exit).
    void closeKeeping();

    // Width of a page thumbnail.
    static constexpr int ThumbnailWidth = 72;

Q_SIGNALS:
    void phoneBookRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    QWidget* buildDestination();
    QWidget* buildDocuments();
    QWidget* buildOptions();
    void addDocument(const QString& path, bool kept);
    // Whether the window may close; asks what becomes of the kept documents not sent.
    bool mayClose();
    void letGo(const QStringList& documents);
    void readDocument(int id);
    void documentRead(int id, bool photo, int pageCount, const QList<QImage>& thumbnails, const QString& error);
    void showPages();
    void updateCount();
    void moveSelected(int step);
    void removeSelected();
    void kindChanged();
    void selectionChanged();
    QListWidgetItem* itemOf(int id) const;
    bool check(QString& number);
    Request request() const;
    void start(bool preview);
    void finished(bool preview, bool ok, bool stopped, const QString& path, const QString& error);
    void setBusy(bool busy);
    void warn(const QString& text, QWidget* focus);

    Platform::FaxMakingHost m_host;
    int m_nextId = 1;
    bool m_busy = false;
    // The kept documents given to this window and neither sent nor discarded, by path: also those taken off the
    // list, which are still the user's.
    QStringList m_kept;
    // The documents (by id) of the fax being made.
    QList<int> m_sending;
    bool m_asking = false;
    bool m_closeAsked = false;
    bool m_keepOnClose = false;
    std::shared_ptr<std::atomic_bool> m_stop;
    // Set when the window goes: the thumbnails still being drawn for it stop.
    std::shared_ptr<std::atomic_bool> m_closing = std::make_shared<std::atomic_bool>(false);

    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_book = nullptr;
    QListWidget* m_documents = nullptr;
    QListWidget* m_pages = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QComboBox* m_kind = nullptr;
    QLabel* m_count = nullptr;
    QRadioButton* m_standard = nullptr;
    QRadioButton* m_fine = nullptr;
    QGroupBox* m_cover = nullptr;
    QLineEdit* m_sender = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QRadioButton* m_now = nullptr;
    QRadioButton* m_reserve = nullptr;
    QDateTimeEdit* m_time = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace KestrelApp::FaxMaking
