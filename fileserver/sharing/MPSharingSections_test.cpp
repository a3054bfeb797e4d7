#include <gtest/gtest.h>
namespace sharing_sections_test {
} // namespace sharing_sections_test
