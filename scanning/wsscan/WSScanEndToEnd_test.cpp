#include <gtest/gtest.h>
namespace wsscan_end_to_end_test { }
