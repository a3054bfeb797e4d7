#pragma once
// A WebDAV multistatus answer (the body of a 207): one response per
// resource, each with its href and its property sets ("propstat"), each
// set with the status its properties came with. Elements are found by
// their local names whatever their prefix; elements the model does not
// know are skipped.
//
// Decoding is lenient, as servers differ: a missing part stays absent, a
// status line whose second word is no status gives 0, a date or length
// that cannot be read gives no date or 0 (MPWebDAVOMProperty). What the
// XML reader refuses (no XML, cut, not UTF-8, past 64 MiB, nested past 256
// levels, entities other than the five predefined ones) and a document
// whose root is not "multistatus" give no multistatus at all: the listing
// fails. An href a client must not follow is judged per response
// (MPWebDAVOMResponse::resourceURLForRequestURL), so one bad entry does not
// cost the others.
//
// Plain records: not thread-safe, used on one thread at a time (decoded on
// a worker and handed whole to the main thread).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"

class MPWebDAVOMProperty;

// "propstat": properties and the status they came with.
class MPWebDAVOMPropertyStat : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMPropertyStat, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    [[nodiscard]] const std::shared_ptr<MPWebDAVOMProperty>& property() const { return m_property; }
    // The second word of the status line ("HTTP/1.1 200 OK" gives 200),
    // words being parted by white space; 0 when there is no second word or
    // it is not a number of at most three digits.
    [[nodiscard]] unsigned status() const { return m_status; }

private:
    std::shared_ptr<MPWebDAVOMProperty> m_property;
    unsigned m_status { 0 };
};

// "response": one resource.
class MPWebDAVOMResponse : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMResponse, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    // The href's text, white space around it left out.
    [[nodiscard]] const std::optional<std::string>& href() const { return m_href; }
    [[nodiscard]] const std::optional<std::vector<std::shared_ptr<MPWebDAVOMPropertyStat>>>& propstat() const
    {
        return m_propstat;
    }

    // The resource the href names, resolved against the URL the request
    // went to, when the client may take it as that resource or one below
    // it: the same scheme, host and port, a path equal to the request's or
    // below it, and no path segment that is "." or "..", holds a "/" or a
    // NUL once decoded (%2F, %00), or decodes to bytes that are no UTF-8.
    // Nothing otherwise: the listing leaves that entry out.
    [[nodiscard]] std::optional<platform::URL> resourceURLForRequestURL(const platform::URL& requestURL) const;

private:
    std::optional<std::string> m_href;
    std::optional<std::vector<std::shared_ptr<MPWebDAVOMPropertyStat>>> m_propstat;
};

// "multistatus", the document's root.
class MPWebDAVOMMultistatus : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMMultistatus, platform::Object)
public:
    // False (no multistatus) unless the element is named "multistatus".
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    // The multistatus in an answer's body; nothing when the bytes are no
    // well-formed XML within the reader's limits or hold another document.
    [[nodiscard]] static std::shared_ptr<MPWebDAVOMMultistatus> multistatusWithXMLData(const platform::Data& data);

    // Absent when the document holds no "response".
    [[nodiscard]] const std::optional<std::vector<std::shared_ptr<MPWebDAVOMResponse>>>& responses() const
    {
        return m_responses;
    }

private:
    std::optional<std::vector<std::shared_ptr<MPWebDAVOMResponse>>> m_responses;
};
