#pragma once

#include "foundation/XmlDataCls.h"

#include <QString>

#include <functional>

namespace KestrelApp {

// Receives the adapter's two work folders ("SendPath", "RecvPath") and writes them to the registry store.
using AdapterPathStore = std::function<void(const QString& sendPath, const QString& recvPath)>;

class RegCls;

// The settings of one account: the file's fields (inherited, one public field per setting) with the defaults of a
// fresh installation, the adapter's working subfolder and the file they are read from and written to.
class XmlCls : public XmlDataCls
{
public:
    XmlCls();

    // The adapter's per-account working subfolder, "temp_adapter/<telephone number>"; not in the file and not
    // touched by DefaultSet.
    QString pstrAdapterTempDir;

    // Every file field to its default, and the file name to the pre-login file.
    void DefaultSet();

    void SetXmlFileName(const QString& path) { pstrXmlFileName = path; }
    QString GetXmlFileName() const { return pstrXmlFileName; }

    // Loads the file (creating it with the defaults when absent), applies the corrections of older files and
    // mirrors the adapter paths into the registry store. A file that cannot be read is shown in a box and leaves
    // every field and the registry store as they were; the answer is then false.
    bool Kestrel_XmlRead(RegCls& registry);
    bool Kestrel_XmlRead(const AdapterPathStore& registry);
    // Writes every file field; the file is replaced in one step. A failure is shown in a box and answers false.
    bool Kestrel_XmlWrite();

    // Mirrors the adapter's send folder (with pstrAdapterTempDir) and receive folder into the registry store.
    void UpdateRegDataFaxPath(RegCls& registry) const;
    void UpdateRegDataFaxPath(const AdapterPathStore& registry) const;
    // Puts the two paths into the registry store's fields and writes the store.
    static AdapterPathStore StoreInto(RegCls& registry);
    // The two values UpdateRegDataFaxPath stores.
    QString AdapterSendPath() const;
    QString AdapterRecvPath() const;

    // DOCS "/My Tessela/AutoDownload".
    static QString GetAutoDownloadFolderNameDef();
    // The defaults of the three local folders: DOCS "/My Tessela" and "/data", "/send", "/recv".
    static QString GetDataFolderNameDef();
    static QString GetSendFolderNameDef();
    static QString GetRecvFolderNameDef();

private:
    void ApplyReadCorrections();

    QString pstrXmlFileName;
};

} // namespace KestrelApp
