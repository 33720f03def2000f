#include "platform/app/page_json.hpp"

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace vex::app {

namespace {

// Builds the value from the parser's events, keeping its own stack of open arrays and objects and
// refusing one more level than allowed. nlohmann's event parser is itself iterative.
class BoundedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit BoundedBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool value) { return put(value) != nullptr; }
  bool number_integer(number_integer_t value) { return put(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) { return put(value) != nullptr; }
  bool number_float(number_float_t value, const string_t& /*text*/) {
    return put(value) != nullptr;
  }
  bool string(string_t& value) { return put(std::move(value)) != nullptr; }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))) != nullptr; }

  bool start_object(std::size_t /*size*/) { return open(Json::object()); }
  bool key(string_t& name) {
    member_ = &(*open_.back())[name];
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*size*/) { return open(Json::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) {
    failure_ = error.what();
    return false;
  }

  Json take() { return std::move(root_); }
  [[nodiscard]] const std::string& failure() const { return failure_; }

 private:
  // Places a value inside the innermost open array or object, or as the root.
  template <class Value>
  Json* put(Value&& value) {
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.emplace_back(std::forward<Value>(value));
      return &parent.back();
    }
    *member_ = Json(std::forward<Value>(value));
    return member_;
  }

  bool open(Json container) {
    if (open_.size() >= max_depth_) {
      failure_ = "JSON nests deeper than " + std::to_string(max_depth_) + " levels";
      return false;
    }
    open_.push_back(put(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  std::size_t max_depth_;
  Json root_;
  std::vector<Json*> open_;  // the open arrays and objects, innermost last
  Json* member_ = nullptr;   // the object member whose value comes next
  std::string failure_;
};

}  // namespace

web::Result<Json> parse_page_json(std::string_view text, std::size_t max_depth) {
  // The reader takes a NUL byte for the end of the text; JSON text never holds one.
  if (text.find('\0') != std::string_view::npos)
    return web::make_error("not JSON: the text holds a NUL byte");
  try {
    BoundedBuilder builder(max_depth);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder,
                                        Json::input_format_t::json, /*strict=*/true);
    if (!parsed)
      return web::make_error(builder.failure().empty() ? std::string("not JSON")
                                                       : builder.failure());
    return builder.take();
  } catch (const std::exception& failure) {
    return web::make_error(std::string("not JSON: ") + failure.what());
  }
}

}  // namespace vex::app
