#include "platform/json/json.h"

#include <vector>

namespace tq::json {
namespace {

// Builds the DOM like the library's own SAX-to-DOM parser, but stops at the
// first member name repeated in the top-level object. Nested objects keep
// the library's rule (the last one wins): their content is never a field.
class StrictBuilder : public nlohmann::json_sax<Value> {
 public:
  Value result;
  bool duplicate = false;

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(std::move(v)); }
  bool binary(binary_t& v) override { return put(Value::binary(std::move(v))); }

  bool start_object(std::size_t) override { return open(Value::object()); }
  bool key(string_t& name) override {
    Value& object = *stack_.back();
    if (stack_.size() == 1 && object.contains(name)) {
      duplicate = true;
      return false;
    }
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Places a value in the innermost container (or as the root) and returns
  // where it now lives.
  Value* place(Value v) {
    if (stack_.empty()) {
      result = std::move(v);
      return &result;
    }
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    Value& slot = parent[pending_key_];
    slot = std::move(v);
    return &slot;
  }
  bool put(Value v) {
    place(std::move(v));
    return true;
  }
  bool open(Value container) {
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  std::vector<Value*> stack_;
  std::string pending_key_;
};

}  // namespace

std::expected<Value, ParseError> parse_strict(std::string_view text) {
  StrictBuilder builder;
  bool ok = false;
  try {
    ok = Value::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
  } catch (const nlohmann::json::exception&) {
    ok = false;
  }
  if (builder.duplicate) return std::unexpected(ParseError::DuplicateMember);
  if (!ok) return std::unexpected(ParseError::Syntax);
  return std::move(builder.result);
}

std::string dump_compact(const Value& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tq::json
