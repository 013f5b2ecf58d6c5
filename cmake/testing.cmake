include(GoogleTest)

# tq_test(NAME SOURCES ... LIBS ... TIER unit|integration|shell [KEYRING] [DISPLAY] [SERIAL])
#   KEYRING: every test case runs in its own private D-Bus session with an
#            unlocked gnome-keyring (tools/keyring-session).
#   DISPLAY: every test case runs under its own Xvfb with openbox (tools/x-session).
#   SERIAL:  no other test runs beside these cases (timing-sensitive peers).
function(tq_test name)
  cmake_parse_arguments(T "KEYRING;DISPLAY;SERIAL" "TIER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(wrap "")
  if(T_DISPLAY)
    list(APPEND wrap ${PROJECT_SOURCE_DIR}/tools/x-session)
  endif()
  if(T_KEYRING)
    list(APPEND wrap ${PROJECT_SOURCE_DIR}/tools/keyring-session)
  endif()
  if(wrap)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${wrap})
  endif()
  set(serial "")
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_TIER} TIMEOUT 300 ${serial}
      ENVIRONMENT "TQ_SOURCE_DIR=${PROJECT_SOURCE_DIR};TQ_BINARY_DIR=${PROJECT_BINARY_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()
