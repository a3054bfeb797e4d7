#pragma once
// A dictionary that enumerates its keys in the order of their first
// insertion. Setting a present key keeps its place. Used on one thread at a
// time.

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

template <class Key, class Value>
class MPOrderedDictionary {
public:
    MPOrderedDictionary() = default;
    explicit MPOrderedDictionary(std::size_t capacity) { m_keysStorage.reserve(capacity); }
    // Keys in the source's enumeration order.
    template <class Source>
    static MPOrderedDictionary initWithDictionary(const Source& source)
    {
        MPOrderedDictionary dictionary(source.size());
        for (const auto& [key, value] : source)
            dictionary.setObject(value, key);
        return dictionary;
    }

    std::size_t count() const { return m_internalDictionary.size(); }
    const Value* objectForKey(const Key& key) const
    {
        auto found = m_internalDictionary.find(key);
        return found == m_internalDictionary.end() ? nullptr : &found->second;
    }
    void setObject(Value value, const Key& key)
    {
        auto [entry, inserted] = m_internalDictionary.insert_or_assign(key, std::move(value));
        if (inserted)
            m_keysStorage.push_back(key);
    }
    void removeObjectForKey(const Key& key)
    {
        if (m_internalDictionary.erase(key))
            m_keysStorage.erase(std::find(m_keysStorage.begin(), m_keysStorage.end(), key));
    }
    // The keys in insertion order; enumerate values through them.
    const std::vector<Key>& keys() const { return m_keysStorage; }
    std::vector<Value> allValues() const
    {
        std::vector<Value> values;
        values.reserve(m_keysStorage.size());
        for (const Key& key : m_keysStorage)
            values.push_back(m_internalDictionary.at(key));
        return values;
    }

private:
    std::map<Key, Value> m_internalDictionary;
    std::vector<Key> m_keysStorage;
};
