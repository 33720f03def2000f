# Programs the build runs on this machine while it builds (context/host_tools), and the step that
# writes a context's hosted address with one of them.

# A program or library the build runs: built without the sanitizers of VEXLORA_SANITIZE (the build
# does not load their run times, and ThreadSanitizer refuses some address layouts), with our
# warnings.
function(vexlora_build_step target)
  set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
  vexlora_warnings(${target})
endfunction()

# Writes the header context/hosted_address.hpp at `output` for `address`, with the program's own URL
# parser: `tool` is the write_hosted_address program (a target, or a path). An address that does
# not parse or has no host fails the build with a message naming it. UNCHECKED_HOST writes the
# given host without parsing, for a test program whose address is deliberately one the parser
# refuses.
#
#   vexlora_write_hosted_address(<output> <address> <tool> [UNCHECKED_HOST <host>])
function(vexlora_write_hosted_address output address tool)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "UNCHECKED_HOST" "")
  set(_unchecked "")
  if(DEFINED arg_UNCHECKED_HOST)
    set(_unchecked --unchecked-host "${arg_UNCHECKED_HOST}")
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${tool} "${address}" ${output} ${_unchecked}
    DEPENDS ${tool}
    COMMENT "Writing the hosted address ${address} and its host"
    VERBATIM)
endfunction()
