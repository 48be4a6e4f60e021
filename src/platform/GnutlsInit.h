#pragma once

// GnuTLS comes into the process only because libcurl, as Debian builds it, links it for RTMP and LDAP, which this
// program never speaks (its HTTPS goes through OpenSSL). Loaded, GnuTLS initialises itself at once: p11-kit, its
// modules and the system's trust list, close to a megabyte resident for nothing. It leaves that out while
// GNUTLS_NO_IMPLICIT_INIT is 1; whoever then uses it initialises it explicitly first, as libcurl's own parts and
// CUPS do.
namespace KestrelApp::Platform::GnutlsInit {

// Puts GNUTLS_NO_IMPLICIT_INIT=0 into the environment, unless the variable is there already (the user's own
// value stands): with 0 nothing changes, for this process or the programs it starts. Call it first thing in
// main, while the process has one thread, as the environment may only grow then.
void prepare();

// While one lives, that variable reads 1, so a GnuTLS loaded meanwhile skips its initialisation. Only the one
// character of the value changes, in place: other threads reading the environment never meet a half-made list.
// Without prepare() it does nothing.
class Skipped
{
public:
    Skipped();
    ~Skipped();
    Skipped(const Skipped&) = delete;
    Skipped& operator=(const Skipped&) = delete;
};

} // namespace KestrelApp::Platform::GnutlsInit
