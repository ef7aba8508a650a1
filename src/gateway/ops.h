#pragma once
// The fixed list of requests the gateway answers: each names one SQL function
// of the schema and the fields it takes, in the function's order, with the
// type and the largest value the door lets through.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace larendo::gateway {

enum class FieldType {
    Text,    // a JSON string, its cap in characters
    Integer, // a JSON number without a fraction, within 32 bits
    Boolean, // true or false
    Json,    // any JSON value, passed as its compact text to a jsonb parameter
};

struct Field {
    std::string_view name;
    FieldType type;
    int cap = 0; // characters, for text
};

inline constexpr std::size_t kDefaultBodyCap = 16 * 1024;

struct Op {
    std::string_view name;
    std::vector<Field> fields;
    std::size_t bodyCap = kDefaultBodyCap;
};

// The op of that name, or null.
const Op *findOp(std::string_view name);

// The statement that calls the op's function, the client's address bound to $1:
// SELECT larendo.<op>($2::type, …)::text FROM set_config('larendo.client', $1, true).
std::string callSql(const Op &op);

// The teacher's long poll is the gateway's own: its fields checked like an op's.
const Op &classWaitOp();

// The largest body any request may carry: a body longer than this is refused before it is read.
std::size_t largestBodyCap();

} // namespace larendo::gateway
