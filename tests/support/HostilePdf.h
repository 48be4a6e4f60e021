#pragma once

#include <QByteArray>
#include <QList>

namespace TesselaTest {

// A PDF of the given objects (object 1 the catalogue), with its cross-reference table and `trailer` added to the
// trailer dictionary.
inline QByteArray pdfOf(const QList<QByteArray>& objects, const QByteArray& trailer = {})
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailer +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A PDF of two pages, the first a few hundred bytes asking the PDF library for a million strokes (a hundred of a
// form that draws a hundred of one that draws a hundred), the second an empty A4 page.
inline QByteArray millionStrokesPdf()
{
    QByteArray strokes;
    for (int i = 0; i < 100; ++i)
        strokes += "0 0 m 595 842 l S\n";
    QByteArray inner;
    for (int i = 0; i < 100; ++i)
        inner += "/A Do\n";
    QByteArray page;
    for (int i = 0; i < 100; ++i)
        page += "/B Do\n";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /B 5 0 R >> >> /Contents 4 0 R "
        ">>",
        "<< /Length " + QByteArray::number(page.size()) + " >>\nstream\n" + page + "endstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /XObject << /A 6 0 R >> >> /Length " +
            QByteArray::number(inner.size()) + " >>\nstream\n" + inner + "endstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 595 842] /Length " + QByteArray::number(strokes.size()) +
            " >>\nstream\n" + strokes + "endstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
    };
    return pdfOf(objects);
}

} // namespace TesselaTest
