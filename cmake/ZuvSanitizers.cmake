# Sanitizer builds: -DZUV_SANITIZE=address,undefined or -DZUV_SANITIZE=thread (scripts/sanitize.sh).
#
# Every target is compiled and linked with the sanitizers; a finding fails the test that made it. The
# suppression files in cmake/sanitizers/ name only what lies inside the Firebird client and its embedded
# engine (their own leaks and lock orders), never a frame of ours. zuv_gtest_tests() hands the options
# to every test through ZUV_SANITIZER_ENVIRONMENT.
set(ZUV_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread; empty for none")
set(ZUV_SANITIZER_ENVIRONMENT "")
if(ZUV_SANITIZE)
  string(REPLACE "," ";" zuv_sanitizers "${ZUV_SANITIZE}")
  foreach(kind IN LISTS zuv_sanitizers)
    if(NOT kind MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "ZUV_SANITIZE: unknown sanitizer \"${kind}\" (address, undefined or thread)")
    endif()
  endforeach()
  if("thread" IN_LIST zuv_sanitizers AND "address" IN_LIST zuv_sanitizers)
    message(FATAL_ERROR "ZUV_SANITIZE: thread cannot be combined with address")
  endif()
  add_compile_options(-fsanitize=${ZUV_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZUV_SANITIZE})
  set(supp ${CMAKE_SOURCE_DIR}/cmake/sanitizers)
  if("address" IN_LIST zuv_sanitizers)
    # intercept_tls_get_addr=0: the runtime's own record of each thread's dynamic thread-local blocks (those of
    # libraries loaded at run time, such as the Firebird client's plugins, which it also unloads) can hold a
    # block that is no longer there, and the leak check at exit then crashes reading it ("Tracer caught signal
    # 11" after "DTLS ... at 0x510"). Without the interception the check still finds those blocks, through the
    # table of them that each thread keeps in its static thread-local area.
    list(APPEND ZUV_SANITIZER_ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:check_initialization_order=1:intercept_tls_get_addr=0:suppressions=${supp}/asan.supp"
      "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0")
  endif()
  if("undefined" IN_LIST zuv_sanitizers)
    # A finding stops the test, so it fails instead of passing with a line on stderr.
    add_compile_options(-fno-sanitize-recover=undefined)
    list(APPEND ZUV_SANITIZER_ENVIRONMENT
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${supp}/ubsan.supp")
  endif()
  if("thread" IN_LIST zuv_sanitizers)
    # The embedded Firebird engine holds more locks at once than the lock-order detector can track (it stops
    # the process), and it is a plug-in the client unloads, so it cannot be left out by called_from_lib either:
    # the lock-order detector is off, data races are still reported.
    list(APPEND ZUV_SANITIZER_ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${supp}/tsan.supp:detect_deadlocks=0:print_suppressions=0")
  endif()
endif()
