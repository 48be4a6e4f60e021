#pragma once

#include <QJsonObject>
#include <QString>

namespace KestrelSim {

struct Simulator;

// The control answers: {"ok": true} with extra's keys, or {"ok": false, "error": error}.
QJsonObject ok(const QJsonObject& extra = {});
QJsonObject failed(const QString& error);

// Carries out one control command. The answer has "ok"; an unknown command also "unknown_command".
QJsonObject runControl(Simulator& sim, const QString& command, const QJsonObject& args);

} // namespace KestrelSim
