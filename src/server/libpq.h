#pragma once
// PostgreSQL's client library, loaded the first time the class server is
// reached: a program working in a course folder starts without it and the
// libraries it brings (TLS, Kerberos, LDAP), which are most of what such a
// start would load besides Qt.
#include <libpq-fe.h>

namespace larendo::server {

struct Libpq {
    decltype(&::PQconnectdb) connectdb;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQreset) reset;
    decltype(&::PQsetClientEncoding) setClientEncoding;
    decltype(&::PQexec) exec;
    decltype(&::PQexecParams) execParams;
    decltype(&::PQclear) clear;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQsetNoticeReceiver) setNoticeReceiver;
};

// The library's functions, loaded at the first call. Raises the platform's
// error, in Russian, when the library or one of its functions is missing.
const Libpq &libpq();

} // namespace larendo::server
