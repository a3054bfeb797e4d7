# URL loading against a loopback nginx, side by side with libcurl's multi
# interface used directly; and a 1 GiB download's resident memory.
find_package(CURL REQUIRED)
steward_executable(bench_net_urlsession
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/net/URLSessionBench.cpp
  DEPS platform_net platform_net_testing CURL::libcurl
)
