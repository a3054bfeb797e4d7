#include <gtest/gtest.h>
namespace soap_scan_job_test { }
