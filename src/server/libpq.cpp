/*
 * Loads PostgreSQL's client library at run time and builds a table of its functions once per
 * process. libpq() keeps the table in a function-local static built by load(), which loads the
 * library and looks up each function through resolve(); a library or function that cannot be found
 * raises the platform's error.
 */
#include "libpq.h"

#include "platform/error.h"

#include <QLibrary>

namespace larendo::server {

namespace {

template <typename F>
void resolve(QLibrary &library, const char *name, F &into)
{
    // The looked-up address is cast to the exact pointer type of the Libpq field; a name not found
    // gives null, which raises with the library's file and the function's name.
    into = reinterpret_cast<F>(library.resolve(name));
    if (!into)
        platform::raise(QStringLiteral("Сервер класса недоступен: в библиотеке PostgreSQL «%1» нет функции %2. "
                                       "Переустановите программу")
                            .arg(library.fileName(), QString::fromLatin1(name)));
}

Libpq load()
{
#ifdef Q_OS_WIN
    QLibrary library(QStringLiteral("libpq")); // beside the program
#else
    // The version 5 makes QLibrary look for libpq.so.5, the client library's major version.
    QLibrary library(QStringLiteral("pq"), 5);
#endif
    if (!library.load())
        platform::raise(QStringLiteral("Сервер класса недоступен: не загружена библиотека PostgreSQL (libpq): %1. "
                                       "Переустановите программу")
                            .arg(library.errorString()));
    Libpq pq{};
    resolve(library, "PQconnectdb", pq.connectdb);
    resolve(library, "PQstatus", pq.status);
    resolve(library, "PQerrorMessage", pq.errorMessage);
    resolve(library, "PQfinish", pq.finish);
    resolve(library, "PQreset", pq.reset);
    resolve(library, "PQsetClientEncoding", pq.setClientEncoding);
    resolve(library, "PQexec", pq.exec);
    resolve(library, "PQexecParams", pq.execParams);
    resolve(library, "PQclear", pq.clear);
    resolve(library, "PQresultStatus", pq.resultStatus);
    resolve(library, "PQresultErrorField", pq.resultErrorField);
    resolve(library, "PQresultErrorMessage", pq.resultErrorMessage);
    resolve(library, "PQntuples", pq.ntuples);
    resolve(library, "PQnfields", pq.nfields);
    resolve(library, "PQgetisnull", pq.getisnull);
    resolve(library, "PQgetvalue", pq.getvalue);
    resolve(library, "PQgetlength", pq.getlength);
    resolve(library, "PQsetNoticeReceiver", pq.setNoticeReceiver);
    return pq; // a QLibrary leaves its library loaded
}

} // namespace

const Libpq &libpq()
{
    // Static initialisation runs once even when several threads call at the same time.
    static const Libpq pq = load(); // a failed load is tried again at the next call
    return pq;
}

} // namespace larendo::server
