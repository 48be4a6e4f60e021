#pragma once

#include "foundation/XmlCls.h"

#include <QString>

namespace KestrelApp {

// The controller's move of an account's settings file from the program folder, where earlier versions kept it,
// to the per-account folder. The login runs it right after a successful service login, before it names and reads
// the account's file. Only a file not moved yet is taken over; its local folders are reset to the defaults when
// one of them cannot be listed. In every case the per-account folder exists afterwards.
void ChangePlaceofXml(XmlCls& xml, const QString& telNo, RegCls& registry);
void ChangePlaceofXml(XmlCls& xml, const QString& telNo, const AdapterPathStore& registry);

} // namespace KestrelApp
