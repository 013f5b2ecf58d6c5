include(GoogleTest)

# tq_test(NAME SOURCES ... LIBS ... TIER unit|integration|shell|e2e
#         [SANDBOX] [KEYRING] [DISPLAY] [SERIAL] [ENV NAME=VALUE ...])
#   SANDBOX: every test case runs in its own network namespace where the
#            platform's hosts lead to 127.0.0.1 and only the test's CA is
#            trusted (tools/sandbox).
#   KEYRING: every test case runs in its own private D-Bus session with an
#            unlocked gnome-keyring (tools/keyring-session).
#   DISPLAY: every test case runs under its own Xvfb with openbox (tools/x-session).
#   SERIAL:  no other test runs beside these cases (timing-sensitive peers).
#   ENV:     further environment for the test process (and the wrappers).
# Every test sees TQ_SOURCE_DIR and TQ_BINARY_DIR.
function(tq_test name)
  cmake_parse_arguments(T "SANDBOX;KEYRING;DISPLAY;SERIAL" "TIER" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The environment goes through `env` in front of the wrappers: the test
  # properties of gtest_discover_tests cannot carry a list of variables.
  set(wrap /usr/bin/env
      TQ_SOURCE_DIR=${PROJECT_SOURCE_DIR} TQ_BINARY_DIR=${PROJECT_BINARY_DIR}
      LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0
      UBSAN_OPTIONS=print_stacktrace=1 ${T_ENV})
  if(T_SANDBOX)
    list(APPEND wrap ${PROJECT_SOURCE_DIR}/tools/sandbox)
  endif()
  if(T_DISPLAY)
    list(APPEND wrap ${PROJECT_SOURCE_DIR}/tools/x-session)
  endif()
  if(T_KEYRING)
    list(APPEND wrap ${PROJECT_SOURCE_DIR}/tools/keyring-session)
  endif()
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${wrap})
  set(serial "")
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_TIER} TIMEOUT 300 ${serial})
endfunction()
