# The thread-sanitizer flavour (`scripts/build tsan`, STEWARD_SANITIZE=thread)
# builds only the programs of the threaded parts and runs each again under
# ThreadSanitizer, limited to the cases that exercise threads. The target
# `tsan_tests` builds exactly those programs; their tests carry the label
# `tsan` (`ctest -L tsan`). A report fails the test.
#
# GLib and the other libraries we call are not instrumented; cmake/tsan.supp
# names the few of their frames that TSan misreads. It never names ours.

if(NOT STEWARD_TESTS OR NOT STEWARD_SANITIZE STREQUAL "thread")
  return()
endif()

add_custom_target(tsan_tests)

# The kernel's address-space randomisation can place mappings where this
# TSan runtime does not expect them; its tests run with it switched off.
find_program(STEWARD_SETARCH setarch)

# The runtime symbolizes a report's stack before it matches the suppression
# list, which names frames by function: without the symbolizer found in
# cmake/StewardTargets.cmake every report, suppressed ones too, failed its
# test.
set(_steward_tsan_options suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:second_deadlock_stack=1:history_size=4)
if(STEWARD_LLVM_SYMBOLIZER)
  string(APPEND _steward_tsan_options :external_symbolizer_path=${STEWARD_LLVM_SYMBOLIZER})
endif()

# steward_tsan_test(PROGRAM [FILTER gtest-filter] [NAME test-name-suffix])
# NAME runs a second set of one program in a process of its own.
function(steward_tsan_test program)
  cmake_parse_arguments(ARG "" "FILTER;NAME" "" ${ARGN})
  if(NOT TARGET ${program})
    return()
  endif()
  set(command $<TARGET_FILE:${program}>)
  if(ARG_FILTER)
    list(APPEND command --gtest_filter=${ARG_FILTER})
  endif()
  if(STEWARD_SETARCH)
    list(PREPEND command ${STEWARD_SETARCH} ${CMAKE_SYSTEM_PROCESSOR} -R)
  endif()
  get_target_property(timeout ${program} STEWARD_TEST_TIMEOUT)
  set(name tsan.${program})
  if(ARG_NAME)
    string(APPEND name .${ARG_NAME})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES LABELS tsan TIMEOUT ${timeout}
    ENVIRONMENT "STEWARD_SOURCE_DIR=${CMAKE_SOURCE_DIR};STEWARD_RESOURCES=${CMAKE_SOURCE_DIR}/resources;TSAN_OPTIONS=${_steward_tsan_options}")
  add_dependencies(tsan_tests ${program})
endfunction()

# The foundation's threads, run loops (and what they record of posted
# work), thread checks, queues and conditions, work spread over threads
# and the directory walk's dates read across threads. (Not `Locks`:
# this TSan runtime does not see a lock taken with a deadline,
# pthread_mutex_clocklock, and then reports its unlock.)
steward_tsan_test(platform_foundation_test
  FILTER "RunLoop.*:Thread.*:ThreadAffinity.*:PostedWork.*:DispatchQueue.*:DispatchGroup.*:DispatchSemaphore.*:OperationQueue.*:NotificationCenter.*:Condition.*:ConditionLock.*:ConcurrentApply.*:DirectoryWalk.*")
# Discovery: the service browser base and availability, SNMP, the IPP
# connection handler.
steward_tsan_test(discovery_service_test)
steward_tsan_test(discovery_snmp_test)
steward_tsan_test(discovery_ipp_handler_test)
# The data-model client's scheduler thread and request processors.
# Its exit case ends the process mid-test, leaving the printer simulator's
# connection threads unjoined, which TSan reports as leaks: it runs in Debug.
steward_tsan_test(tova_end_to_end_test FILTER "-*AProgramEndingMidRequest*")
# The devices manager's current-device probe, read on the data-model thread.
steward_tsan_test(devices_manager_test FILTER "DevicesManager.Probe*:DevicesManagerDiscovery.*")
# Folder watching: the watch thread, the documents storage's file events
# observer and folders that watch, and the photo library's change watch.
steward_tsan_test(platform_files_test FILTER "DirectoryWatch.*")
steward_tsan_test(documents_storage_test
  FILTER "MPFileEventsObserver.*:MPMainDocumentsStorageFolder.*:MPSharedDocumentsStorage.*:MPDocumentsStorage.*")
# The main storage and its items' download state (folder refreshes ask it
# on their queue), apart: a storage's background merges may outlive its
# case and must not reach the other cases' folders.
steward_tsan_test(documents_storage_test NAME main_storage
  FILTER "MPMainDocumentsStorage.*:MPMainDocumentsStorageItem.*")
# (Not the emptied-album case: it expects one update for the whole change,
# and the thread sanitizer's slowness can split the folder events in two.)
steward_tsan_test(photo_library_test FILTER "*-BothBackEnds/PhotoLibraryBackends.AnEmptiedAlbum/*")
# The print byte path: a rendering thread filling the bounded stream data
# queue while the sender drains it to a loopback printer on the run loop.
steward_tsan_test(printservice_stream_test)
# The WS-Scan job: its DIME receiver runs on the SOAP provider's worker
# thread, reading the cancel flag and posting page events to the main thread.
steward_tsan_test(scanning_wsscan_test FILTER "SOAPScanJob.*")
# The cloud print service manager: requests queued from the main and the
# browsing thread share its table of pending requests.
steward_tsan_test(cloudprint_service_test FILTER "*TwoThreads*")
# The cloud printers' shared name matchers and a service read on the main
# thread while another thread resolves it.
steward_tsan_test(cloudprint_printers_test FILTER "*TwoThreads*")
# The registered cloud printers: the browsing thread ticks and stops while
# the main thread registers, asks and unregisters; and, against the cloud
# print simulator, the browsing thread resolving the registered printers
# while the main thread resolves and registers others.
steward_tsan_test(cloudprint_browsers_test FILTER "*TwoThreads*")
# The set-up's web-services and usage-data operations: each runs on a
# thread of its own while the owner starts, cancels and hears them on the
# main thread; the usage-data operation's firmware step runs on the main
# thread and answers on the operation's.
steward_tsan_test(setup_onboarding_test FILTER "WebServiceEnableOperationTest.*:UsageDataCollectionOperationTest.*:ULMCommandsTest.EnableWebServices*")
