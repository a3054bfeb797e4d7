# The print byte path: bytes from the stream data queue to a loopback
# printer through the stream data sender, against socat sending the same
# file to the same printer; and the producer's stalls at the queue's 2 MiB cap.
steward_executable(bench_printbytes
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printbytes/StreamDataSenderBench.cpp
  DEPS printservice printservice_stream_testing platform_net_testing
)
