/*
 * Provides the server's certificate and private key, either freshly made together with a test CA
 * or read from PEM files. generate builds and signs the CA first, since the server certificate
 * takes its issuer name, key identifier and signature from it, and then writes the PEM files. Both
 * generate and load leave the pair in members that the destructor frees. Call one of them once per
 * object, as they simply assign those members.
 */
#include "Certificates.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace KestrelSim {

namespace {

// unique_ptr does not call its deleter on a null pointer, so a failed fopen never reaches fclose.
struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

std::string opensslError(const char* what)
{
    std::string text(what);
    // Takes the oldest entry off OpenSSL's error queue; with an empty queue the text is what
    // alone.
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    return text;
}

EVP_PKEY* newKey()
{
    return EVP_EC_gen("P-256");
}

bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context lets values refer to the certificates: "hash" is computed from the subject's
    // public key and "keyid:always" copies the issuer's key identifier. The key must therefore be
    // set on cert, and the identifier added to the issuer, before this is called.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so ext is still ours to free.
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate with a random serial, valid from a day ago for the given number of days.
X509* newCertificate(EVP_PKEY* key, const char* commonName, int days)
{
    X509* cert = X509_new();
    if (!cert)
        return nullptr;
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the serial below 2^127, so it fits 16 bytes as a positive ASN.1
    // integer. A first byte of 0xff becomes 0x7f.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert), -24L * 3600);
    // Counted from now, not from notBefore: 825 days give a span of 826 in all.
    X509_gmtime_adj(X509_getm_notAfter(cert), static_cast<long>(days) * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Kestrel Simulator"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return cert;
}

// Writes either the key or the certificate: when key is given, cert is not looked at and may be
// null.
bool writePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FilePtr file(std::fopen(path.c_str(), "w"));
    if (!file)
        return false;
    if (key) {
        // The mode is narrowed before any byte of the key is written.
        chmod(path.c_str(), 0600);
        return PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    }
    return PEM_write_X509(file.get(), cert) == 1;
}

} // namespace

ServerIdentity::~ServerIdentity()
{
    X509_free(m_cert);
    EVP_PKEY_free(m_key);
}

bool ServerIdentity::generate(const std::string& folder, std::string& error)
{
    EVP_PKEY* caKey = newKey();
    EVP_PKEY* serverKey = newKey();
    X509* ca = caKey ? newCertificate(caKey, "Kestrel Simulator Test CA", 3650) : nullptr;
    X509* server = serverKey ? newCertificate(serverKey, "kestrel-sim", 825) : nullptr;
    bool ok = ca && server;
    if (!ok)
        error = opensslError("cannot create keys");
    if (ok) {
        // Issuer and subject are the same name, as a self-signed root needs. Signing comes last
        // because the signature covers the names and extensions.
        X509_set_issuer_name(ca, X509_get_subject_name(ca));
        ok = addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             addExtension(ca, ca, NID_subject_key_identifier, "hash") && X509_sign(ca, caKey, EVP_sha256()) > 0;
        if (!ok)
            error = opensslError("cannot make the CA certificate");
    }
    if (ok) {
        // Must equal the CA's subject, or a client cannot build the chain from the server
        // certificate to ca.pem.
        X509_set_issuer_name(server, X509_get_subject_name(ca));
        ok = addExtension(server, ca, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(server, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
             addExtension(server, ca, NID_ext_key_usage, "serverAuth") &&
             addExtension(server, ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
             addExtension(server, ca, NID_authority_key_identifier, "keyid:always") &&
             X509_sign(server, caKey, EVP_sha256()) > 0;
        if (!ok)
            error = opensslError("cannot make the server certificate");
    }
    if (ok) {
        // The folder must exist already, since fopen creates files but no folders.
        m_caFile = folder + "/ca.pem";
        ok = writePem(m_caFile, ca, nullptr) && writePem(folder + "/server.pem", server, nullptr) &&
             writePem(folder + "/server-key.pem", nullptr, serverKey);
        if (!ok)
            error = "cannot write the certificates into " + folder;
    }
    X509_free(ca);
    // The CA key was never written out, so no further certificate can be signed with this CA once
    // it is freed.
    EVP_PKEY_free(caKey);
    // On success the members take over the server pair; otherwise it is freed here and they keep
    // their old values.
    if (ok) {
        m_cert = server;
        m_key = serverKey;
    } else {
        X509_free(server);
        EVP_PKEY_free(serverKey);
    }
    return ok;
}

bool ServerIdentity::load(const std::string& certFile, const std::string& keyFile, const std::string& caFile,
                          std::string& error)
{
    FilePtr cert(std::fopen(certFile.c_str(), "r"));
    FilePtr key(std::fopen(keyFile.c_str(), "r"));
    if (!cert || !key) {
        error = "cannot open the certificate or key file";
        return false;
    }
    m_cert = PEM_read_X509(cert.get(), nullptr, nullptr, nullptr);
    m_key = PEM_read_PrivateKey(key.get(), nullptr, nullptr, nullptr);
    // If only one of the two could be read, it stays in its member and the destructor frees it.
    if (!m_cert || !m_key) {
        error = opensslError("cannot read the certificate or key");
        return false;
    }
    if (X509_check_private_key(m_cert, m_key) != 1) {
        error = "the key does not belong to the certificate";
        return false;
    }
    m_caFile = caFile;
    return true;
}

} // namespace KestrelSim
