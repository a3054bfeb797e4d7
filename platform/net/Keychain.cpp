/*
 * Keeps password items as one list: an operation loads the whole list under the mutex, searches or
 * edits it in memory and, after a change, saves the whole list again. Loading, saving and erasing
 * are left to a backend, so matching, duplicate checks and the byte encoding are shared. The file
 * backend encodes the list, seals it with AES-256-GCM under a random key kept in a file of its
 * own, and replaces the database by a rename. An edit that fails its checks returns before the
 * save and so leaves the store as it was.
 */
#include "platform/foundation/Environment.h"
#include "platform/net/Keychain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {

std::unique_ptr<Keychain> makeSecretServiceKeychain(const std::string& label); // KeychainSecretService.cpp

Error keychainError(long status, const std::string& description)
{
    return Error(kKeychainErrorDomain, status, Value::dictionary({ { Error::kLocalizedDescriptionKey, description } }));
}

// An unset attribute matches anything, but the class is compared in every case, so a query with
// nothing else set finds each item of its class. The secret data takes no part in matching.
bool KeychainAttributes::matches(const KeychainItem& item) const
{
    return itemClass == item.itemClass && (!server || *server == item.server) && (!port || *port == item.port)
        && (!path || *path == item.path) && (!protocol || *protocol == item.protocol)
        && (!authenticationType || *authenticationType == item.authenticationType) && (!service || *service == item.service) && (!account || *account == item.account)
        && (!label || *label == item.label) && (!description || *description == item.description)
        && (!accessGroup || *accessGroup == item.accessGroup) && (!generic || *generic == item.generic);
}

// Only the attributes that are set overwrite the item; one set to an empty string clears the
// field. The class is not among them, so an update cannot turn a generic password into an internet
// one.
void KeychainAttributes::applyTo(KeychainItem& item) const
{
    if (service) item.service = *service;
    if (account) item.account = *account;
    if (label) item.label = *label;
    if (description) item.description = *description;
    if (accessGroup) item.accessGroup = *accessGroup;
    if (generic) item.generic = *generic;
    if (data) item.data = *data;
    if (server) item.server = *server;
    if (port) item.port = *port;
    if (path) item.path = *path;
    if (protocol) item.protocol = *protocol;
    if (authenticationType) item.authenticationType = *authenticationType;
}

namespace {

// Decides what counts as the same item. Label, description, generic and data are left out: two
// generic passwords for one service with different accounts can exist side by side, while two that
// differ only in label cannot.
bool sameKey(const KeychainItem& a, const KeychainItem& b)
{
    if (a.itemClass != b.itemClass || a.account != b.account || a.accessGroup != b.accessGroup)
        return false;
    if (a.itemClass == KeychainItemClass::GenericPassword)
        return a.service == b.service;
    return a.server == b.server && a.port == b.port && a.path == b.path && a.protocol == b.protocol
        && a.authenticationType == b.authenticationType;
}

// Writes the length as four bytes, highest first, and then the bytes themselves. The text items2
// becomes 00 00 00 06 followed by its six letters. Reader::bytes undoes this.
void putField(Data& out, const std::uint8_t* bytes, std::size_t length)
{
    std::uint32_t n = static_cast<std::uint32_t>(length);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(n >> shift));
    out.insert(out.end(), bytes, bytes + length);
}

