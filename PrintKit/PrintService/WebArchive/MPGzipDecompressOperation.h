#pragma once
// Decodes one gzip file into another on an operation queue, 4096 bytes at
// a time; input that is not gzip-compressed is copied unchanged (zlib's
// gzip reader does that). The delegate hears the outcome on the main
// thread; an operation cancelled before it runs reports nothing. Set up
// on the main thread; main() runs on the queue's thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"

class MPGzipDecompressOperation;

class MPGzipDecompressOperationDelegate {
public:
    virtual ~MPGzipDecompressOperationDelegate() = default;
    virtual void gzipDecompressOperationDidFinish(MPGzipDecompressOperation& operation,
        const std::optional<platform::Error>& error) = 0;
};

class MPGzipDecompressOperation : public platform::Operation {
public:
    // Errors: domain "NSUnknownErrorDomain", code 0.
    static constexpr const char* kErrorDomain = "NSUnknownErrorDomain";

    // Nothing without an input or an output path. `context` is any value
    // the delegate wants back (here: the index of the download).
    [[nodiscard]] static std::shared_ptr<MPGzipDecompressOperation> initWithInputFilePath(const std::string& input,
        const std::string& output, std::size_t context);

    const std::string& inputFilePath() const { return m_input; }
    const std::string& outputFilePath() const { return m_output; }
    std::size_t context() const { return m_context; }
    void setDelegate(std::weak_ptr<MPGzipDecompressOperationDelegate> delegate);
    const std::optional<platform::Error>& error() const { return m_error; }

    void main() override;

    // The decoding alone, on the calling thread.
    [[nodiscard]] static std::optional<platform::Error> decompress(const std::string& input, const std::string& output);

private:
    MPGzipDecompressOperation(std::string input, std::string output, std::size_t context);
    std::string m_input;
    std::string m_output;
    std::size_t m_context;
    std::mutex m_lock;
    std::weak_ptr<MPGzipDecompressOperationDelegate> m_delegate;
    std::optional<platform::Error> m_error;
};
