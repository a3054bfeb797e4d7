/*
 * Holds one keychain item as a dictionary in memory and copies it to the store. The constructor
 * fills the dictionary from the stored item, or with blank fields; setObject changes one entry and
 * then writes the whole dictionary. dictionaryFromItem and keychainForm convert in opposite
 * directions, turning the identifier and password between bytes and text. An empty Status means
 * success.
 */
#include "core/security/MPKeychainItemWrapper.h"

#include <glib.h>

namespace {

platform::Data bytes(const std::string& text)
{
    return platform::Data(text.begin(), text.end());
}

// Nothing for a value that is not a string, so keychainForm leaves that attribute unset instead of
// storing a blank.
std::optional<std::string> text(const platform::Value& value)
{
    if (auto* string = value.asString())
        return *string;
    return std::nullopt;
}

} // namespace

MPKeychainItemWrapper::MPKeychainItemWrapper(const std::string& identifier, const std::optional<std::string>& accessGroup,
    platform::Keychain* keychain)
    : m_keychain(keychain ? *keychain : platform::Keychain::shared())
    , m_identifier(identifier)
    , m_accessGroup(accessGroup)
{
    auto found = m_keychain.find(genericPasswordQuery());
    if (found) {
        m_keychainItemData = dictionaryFromItem(*found);
        return;
    }
    // The dictionary is still null here, so the reset only creates it and blanks its fields. The
    // identifier and group are set afterwards because the reset does not fill them in.
    resetKeychainItem().ignore("a new item: nothing is stored yet, so nothing is deleted");
    m_keychainItemData.set(kSecAttrGeneric, m_identifier);
    if (m_accessGroup)
        m_keychainItemData.set(kSecAttrAccessGroup, *m_accessGroup);
}

// Looks only at the identifier and group, so the item is still found after its account or service
// has changed.
platform::KeychainAttributes MPKeychainItemWrapper::genericPasswordQuery() const
{
    platform::KeychainAttributes query;
    query.generic = bytes(m_identifier);
    if (m_accessGroup)
        query.accessGroup = m_accessGroup;
    return query;
}

platform::Value MPKeychainItemWrapper::dictionaryFromItem(const platform::KeychainItem& item)
{
    auto dictionary = platform::Value::dictionary({
        { kSecAttrAccount, item.account },
        { kSecAttrLabel, item.label },
        { kSecAttrDescription, item.description },
        { kSecAttrService, item.service },
        { kSecAttrGeneric, std::string(item.generic.begin(), item.generic.end()) },
    });
    // Without a group the key stays absent, and keychainForm then leaves the group unset.
    if (!item.accessGroup.empty())
        dictionary.set(kSecAttrAccessGroup, item.accessGroup);
    std::string password(item.data.begin(), item.data.end());
    // Password bytes that are no UTF-8 text have no text form.
    if (g_utf8_validate(password.data(), static_cast<gssize>(password.size()), nullptr))
        dictionary.set(kSecValueData, password);
    return dictionary;
}

// The attributes of keychainItemData as the keychain stores them, the
// password turned into bytes.
platform::KeychainAttributes MPKeychainItemWrapper::keychainForm() const
{
    platform::KeychainAttributes form;
    form.account = text(m_keychainItemData[kSecAttrAccount]);
    form.label = text(m_keychainItemData[kSecAttrLabel]);
    form.description = text(m_keychainItemData[kSecAttrDescription]);
    form.service = text(m_keychainItemData[kSecAttrService]);
    form.accessGroup = text(m_keychainItemData[kSecAttrAccessGroup]);
    if (auto generic = text(m_keychainItemData[kSecAttrGeneric]))
        form.generic = bytes(*generic);
    // A password that had no text form is absent from the dictionary, so form.data stays unset.
    if (auto password = text(m_keychainItemData[kSecValueData]))
        form.data = bytes(*password);
    return form;
}

platform::Status MPKeychainItemWrapper::setObject(const platform::Value& value, const std::string& key)
{
    if (value.isNull())
        return std::nullopt;
    if (m_keychainItemData[key] == value)
        return std::nullopt;
    // Must come before the write, which builds its attributes from the dictionary.
    m_keychainItemData.set(key, value);
    return writeToKeychain();
}

platform::Value MPKeychainItemWrapper::objectForKey(const std::string& key) const
{
    return m_keychainItemData[key];
}

platform::Status MPKeychainItemWrapper::resetKeychainItem()
{
    platform::Status removed;
    if (!m_keychainItemData.isNull()) {
        // Taken before the fields are blanked below; a search with blanks would not describe the
        // stored item.
        auto form = keychainForm();
        form.data.reset(); // the password is never matched
        removed = m_keychain.remove(form);
        if (removed && removed->is(platform::kKeychainErrorDomain, platform::kKeychainItemNotFound))
            removed = {}; // never written: nothing to delete
    } else {
        m_keychainItemData = platform::Value::dictionary();
    }
    // The identifier and group stay in the dictionary, so a later setObject writes under the same
    // identity.
    for (const char* key : { kSecAttrAccount, kSecAttrLabel, kSecAttrDescription, kSecAttrService, kSecValueData })
        m_keychainItemData.set(key, std::string());
    return removed;
}

platform::Status MPKeychainItemWrapper::writeToKeychain()
{
    // Held from the lookup to the add or update, so two writes through this wrapper cannot both
    // find nothing and both add.
    std::lock_guard lock(m_mutex);
    auto form = keychainForm();
    auto found = m_keychain.find(genericPasswordQuery());
    if (!found) {
        // Only a missing item leads to an add; another lookup error goes back to the caller with
        // nothing written.
        if (!found.error().is(platform::kKeychainErrorDomain, platform::kKeychainItemNotFound))
            return found.error();
        platform::KeychainItem item;
        form.applyTo(item);
        return m_keychain.add(item);
    }
    // The search uses the values as stored, because the form may already carry a new account or
    // service that the stored item does not match yet.
    platform::KeychainAttributes search;
    search.service = found->service;
    search.account = found->account;
    search.accessGroup = found->accessGroup;
    search.generic = found->generic;
    return m_keychain.update(search, form);
}