void putField(Data& out, const std::string& text) { putField(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }
void putField(Data& out, const Data& data) { putField(out, data.data(), data.size()); }

// Reads back what putField wrote. Each read reports false when too few bytes are left, and the
// caller then gives up on the whole input. It holds a reference, so the data must outlive the
// reader.
class Reader {
public:
    explicit Reader(const Data& data) : m_data(data) { }
    bool u32(std::uint32_t& value)
    {
        // The offset does not pass the size, so this subtraction cannot wrap; adding to the offset
        // and comparing could.
        if (m_data.size() - m_offset < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | m_data[m_offset++];
        return true;
    }
    bool bytes(Data& out)
    {
        std::uint32_t length;
        // The length comes from the input, so it is checked against what is left before anything
        // is copied.
        if (!u32(length) || length > m_data.size() - m_offset)
            return false;
        out.assign(m_data.begin() + static_cast<long>(m_offset), m_data.begin() + static_cast<long>(m_offset + length));
        m_offset += length;
        return true;
    }
    bool text(std::string& out)
    {
        Data d;
        if (!bytes(d))
            return false;
        out = stringFromData(d);
        return true;
    }
    bool atEnd() const { return m_offset == m_data.size(); }

private:
    const Data& m_data;
    std::size_t m_offset { 0 };
};

// A port: decimal digits, 0 to 65535.
std::optional<int> parseDecimal(const std::string& text)
{
    // The limit of five digits keeps std::stoi within range, so it cannot throw. 99999 passes here
    // and is refused below; 00080 is accepted as 80.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int value = std::stoi(text);
    if (value > 65535)
        return std::nullopt;
    return value;
}

// These describe the sealed file. Changing one makes existing databases unreadable, since open
// checks the magic and version and finds the other parts by their lengths.
constexpr char kMagic[4] = { 'S', 'T', 'K', 'C' };
constexpr std::uint8_t kFormatVersion = 1;
constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kNonceLength = 12;
constexpr std::size_t kTagLength = 16;

// Without a result, error holds the errno, which lets callers tell a file that does not exist
// (ENOENT) from one that cannot be read. An empty file is a success with empty data.
std::optional<Data> readWholeFile(const std::string& path, int& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    Data data;
    std::uint8_t buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and sets error to 0; a negative count is a failure, and what
        // was read so far is then discarded below.
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    if (error)
        return std::nullopt;
    return data;
}

// Writes the file through a temporary beside it and a rename, mode 0600.
Status writeFileAtomically(const std::string& path, const Data& data)
{
    // The temporary is in the same directory because a rename is atomic only within one file
    // system.
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return keychainError(kKeychainIOError, "cannot write " + temporary + ": " + std::strerror(errno));
    std::size_t offset = 0;
    while (offset < data.size()) {
        // write may take less than it was given, so the loop goes on from the offset it reached.
        ssize_t n = ::write(fd, data.data() + offset, data.size() - offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, because close and unlink may overwrite errno before the message is
            // built.
            int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return keychainError(kKeychainIOError, "cannot write " + temporary + ": " + std::strerror(error));
        }
        offset += static_cast<std::size_t>(n);
    }
    // A failed flush or close may mean the bytes never reached the disk.
    bool flushed = ::fsync(fd) == 0;
    int error = errno;
    // close is called in either case, but its error counts only when the flush succeeded;
    // otherwise the flush's error is the one reported.
    if (::close(fd) != 0 && flushed) {
        flushed = false;
        error = errno;
    }
    if (!flushed) {
        ::unlink(temporary.c_str());
        return keychainError(kKeychainIOError, "cannot write " + temporary + ": " + std::strerror(error));
    }
    // Comes after the flush, so the name does not move to a file whose contents may not be on
    // disk. Whoever opens the path finds either the old database or the new one whole.
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return keychainError(kKeychainIOError, "cannot replace " + path + ": " + std::strerror(errno));
    return std::nullopt;
}

// Holds two files in one directory, the sealed database and its key. Nothing is cached between
// calls: each load reads and decrypts both anew.
class FileKeychain final : public Keychain {
public:
    explicit FileKeychain(std::string directory) : m_directory(std::move(directory)) { }
    std::string backendName() const override { return "file"; }

protected:
    Result<std::vector<KeychainItem>> load() override
    {
        int error = 0;
        auto sealed = readWholeFile(databasePath(), error);
        if (!sealed) {
            // No database is an empty keychain, not a failure. This is decided before the key is
            // looked at, so a key left without a database does no harm.
            if (error == ENOENT)
                return std::vector<KeychainItem>();
            return keychainError(kKeychainIOError, "cannot read the keychain: " + std::string(std::strerror(error)));
        }
        auto key = readKey(false);
        if (!key.ok())
            return key.error();
        auto plain = open(*sealed, key.value());
        if (!plain)
            return damaged("it cannot be decrypted");
        auto items = decodeItems(*plain);
        if (!items)
            return damaged("its contents are malformed");
        return *items;
    }

    Status save(const std::vector<KeychainItem>& items) override
    {
        // The error is ignored here because a directory that could not be made shows up below,
        // when the key or the database cannot be written.
        std::error_code ignored;
        std::filesystem::create_directories(m_directory, ignored);
        ::chmod(m_directory.c_str(), 0700);
        // The key has to be on disk before the database sealed with it, or a stop between the two
        // would leave data that nothing can decrypt.
        auto key = readKey(true);
        if (!key.ok())
            return key.error();
        auto sealed = seal(encodeItems(items), key.value());
        if (!sealed)
            return keychainError(kKeychainIOError, "the keychain could not be encrypted");
        return writeFileAtomically(databasePath(), *sealed);
    }

    Status erase() override
    {
        // The database goes first. If removing the key then fails, what remains reads as an empty
        // keychain; the other order could leave a database without its key, which is reported as
        // damaged. A file that is already gone is no error, so an empty store can be erased too.
        for (const std::string& path : { databasePath(), keyPath() })
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                return keychainError(kKeychainIOError, "cannot remove " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }

private:
    std::string databasePath() const { return m_directory + "/keychain.db"; }
    std::string keyPath() const { return m_directory + "/keychain.key"; }

    Error damaged(const std::string& why) const
    {
        return keychainError(kKeychainDecodeError, "The keychain store " + databasePath() + " is damaged: " + why
                + ". It is left as it is; reset the keychain to start again.");
    }

    // The key; made (0600) only when neither key nor database exists yet.
    Result<Data> readKey(bool create)
    {
        int error = 0;
        auto key = readWholeFile(keyPath(), error);
        if (key) {
            if (key->size() != kKeyLength)
                return damaged("its key file has the wrong size");
            return *key;
        }
        if (error != ENOENT)
            return keychainError(kKeychainIOError, "cannot read the keychain key: " + std::string(std::strerror(error)));
        // A new key could not decrypt the existing database, and the next save would replace that
        // database for good. So a lost key is reported, even when the caller allows one to be
        // made.
        if (::access(databasePath().c_str(), F_OK) == 0)
            return damaged("its key file is missing");
        if (!create)
            return damaged("its key file is missing");
        Data fresh(kKeyLength);
        if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
            return keychainError(kKeychainIOError, "no random key could be made");
        // O_EXCL makes this fail if a key file has appeared since the check above, instead of
        // overwriting a key that another process may already have used.
        int fd = ::open(keyPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return keychainError(kKeychainIOError, "cannot make the keychain key: " + std::string(std::strerror(errno)));
        bool written = ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size());
        ::close(fd);
        if (!written)
            return keychainError(kKeychainIOError, "cannot write the keychain key");
        return fresh;
    }

    // GCM does not pad, so the ciphertext is as long as the plain data. The result is 5 + 12 bytes
    // of header, the ciphertext and a 16-byte tag: 100 bytes of items become 133.
    static std::optional<Data> seal(const Data& plain, const Data& key)
    {
        // Header: magic, version, nonce; then the ciphertext and the tag.
        Data out(5 + kNonceLength);
        std::memcpy(out.data(), kMagic, 4);
        out[4] = kFormatVersion;
        std::uint8_t* nonce = out.data() + 5;
        // A fresh nonce for each save is essential: GCM loses its protection when one key is used
        // twice with the same nonce.
        if (RAND_bytes(nonce, static_cast<int>(kNonceLength)) != 1)
            return std::nullopt;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        Data cipher(plain.size() + 16);
        int length = 0, total = 0;
        // The update with a null output feeds the magic and version in as authenticated but
        // unencrypted data. open must pass the same five bytes, or the tag will not match.
        bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1
            && EVP_EncryptUpdate(ctx, nullptr, &length, out.data(), 5) == 1 // the header is authenticated too
            && EVP_EncryptUpdate(ctx, cipher.data(), &length, plain.data(), static_cast<int>(plain.size())) == 1;
        total = length;
        ok = ok && EVP_EncryptFinal_ex(ctx, cipher.data() + total, &length) == 1;
        total += length;
        std::uint8_t tag[kTagLength];
        ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLength, tag) == 1;
        // Reached on success and failure alike, since ok only carries the outcome; freeing a null
        // context does nothing.
        EVP_CIPHER_CTX_free(ctx);
        if (!ok)
            return std::nullopt;
        std::size_t header = out.size();
        out.resize(header + static_cast<std::size_t>(total) + kTagLength);
        std::memcpy(out.data() + header, cipher.data(), static_cast<std::size_t>(total));
        std::memcpy(out.data() + header + static_cast<std::size_t>(total), tag, kTagLength);
        return out;
    }

    // Gives the plain data only if the layout is right and the tag matches. A wrong key and a
    // changed byte look the same to the caller: no value.
    static std::optional<Data> open(const Data& sealed, const Data& key)
    {
        std::size_t header = 5 + kNonceLength;
        // The shortest valid input is 17 + 16 = 33 bytes. Checking this first keeps the reads
        // below in bounds and the subtraction for cipherLength from wrapping.
        if (sealed.size() < header + kTagLength || std::memcmp(sealed.data(), kMagic, 4) != 0 || sealed[4] != kFormatVersion)
            return std::nullopt;
        const std::uint8_t* nonce = sealed.data() + 5;
        const std::uint8_t* cipher = sealed.data() + header;
        std::size_t cipherLength = sealed.size() - header - kTagLength;
        Data tag(sealed.end() - kTagLength, sealed.end());
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        Data plain(cipherLength + 16);
        int length = 0, total = 0;
        bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1
            && EVP_DecryptUpdate(ctx, nullptr, &length, sealed.data(), 5) == 1
            && EVP_DecryptUpdate(ctx, plain.data(), &length, cipher, static_cast<int>(cipherLength)) == 1;
        total = length;
        // The tag must be set before the final call, which is where it is compared. Until that
        // succeeds the bytes in plain are unverified, so they are not returned.
        ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) == 1
            && EVP_DecryptFinal_ex(ctx, plain.data() + total, &length) == 1;
        total += length;
        EVP_CIPHER_CTX_free(ctx);
        if (!ok)
            return std::nullopt;
        plain.resize(static_cast<std::size_t>(total));
        return plain;
    }

    std::string m_directory;
};

std::string defaultStoreDirectory()
{
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require; the store
    // then goes under HOME, or under /tmp when HOME gives nothing.
    if (auto config = environment::value("XDG_CONFIG_HOME"); config && config->starts_with('/'))
        return *config + "/steward";
    return environment::firstNonEmpty({ "HOME" }).value_or("/tmp") + "/.config/steward";
}

} // namespace

