#pragma once
// The resource map of an archived page: for each local copy the address it
// came from, its MIME type and its charset, written as the
// "x-resource-info.xml" document of the archive's metadata folder:
//   <?xml version="1.0" encoding="UTF-8"?><resourcemap><resource type=".."
//   charset=".."><sourceuri>..</sourceuri><localuri>..</localuri></resource>..
// Texts are escaped once, by the XML coder. Plain values; one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"

class MPResourceInfo : public MPXMLCoding {
public:
    // Nothing when the local path or the type is empty.
    [[nodiscard]] static std::shared_ptr<MPResourceInfo> initWithURL(const platform::URL& url, const std::string& localPath,
        const std::string& type);

    const platform::URL& URL() const { return m_URL; }
    const std::string& localPath() const { return m_localPath; }
    const std::string& type() const { return m_type; }
    const std::optional<std::string>& charset() const { return m_charset; }
    void setCharset(std::optional<std::string> charset) { m_charset = std::move(charset); }

    // Records are equal when their URLs are.
    bool operator==(const MPResourceInfo& other) const { return m_URL == other.m_URL; }

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

private:
    MPResourceInfo(platform::URL url, std::string localPath, std::string type);
    platform::URL m_URL;
    std::string m_localPath;
    std::string m_type;
    std::optional<std::string> m_charset;
};

class MPResourceMap : public MPXMLCoding {
public:
    // Adds a record unless one for the same URL is there; null is ignored.
    void addResourceInfo(const std::shared_ptr<MPResourceInfo>& info);
    const std::vector<std::shared_ptr<MPResourceInfo>>& resourcesInfo() const { return m_resources; }

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    [[nodiscard]] platform::Data XMLRepresentation() const;

private:
    std::vector<std::shared_ptr<MPResourceInfo>> m_resources;
    // The URLs of the records, so that a page of thousands of pictures does
    // not compare each new record with every earlier one.
    std::unordered_set<std::string> m_URLs;
};
