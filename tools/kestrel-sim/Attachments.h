#pragma once

#include <QByteArray>
#include <QString>

namespace KestrelSim {

// The attachments the service hands out. All are generated in memory and are valid files of their kind.

// A multi-page fax TIFF: bilevel, CCITT group 4, 204 x 196 dpi, one directory per page. Each page shows its
// number and the message id as large block figures. Empty on failure (pages < 1 gives one page).
QByteArray makeFaxTiff(const QString& id, int pages);

// The number of pages (directories) of a TIFF held in memory; 0 when the bytes are no readable TIFF.
int countTiffPages(const QByteArray& tiff);

// A PDF with one A4 page per fax page, each with a line of text naming the message and the page.
QByteArray makeFaxPdf(const QString& id, int pages);

// A WAV file (PCM, 8000 Hz, 16 bit, mono) of the given length with a pattern of tones; 0 seconds gives a valid
// file without samples.
QByteArray makeVoiceWav(int seconds);

} // namespace KestrelSim
