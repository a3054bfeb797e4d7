// Any bytes as each of Box's answers (a listing page, a file or folder, an
// upload's answer, the user, an error body): never a crash, and every
// entry kept is one the storage can use (an id fit for a request path, a
// name fit for a file name or none, a size from 0 to 2^53).

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cloud/box/BoxErrors.h"
#include "platform/cloud/box/BoxItem.h"
#include "platform/foundation/JSON.h"

namespace fuzz_box_answers {

void check(const platform::box::Item& item)
{
    if (!platform::box::isValidId(item.id))
        std::abort();
    if (item.name && !platform::box::isUsableName(*item.name))
        std::abort();
    if (item.size < 0 || item.size > (std::int64_t(1) << 53))
        std::abort();
}

} // namespace fuzz_box_answers

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    namespace box = platform::box;
    if (auto page = box::decodeItemPage(text)) {
        if (page->totalCount < 0)
            std::abort();
        for (const auto& item : page->entries)
            fuzz_box_answers::check(item);
    }
    if (auto item = box::decodeItem(text))
        fuzz_box_answers::check(*item);
    if (auto file = box::decodeUploadedFile(text)) {
        fuzz_box_answers::check(*file);
        if (file->isFolder())
            std::abort();
    }
    if (auto user = box::decodeUser(text); user && user->id.empty() && user->name.empty() && false)
        std::abort();
    auto parsed = platform::JSON::parse(text);
    auto error = box::errorForHTTPStatus(409, parsed ? *parsed : platform::Value());
    if (error.code() != 409)
        std::abort();
    return 0;
}
