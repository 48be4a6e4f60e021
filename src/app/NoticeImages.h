#pragma once

#include <QPixmap>

namespace KestrelApp::NoticeImages {

// The pictures of the arrival notice, drawn at run time so the program ships no image files.
QPixmap logo();       // 96 x 18: the product mark at the top left
QPixmap close();      // 14 x 14: the close picture at the top right
QPixmap voice();      // 32 x 32: voice messages
QPixmap fax();        // 32 x 32: received faxes
QPixmap sendResult(); // 32 x 32: fax-send results
QPixmap email();      // 32 x 32: the hidden e-mail button

} // namespace KestrelApp::NoticeImages
