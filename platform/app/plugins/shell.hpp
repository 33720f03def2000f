// The shell service: the page may have the desktop's default handler open a web, e-mail or
// telephone link; nothing else.
#pragma once

#include <string>
#include <string_view>

#include "platform/web/result.hpp"

namespace vex::app {

// The one check of "open": `target` must parse as a URL whose scheme is http, https, mailto or tel.
// Gives the URL's serialisation, which is what goes to the default handler; anything else (another
// scheme such as javascript: or file:, a relative path, a file path, a text that does not parse)
// is refused. A mailto link whose header fields name an attachment (attach, attachment and the
// like, in any case, percent-encoded or not) is refused too: mail clients attach such local files.
web::Result<std::string> check_open_target(std::string_view target);

}  // namespace vex::app
