/*
 * Returns the record stored for name only when its stored password equals the typed bytes exactly.
 */
#include "signin.h"

namespace larendo::access {

std::optional<UserRecord> signInStudent(const QByteArray &name, const QByteArray &typed)
{
    UserRecord r = readUserRecord(name);
    if (!r.password || *r.password != typed)
        return std::nullopt;
    return r;
}

} // namespace larendo::access
