#pragma once
// The door's check of a request body: a JSON object holding exactly the op's
// fields, each of its type and within its cap. What passes becomes the
// statement's parameters, as text, in the op's order.
#include "answer.h"
#include "ops.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace larendo::gateway {

// The parameters of the op's function, in order; or the 400 answer saying what is wrong.
std::variant<std::vector<std::string>, Answer> checkedParameters(const Op &op, const std::string &body);

// Whether a Content-Type names JSON ("application/json", with or without parameters).
bool isJsonContentType(const std::string &contentType);

} // namespace larendo::gateway
