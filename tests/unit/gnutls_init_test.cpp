/*
 * Checks that GNUTLS_NO_IMPLICIT_INIT reads 0 after prepare(), 1 while a Skipped object lives and
 * 0 again after it, unless the user has set a value beforehand.
 */
#include "platform/GnutlsInit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace KestrelApp::Platform;

namespace {

std::string value()
{
    const char* text = std::getenv("GNUTLS_NO_IMPLICIT_INIT");
    // getenv answers null for an unset variable, which a std::string cannot be built from.
    return text ? text : "(none)";
}

} // namespace

TEST(GnutlsInit, TheVariableReadsOneOnlyWhileLibrariesAreLoaded)
{
    ::unsetenv("GNUTLS_NO_IMPLICIT_INIT");
    GnutlsInit::prepare();
    EXPECT_EQ(value(), "0");
    {
        const GnutlsInit::Skipped skipped;
        EXPECT_EQ(value(), "1");
    }
    EXPECT_EQ(value(), "0");
}

TEST(GnutlsInit, AValueOfTheUsersOwnStands)
{
    ::setenv("GNUTLS_NO_IMPLICIT_INIT", "2", 1);
    GnutlsInit::prepare();
    {
        const GnutlsInit::Skipped skipped;
        EXPECT_EQ(value(), "2");
    }
    EXPECT_EQ(value(), "2");
}
