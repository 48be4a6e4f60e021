#include "platform/GnutlsInit.h"

#include <atomic>
#include <cstdlib>

namespace KestrelApp::Platform::GnutlsInit {

namespace {

// putenv keeps this very text in the environment, so its last character is the variable's value.
char g_entry[] = "GNUTLS_NO_IMPLICIT_INIT=0";
std::atomic<bool> g_ours{false};

void setValue(char value)
{
    __atomic_store_n(&g_entry[sizeof g_entry - 2], value, __ATOMIC_SEQ_CST);
}

} // namespace

void prepare()
{
    if (g_ours.load() || std::getenv("GNUTLS_NO_IMPLICIT_INIT"))
        return;
    if (::putenv(g_entry) == 0)
        g_ours.store(true);
}

Skipped::Skipped()
{
    if (g_ours.load())
        setValue('1');
}

Skipped::~Skipped()
{
    if (g_ours.load())
        setValue('0');
}

} // namespace KestrelApp::Platform::GnutlsInit
