// The stop on a failed memory allocation.
//
// A failed allocation is not a fatal error that unwinds: the process ends at once, abnormally, with
// the size on standard error. global_operator_new.cpp leads every throwing operator new here.
#include <unistd.h>

#include <cstdlib>

#include "platform/runtime/runtime.hpp"

namespace vex::rt {

void alloc_failed(std::size_t size) noexcept {
  // No allocation here: the number is written into a buffer on the stack.
  char digits[24];
  char* end = digits + sizeof digits;
  char* first = end;
  do {
    *--first = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  print_to_stderr("memory allocation of ");
  print_to_stderr(std::string_view(first, static_cast<std::size_t>(end - first)));
  print_to_stderr(" bytes failed\n");
  std::abort();
}

}  // namespace vex::rt
