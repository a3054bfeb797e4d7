/*
 * Decompresses a file on the operation's thread and hands the outcome to the delegate on the main
 * thread. main() runs the static decompress, stores its error in the operation and posts a block
 * to the main run loop; that block looks up the delegate under the lock and calls it.
 */
#include "PrintKit/PrintService/WebArchive/MPGzipDecompressOperation.h"

#include <zlib.h>

#include <cstdio>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

namespace gzip_decompress_detail {

platform::Error decompressError(const std::string& message)
{
    return platform::Error(MPGzipDecompressOperation::kErrorDomain, 0,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, platform::Value(message) } }));
}

} // namespace gzip_decompress_detail

MPGzipDecompressOperation::MPGzipDecompressOperation(std::string input, std::string output, std::size_t context)
    : m_input(std::move(input))
    , m_output(std::move(output))
    , m_context(context)
{
}

std::shared_ptr<MPGzipDecompressOperation> MPGzipDecompressOperation::initWithInputFilePath(const std::string& input,
    const std::string& output, std::size_t context)
{
    if (input.empty() || output.empty())
        return nullptr;
    // The constructor is private, which std::make_shared cannot reach, so the object is made with
    // new.
    return std::shared_ptr<MPGzipDecompressOperation>(new MPGzipDecompressOperation(input, output, context));
}

void MPGzipDecompressOperation::setDelegate(std::weak_ptr<MPGzipDecompressOperationDelegate> delegate)
{
    std::lock_guard guard(m_lock);
    m_delegate = std::move(delegate);
}

std::optional<platform::Error> MPGzipDecompressOperation::decompress(const std::string& input, const std::string& output)
{
    using gzip_decompress_detail::decompressError;
    gzFile in = gzopen(input.c_str(), "rb");
    if (!in)
        return decompressError("The compressed file cannot be opened");
    const std::string folder = platform::FileManager::deletingLastPathComponent(output);
    // An output path without a folder part has nothing to create.
    if (!folder.empty() && !platform::FileManager::isDirectory(folder)) {
        if (auto failure = platform::FileManager::createDirectory(folder, true)) {
            gzclose(in);
            return failure.error();
        }
    }
    // Opening with "wb" empties an existing output file, so it waits until the input has opened: a
    // missing input leaves an earlier output untouched.
    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (!out) {
        gzclose(in);
        return decompressError("The decompressed file cannot be created");
    }
    std::optional<platform::Error> error;
    char buffer[4096];
    for (;;) {
        // gzread gives the number of decompressed bytes, 0 at the end and a negative value on
        // error. A 10000-byte result arrives as 4096, 4096 and 1808 bytes, then 0.
        const int got = gzread(in, buffer, sizeof buffer);
        if (got < 0) {
            error = decompressError("The compressed file cannot be read");
            break;
        }
        if (got == 0)
            break;
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), out) != static_cast<std::size_t>(got)) {
            error = decompressError("The decompressed file cannot be written");
            break;
        }
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show up in fclose. The
    // file is closed in any case, and an earlier error is kept over this one.
    if (std::fclose(out) != 0 && !error)
        error = decompressError("The decompressed file cannot be written");
    gzclose(in);
    return error;
}

void MPGzipDecompressOperation::main()
{
    m_error = decompress(m_input, m_output);
    // The block holds this reference so that the operation outlives its queue until the report is
    // made.
    auto self = std::static_pointer_cast<MPGzipDecompressOperation>(shared_from_this());
    platform::RunLoop::main()->perform([self] {
        std::shared_ptr<MPGzipDecompressOperationDelegate> delegate;
        {
            // The lock ends with this scope, before the delegate is called; a delegate calling
            // setDelegate from its callback would otherwise deadlock on the non-recursive mutex.
            std::lock_guard guard(self->m_lock);
            delegate = self->m_delegate.lock();
        }
        // Checked at delivery, so cancelling after the decoding but before this block runs also
        // silences the report.
        if (delegate && !self->isCancelled())
            delegate->gzipDecompressOperationDidFinish(*self, self->m_error);
    });
}
