#pragma once

#include <QJsonObject>
#include <QString>

namespace KestrelSim {

struct Simulator;

// Carries out one control command. The answer has "ok"; an unknown command also "unknown_command".
QJsonObject runControl(Simulator& sim, const QString& command, const QJsonObject& args);

} // namespace KestrelSim
