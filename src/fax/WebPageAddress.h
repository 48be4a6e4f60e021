#pragma once

#include <QString>

namespace KestrelApp {

// The addresses of the service's web front end: "https://", the service host and the page's path; the pages
// that need the user's identity carry "?C1=<code of the number>&C2=<code of the password>", the codes made by
// the credential scrambler from the code page 932 texts and inserted as they are.
namespace WebPageAddress {

QString Start(const QString& telNumber, const QString& password);
QString Login();
QString FileFax(const QString& telNumber, const QString& password);
QString SendList(const QString& telNumber, const QString& password);
QString Help();

} // namespace WebPageAddress
} // namespace KestrelApp
