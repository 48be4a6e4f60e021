/*
 * Loads and stores the four numbers of the status window, using XmlElementFile for the document
 * and XmlValueForms for the numbers. When there is no file, the read works out a centred position
 * and stores it through the write method, so a later read finds it. The centring needs the screen
 * size source, which is shared by all objects and must be installed before the first read.
 * Failures are shown in a box and answered with false.
 */
#include "foundation/XmlStatusCls.h"

#include "foundation/SysMsgCls.h"
#include "foundation/XmlElementFile.h"
#include "foundation/XmlPaths.h"
#include "foundation/XmlValueForms.h"

#include <QFileInfo>

#include <exception>

namespace KestrelApp {

namespace {

// The reader refuses a document whose root has another name, so changing this makes existing files
// unreadable.
const QString kRootName = QStringLiteral("XmlStatusCls");
// The order matters: the read and write methods address these names by index as x, y, view and
// top.
const QStringList kNames = {QStringLiteral("nX"), QStringLiteral("nY"), QStringLiteral("nView"),
                            QStringLiteral("nTop")};

// A static inside a function is built on first use, so the source can be set at any moment of
// start-up.
std::function<QSize()>& screenSizeSource()
{
    static std::function<QSize()> source;
    return source;
}

void showError(const QString& text)
{
    SysMsgCls().LocalMsaage(text);
}

} // namespace

void XmlStatusCls::SetPrimaryScreenSizeSource(std::function<QSize()> source)
{
    screenSizeSource() = std::move(source);
}

QSize XmlStatusCls::PrimaryScreenSize()
{
    const auto& source = screenSizeSource();
    return source ? source() : QSize(0, 0);
}

bool XmlStatusCls::Kestrel_StatusXmlRead(int& x, int& y, int& view, int& top)
{
    try {
        // An empty path counts as a missing file below. The defaults are then returned, and the
        // write reports that no folder can hold the file.
        const QString path = XmlPaths::statusFile();
        if (!QFileInfo::exists(path)) {
            const QSize screen = PrimaryScreenSize();
            // On a 1920 x 1080 screen this gives 960 - 73 = 887 and 540 - 69 = 471. With an empty
            // size the caller still receives -73 and -69.
            x = screen.width() / 2 - 73;
            y = screen.height() / 2 - 69;
            view = 0;
            top = 0;
            // Without a known screen the position would be a guess: it is not kept, so the first read that knows
            // the screen stores the real middle.
            if (!screen.isEmpty())
                Kestrel_StatusXmlWrite(x, y, view, top);
            return false;
        }
        QHash<QString, QString> texts;
        QString error;
        if (!XmlElementFile::readNoLink(path, kRootName, kNames, &texts, &error)) {
            showError(error);
            return false;
        }
        // A missing element reads as 0, like every missing number of these files.
        int values[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const auto found = texts.constFind(kNames.at(i));
            if (found != texts.cend() && !XmlValueForms::parseInt32(found.value(), &values[i])) {
                showError(
                    QStringLiteral("The value \"%1\" of <%2> is not a valid int.").arg(found.value(), kNames.at(i)));
                return false;
            }
        }
        // Assigned only after all four have parsed, so a bad later value cannot leave the caller
        // with a mix of old and new numbers.
        x = values[0];
        y = values[1];
        view = values[2];
        top = values[3];
        return true;
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool XmlStatusCls::Kestrel_StatusXmlWrite(int x, int y, int view, int top)
{
    try {
        const QList<XmlElementFile::Element> elements = {
            {kNames.at(0), XmlValueForms::formatInt32(x)},
            {kNames.at(1), XmlValueForms::formatInt32(y)},
            {kNames.at(2), XmlValueForms::formatInt32(view)},
            {kNames.at(3), XmlValueForms::formatInt32(top)},
        };
        QString error;
        const QString path = XmlPaths::statusFile();
        if (path.isEmpty()) {
            showError(QStringLiteral("Status.xml: no folder of this user alone can hold the file."));
            return false;
        }
        if (!XmlElementFile::writeNoLink(path, kRootName, elements, &error)) {
            showError(error);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

} // namespace KestrelApp
