#pragma once

#include "fax_making/FaxMakingRequest.h"

#include <QImage>

namespace KestrelApp::FaxMaking::CoverPage {

// The cover sheet (送付状) as a grey A4 page at the fax resolution, in the program's Japanese font: the
// destination, the sender, the date, the page count with the cover, the subject and the message.
QImage draw(const CoverSheet& cover, int totalPages, double yDpi);

} // namespace KestrelApp::FaxMaking::CoverPage
