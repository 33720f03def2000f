// The JSON text of a command's answer, written on the thread that produced the answer and cut off
// at a size limit: an answer too large for the page is refused once the limit is reached, before
// the rest is written.
#include <exception>
#include <string>

#include "platform/app/bridge.hpp"

namespace vex::app {

namespace {

struct AnswerTooLarge {};

// Appends to a text and throws AnswerTooLarge rather than grow it past the limit.
class CappedText final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  CappedText(std::string& text, std::size_t limit) : text_(text), limit_(limit) {}

  void write_character(char c) override {
    if (text_.size() >= limit_) throw AnswerTooLarge{};
    text_.push_back(c);
  }
  void write_characters(const char* s, std::size_t length) override {
    if (length > limit_ - text_.size()) throw AnswerTooLarge{};
    text_.append(s, length);
  }

 private:
  std::string& text_;
  std::size_t limit_;
};

// "[b0,b1,...]": bytes as the page's array of numbers, without a JSON value per byte.
void write_byte_array(const Json::binary_t& bytes, CappedText& out) {
  out.write_character('[');
  char digits[4];
  bool first = true;
  for (const std::uint8_t byte : bytes) {
    std::size_t length = 0;
    if (!first) digits[length++] = ',';
    first = false;
    if (byte >= 100) digits[length++] = static_cast<char>('0' + byte / 100);
    if (byte >= 10) digits[length++] = static_cast<char>('0' + byte / 10 % 10);
    digits[length++] = static_cast<char>('0' + byte % 10);
    out.write_characters(digits, length);
  }
  out.write_character(']');
}

}  // namespace

web::Result<std::string> serialise_answer(const Json& value, std::size_t limit) {
  std::string text;
  try {
    auto out = std::make_shared<CappedText>(text, limit);
    if (value.is_binary()) {
      write_byte_array(value.get_binary(), *out);
    } else {
      nlohmann::detail::serializer<Json> serializer(out, ' ', Json::error_handler_t::replace);
      serializer.dump(value, /*pretty_print=*/false, /*ensure_ascii=*/false, /*indent_step=*/0);
    }
  } catch (const AnswerTooLarge&) {
    return web::make_error("the answer is larger than the limit of " + std::to_string(limit) +
                           " bytes");
  } catch (const std::exception& failure) {
    return web::make_error(std::string("cannot serialise the answer: ") + failure.what());
  }
  return text;
}

}  // namespace vex::app
