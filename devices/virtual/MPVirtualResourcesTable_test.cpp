// The demo printer's resource table against the documents of its folder:
// the demo printer answers, in process, every document the printer
// simulator serves from the same folder, and everything the discovery tree
// and the manifests name.

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

namespace virtual_resources_table_test {

std::filesystem::path folder()
{
    return std::filesystem::path(platform::Bundle::mainBundle()->resourcePath()) / "VirtualPrinter";
}

struct Answer {
    std::optional<platform::Data> data;
    std::optional<platform::Error> error;
};

Answer get(const std::string& path)
{
    platform::URLRequest request(platform::URL::parse("http://virtual.example" + path));
    request.setHTTPMethod("GET");
    Answer answer;
    MPVirtualResourcesManager::defaultManager().performResourceWithURLRequest(request,
        [&](std::shared_ptr<platform::HTTPURLResponse>, std::optional<platform::Data> data, std::optional<platform::Error> error) {
            answer = { std::move(data), std::move(error) };
        });
    return answer;
}

// The served documents, as request paths.
std::set<std::string> documents()
{
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder()))
        if (entry.is_regular_file() && entry.path().extension() != ".plist")
            paths.insert("/" + std::filesystem::relative(entry.path(), folder()).generic_string());
    return paths;
}

TEST(VirtualResourcesTable, EveryDocumentOfTheFolderIsAnswered)
{
    MPVirtualResourcesManager::defaultManager().reset();
    auto paths = documents();
    ASSERT_GT(paths.size(), 10u);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        Answer answer = get(path);
        ASSERT_FALSE(answer.error) << "not in the resource table";
        auto file = platform::FileManager::contentsOfFile((folder() / path.substr(1)).string());
        ASSERT_TRUE(file);
        EXPECT_EQ(answer.data.value_or(platform::Data()), *file);
    }
}

TEST(VirtualResourcesTable, EveryPathTheTreeAndManifestsNameIsAnswered)
{
    MPVirtualResourcesManager::defaultManager().reset();
    // Absolute resource paths named in any document (ResourceURI elements).
    const std::regex uri("<[A-Za-z0-9]+:ResourceURI>(/[^<]*)</");
    std::set<std::string> named;
    for (const auto& path : documents()) {
        auto file = platform::FileManager::contentsOfFile((folder() / path.substr(1)).string());
        ASSERT_TRUE(file);
        std::string text(file->begin(), file->end());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), uri); it != std::sregex_iterator(); ++it)
            named.insert((*it)[1].str());
    }
    ASSERT_TRUE(named.count("/DevMgmt/ProductStatusDyn.xml"));
    auto served = documents();
    for (const auto& path : named) {
        if (!served.count(path))
            continue; // a path the simulator answers by posting or by another method
        SCOPED_TRACE(path);
        EXPECT_FALSE(get(path).error);
    }
}

} // namespace virtual_resources_table_test
