/*
 * OpenSSL helpers for the gateway: loading a certificate chain and its key into a server context,
 * draining the thread's error queue into one line, and a certificate's SHA-256 fingerprint as
 * lowercase hex.
 */
#include "tls.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace larendo::gateway {

std::string opensslErrors()
{
    std::string text;
    // ERR_get_error removes the oldest queued error and returns 0 once the queue is empty, so no
    // error is left to appear in a later report.
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        // The text is cut to the buffer and always ends with a terminator.
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text;
}

bool loadCredentials(SSL_CTX &ctx, const std::string &certificateFile, const std::string &keyFile, std::string &reason)
{
    // 1.2 must stay allowed: the Windows PCs' Qt (6.4, over Schannel) offers TLS 1.2 alone.
    SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
    // Nothing the class needs: renegotiation only costs the server work.
    SSL_CTX_set_options(&ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // The chain is loaded before the key because the check below compares the key with the loaded
    // certificate.
    if (SSL_CTX_use_certificate_chain_file(&ctx, certificateFile.c_str()) != 1) {
        reason = "не удалось прочитать сертификат " + certificateFile + ": " + opensslErrors();
        return false;
    }
    if (SSL_CTX_use_PrivateKey_file(&ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        reason = "не удалось прочитать ключ " + keyFile + ": " + opensslErrors();
        return false;
    }
    if (SSL_CTX_check_private_key(&ctx) != 1) {
        // No OpenSSL text is added to this message.
        reason = "ключ " + keyFile + " не подходит к сертификату " + certificateFile;
        return false;
    }
    return true;
}

std::string fingerprint(const X509 *certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Empty on failure.
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int k = 0; k < length; ++k) {
        // Each byte gives two digits, high half first: 0xA7 becomes "a7"; SHA-256 yields 32 bytes,
        // so 64 characters.
        hex += kHex[digest[k] >> 4];
        hex += kHex[digest[k] & 15];
    }
    return hex;
}

} // namespace larendo::gateway