// The first form ("items") held generic passwords only; the second
// ("items2") adds each item's class and internet attributes.
Data Keychain::encodeItems(const std::vector<KeychainItem>& items)
{
    // The field order here has to match decodeItems exactly, because the bytes carry lengths but
    // no names. The count is a bare four-byte number, while class and port are written as decimal
    // text in ordinary fields.
    Data out;
    putField(out, std::string("items2"));
    std::uint32_t count = static_cast<std::uint32_t>(items.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(count >> shift));
    for (const KeychainItem& item : items) {
        putField(out, item.service);
        putField(out, item.account);
        putField(out, item.label);
        putField(out, item.description);
        putField(out, item.accessGroup);
        putField(out, item.generic);
        putField(out, item.data);
        putField(out, std::to_string(static_cast<int>(item.itemClass)));
        putField(out, item.server);
        putField(out, std::to_string(item.port));
        putField(out, item.path);
        putField(out, item.protocol);
        putField(out, item.authenticationType);
    }
    return out;
}

std::optional<std::vector<KeychainItem>> Keychain::decodeItems(const Data& data)
{
    Reader reader(data);
    std::string tag;
    std::uint32_t count = 0;
    if (!reader.text(tag) || (tag != "items" && tag != "items2") || !reader.u32(count))
        return std::nullopt;
    // Both forms start with the same seven fields, so they share the reads below. Items from the
    // older one keep the default class, port and other internet attributes of a new KeychainItem.
    const bool internet = tag == "items2";
    std::vector<KeychainItem> items;
    // The count is not trusted for reserving memory: if it is too large, the first read past the
    // end fails and ends the loop.
    for (std::uint32_t i = 0; i < count; ++i) {
        KeychainItem item;
        if (!reader.text(item.service) || !reader.text(item.account) || !reader.text(item.label)
            || !reader.text(item.description) || !reader.text(item.accessGroup) || !reader.bytes(item.generic)
            || !reader.bytes(item.data))
            return std::nullopt;
        if (internet) {
            std::string itemClass, port;
            if (!reader.text(itemClass) || !reader.text(item.server) || !reader.text(port) || !reader.text(item.path)
                || !reader.text(item.protocol) || !reader.text(item.authenticationType))
                return std::nullopt;
            // The class is stored as its number; a value other than 0 or 1 rejects the whole list
            // instead of being taken for a generic password.
            if (itemClass == "1")
                item.itemClass = KeychainItemClass::InternetPassword;
            else if (itemClass != "0")
                return std::nullopt;
            auto number = parseDecimal(port);
            if (!number)
                return std::nullopt;
            item.port = *number;
        }
        items.push_back(std::move(item));
    }
    // Bytes left over mean that the count and the contents disagree, so the list is refused as a
    // whole.
    if (!reader.atEnd())
        return std::nullopt;
    return items;
}

