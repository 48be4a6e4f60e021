#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TesselaTest {

// A PDF made by Ghostscript from a PostScript program: what office programs and printers produce, not a file of
// our own making. `extra` are further options (passwords). False when gs failed.
inline bool ghostscriptPdf(const QByteArray& postscript, const QString& pdf, const QStringList& extra = {})
{
    QProcess gs;
    gs.start(QStringLiteral("gs"),
             QStringList{QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                         QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                         QStringLiteral("-sOutputFile=") + pdf} +
                 extra + QStringList{QStringLiteral("-")});
    if (!gs.waitForStarted(30000))
        return false;
    gs.write(postscript);
    gs.closeWriteChannel();
    return gs.waitForFinished(120000) && gs.exitStatus() == QProcess::NormalExit && gs.exitCode() == 0;
}

// `pages` A4 pages (595×842 points), each with a black box from (72, 700) to (216, 772) points, the origin at
// the bottom left.
inline QByteArray boxPages(int pages, int width = 595, int height = 842)
{
    return QByteArray("%!PS\n<< /PageSize [") + QByteArray::number(width) + " " + QByteArray::number(height) +
           "] >> setpagedevice\n1 1 " + QByteArray::number(pages) +
           " { pop newpath 72 700 moveto 144 0 rlineto 0 72 rlineto -144 0 rlineto closepath fill showpage } for\n";
}

} // namespace TesselaTest
