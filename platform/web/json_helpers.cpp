#include "platform/web/json_helpers.hpp"

#include <exception>

#include <nlohmann/json.hpp>

namespace vex::web {

namespace {

// Accepts exactly one array of strings at the top level. Any other event stops the parse at once,
// so a deeply nested or huge non-conforming input is refused without building anything.
class StringListReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<std::string> strings;
  std::string failure;

  bool null() override { return refuse("null"); }
  bool boolean(bool /*value*/) override { return refuse("a boolean"); }
  bool number_integer(number_integer_t /*value*/) override { return refuse("a number"); }
  bool number_unsigned(number_unsigned_t /*value*/) override { return refuse("a number"); }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override {
    return refuse("a number");
  }
  bool binary(binary_t& /*value*/) override { return refuse("binary data"); }
  bool string(string_t& value) override {
    if (depth_ != 1) return refuse("a string");
    strings.push_back(std::move(value));
    return true;
  }
  bool start_object(std::size_t /*size*/) override { return refuse("an object"); }
  bool key(string_t& /*value*/) override { return refuse("an object"); }
  bool end_object() override { return refuse("an object"); }
  bool start_array(std::size_t /*size*/) override {
    if (depth_ != 0) return refuse("an array");
    depth_ = 1;
    return true;
  }
  bool end_array() override {
    depth_ = 0;
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) override {
    failure = error.what();
    return false;
  }

 private:
  bool refuse(const char* what) {
    failure = depth_ == 0 ? std::string("expected a JSON array of strings, found ") + what
                          : "element " + std::to_string(strings.size()) + " of the array is " +
                                what + ", not a string";
    return false;
  }

  int depth_ = 0;
};

}  // namespace

Result<std::vector<std::string>> parse_json_string_list(std::string_view text) {
  // Nothing escapes to the caller: the text comes from outside.
  // The reader below takes a NUL byte for the end of the input and skips a UTF-8 byte order mark;
  // neither is JSON text, and what follows a NUL would go unseen.
  if (text.find('\0') != std::string_view::npos) {
    return make_error("not a JSON array of strings: the text holds a NUL byte");
  }
  if (text.starts_with("\xEF\xBB\xBF")) {
    return make_error("not a JSON array of strings: the text begins with a byte order mark");
  }
  try {
    StringListReader reader;
    // strict: the whole text must be the one value, whitespace around it aside.
    const bool ok = nlohmann::json::sax_parse(
        text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json, /*strict=*/true);
    if (!ok) {
      return make_error(reader.failure.empty() ? std::string("not a JSON array of strings")
                                               : reader.failure);
    }
    return std::move(reader.strings);
  } catch (const std::exception& e) {
    return make_error(std::string("not a JSON array of strings: ") + e.what());
  } catch (...) {
    return make_error("not a JSON array of strings");
  }
}

}  // namespace vex::web
