#include "scanning/MPJPEGImageSizeAdjuster.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace jpeg_image_size_adjuster_detail {

constexpr std::size_t kWindow = 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool readAt(std::FILE* file, long offset, std::vector<std::uint8_t>& buffer)
{
    if (std::fseek(file, offset, SEEK_SET) != 0)
        return false;
    return std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size();
}

// The offset of the image's own baseline frame header within the head:
// the segments are walked from the start-of-image marker, so a frame
// header inside an application segment (an Exif thumbnail) is never
// taken. The marker must start at or before head size − 7 and have the
// length of one or three components.
std::optional<std::size_t> frameHeaderOffset(const std::vector<std::uint8_t>& head)
{
    const std::size_t size = head.size();
    if (size < 7 || head[0] != 0xFF || head[1] != 0xD8)
        return std::nullopt;
    std::size_t position = 2;
    while (position + 3 < size) {
        if (head[position] != 0xFF)
            return std::nullopt;
        std::uint8_t marker = head[position + 1];
        if (marker == 0xFF) { // fill byte
            ++position;
            continue;
        }
        if (marker == 0xC0) {
            bool lengthFits = head[position + 2] == 0x00 && (head[position + 3] == 0x0B || head[position + 3] == 0x11);
            if (lengthFits && position <= size - 7)
                return position;
            return std::nullopt;
        }
        // Other frame types, or entropy-coded data: no baseline header.
        if ((marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) || marker == 0xDA
            || marker == 0xD9)
            return std::nullopt;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // markers without a length
            position += 2;
            continue;
        }
        std::size_t length = (std::size_t(head[position + 2]) << 8) | head[position + 3];
        if (length < 2)
            return std::nullopt;
        position += 2 + length;
    }
    return std::nullopt;
}

} // namespace jpeg_image_size_adjuster_detail

void MPJPEGImageSizeAdjuster::adjustImageSizeForFileAtPath(const std::string& path)
{
    using namespace jpeg_image_size_adjuster_detail;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r+b"));
    if (!file)
        return;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return;
    long fileSize = std::ftell(file.get());
    if (fileSize < 0)
        return;
    const std::size_t window = std::min<std::size_t>(static_cast<std::size_t>(fileSize), kWindow);
    if (window < 6)
        return;
    std::vector<std::uint8_t> tail(window);
    if (!readAt(file.get(), fileSize - static_cast<long>(window), tail))
        return;
    std::optional<std::size_t> dnl;
    for (std::size_t i = window - 6 + 1; i-- > 0;) {
        if (tail[i] == 0xFF && tail[i + 1] == 0xDC && tail[i + 2] == 0x00 && tail[i + 3] == 0x04) {
            dnl = i;
            break;
        }
    }
    if (!dnl)
        return;
    std::uint8_t high = tail[*dnl + 4];
    std::uint8_t low = tail[*dnl + 5];
    if (high == 0 && low == 0)
        return;
    std::vector<std::uint8_t> head(window);
    if (!readAt(file.get(), 0, head))
        return;
    auto frame = frameHeaderOffset(head);
    if (!frame)
        return;
    head[*frame + 5] = high;
    head[*frame + 6] = low;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return;
    if (std::fwrite(head.data(), 1, head.size(), file.get()) != head.size())
        return;
    std::fflush(file.get());
}
