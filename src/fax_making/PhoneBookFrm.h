#pragma once

#include "fax_making/PhoneBook.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

namespace KestrelApp::FaxMaking {

// The phone book window (電話帳): names and fax numbers of the account, added, changed and deleted in place, each
// change saved at once; vCard and CSV files imported, the book exported as vCard. From the send window, a chosen
// entry becomes the destination.
class PhoneBookFrm final : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneBookFrm(const QString& accountFolder);

    // Whether 宛先に使う is offered (the send window is open).
    void setChoosing(bool choosing);
    // Adds the contact as an entry (電話帳に登録 from the send history) and selects it.
    void offer(const Platform::FaxContact& contact);

Q_SIGNALS:
    void chosen(const Platform::FaxContact& contact);
    void changed();

private:
    void fill();
    void cellChanged(int row, int column);
    bool store();
    void addEntry();
    void removeEntry();
    void importFile();
    void exportFile();
    void choose();

    PhoneBook m_book;
    bool m_filling = false;
    QTableWidget* m_table = nullptr;
    QPushButton* m_choose = nullptr;
};

} // namespace KestrelApp::FaxMaking
