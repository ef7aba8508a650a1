#pragma once
// The gateway's own certificate, made once by the technician: no authority
// signs it, since the class computers accept it only by its fingerprint.
#include <string>
#include <vector>

namespace larendo::gateway {

inline constexpr const char *kKeyFileName = "larendo-server.key";
inline constexpr const char *kCertificateFileName = "larendo-server.crt";

// Writes DIR/larendo-server.key (EC P-256, PKCS#8, mode 0600) and
// DIR/larendo-server.crt (self-signed, valid 10 years, subject CN = hostName,
// subject alternative names hostName and names: addresses as IP, the rest as
// DNS). Never replaces an existing key. Returns the fingerprint; empty, with
// the reason in Russian, on failure.
std::string makeCertificate(const std::string &dir, const std::string &hostName, const std::vector<std::string> &names,
                            std::string &reason);

} // namespace larendo::gateway
