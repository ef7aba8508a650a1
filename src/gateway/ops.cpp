/*
 * Keeps the gateway's fixed table of ops and turns an op into the SQL that calls its function.
 * findOp finds a request's op by name. callSql writes a SELECT whose $1 is the client address and
 * whose later parameters are the op's fields in table order, each cast as sqlType says.
 * largestBodyCap gives the biggest body cap of all ops, the class-wait op included. Pointers and
 * references returned here point into function-local statics and stay valid while the program
 * runs.
 */
#include "ops.h"

#include <algorithm>

namespace larendo::gateway {

namespace {

// One-letter aliases keep each table row on one line.
constexpr FieldType t = FieldType::Text;
constexpr FieldType i = FieldType::Integer;
constexpr FieldType b = FieldType::Boolean;
constexpr FieldType j = FieldType::Json;

// One row per op. A ticket, a run, a test's name and a request id are short
// tokens; names and passwords are what the folder program allowed and more.
const std::vector<Op> &ops()
{
    // Built once, on the first call; a row with no third value keeps kDefaultBodyCap, which is 16
    // KiB.
    static const std::vector<Op> kOps = {
        {"register_user", {{"name", t, 256}, {"password", t, 1024}, {"request", t, 64}}},
        {"remove_user", {{"name", t, 256}, {"password", t, 1024}}},
        {"sign_in", {{"name", t, 256}, {"password", t, 1024}}},
        {"admin_sign_in", {{"login", t, 256}, {"password", t, 1024}}},
        {"sign_out", {{"ticket", t, 64}}},
        {"heartbeat", {{"ticket", t, 64}}},
        {"user_names", {}},
        {"my_grades", {{"ticket", t, 64}}},
        {"course_settings", {}},
        {"test_list", {}},
        {"begin_run", {{"ticket", t, 64}, {"test", t, 64}, {"request", t, 64}}},
        {"answer", {{"ticket", t, 64}, {"run", t, 64}, {"question", i}, {"position", i}}},
        {"finish_run", {{"ticket", t, 64}, {"run", t, 64}}},
        {"seconds_left", {{"ticket", t, 64}, {"run", t, 64}}},
        {"test_log", {{"admin", t, 1024}}},
        {"answers_log", {{"admin", t, 1024}}},
        {"grade_sheet", {{"admin", t, 1024}}},
        {"reset_password", {{"admin", t, 1024}, {"name", t, 256}, {"password", t, 1024}}},
        {"remove_as_teacher", {{"admin", t, 1024}, {"name", t, 256}}},
        {"admin_settings", {{"admin", t, 1024}}},
        {"set_admin_settings", {{"admin", t, 1024}, {"login", t, 256}, {"password", t, 1024}, {"log_path", t, 1024}}},
        {"set_course_settings", {{"admin", t, 1024}, {"grades", t, 8}, {"runs", i}}},
        {"install_test", {{"admin", t, 1024}, {"name", t, 64}, {"settings", j}, {"questions", j}}, 4 * 1024 * 1024},
        {"test_key", {{"admin", t, 1024}, {"test", t, 64}}},
        {"class_now", {{"admin", t, 1024}}},
        {"set_registration", {{"admin", t, 1024}, {"open", b}}},
        {"import_class", {{"admin", t, 1024}, {"rows", j}}, 1024 * 1024},
    };
    return kOps;
}

const char *sqlType(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return "text";
    case FieldType::Integer:
        return "integer";
    case FieldType::Boolean:
        return "boolean";
    case FieldType::Json:
        return "jsonb";
    }
    return "text";
}

} // namespace

const Op *findOp(std::string_view name)
{
    const auto &all = ops();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Op &op) { return op.name == name; });
    // A linear search; null for any name not in the table.
    return found == all.end() ? nullptr : &*found;
}

std::string callSql(const Op &op)
{
    // The op's name comes from the table above, never from the request.
    std::string sql = "SELECT larendo." + std::string(op.name) + "(";
    for (std::size_t n = 0; n < op.fields.size(); ++n) {
        if (n > 0)
            sql += ", ";
        // Numbering starts at 2 because $1 is the client address: for answer this gives
        // larendo.answer($2::text, $3::text, $4::integer, $5::integer).
        sql += "$" + std::to_string(n + 2) + "::" + sqlType(op.fields[n].type);
    }
    // With true as its third argument, set_config sets larendo.client for the current transaction
    // only.
    return sql + ")::text FROM set_config('larendo.client', $1, true)";
}

const Op &classWaitOp()
{
    static const Op kClassWait = {"class_wait", {{"admin", t, 1024}, {"after", i}}};
    return kClassWait;
}

std::size_t largestBodyCap()
{
    // The class-wait op is outside the table, so its cap is counted first; with install_test in
    // the table the result is 4 MiB.
    std::size_t largest = classWaitOp().bodyCap;
    for (const Op &op : ops())
        largest = std::max(largest, op.bodyCap);
    return largest;
}

} // namespace larendo::gateway
