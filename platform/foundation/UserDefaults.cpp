/*
 * Settings lookups run through two dictionaries, the one loaded from the property-list file and
 * the one filled by registration, both guarded by one mutex. The file is read lazily: the methods
 * that need its contents call loadLocked() with the mutex held, and only the first call does any
 * work. Setters change memory and mark it dirty, then report the key through changed() after
 * letting go of the lock. synchronize() alone writes the file. The standard instance sits behind a
 * mutex of its own and is saved by an exit hook.
 */
#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

std::mutex& standardMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UserDefaults>& standardInstance()
{
    static std::shared_ptr<UserDefaults> instance;
    return instance;
}

// The pointer is copied under the lock and the file written after it, so standardMutex() is not
// held during disk work. After a reset there is no instance and nothing is saved.
void saveStandardAtExit()
{
    std::shared_ptr<UserDefaults> defaults;
    {
        std::lock_guard lock(standardMutex());
        defaults = standardInstance();
    }
    if (defaults)
        defaults->synchronize();
}

std::string standardPath()
{
    return FileManager::appendingPathComponent(Container::preferencesDirectory(),
        Bundle::mainBundle()->bundleIdentifier() + ".plist");
}

} // namespace

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults()
{
    std::lock_guard lock(standardMutex());
    if (!standardInstance()) {
        // The static initializer registers the hook once, however often the instance is reset and
        // made again. Both function-local statics were built by the lines above, so at exit the
        // hook runs before they are destroyed.
        static bool registered = std::atexit(saveStandardAtExit) == 0;
        (void)registered;
        standardInstance() = std::make_shared<UserDefaults>(standardPath());
    }
    return standardInstance();
}

void UserDefaults::resetStandardUserDefaults()
{
    std::lock_guard lock(standardMutex());
    standardInstance().reset();
}

// m_persistent starts as a dictionary and is replaced only by another one in loadLocked(), which
// is why dictionaryRepresentation() can dereference asDictionary() unchecked.
UserDefaults::UserDefaults(std::string path)
    : m_path(std::move(path))
    , m_persistent(Value::dictionary())
    , m_registered(Value::dictionary())
{
}

UserDefaults::~UserDefaults() = default;

// The caller must hold m_mutex. It is const because reads trigger it too, hence the mutable
// members.
void UserDefaults::loadLocked() const
{
    if (m_loaded)
        return;
    // Set before reading, so a missing or damaged file is tried once and its message is not
    // repeated on every lookup.
    m_loaded = true;
    if (!FileManager::fileExists(m_path))
        return;
    auto value = PropertyList::readFile(m_path);
    if (value && value->isDictionary()) {
        m_persistent = std::move(*value);
        return;
    }
    Error error = value ? foundationError(kFileReadCorruptFileError, "The user defaults file is not a dictionary.", m_path)
                        : value.error();
    std::string note;
    if (error.code() == kFileReadCorruptFileError) { // unreadable bytes, not an I/O failure
        std::string aside = m_path + ".damaged";
        // An earlier damaged copy is dropped first, since std::rename need not replace an existing
        // file on every platform. Just the latest one is kept.
        std::remove(aside.c_str());
        if (std::rename(m_path.c_str(), aside.c_str()) == 0)
            note = " It was moved to " + aside + ".";
    }
    std::fprintf(stderr, "steward: the user defaults in %s could not be read; starting empty. %s%s\n", m_path.c_str(),
        error.localizedDescription().c_str(), note.c_str());
    m_loadError = std::move(error);
}

void UserDefaults::registerDefaults(const Value& dictionary)
{
    if (!dictionary.isDictionary())
        return;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, value] : *dictionary.asDictionary())
            m_registered.set(key, value);
    }
    // Called after the block has released m_mutex: changed() locks it again, and std::mutex is not
    // recursive.
    changed({});
}

Status UserDefaults::registerDefaultsFromFile(std::string_view path)
{
    auto value = PropertyList::readFile(path);
    if (!value)
        return value.error();
    if (!value->isDictionary())
        return foundationError(kFileReadCorruptFileError, "The defaults file does not hold a dictionary.", path);
    registerDefaults(*value);
    return std::nullopt;
}

Value UserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    // The check must come before the subscript. m_persistent is mutable, so even here the
    // non-const operator[] is chosen, and that one inserts a null for an absent key. m_registered
    // is const in this method and gets the overload that inserts nothing.
    if (m_persistent.contains(key))
        return m_persistent[key];
    return m_registered[key];
}

bool UserDefaults::setObject(const Value& value, std::string_view key)
{
    if (value.isNull()) {
        removeObjectForKey(key);
        return true;
    }
    if (!PropertyList::isPropertyList(value))
        return false;
    {
        std::lock_guard lock(m_mutex);
        loadLocked();
        m_persistent.set(key, value);
        m_dirty = true;
    }
    changed(std::string(key));
    return true;
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    {
        std::lock_guard lock(m_mutex);
        loadLocked();
        // Removing an absent key neither marks the file dirty nor calls the handler, even if a
        // registered value exists.
        if (!m_persistent.contains(key))
            return;
        m_persistent.remove(key);
        m_dirty = true;
    }
    changed(std::string(key));
}

bool UserDefaults::boolForKey(std::string_view key) const { return objectForKey(key).boolValue(); }
std::int64_t UserDefaults::integerForKey(std::string_view key) const { return objectForKey(key).integerValue(); }
double UserDefaults::doubleForKey(std::string_view key) const { return objectForKey(key).realValue(); }

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const
{
    // Like the platform: numbers read as their text, other kinds as nothing.
    Value value = objectForKey(key);
    if (value.isString() || value.isNumber())
        return value.stringValue();
    return std::nullopt;
}

Value UserDefaults::arrayForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    return value.isArray() ? value : Value();
}

Value UserDefaults::dictionaryForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    return value.isDictionary() ? value : Value();
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const
{
    Value value = objectForKey(key);
    if (const Data* data = value.asData())
        return *data;
    return std::nullopt;
}

Value UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    Value merged = m_registered;
    for (const auto& [key, value] : *m_persistent.asDictionary())
        merged.set(key, value);
    return merged;
}

// The lock is held through the write, so no setter can slip in between encoding the data and
// clearing m_dirty, which would lose its change.
bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (!m_dirty)
        return true;
    auto data = PropertyList::write(m_persistent, PropertyList::Format::Binary);
    std::optional<Error> error;
    if (!data) {
        error = data.error();
    } else {
        error = FileManager::createDirectory(FileManager::deletingLastPathComponent(m_path), true);
        if (!error)
            error = FileManager::writeAtomically(m_path, *data);
    }
    // Stored on success as well, which clears the error of an earlier failed attempt. On failure
    // m_dirty stays set, so the next call tries again.
    m_writeError = error;
    if (error)
        return false;
    m_dirty = false;
    return true;
}

Status UserDefaults::loadError() const
{
    std::lock_guard lock(m_mutex);
    // Loads first, so asking before any lookup still gives the real outcome.
    loadLocked();
    return m_loadError;
}

Status UserDefaults::lastWriteError() const
{
    std::lock_guard lock(m_mutex);
    return m_writeError;
}

void UserDefaults::setChangeHandler(std::function<void(const std::string& key)> handler)
{
    std::lock_guard lock(m_mutex);
    m_changeHandler = std::move(handler);
}

// The handler is copied under the lock and called without it, so it may read or set defaults
// itself without deadlock. A handler being replaced on another thread can therefore still receive
// one last call.
void UserDefaults::changed(const std::string& key)
{
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_changeHandler;
    }
    if (handler)
        handler(key);
}

} // namespace platform
