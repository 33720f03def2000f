// The one name the program needs from the GTK backend: the factory its entry point hands to the
// shell. Kept apart from gtk_backend.hpp so the entry point does not see GTK.
#pragma once

#include <memory>

#include "platform/app/backend.hpp"

namespace vex::app {

// A new GTK 3 + WebKitGTK backend; GTK itself starts when the application creates its window
// runtime.
std::unique_ptr<Backend> make_gtk_backend();

}  // namespace vex::app
