#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace KestrelSim {

// The server's certificate and key, owned; freed with the object.
class ServerIdentity
{
public:
    ServerIdentity() = default;
    ~ServerIdentity();
    ServerIdentity(const ServerIdentity&) = delete;
    ServerIdentity& operator=(const ServerIdentity&) = delete;

    // Makes a test CA and a server certificate for 127.0.0.1 and localhost signed by it, and writes
    // ca.pem, server.pem and server-key.pem (mode 0600) into folder. False with error set on failure.
    bool generate(const std::string& folder, std::string& error);
    // Loads a given certificate and key (PEM). The CA file is only named, not read.
    bool load(const std::string& certFile, const std::string& keyFile, const std::string& caFile, std::string& error);

    X509* certificate() const { return m_cert; }
    EVP_PKEY* key() const { return m_key; }
    const std::string& caFile() const { return m_caFile; }

private:
    X509* m_cert = nullptr;
    EVP_PKEY* m_key = nullptr;
    std::string m_caFile;
};

} // namespace KestrelSim
