/*
 * Builds an error answer whose body is compact JSON, with the message under "error".
 */
#include "answer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace larendo::gateway {

Answer errorAnswer(int status, const std::string &message, const std::string &code)
{
    QJsonObject body{{QStringLiteral("error"), QString::fromStdString(message)}};
    // An empty code leaves the key out entirely.
    if (!code.empty())
        body.insert(QStringLiteral("code"), QString::fromStdString(code));
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString()};
}

} // namespace larendo::gateway
