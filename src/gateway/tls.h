#pragma once
// The gateway's TLS: its certificate and key in the server's context, and the
// certificate's fingerprint, which the class computers pin.
#include <openssl/ssl.h>

#include <string>

namespace larendo::gateway {

// Loads the certificate (PEM, the gateway's own first, any chain after it)
// and its private key into ctx, TLS 1.2 at least. False, with the reason in
// Russian, when either cannot be read or they do not match.
bool loadCredentials(SSL_CTX &ctx, const std::string &certificateFile, const std::string &keyFile, std::string &reason);

// SHA-256 of the certificate's DER bytes, in lowercase hex.
std::string fingerprint(const X509 *certificate);

// OpenSSL's queued errors, on one line (and the queue emptied).
std::string opensslErrors();

} // namespace larendo::gateway
