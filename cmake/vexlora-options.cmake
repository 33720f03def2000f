# Build options of VEXLORA desktop, all in one place.

set(VEXLORA_HOSTED_URL "https://vexlora.com/app/" CACHE STRING
    "The hosted application's address, compiled into the program")
option(VEXLORA_GUI "Build the GTK 3 + WebKitGTK backend and the program" ON)
option(VEXLORA_TESTING "Build the tests" ON)
option(VEXLORA_BENCHMARKS "Build the benchmarks" OFF)
option(VEXLORA_FUZZING "Build the libFuzzer targets (clang only)" OFF)
set(VEXLORA_SANITIZE "" CACHE STRING "Sanitizers for every target: address;undefined or thread")

if(VEXLORA_SANITIZE)
  string(REPLACE ";" "," _vex_san "${VEXLORA_SANITIZE}")
  add_compile_options(-fsanitize=${_vex_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_vex_san})
endif()

# Warnings are private to each of our targets.
function(vexlora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wnull-dereference -Wformat=2)
endfunction()
