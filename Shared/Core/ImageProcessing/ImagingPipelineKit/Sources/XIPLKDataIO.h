// Where a pipeline's bytes come from and where they go: providers read the
// input in chunks, consumers take the output and may be asked to rewrite
// bytes they already took. Not thread-safe: used on the pipeline's thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"

class IIPLKDataProvider {
public:
  virtual ~IIPLKDataProvider() = default;
  // The next bytes, at most `length`; empty at the end of the input.
  [[nodiscard]] virtual platform::Result<platform::Data> readBytesOfLength(uint32_t length) = 0;
  [[nodiscard]] virtual uint32_t defaultDataChunkLength() const { return 8192; }
  [[nodiscard]] virtual uint32_t position() const = 0;
  virtual void setPosition(uint32_t position) = 0;
};

class XIPLKMemoryDataProvider final : public IIPLKDataProvider {
public:
  explicit XIPLKMemoryDataProvider(platform::Data data, uint32_t chunkLength = 8192)
      : m_data(std::move(data)), m_chunkLength(chunkLength) {}
  [[nodiscard]] platform::Result<platform::Data> readBytesOfLength(uint32_t length) override;
  [[nodiscard]] uint32_t defaultDataChunkLength() const override { return m_chunkLength; }
  [[nodiscard]] uint32_t position() const override { return m_position; }
  void setPosition(uint32_t position) override;

private:
  platform::Data m_data;
  uint32_t m_chunkLength;
  uint32_t m_position = 0;
};

class XIPLKFileDataProvider final : public IIPLKDataProvider {
public:
  // Null when the file cannot be opened.
  [[nodiscard]] static std::unique_ptr<XIPLKFileDataProvider> providerForFileAtPath(const std::string& path,
                                                                                    uint32_t chunkLength = 8192);
  ~XIPLKFileDataProvider() override;
  [[nodiscard]] platform::Result<platform::Data> readBytesOfLength(uint32_t length) override;
  [[nodiscard]] uint32_t defaultDataChunkLength() const override { return m_chunkLength; }
  [[nodiscard]] uint32_t position() const override;
  void setPosition(uint32_t position) override;

private:
  XIPLKFileDataProvider(int fd, uint32_t chunkLength) : m_fd(fd), m_chunkLength(chunkLength) {}
  int m_fd;
  uint32_t m_chunkLength;
};

class IIPLKDataConsumer {
public:
  virtual ~IIPLKDataConsumer() = default;
  // Appends; answers the bytes taken (fewer means a failed write).
  [[nodiscard]] virtual size_t consumeData(const uint8_t* bytes, size_t length) = 0;
  // Overwrites bytes already taken; false when that failed.
  [[nodiscard]] virtual bool rewriteData(const uint8_t* bytes, size_t length, uint64_t position) = 0;
};

class XIPLKMemoryDataConsumer final : public IIPLKDataConsumer {
public:
  [[nodiscard]] size_t consumeData(const uint8_t* bytes, size_t length) override;
  [[nodiscard]] bool rewriteData(const uint8_t* bytes, size_t length, uint64_t position) override;
  [[nodiscard]] const platform::Data& consumedData() const { return m_data; }

private:
  platform::Data m_data;
};

class XIPLKFileBasedDataConsumer final : public IIPLKDataConsumer {
public:
  // Null when the file cannot be created or opened. The file is truncated:
  // a shorter output must not leave the tail of an older file behind.
  [[nodiscard]] static std::unique_ptr<XIPLKFileBasedDataConsumer> consumerToFileAtPath(const std::string& path);
  ~XIPLKFileBasedDataConsumer() override;
  [[nodiscard]] size_t consumeData(const uint8_t* bytes, size_t length) override;
  [[nodiscard]] bool rewriteData(const uint8_t* bytes, size_t length, uint64_t position) override;

private:
  explicit XIPLKFileBasedDataConsumer(int fd) : m_fd(fd) {}
  int m_fd;
  uint64_t m_offset = 0;
};
