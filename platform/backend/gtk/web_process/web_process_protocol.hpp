// What the window's process and the module loaded into every web process of its web views share:
// the module's file name, the names on the private D-Bus connection between the two, and the
// address a refused request is turned into.
//
// The conversation, one connection per web process:
// - The window's process starts a peer-to-peer D-Bus server for its own user only and hands its
//   address to every web process as the module's start-up data (a string).
// - The module connects at start-up and, for each page it is given, calls Attach(page id): from
//   then on the window's process leaves that page's network navigations to the module.
// - For every network request that may be the page's own document (not a frame's, not a
//   subresource's), the module calls AllowWindowRequest(page id, address) and waits for the answer;
//   no answer in time, or any error, counts as a refusal, and a module that could not connect
//   refuses every such request.
// - Going ahead with a navigation makes the engine stop the loads the page has in progress, so the
//   window's process lets a network navigation the guard refuses go ahead to the module only when
//   it may be a frame's: it first calls HasFrames(page id) on the module, which answers whether the
//   page holds any frame. No frame: the navigation is the window's own and is refused right there.
// - A refused request is rewritten to kRefusedRequestUri before it is sent: the window's process
//   answers that address itself with a cancellation, so nothing leaves the program and the page
//   stays where it was.
#pragma once

namespace vex::app::web_process {

// Built into a folder of this name next to the program; installed under lib/vexlora/ of the prefix.
inline constexpr const char* kModuleFolder = "web-process";
inline constexpr const char* kModuleFileName = "libvexlora-web-process.so";

inline constexpr const char* kObjectPath = "/com/vexlora/WebProcess";
inline constexpr const char* kInterface = "com.vexlora.WebProcess";
inline constexpr const char* kAttachMethod = "Attach";
inline constexpr const char* kAllowWindowRequestMethod = "AllowWindowRequest";

// What the module answers on its end of the connection.
inline constexpr const char* kPagesObjectPath = "/com/vexlora/WebProcess/Pages";
inline constexpr const char* kPagesInterface = "com.vexlora.WebProcess.Pages";
inline constexpr const char* kHasFramesMethod = "HasFrames";

// How long a web process waits for the answer about one request, in milliseconds.
inline constexpr int kAnswerTimeoutMs = 5000;

// The longest request address the module asks about; a longer one is refused without asking. Pages
// use addresses of megabytes; the bound is what one D-Bus message carries (128 MiB), with room.
inline constexpr unsigned long kMaxAskedUriBytes = 64UL << 20;

inline constexpr const char* kRefusedScheme = "vexlora-refused";
inline constexpr const char* kRefusedRequestUri = "vexlora-refused:request";

}  // namespace vex::app::web_process
