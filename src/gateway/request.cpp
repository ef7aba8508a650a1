/*
 * Checks a request body against an op's fields and turns the values into the statement's text
 * parameters. checkedParameters parses the body as a JSON object and refuses any key the op lacks.
 * It then takes each field in the op's order through parameterOf and stops at the first refusal, a
 * 400 answer whose message names the field in «». isJsonContentType checks a Content-Type value on
 * its own.
 */
#include "request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace larendo::gateway {

namespace {

Answer badRequest(const QString &message) { return errorAnswer(400, message.toStdString()); }

QString quoted(std::string_view name)
{
    return QStringLiteral("«%1»").arg(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

// Characters as the database counts them: code points, a surrogate pair being one.
qsizetype characters(const QString &text)
{
    // For example, "a😀" is three UTF-16 units but two characters.
    qsizetype n = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (!(text.at(k).isLowSurrogate() && k > 0 && text.at(k - 1).isHighSurrogate()))
            ++n;
    }
    return n;
}

// A text the database cannot hold: its text type has no NUL.
bool holdsNul(const QString &text) { return text.contains(QChar(u'\0')); }

// The field's value as the parameter's text, or the refusal.
std::variant<std::string, Answer> parameterOf(const Field &field, const QJsonValue &value)
{
    switch (field.type) {
    case FieldType::Text: {
        if (!value.isString())
            return badRequest(QStringLiteral("Поле %1 должно быть строкой").arg(quoted(field.name)));
        const QString text = value.toString();
        if (characters(text) > field.cap)
            return badRequest(QStringLiteral("Поле %1 длиннее %2 символов").arg(quoted(field.name)).arg(field.cap));
        if (holdsNul(text))
            return badRequest(QStringLiteral("Поле %1 содержит нулевой символ").arg(quoted(field.name)));
        return text.toStdString();
    }
    case FieldType::Integer: {
        // A non-number yields NaN, which fails the trunc test as well; 3 and 3.0 pass as "3",
        // while 3.5 and 2147483648 are refused.
        const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!value.isDouble() || std::trunc(number) != number || number < std::numeric_limits<int>::min()
            || number > std::numeric_limits<int>::max())
            return badRequest(QStringLiteral("Поле %1 должно быть целым числом").arg(quoted(field.name)));
        return std::to_string(static_cast<long long>(number));
    }
    case FieldType::Boolean:
        if (!value.isBool())
            return badRequest(QStringLiteral("Поле %1 должно быть true или false").arg(quoted(field.name)));
        return std::string(value.toBool() ? "true" : "false");
    case FieldType::Json: {
        if (value.isUndefined())
            break;
        // The value alone, compact: wrapped in an array to be written, the brackets cut off again.
        const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // For {"a":1} the array text is [{"a":1}] and the inner text is {"a":1}; a JSON null comes
        // through as null.
        const QByteArray inner = text.mid(1, text.size() - 2);
        if (inner.contains("\\u0000"))
            return badRequest(QStringLiteral("Поле %1 содержит нулевой символ").arg(quoted(field.name)));
        return inner.toStdString();
    }
    }
    return badRequest(QStringLiteral("Поле %1 не понято").arg(quoted(field.name)));
}

} // namespace

std::variant<std::vector<std::string>, Answer> checkedParameters(const Op &op, const std::string &body)
{
    QJsonParseError error;
    // fromRawData reads body in place without copying it; body outlives the document.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), qsizetype(body.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return badRequest(QStringLiteral("Запрос к серверу класса не понят: ожидался объект JSON"));
    const QJsonObject object = document.object();
    // Unknown keys are checked before any field, so a body with both an extra and a missing field
    // is refused for the extra one; an op with no fields accepts only {}.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const bool known = std::any_of(op.fields.begin(), op.fields.end(), [&](const Field &f) {
            return QString::fromUtf8(f.name.data(), qsizetype(f.name.size())) == key;
        });
        // The key is cut to 64 characters before it goes into the message.
        if (!known)
            return badRequest(QStringLiteral("Поле «%1» в запросе лишнее").arg(key.left(64)));
    }
    std::vector<std::string> parameters;
    parameters.reserve(op.fields.size());
    for (const Field &field : op.fields) {
        const auto value = object.value(QString::fromUtf8(field.name.data(), qsizetype(field.name.size())));
        if (value.isUndefined())
            return badRequest(QStringLiteral("В запросе нет поля %1").arg(quoted(field.name)));
        auto parameter = parameterOf(field, value);
        if (auto *refusal = std::get_if<Answer>(&parameter))
            return *refusal;
        // Parameters follow op.fields, so parameters[0] binds to callSql's $2.
        parameters.push_back(std::move(std::get<std::string>(parameter)));
    }
    return parameters;
}

bool isJsonContentType(const std::string &contentType)
{
    // "Application/JSON; charset=utf-8" is cut at the semicolon, trimmed of spaces and tabs and
    // lowered to application/json; without a semicolon the whole value is used.
    const std::string type = contentType.substr(0, contentType.find(';'));
    const auto first = type.find_first_not_of(" \t");
    const auto last = type.find_last_not_of(" \t");
    // An empty or blank value is not JSON.
    if (first == std::string::npos)
        return false;
    std::string trimmed = type.substr(first, last - first + 1);
    for (char &c : trimmed)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return trimmed == "application/json";
}

} // namespace larendo::gateway
