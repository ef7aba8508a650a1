#pragma once
// What the gateway sends back: a status and a JSON body, the SQL function's
// result as it is, or {"error": "<Russian text>", "code": …} for a refusal.
#include <string>

namespace larendo::gateway {

struct Answer {
    int status = 200;
    std::string body;
    int retryAfter = 0; // seconds for the Retry-After header; 0: none
};

// An error answer; code (the SQLSTATE the SQL raised) only when there is one.
Answer errorAnswer(int status, const std::string &message, const std::string &code = {});

// The texts the user reads for the gateway's own refusals.
namespace texts {
inline constexpr const char *notFound = "Сервер класса не знает такого запроса";
inline constexpr const char *onlyPost = "Сервер класса принимает только запросы POST";
inline constexpr const char *notUnderstood = "Запрос к серверу класса не понят";
inline constexpr const char *notJson = "Запрос к серверу класса должен быть в JSON (application/json)";
inline constexpr const char *tooLarge = "Запрос слишком велик для сервера класса";
inline constexpr const char *tooManyRequests = "Слишком много запросов с этого компьютера: подождите немного";
inline constexpr const char *unavailable = "Сервер класса не может сейчас связаться с базой данных";
inline constexpr const char *busy = "Сервер класса сейчас занят: все соединения с базой данных заняты";
inline constexpr const char *timedOut = "Сервер класса не успел выполнить запрос";
inline constexpr const char *internal = "Внутренняя ошибка сервера класса";
} // namespace texts

} // namespace larendo::gateway
