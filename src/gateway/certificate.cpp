/*
 * Creates the gateway's key and self-signed certificate in a folder and returns the certificate's
 * fingerprint. makeCertificate refuses when the key file exists, makes the folder, and generates
 * an EC P-256 key. It then has selfSigned build and sign the certificate, and writes both files
 * through writeNew, which only ever creates new files. The key is written before the certificate,
 * and if the certificate cannot be written, the new key is removed again. OpenSSL objects are held
 * by unique_ptrs whose deleter is the matching free function.
 */
#include "certificate.h"

#include "system.h"
#include "tls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace larendo::gateway {

namespace {

// Calls the given OpenSSL free function, so each pointer type below releases its object with the
// right one.
template <typename T, void (*Free)(T *)>
struct Freer {
    void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

// "DNS:host,IP:192.168.1.10,…", each name once.
std::string alternativeNames(const std::string &hostName, const std::vector<std::string> &names)
{
    std::vector<std::string> all{hostName};
    for (const std::string &n : names) {
        // Empty names and repeats are skipped: hostName "pc" with names {"pc", "", "lab"} keeps
        // {"pc", "lab"}.
        if (!n.empty() && std::find(all.begin(), all.end(), n) == all.end())
            all.push_back(n);
    }
    std::string list;
    for (const std::string &n : all) {
        if (!list.empty())
            list += ',';
        // A client connecting by address matches it only against an IP entry; anything else
        // becomes a DNS entry.
        list += (isIpAddress(n) ? "IP:" : "DNS:") + n;
    }
    return list;
}

bool addExtension(X509 *cert, int nid, const std::string &value)
{
    // The certificate is both subject and issuer here, so "hash" for the key identifier can be
    // worked out from its public key.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
    return extension && X509_add_ext(cert, extension.get(), -1) == 1;
}

CertPtr selfSigned(EVP_PKEY *key, const std::string &hostName, const std::vector<std::string> &names)
{
    CertPtr cert(X509_new());
    if (!cert)
        return nullptr;
    X509_set_version(cert.get(), 2); // v3, for the extensions
    // A random positive serial of 159 bits, as certificates drawn by a tool have.
    unsigned char serial[20];
    RAND_bytes(serial, sizeof serial);
    // DER integers are signed, so clearing the top bit keeps the serial positive.
    serial[0] &= 0x7f;
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    // The serial was copied into the certificate, so the BIGNUM is freed at once.
    BN_free(number);
    // An hour's leeway for a class computer whose clock runs behind; ten years (with their leap days) ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_time_adj_ex(X509_getm_notAfter(cert.get()), 3653, 0, nullptr);
    X509_NAME *subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(hostName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), subject);
    X509_set_pubkey(cert.get(), key);
    // The public key must be set first, as the key identifier hashes it; the first extension that
    // fails stops the chain.
    if (!addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE")
        || !addExtension(cert.get(), NID_key_usage, "critical,digitalSignature")
        || !addExtension(cert.get(), NID_ext_key_usage, "serverAuth")
        || !addExtension(cert.get(), NID_subject_key_identifier, "hash")
        || !addExtension(cert.get(), NID_subject_alt_name, alternativeNames(hostName, names)))
        return nullptr;
    // X509_sign returns the signature's length, so zero means failure.
    if (X509_sign(cert.get(), key, EVP_sha256()) == 0)
        return nullptr;
    return cert;
}

// Writes a new file of the given mode, never one that exists.
bool writeNew(const std::string &path, unsigned mode, const std::function<bool(FILE *)> &write, std::string &reason)
{
    const NewFile made = writeNewFile(path, mode, write);
    if (made.status == NewFile::NotMade)
        reason = path + ": " + made.reason;
    else if (made.status == NewFile::NotWritten)
        reason = path + ": не удалось записать";
    return made.status == NewFile::Written;
}

} // namespace

std::string makeCertificate(const std::string &dir, const std::string &hostName, const std::vector<std::string> &names,
                            std::string &reason)
{
    const std::string keyPath = dir + "/" + kKeyFileName;
    const std::string certPath = dir + "/" + kCertificateFileName;
    if (pathExists(keyPath)) {
        // A new key would change the fingerprint every class computer was given.
        reason = keyPath + " уже есть: сертификат не заменён";
        return {};
    }
    // A folder not there yet is made, as a technician typing a new one expects.
    std::error_code made;
    // An existing folder is no error here; only a real failure stops.
    std::filesystem::create_directories(dir, made);
    if (made) {
        reason = "папка " + dir + " не создана: " + made.message();
        return {};
    }
    const KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) {
        reason = "ключ не создан: " + opensslErrors();
        return {};
    }
    const CertPtr cert = selfSigned(key.get(), hostName, names);
    if (!cert) {
        reason = "сертификат не создан: " + opensslErrors();
        return {};
    }
    if (!writeNew(
            keyPath, 0600,
            [&](FILE *f) { return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1; },
            reason))
        return {};
    // This also lets writeNew, which refuses existing files, create the new one.
    removeFile(certPath); // a certificate without its key is of no use
    if (!writeNew(
            certPath, 0644, [&](FILE *f) { return PEM_write_X509(f, cert.get()) == 1; }, reason)) {
        // Otherwise the lone key would make every later run refuse.
        removeFile(keyPath);
        return {};
    }
    return fingerprint(cert.get());
}

} // namespace larendo::gateway
