# Configures and builds the one-step project beside this file with the hosted address ADDRESS in a
# fresh folder BINARY, with the program's write_hosted_address (TOOL).
#   EXPECT_FAILURE set: the build must fail, and its output must hold EXPECT_FAILURE.
#   EXPECT_HOST set: the build must succeed, and the written header must hold that host.
cmake_minimum_required(VERSION 3.25)
foreach(required ADDRESS BINARY TOOL SOURCE_ROOT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "build_with_address.cmake: ${required} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${BINARY} -G Ninja
          -DVEXLORA_SOURCE_DIR=${SOURCE_ROOT} -DWRITE_HOSTED_ADDRESS=${TOOL} "-DVEXLORA_HOSTED_URL=${ADDRESS}"
  RESULT_VARIABLE configured OUTPUT_VARIABLE configure_output ERROR_VARIABLE configure_output)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring failed:\n${configure_output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY}
                RESULT_VARIABLE built OUTPUT_VARIABLE build_output ERROR_VARIABLE build_output)
message(STATUS "build of `${ADDRESS}`:\n${build_output}")

if(DEFINED EXPECT_FAILURE)
  if(built EQUAL 0)
    message(FATAL_ERROR "the build of `${ADDRESS}` succeeded; it must fail")
  endif()
  string(FIND "${build_output}" "${EXPECT_FAILURE}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the failed build does not say: ${EXPECT_FAILURE}")
  endif()
elseif(DEFINED EXPECT_HOST)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "the build of `${ADDRESS}` failed")
  endif()
  file(READ ${BINARY}/context/hosted_address.hpp header)
  string(FIND "${header}" "hosted_host = \"${EXPECT_HOST}\";" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the written header does not hold the host ${EXPECT_HOST}:\n${header}")
  endif()
endif()
file(REMOVE_RECURSE ${BINARY})