std::unique_ptr<Keychain> Keychain::fileStore(const std::string& directory)
{
    return std::make_unique<FileKeychain>(directory);
}

std::unique_ptr<Keychain> Keychain::secretService(const std::string& collectionLabel)
{
    return makeSecretServiceKeychain(collectionLabel);
}

Keychain& Keychain::shared()
{
    // The backend is chosen once, at the first call, and kept for the life of the process; later
    // changes to the environment have no effect. Initialising a local static is thread-safe in
    // C++.
    static std::unique_ptr<Keychain> keychain = [] {
        std::string choice = environment::value("STEWARD_KEYCHAIN_BACKEND").value_or(std::string());
        // Any value but file, including none, tries the secret service first. The file store is
        // the fallback when that gives no keychain.
        if (choice != "file")
            if (auto service = secretService())
                return service;
        return fileStore(defaultStoreDirectory());
    }();
    return *keychain;
}

Status Keychain::add(const KeychainItem& item)
{
    std::lock_guard lock(m_mutex);
    auto items = load();
    if (!items.ok())
        return items.error();
    // Checked under the same lock as the save, so two threads using this keychain cannot both add
    // the same item.
    for (const KeychainItem& existing : items.value())
        if (sameKey(existing, item))
            return keychainError(kKeychainDuplicateItem, "The item already exists in the keychain.");
    items.value().push_back(item);
    return save(items.value());
}

