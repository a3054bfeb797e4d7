// Model information lookups.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"

namespace gb_model_info_manager_test {

TEST(ModelInfoManager, PatternOrMakeAndModelMustCoverTheName)
{
    auto& manager = GBModelInfoManager::defaultManager();
    platform::Value byPattern = platform::Value::dictionary({ { "NameMatchingPattern", "Example (Jet|JetPro) \\d+" } });
    EXPECT_TRUE(manager.modelInfo(byPattern, std::string("example jet 5")));
    EXPECT_TRUE(manager.modelInfo(byPattern, std::string("Example JetPro 5")));
    EXPECT_FALSE(manager.modelInfo(byPattern, std::string("Example Jet 5 plus")));
    platform::Value byName = platform::Value::dictionary({ { "MakeAndModelName", "Example Jet 5" } });
    EXPECT_TRUE(manager.modelInfo(byName, std::string("Example Jet 5")));
    EXPECT_FALSE(manager.modelInfo(byName, std::nullopt));
    EXPECT_FALSE(manager.modelInfo(platform::Value::dictionary(), std::string("x")));
    EXPECT_FALSE(manager.modelInfoForName(std::nullopt));
}

} // namespace gb_model_info_manager_test
