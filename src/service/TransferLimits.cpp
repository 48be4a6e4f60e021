#include "service/TransferLimits.h"

#include <array>

namespace KestrelApp {

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

// Service answers hold at most a few hundred records; attachments are faxes and voice messages of some megabytes.
// The deadlines let a slow but honest line finish; the floors only catch peers that barely move.
constexpr std::array<TransferLimits, 4> BuiltIn = {{
    /* Answer */ {4 * MiB, 4 * MiB, 256, 30, 120},
    /* Attachment */ {128 * MiB, 16 * KiB, 4 * KiB, 30, 600},
    /* Upload */ {4 * MiB, 4 * MiB, 1 * KiB, 30, 600},
    /* Page */ {4 * MiB, 4 * MiB, 256, 30, 120},
}};

std::array<TransferLimits, 4>& table()
{
    static std::array<TransferLimits, 4> limits = BuiltIn;
    return limits;
}

} // namespace

TransferLimits transferLimits(TransferKind kind)
{
    return table().at(static_cast<size_t>(kind));
}

void setTransferLimits(TransferKind kind, const TransferLimits& limits)
{
    table().at(static_cast<size_t>(kind)) = limits;
}

void restoreTransferLimits()
{
    table() = BuiltIn;
}

} // namespace KestrelApp
