#pragma once
// The record of one job's settings: an attribute dictionary (setting key →
// value) that can be archived, copied and asked for the texts the settings
// screens show. Print settings and scan settings derive from it and give
// the keys their meaning.
// Not thread-safe: a record is built and changed on one thread (the main
// thread); other threads may only read it while nobody changes it.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class MPServiceInfo : public platform::Object, public platform::Coding {
    PLATFORM_CLASS(MPServiceInfo, platform::Object)
public:
    // An empty record; a subclass's constructor sets its defaults.
    MPServiceInfo() = default;

    // A record of the receiving class: its defaults, then every entry of
    // `dictionary` (a null value adds nothing). Values are shared.
    template <class T = MPServiceInfo>
    static std::shared_ptr<T> initWithDictionary(const platform::Value& dictionary)
    {
        auto info = std::make_shared<T>();
        info->addEntries(dictionary);
        return info;
    }

    const platform::Value& attributes() const { return m_attributes; }
    platform::Value& mutableAttributes() { return m_attributes; }
    // Stores every entry of a dictionary, overwriting.
    void addEntries(const platform::Value& dictionary);

    // A new record of the receiver's own class with the receiver's entries
    // (shared, not deep-copied); the subclass's other fields are not copied.
    virtual std::shared_ptr<MPServiceInfo> copy() const;

    // Subclasses re-validate the settings that depend on `key`.
    virtual void validateValueForKey(const std::string& key) { }
    // Setting key → localised name; setting key → (value → localised text);
    // setting key → how it is chosen on screen. Null in the base.
    virtual platform::Value localizedSettingNames() const { return {}; }
    virtual platform::Value localizedSettingValues() const { return {}; }
    virtual platform::Value settingSelectionTypes() const { return {}; }

    // Keyed coding: the dictionary under "attributes". Decoding restores
    // exactly the archived entries (no defaults); a coder that is not keyed
    // gives an empty record and writes nothing.
    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

    std::string description() const override;

protected:
    platform::Value m_attributes { platform::Value::Dictionary {} };
};