Result<KeychainItem> Keychain::find(const KeychainAttributes& query)
{
    auto all = findAll(query);
    if (!all.ok())
        return all.error();
    // findAll reports an empty result as an error, so there is a first element here. With several
    // matches, the one earliest in the store's order wins. The lock is taken in findAll.
    return all.value().front();
}

Result<std::vector<KeychainItem>> Keychain::findAll(const KeychainAttributes& query)
{
    std::lock_guard lock(m_mutex);
    auto items = load();
    if (!items.ok())
        return items.error();
    std::vector<KeychainItem> found;
    for (const KeychainItem& item : items.value())
        if (query.matches(item))
            found.push_back(item);
    if (found.empty())
        return keychainError(kKeychainItemNotFound, "The item could not be found in the keychain.");
    return found;
}

Status Keychain::update(const KeychainAttributes& query, const KeychainAttributes& changes)
{
    std::lock_guard lock(m_mutex);
    auto items = load();
    if (!items.ok())
        return items.error();
    bool changed = false;
    // Changes every match, not just the first, and only in the loaded list; the store is untouched
    // until save.
    for (KeychainItem& item : items.value()) {
        if (!query.matches(item))
            continue;
        changes.applyTo(item);
        changed = true;
    }
    if (!changed)
        return keychainError(kKeychainItemNotFound, "The item could not be found in the keychain.");
    // The keys are compared after all changes are made, since two changed items may collide with
    // each other. Setting one account on two items of the same service, for example, gives both
    // the same key, and the update is refused before the save.
    auto& list = items.value();
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (sameKey(list[i], list[j]))
                return keychainError(kKeychainDuplicateItem, "The change would duplicate an item in the keychain.");
    return save(list);
}

Status Keychain::remove(const KeychainAttributes& query)
{
    std::lock_guard lock(m_mutex);
    auto items = load();
    if (!items.ok())
        return items.error();
    auto& list = items.value();
    // remove_if moves the items to keep to the front in their old order and returns the end of
    // them. If that is the end of the list, nothing matched, and the store is not rewritten.
    auto kept = std::remove_if(list.begin(), list.end(), [&](const KeychainItem& item) { return query.matches(item); });
    if (kept == list.end())
        return keychainError(kKeychainItemNotFound, "The item could not be found in the keychain.");
    list.erase(kept, list.end());
    return save(list);
}

Status Keychain::reset()
{
    std::lock_guard lock(m_mutex);
    // Does not load first, so a store that can no longer be decrypted or decoded can still be
    // reset.
    return erase();
}

} // namespace platform
