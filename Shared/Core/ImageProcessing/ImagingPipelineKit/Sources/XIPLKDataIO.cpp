/*
 * Moves pipeline bytes in and out through memory buffers or POSIX file descriptors. Providers read
 * forward from a position that can be reset, and an empty successful read marks the end. Consumers
 * append, and can also overwrite a range that lies wholly within what they have taken, without
 * moving the append point. The file classes hold their descriptor from the factory until the
 * destructor closes it.
 */
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKDataIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

platform::Result<platform::Data> XIPLKMemoryDataProvider::readBytesOfLength(uint32_t length) {
  const uint32_t size = static_cast<uint32_t>(m_data.size());
  // With 10 bytes, position 8 and length 5 this gives 2. Comparing against what is left avoids
  // adding position and length, which could wrap.
  const uint32_t n = m_position >= size ? 0 : std::min(length, size - m_position);
  platform::Data out(m_data.begin() + m_position, m_data.begin() + m_position + n);
  m_position += n;
  return out;
}

void XIPLKMemoryDataProvider::setPosition(uint32_t position) {
  // Clamping keeps the position within the data, so the iterators in readBytesOfLength stay valid.
  m_position = std::min(position, static_cast<uint32_t>(m_data.size()));
}

std::unique_ptr<XIPLKFileDataProvider> XIPLKFileDataProvider::providerForFileAtPath(const std::string& path,
                                                                                    uint32_t chunkLength) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<XIPLKFileDataProvider>(new XIPLKFileDataProvider(fd, chunkLength));
}

XIPLKFileDataProvider::~XIPLKFileDataProvider() { ::close(m_fd); }

platform::Result<platform::Data> XIPLKFileDataProvider::readBytesOfLength(uint32_t length) {
  platform::Data out(length);
  ssize_t n = 0;
  // A signal may interrupt the read before any byte arrives; that is no failure, so try again.
  do {
    n = ::read(m_fd, out.data(), length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return platform::Error(platform::kPOSIXErrorDomain, errno);
  // A read may return less than asked for, and 0 at the end of the file; the buffer shrinks to
  // what arrived.
  out.resize(static_cast<size_t>(n));
  return out;
}

uint32_t XIPLKFileDataProvider::position() const {
  // The kernel's file offset is the position; seeking by 0 reads it without moving it.
  const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<uint32_t>(at);
}

void XIPLKFileDataProvider::setPosition(uint32_t position) { (void)::lseek(m_fd, position, SEEK_SET); }

size_t XIPLKMemoryDataConsumer::consumeData(const uint8_t* bytes, size_t length) {
  m_data.insert(m_data.end(), bytes, bytes + length);
  return length;
}

bool XIPLKMemoryDataConsumer::rewriteData(const uint8_t* bytes, size_t length, uint64_t position) {
  // Only bytes already taken can be rewritten (the last ones included).
  if (position + length > m_data.size()) return false;
  std::copy(bytes, bytes + length, m_data.begin() + static_cast<long>(position));
  return true;
}

std::unique_ptr<XIPLKFileBasedDataConsumer> XIPLKFileBasedDataConsumer::consumerToFileAtPath(
    const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::unique_ptr<XIPLKFileBasedDataConsumer>(new XIPLKFileBasedDataConsumer(fd));
}

XIPLKFileBasedDataConsumer::~XIPLKFileBasedDataConsumer() { ::close(m_fd); }

namespace data_io_detail {
// Writes all bytes at `offset`; answers how many went out.
size_t writeAt(int fd, const uint8_t* bytes, size_t length, uint64_t offset) {
  size_t done = 0;
  while (done < length) {
    // pwrite takes an explicit offset and leaves the descriptor's own alone, so appends and
    // rewrites do not disturb each other. It may write only part, hence the loop.
    const ssize_t n = ::pwrite(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}
}  // namespace data_io_detail

size_t XIPLKFileBasedDataConsumer::consumeData(const uint8_t* bytes, size_t length) {
  const size_t n = data_io_detail::writeAt(m_fd, bytes, length, m_offset);
  // Advances only by what was really written, so m_offset stays the end of the output even after a
  // short write.
  m_offset += n;
  return n;
}

bool XIPLKFileBasedDataConsumer::rewriteData(const uint8_t* bytes, size_t length, uint64_t position) {
  if (position + length > m_offset) return false;
  return data_io_detail::writeAt(m_fd, bytes, length, position) == length;
}
